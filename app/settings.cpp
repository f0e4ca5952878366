// What the player sets in the pause menu, kept between runs in settings.txt. The file reads
// like config.txt, one number a line, with a first line that marks it as the game's own and
// words after each number that say what it is.
#include "app.h"

#include <string>

Settings PlayerSettings;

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

// The number on the line when it lies in lo..hi, else `fallback`.
int valueOr(const std::string& line, int lo, int hi, int fallback) {
    if (!holdsNumber(line)) return fallback;
    int v = plat::textToInt(line);
    return v >= lo && v <= hi ? v : fallback;
}

}  // namespace

Settings readSettings(const std::string& file) {
    Settings s;
    plat::LineReader in;
    if (!in.open(file) || in.readLine() != mark) return s;
    s.volume = valueOr(in.readLine(), 0, 100, s.volume);
    s.sensitivity = valueOr(in.readLine(), 25, 400, s.sensitivity);
    s.fullscreen = valueOr(in.readLine(), 0, 1, s.fullscreen) == 1;
    return s;
}

bool writeSettings(const std::string& file, const Settings& s) {
    plat::FileWriter out;
    bool ok = out.replace(file) && out.writeLine(mark) &&
              out.writeLine(std::to_string(s.volume) + " Lautstärke in Prozent, 0 bis 100") &&
              out.writeLine(std::to_string(s.sensitivity) +
                            " Mausempfindlichkeit: Hundertstel Grad Drehung je Pixel Mausweg, 25 bis 400") &&
              out.writeLine(std::string(s.fullscreen ? "1" : "0") + " Vollbild: 1 an, 0 aus");
    if (!out.close() || !ok) {
        plat::reportWarning(out.error.empty() ? "cannot write " + std::string(file) : out.error);
        return false;
    }
    return true;
}

// The full screen as last seen, so that only a switch is written down: a full screen that
// config.txt asks for is no choice of the player's.
static bool shownFullscreen = false;

static void handOver(const Settings& s) {
    plat::setVolume(s.volume);
    plat::setTurnScale(s.sensitivity / 100.0);
}

// config.txt keeps its meaning: a full screen it asks for stays, whatever the settings say;
// the settings' full screen applies to a game config.txt starts in a window.
void startSettings() {
    PlayerSettings = readSettings(SettingsFile);
    handOver(PlayerSettings);
    if (ScreenDepth == 0 && PlayerSettings.fullscreen) plat::setFullscreen(true);
    shownFullscreen = plat::fullscreen();
}

void keepSettings() {
    if (plat::fullscreen() == shownFullscreen) return;
    shownFullscreen = PlayerSettings.fullscreen = plat::fullscreen();
    writeSettings(SettingsFile, PlayerSettings);
}

void changeSettings(const Settings& s) {
    PlayerSettings = s;
    handOver(s);
    writeSettings(SettingsFile, s);
}
