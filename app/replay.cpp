// Replays of the game, checked frame for frame without a window or watched in one: the
// records of a replay fed to the frame of play one by one. Recording is record.cpp's.
#include "actors/actors.h"
#include "app.h"
#include "playfolder.h"
#include "silent.h"
#include "replay/format.h"
#include "world/world.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

// Every line about a replay goes through here: its name and its text (the recording
// program's version) are the file's, and are shown made visible.
void tell(const std::string& line) { std::cerr << "Tervana: " << plat::visible(line) << "\n"; }

// A replay may ask for an island of billions of path segments, an hour of carving: whoever
// checks or watches one they were sent learns it at once, and then how far the carve is,
// every few seconds at first and then every half minute, with the time left at this
// machine's pace. Ctrl+C and SIGTERM end the program as ever.
class CarveReport {
  public:
    CarveReport(const std::string& file, int32_t segments) : name(replayName(file)), total(segments) {
        std::string note = longCarveNote(segments);
        if (note.empty()) return;
        tell(name + " " + note + " before it plays (Ctrl+C stops it)");
        thread = std::thread([this] { report(); });
    }
    ~CarveReport() {
        if (!thread.joinable()) return;
        {
            std::lock_guard lock(m);
            done = true;
        }
        changed.notify_all();
        thread.join();
    }
    CarveReport(const CarveReport&) = delete;
    CarveReport& operator=(const CarveReport&) = delete;

  private:
    std::string name;
    int64_t total;
    std::thread thread;
    std::mutex m;
    std::condition_variable changed;
    bool done = false;

    void report() {
        using namespace std::chrono;
        auto start = steady_clock::now();
        std::unique_lock lock(m);
        for (auto wait = seconds(5); !changed.wait_for(lock, wait, [this] { return done; }); wait = seconds(30)) {
            int64_t carved = CarvedSegments.load(std::memory_order_relaxed);
            if (carved + 4096 > total) return;  // carved; the rest of the world takes moments
            double spent = duration<double>(steady_clock::now() - start).count();
            int64_t left = carved > 0 ? int64_t(spent * double(total - carved) / double(carved)) : -1;
            tell("carving the island of " + name + ": " + std::to_string(carved * 100 / total) + " % (" +
                 std::to_string(carved / 1000000) + " of " + std::to_string(total / 1000000) +
                 " million path segments)" + (left < 0 ? "" : left < 120 ? ", about " + std::to_string(left) +
                 " seconds left" : ", about " + std::to_string(left / 60) + " minutes left"));
        }
    }
};

struct Verdict {
    uint32_t frames = 0;     // frames played
    uint32_t firstDiff = 0;  // the first frame after which the state differs; 0 when none did
    uint32_t partsAt = 0;    // the mark that named the parts
    std::string parts;       // the parts that differ there
    std::string damage;      // a frame that could not be decoded
    bool viewerQuit = false;
};

std::string differingParts(const StateMark& want) {
    StateMark now = stateNow(want.frame);
    std::string out;
    for (int p = 0; p < PartCount; ++p)
        if (now.parts[size_t(p)] != want.parts[size_t(p)]) out += std::string(out.empty() ? "" : ", ") + StatePartNames[p];
    return out;
}

void differs(Verdict& v, uint32_t frame, const std::string& parts) {
    if (!v.firstDiff) v.firstDiff = frame;
    if (v.parts.empty() && !parts.empty()) v.parts = parts, v.partsAt = frame;
}

// The person watching asked to stop: close button, quit signal or Escape.
bool viewerQuits() { return plat::quitRequested() || readInput().pressed(Press::End) > 0; }

// Plays the frames until the recording ends, or, when checking, until the mark after the
// first difference has said which parts differ. Each frame's record goes to the frame of
// play as it was recorded; the frame never learns that it is replayed.
Verdict playBack(const plat::ReplayReader& r, bool watching) {
    Verdict v;
    FrameCoder coder;
    for (const plat::ReplayReader::Chunk& k : r.chunks) {
        auto* b = reinterpret_cast<const uint8_t*>(k.bytes.data());
        plat::ByteCursor c{b, b + k.bytes.size()};
        StateMark mark;
        if (!fromFile(k.mark, mark)) {
            v.damage = "the file \"" + r.file + "\" is damaged in the chunk ending at frame " + std::to_string(k.mark.frame);
            return v;
        }
        for (uint32_t n = 0; n < k.count; ++n) {
            if (watching && viewerQuits()) {
                v.viewerQuit = true;
                return v;
            }
            ReplayFrame f;
            if (!coder.decode(c, f)) {
                v.damage = "the file \"" + r.file + "\" is damaged in frame " + std::to_string(v.frames + 1);
                return v;
            }
            if (GameOver != 0) {
                differs(v, v.frames, "the end of the game");
                return v;
            }
            playFrame(f.input);
            ++v.frames;
            if (quickCheck() != f.check) differs(v, v.frames, "");
        }
        if (c.left() != 0) {
            v.damage = "the file \"" + r.file + "\" is damaged in the chunk ending at frame " + std::to_string(k.mark.frame);
            return v;
        }
        std::string parts = differingParts(mark);
        if (!parts.empty()) differs(v, v.frames, parts);
        if (v.firstDiff && !watching) return v;
    }
    if (!r.cut.empty()) return v;
    if ((GameOver != 0) != (r.end == plat::EndGameOver)) differs(v, v.frames, "the end of the game");
    if (Player->EP != r.finalScore) differs(v, v.frames, "the score");
    return v;
}

// Exit code and message of a replay played through.
int verdictStatus(const plat::ReplayReader& r, const Verdict& v) {
    const std::string name = "\"" + r.file + "\"";
    if (v.firstDiff) {
        std::string where = v.parts.empty() ? "" : "; at frame " + std::to_string(v.partsAt) + " " + v.parts + " differ";
        tell("the replay " + name + " differs from this game from frame " + std::to_string(v.firstDiff) + " on" + where +
             " (recorded by Tervana " + r.header.program + ", this is " + TERVANA_VERSION + ")");
        return 1;
    }
    if (!v.damage.empty()) return tell(v.damage + " (the frames before it match)"), 2;
    if (!r.cut.empty()) {
        tell("the replay " + name + " ends early: " + r.cut + "; its " + std::to_string(v.frames) +
             " whole frames match, score " + std::to_string(Player ? Player->EP : 0));
        return 2;
    }
    std::cout << plat::visible(r.file) << ": " << v.frames << " frames, score " << Player->EP << ": every checkpoint matches"
              << std::endl;
    return 0;
}

bool loadReplay(plat::ReplayReader& r, const std::string& file, std::string& error) {
    if (!r.load(file, error)) return false;
    if (r.header.assets == assetFingerprint()) return true;
    error = "the replay \"" + file + "\" was recorded with other pictures and sounds than these (Tervana " + r.header.program + ")";
    return false;
}

// The recorded world on the given backend: the recorded seed and settings, the loading
// screen, the player's start. A window is always opened as a window.
int startFrom(const std::string& file, const plat::ReplayHeader& h, bool window) {
    resetGame();
    Replaying = true;
    shell.replayFile = file;
    WorldSeed = h.seed;
    plat::seed(h.seed);
    ScreenWidth = h.config[0], ScreenHeight = h.config[1], ScreenDepth = window ? 0 : h.config[2], ScreenHertz = h.config[3];
    int32_t* params[] = {&TMap::segments, &TMap::lengthmin, &TMap::lengthmax, &TMap::widthmin, &TMap::widthmax, &TMap::roomsize, &TMap::roomchance};
    for (size_t i = 0; i < h.map.size(); ++i) *params[i] = h.map[i];
    TMap::paramsFixed = true;
    if (Tapp::openScreen() != 0) return 2;
    {
        CarveReport report(file, TMap::segments);
        if (Tapp::laden() != 0) return 2;
    }
    if (plat::quitRequested()) return 0;
    startPlay();
    return -1;
}

}  // namespace

// --- the game's side ------------------------------------------------------------------------------

std::string versionLine() { return std::string("Tervana ") + TERVANA_VERSION + ", replay format " + std::to_string(plat::replayFormat); }

int checkReplay(const std::string& file) {
    plat::ReplayReader r;
    std::string error;
    bool loaded = loadReplay(r, file, error);
    // Named before anything else, so that every report of a check says which program made it.
    std::cout << "Tervana " << TERVANA_VERSION << " checks " << plat::visible(file)
              << (r.header.program.empty() ? "" : ", recorded by Tervana " + plat::visible(r.header.program)) << std::endl;
    if (!loaded) return tell(error), 2;
    plat::Backend* before = plat::backendInUse();
    SilentBackend quiet;
    plat::use(&quiet);
    int status = startFrom(file, r.header, false);
    if (status < 0) status = verdictStatus(r, playBack(r, false));
    else if (status != 0) tell("the world of " + replayName(file) + " cannot be made");
    Replaying = false;
    plat::use(before);
    return status;
}

int watchReplay(const std::string& file) {
    plat::ReplayReader r;
    std::string error;
    if (!loadReplay(r, file, error)) {
        plat::reportError(error);
        return 2;
    }
    if (int status = choosePlayFolder(); status != 0) return status;
    int status = startFrom(file, r.header, true);
    if (status >= 0) return status;
    Verdict v = playBack(r, true);
    if (v.viewerQuit || plat::quitRequested()) return 0;
    if (GameOver != 0) {
        startScore();
        FrameInput in;
        while (!scoreFrame(&in))
            if (plat::quitRequested() || in.pressed(Press::End) > 0) break;
    }
    return verdictStatus(r, v);
}
