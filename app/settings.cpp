// What the player sets in the pause menu, kept between runs in settings.txt. The file reads
// like config.txt, one number a line, with a first line that marks it as the game's own and
// words after each number that say what it is.
#include "app.h"
#include "platform/install.h"

#include <string>
#include <utility>

namespace {

constexpr const char* mark = "Tervana-Einstellungen";

// A line that starts with a number: blanks, a sign, "$" or "%", then a digit of its base.
bool holdsNumber(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return false;
    if (line[i] == '+' || line[i] == '-') ++i;
    char base = i < line.size() ? line[i] : 0;
    if (base == '$' || base == '%') ++i;
    if (i >= line.size()) return false;
    char c = line[i];
    if (base == '%') return c == '0' || c == '1';
    bool hex = base == '$' && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    return hex || (c >= '0' && c <= '9');
}

// The number on the line when it lies in lo..hi, else `fallback`. A number too long for 32
// bits is damage, never the value it would wrap to.
int valueOr(const std::string& line, int lo, int hi, int fallback) {
    int32_t v = 0;
    if (!holdsNumber(line) || !plat::textToIntFits(line, v)) return fallback;
    return v >= lo && v <= hi ? v : fallback;
}

}  // namespace

Settings readSettings(const std::string& file, std::string* unreadable) {
    Settings s, read;
    plat::LineReader in;
    bool ours = in.open(file) && in.readLine() == mark;
    if (ours) {
        read.volume = valueOr(in.readLine(), 0, 100, s.volume);
        read.sensitivity = valueOr(in.readLine(), 25, 400, s.sensitivity);
        read.fullscreen = valueOr(in.readLine(), 0, 1, s.fullscreen) == 1;
        read.language = Language(valueOr(in.readLine(), 0, int(Language::count) - 1, int(s.language)));
        read.detailedHud = valueOr(in.readLine(), 0, 1, s.detailedHud) == 1;
    }
    // A file that is not there (a dangling link neither) is the first start, not trouble.
    bool there = !plat::realPath(file).empty();
    if (!in.error.empty() && there) {
        if (unreadable) *unreadable = in.error;
        return s;
    }
    return ours ? read : s;
}

bool writeSettings(const std::string& file, const Settings& s) {
    plat::FileWriter out;
    bool ok = out.replace(file) && out.writeLine(mark) &&
              out.writeLine(std::to_string(s.volume) + " Lautstärke in Prozent, 0 bis 100") &&
              out.writeLine(std::to_string(s.sensitivity) +
                            " Mausempfindlichkeit: Hundertstel Grad Drehung je Pixel Mausweg, 25 bis 400") &&
              out.writeLine(std::string(s.fullscreen ? "1" : "0") + " Vollbild: 1 an, 0 aus") &&
              out.writeLine(std::to_string(int(s.language)) + " Sprache: 0 Deutsch, 1 English") &&
              out.writeLine(std::string(s.detailedHud ? "1" : "0") + " Anzeige: 0 einfach, 1 ausführlich");
    if (!out.close() || !ok) {
        plat::reportWarning(out.error.empty() ? "cannot write " + std::string(file) : out.error);
        return false;
    }
    return true;
}

// The full screen as last seen, so that only a switch is written down: a full screen that
// config.txt asks for is no choice of the player's.
static bool shownFullscreen = false;
// A settings.txt that is there but could not be read is left as it is: written over, it would
// lose values the player chose for defaults the player never did. Changes then last until
// the game ends, and the first one says so.
static bool keptInMemory = false, toldKept = false;

static void keep(const Settings& s) {
    if (Replaying) return;  // watching a replay writes nothing into the folder, the settings neither
    if (!keptInMemory) {
        writeSettings(SettingsFile, s);
        return;
    }
    if (!std::exchange(toldKept, true))
        plat::reportWarning("the settings changed in the game last until it ends: \"" + std::string(SettingsFile) +
                            "\" could not be read, so it is left as it is");
}

static void handOver(const Settings& s) {
    plat::setVolume(s.volume);
}

// config.txt keeps its meaning: a full screen it asks for stays, whatever the settings say;
// the settings' full screen applies to a game config.txt starts in a window.
void startSettings() {
    std::string unreadable;
    PlayerSettings = readSettings(SettingsFile, &unreadable);
    keptInMemory = !unreadable.empty(), toldKept = false;
    if (keptInMemory) plat::reportWarning(unreadable + "; the game plays with the default settings and leaves the file as it is");
    handOver(PlayerSettings);
    if (ScreenDepth == 0 && PlayerSettings.fullscreen) plat::setFullscreen(true);
    shownFullscreen = plat::fullscreen();
}

void keepSettings() {
    if (plat::fullscreen() == shownFullscreen) return;
    shownFullscreen = PlayerSettings.fullscreen = plat::fullscreen();
    keep(PlayerSettings);
}

void changeSettings(const Settings& s) {
    PlayerSettings = s;
    handOver(s);
    keep(s);
}
