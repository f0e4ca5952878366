// How each file of the game's asset list (state/assets.h) is made, and the one pass that
// writes them all.
#include "tools/assets/assets.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "state/assets.h"
#include "tools/assets/paint.h"
#include "tools/assets/sound.h"

namespace assets {

namespace {

struct Picture {
    const char* file;
    Canvas (*make)();
};

const Picture kPictures[] = {
    {"erde.png", [] { return makeTile(0); }},
    {"wasser.png", [] { return makeTile(1); }},
    {"gras.png", [] { return makeTile(2); }},
    {"sand.png", [] { return makeTile(3); }},
    {"baum.png", [] { return makeTile(4); }},
    {"blatt.png", [] { return makeTile(5); }},
    {"figur1.png", [] { return makeFigure(0); }},
    {"figur2.png", [] { return makeFigure(1); }},
    {"figur3.png", [] { return makeFigure(2); }},
    {"figur4.png", [] { return makeFigure(3); }},
    {"figur5.png", [] { return makeFigure(4); }},
    {"shoot.png", makeBullet},
    {"plasma.png", makePlasma},
    {"laser.png", makeLaser},
    {"letzter.png", makeBomb},
    {"fire0.png", [] { return makeFlame(0); }},
    {"fire1.png", [] { return makeFlame(1); }},
    {"fire2.png", [] { return makeFlame(2); }},
    {"fire3.png", [] { return makeFlame(3); }},
    {"fire4.png", [] { return makeFlame(4); }},
    {"fire5.png", [] { return makeFlame(5); }},
    {"fire6.png", [] { return makeFlame(6); }},
    {"fire7.png", [] { return makeFlame(7); }},
    {"blood.png", makeBlood},
    {"firstaid.png", [] { return makeMedkit(0); }},
    {"secaid.png", [] { return makeMedkit(1); }},
    {"shell1.png", [] { return makeAmmo(0); }},  // the item file names do not follow the weapon order
    {"shell3.png", [] { return makeAmmo(1); }},
    {"shell4.png", [] { return makeAmmo(2); }},
    {"shell5.png", [] { return makeAmmo(3); }},
    {"shell2.png", [] { return makeAmmo(4); }},
};

struct Tune {
    const char* file;
    std::vector<float> (*make)();
};

// s1..s5 follow the weapon kinds 0..4; t is the death sound; klick tells of an empty weapon.
const Tune kTunes[] = {
    {"s1.ogg", makeGunshot},   {"s2.ogg", makePlasmaZap},   {"s3.ogg", makeLaserPew},
    {"s4.ogg", makeLauncher},  {"s5.ogg", makeFlameWhoosh}, {"t.ogg", makeGroan},
    {"klick.ogg", makeDryClick},
};

// Several sounds play at once, so each peaks 4 dB below full scale, measured after the
// lossy round trip: the encoder's ringing can add a little to the peak.
constexpr float kPeak = 0.63f;
constexpr float kCeiling = 0.7f;

float loudest(const std::vector<float>& s) {
    float m = 0;
    for (float v : s) m = std::fmax(m, std::fabs(v));
    return m;
}

bool encodeChecked(std::vector<float>& s, const std::string& file, std::string& bytes, std::string& error) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<float> decoded;
        int rate = 0;
        if (!encodeVorbis(s, kSampleRate, 0.4f, bytes) || !decodeVorbis(bytes, decoded, rate)) break;
        float peak = loudest(decoded);
        if (peak <= kCeiling) return true;
        for (float& v : s) v *= kPeak / peak;
    }
    error = "cannot encode the sound \"" + file + "\"";
    return false;
}

bool writeBytes(const std::string& file, const std::string& bytes, std::string& error) {
    plat::FileWriter w;
    if (w.create(file) && w.write(bytes.data(), bytes.size()) && w.close()) return true;
    error = w.error;
    return false;
}

// Makes the file of the game's list by its maker in the tables above.
bool writeAsset(const std::string& dir, const std::string& file, std::string& error) {
    for (const Picture& p : kPictures) {
        if (file != p.file) continue;
        Canvas cv = p.make();
        bleedEdges(cv);
        return saveCanvas(cv, dir + "/" + p.file, error);
    }
    for (const Tune& t : kTunes) {
        if (file != t.file) continue;
        std::vector<float> s = t.make();
        finishSound(s, kPeak);
        std::string bytes;
        return encodeChecked(s, t.file, bytes, error) && writeBytes(dir + "/" + t.file, bytes, error);
    }
    error = "no maker for the file \"" + file + "\"";
    return false;
}

}  // namespace

// The game's list names a file once for each slot it fills.
std::vector<std::string> assetFiles() {
    std::vector<std::string> files;
    for (const AssetFile& a : AssetFiles)
        if (std::find(files.begin(), files.end(), a.file) == files.end()) files.push_back(a.file);
    return files;
}

bool writeAssets(const std::string& dir, std::string& error) {
    if (!plat::makeDirectory(dir)) {
        error = "cannot create the folder \"" + dir + "\"";
        return false;
    }
    for (const std::string& file : assetFiles())
        if (!writeAsset(dir, file, error)) return false;
    return true;
}

const int iconSizes[3] = {48, 128, 256};

bool writeIcons(const std::string& dir, std::string& error) {
    if (!plat::makeDirectory(dir)) {
        error = "cannot create the folder \"" + dir + "\"";
        return false;
    }
    for (int size : iconSizes)
        if (!saveCanvas(makeIcon(size), dir + "/tervana-" + std::to_string(size) + ".png", error)) return false;
    return true;
}

}  // namespace assets
