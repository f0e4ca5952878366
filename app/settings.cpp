// What the player sets in the pause menu, kept between runs in settings.txt. The file reads
// like config.txt, one number a line, with a first line that marks it as the game's own and
// words after each number that say what it is.
#include "app.h"
#include "platform/install.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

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

// --- the bindings: a line per action and column, "key forward W Up", "pad fire PadRT" ----------

// How settings.txt names the actions; never translated, so a file reads the same in every
// language of the game.
constexpr const char* actionNames[ActionCount] = {"forward", "backward", "left", "right", "fire", "altfire",
                                                  "weapon1", "weapon2", "weapon3", "weapon4", "weapon5",
                                                  "nextweapon", "previousweapon", "pause", "end"};
// The lines looked at: far more than a file of the game's own holds (two an action),
// so a file that grew without end costs no more than these.
constexpr int mostBindingLines = 200;

// A binding line as read: its column, its action and its controls by place ("-" keeps a place
// empty before one that is bound).
struct BindingLine {
    std::string text;
    bool pad = false;
    size_t action = 0;
    std::vector<Control> controls;
};

// A line of the file in a message, cut short.
std::string quoted(const std::string& line) {
    return "the line \"" + plat::visible(line.substr(0, 60)) + (line.size() > 60 ? "..." : "") + "\"";
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    for (size_t at = line.find_first_not_of(" \t"); at != std::string::npos; at = line.find_first_not_of(" \t", at)) {
        size_t end = std::min(line.find_first_of(" \t", at), line.size());
        w.push_back(line.substr(at, end - at));
        at = end;
    }
    return w;
}

// Why the line is no binding the game can use; empty when it is one.
std::string parseBinding(const std::string& line, BindingLine& b) {
    std::vector<std::string> w = words(line);
    bool key = !w.empty() && plat::sameLetters(w[0], "key"), pad = !w.empty() && plat::sameLetters(w[0], "pad");
    if (!key && !pad) return "is no setting of this version";
    b.pad = pad;
    std::string action = w.size() > 1 ? w[1] : "";
    auto named = std::find_if(std::begin(actionNames), std::end(actionNames), [&](const char* n) { return plat::sameLetters(action, n); });
    if (named == std::end(actionNames)) return "names no action";
    b.action = size_t(named - std::begin(actionNames));
    if (w.size() > 2 + BindingsPerAction) return "binds more than two controls";
    for (size_t i = 2; i < w.size(); ++i) {
        Control c = NoControl;
        if (!controlNamed(w[i], c)) return "names no key \"" + plat::visible(w[i].substr(0, 40)) + "\"";
        if (c != NoControl && !(b.pad ? bindablePad(c) : bindableKey(c))) return "binds \"" + w[i] + "\", which cannot be bound there";
        b.controls.push_back(c);
    }
    return {};
}

// What the lines bind, in their order: a control goes to the first line that names it, an
// action of no line (or whose line named only controls taken before) keeps its defaults as
// far as they are free, and a second line for one action is ignored. So every control does
// one thing, and Escape, F1 and the pad's Back stay the ways out.
Controls resolve(const std::vector<BindingLine>& lines, std::vector<std::string>& ignored) {
    Controls c{};
    std::array<std::array<bool, ActionCount>, 2> set{};
    std::vector<Control> taken;
    auto free = [&taken](Control k) { return k != NoControl && std::find(taken.begin(), taken.end(), k) == taken.end(); };
    for (const BindingLine& b : lines) {
        bool& done = set[b.pad][b.action];
        if (done) {
            ignored.push_back(quoted(b.text) + " binds " + actionNames[b.action] + " a second time");
            continue;
        }
        Slots& slots = (b.pad ? c.pad : c.keys)[b.action];
        bool named = false, any = false;
        for (size_t i = 0; i < b.controls.size(); ++i) {
            Control k = b.controls[i];
            named |= k != NoControl;
            if (free(k)) slots[i] = k, taken.push_back(k), any = true;
            else if (k != NoControl) ignored.push_back(quoted(b.text) + " binds " + controlName(k) + ", which a line before took");
        }
        done = any || !named;
    }
    for (int pad = 0; pad < 2; ++pad)
        for (size_t a = 0; a < ActionCount; ++a) {
            if (set[size_t(pad)][a]) continue;
            Slots& slots = (pad ? c.pad : c.keys)[a];
            size_t n = 0;
            for (Control k : (pad ? defaultControls().pad : defaultControls().keys)[a])
                if (free(k)) slots[n++] = k, taken.push_back(k);
        }
    return c;
}

// The lines after the numbers: bindings, comments (#) and empty lines. The reader's error
// (a line without end) stops the reading; what came before it stands.
Controls readBindings(plat::LineReader& in, std::vector<std::string>& ignored) {
    std::vector<BindingLine> lines;
    for (int n = 0; n < mostBindingLines; ++n) {
        std::string line = in.readLine();
        if (!in.error.empty()) {
            ignored.push_back(in.error + ", and the rest of the file is not read");
            return resolve(lines, ignored);
        }
        if (line.empty() && in.atEnd()) return resolve(lines, ignored);
        std::vector<std::string> w = words(line);
        if (w.empty() || w[0][0] == '#') continue;
        BindingLine b;
        std::string why = parseBinding(line, b);
        b.text = line;
        if (why.empty()) lines.push_back(b);
        else ignored.push_back(quoted(line) + " " + why);
    }
    if (!in.readLine().empty() || !in.atEnd())
        ignored.push_back("the lines after the first " + std::to_string(mostBindingLines) + " bindings are not read");
    return resolve(lines, ignored);
}

}  // namespace

Settings readSettings(const std::string& file, std::string* unreadable, std::string* ignoredLines) {
    Settings s, read;
    plat::LineReader in;
    bool ours = in.open(file) && in.readLine() == mark;
    std::vector<std::string> ignored;
    if (ours) {
        read.volume = valueOr(in.readLine(), 0, 100, s.volume);
        read.sensitivity = valueOr(in.readLine(), 25, 400, s.sensitivity);
        read.fullscreen = valueOr(in.readLine(), 0, 1, s.fullscreen) == 1;
        read.language = Language(valueOr(in.readLine(), 0, int(Language::count) - 1, int(s.language)));
        read.detailedHud = valueOr(in.readLine(), 0, 1, s.detailedHud) == 1;
        read.aimAtPointer = valueOr(in.readLine(), 0, 1, s.aimAtPointer) == 1;
        bool whole = in.error.empty();
        read.controls = readBindings(in, ignored);
        // Once the file showed itself as ours, a line without end is damage in it, not a
        // file the game cannot read: what came before stands.
        if (whole) in.error.clear();
    }
    if (ignoredLines && !ignored.empty())
        *ignoredLines = "\"" + file + "\" " + plat::whereIs(file) + ": " + ignored.front() +
                        (ignored.size() > 1 ? "; " + std::to_string(ignored.size() - 1) + " more bindings cannot be used either" : "") +
                        ". The game plays with what it could read and the defaults for the rest";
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
              out.writeLine(std::string(s.detailedHud ? "1" : "0") + " Anzeige: 0 einfach, 1 ausführlich") &&
              out.writeLine(std::string(s.aimAtPointer ? "1" : "0") + " Zielen: 0 Drehen, 1 Zeiger") &&
              out.writeLine("# Belegung: key (Tastatur und Maus) oder pad, die Aktion, bis zu zwei Tasten nach "
                            "ihrer Lage auf einer US-Tastatur; - für keine");
    for (int pad = 0; pad < 2 && ok; ++pad)
        for (size_t a = 0; a < ActionCount && ok; ++a) {
            std::string line = std::string(pad ? "pad " : "key ") + actionNames[a];
            const Slots& slots = (pad ? s.controls.pad : s.controls.keys)[a];
            size_t bound = slots.size();
            while (bound > 0 && slots[bound - 1] == NoControl) --bound;
            for (size_t i = 0; i < bound; ++i) line += " " + controlName(slots[i]);
            ok = out.writeLine(line);
        }
    if (!out.close() || !ok) {
        plat::reportWarning(out.error.empty() ? "cannot write " + std::string(file) : out.error);
        return false;
    }
    return true;
}

// The full screen as last seen is kept so that only a switch is written down: a full screen
// that config.txt asks for is no choice of the player's. A settings.txt that is there but could
// not be read is left as it is: written over, it would lose values the player chose for
// defaults the player never did. Changes then last until the game ends, and the first one says
// so. (ShellState holds the three.)
static void keep(const Settings& s) {
    if (Replaying) return;  // watching a replay writes nothing into the folder, the settings neither
    if (!shell.settingsKeptInMemory) {
        writeSettings(SettingsFile, s);
        return;
    }
    if (!std::exchange(shell.toldSettingsKept, true))
        plat::reportWarning("the settings changed in the game last until it ends: \"" + std::string(SettingsFile) +
                            "\" could not be read, so it is left as it is");
}

static void handOver(const Settings& s) {
    plat::setVolume(s.volume);
}

// config.txt keeps its meaning: a full screen it asks for stays, whatever the settings say;
// the settings' full screen applies to a game config.txt starts in a window.
void startSettings() {
    std::string unreadable, ignored;
    PlayerSettings = readSettings(SettingsFile, &unreadable, &ignored);
    if (!ignored.empty()) plat::reportWarning(ignored);
    shell.settingsKeptInMemory = !unreadable.empty(), shell.toldSettingsKept = false;
    if (shell.settingsKeptInMemory) plat::reportWarning(unreadable + "; the game plays with the default settings and leaves the file as it is");
    handOver(PlayerSettings);
    if (ScreenDepth == 0 && PlayerSettings.fullscreen) plat::setFullscreen(true);
    shell.shownFullscreen = plat::fullscreen();
}

void keepSettings() {
    if (plat::fullscreen() == shell.shownFullscreen) return;
    shell.shownFullscreen = PlayerSettings.fullscreen = plat::fullscreen();
    keep(PlayerSettings);
}

void changeSettings(const Settings& s) {
    PlayerSettings = s;
    handOver(s);
    keep(s);
}
