// Gamepads through SDL's GameController API: pads plugged and unplugged at any moment, the
// sticks and triggers of the pad used last, every pad's buttons as keys, rumble, and the
// mappings of a gamecontrollerdb.txt in the play folder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "sdl_state.h"

namespace plat {

namespace {

// Which pad is used last: a stick leaning further than this share of its travel, or a trigger
// pulled further, so that a worn stick resting off centre never takes over.
constexpr double deadZone = 0.25;
constexpr double triggerPoint = 0.25;
constexpr const char* mappingFile = "gamecontrollerdb.txt";
// The community's file holds about 2000 lines, under a thousand of them for this system, in
// under a megabyte. SDL looks through every mapping it has for each one added: 2000 took 44 ms
// here and 20000 three seconds, so more than a few thousand would hold up the start.
constexpr long largestMappingFile = 4L << 20;
constexpr int mostMappings = 5000;

double axisOf(SDL_GameController* c, SDL_GameControllerAxis a) {
    return std::clamp(SDL_GameControllerGetAxis(c, a) / 32767.0, -1.0, 1.0);
}

struct Stick {
    double x, y, length;
};

Stick stickOf(SDL_GameController* c, SDL_GameControllerAxis ax, SDL_GameControllerAxis ay) {
    double x = axisOf(c, ax), y = axisOf(c, ay);
    return Stick{x, y, std::hypot(x, y)};
}

SDL_GameController* padOf(const Pads& p, SDL_JoystickID id) {
    for (const OpenPad& o : p.open)
        if (o.id == id) return o.pad;
    return nullptr;
}

SDL_GameController* drivingPad(const Pads& p) { return p.driving < 0 ? nullptr : padOf(p, p.driving); }

std::string nameOf(const Pads& p, SDL_JoystickID id) {
    for (const OpenPad& o : p.open)
        if (o.id == id) return o.name;
    return "?";
}

// Whether the pad is being used at all: a stick out of its dead zone, a trigger pulled or a
// button down.
bool busy(SDL_GameController* c) {
    if (!c) return false;
    if (stickOf(c, SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY).length > deadZone) return true;
    if (stickOf(c, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY).length > deadZone) return true;
    for (auto t : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
        if (axisOf(c, t) > triggerPoint) return true;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (SDL_GameControllerGetButton(c, SDL_GameControllerButton(b))) return true;
    return false;
}

// The pad used last drives. Two pads used at once take turns by their latest input, which
// is said once, since a second pad left lying on a sofa and sat on looks just like that.
void used(Pads& p, SDL_JoystickID id) {
    if (id == p.driving || !padOf(p, id)) return;
    if (!p.toldTwo && busy(drivingPad(p))) {
        p.toldTwo = true;
        reportWarning("two gamepads are used at once (\"" + nameOf(p, p.driving) + "\" and \"" + nameOf(p, id) +
                      "\"); the one used last drives the player");
    }
    p.driving = id;
}

// What the game needs of a pad, by the names a player knows them by.
struct Control {
    bool axis;
    int which;
    const char* name;
};
constexpr Control needed[] = {
    {true, SDL_CONTROLLER_AXIS_LEFTX, "the left stick"},       {true, SDL_CONTROLLER_AXIS_LEFTY, "the left stick"},
    {true, SDL_CONTROLLER_AXIS_RIGHTX, "the right stick"},     {true, SDL_CONTROLLER_AXIS_RIGHTY, "the right stick"},
    {true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, "the left trigger"}, {true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, "the right trigger"},
    {false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "the left shoulder button"},
    {false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "the right shoulder button"},
    {false, SDL_CONTROLLER_BUTTON_START, "Start"},             {false, SDL_CONTROLLER_BUTTON_BACK, "Back"},
    {false, SDL_CONTROLLER_BUTTON_A, "A"},                     {false, SDL_CONTROLLER_BUTTON_B, "B"},
    {false, SDL_CONTROLLER_BUTTON_DPAD_UP, "the D-pad"},       {false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, "the D-pad"},
    {false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, "the D-pad"},     {false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "the D-pad"},
};

// A pad whose mapping lacks some of them still plays with the rest; the player learns once
// which controls it cannot use.
void tellMissing(SDL_GameController* c, const std::string& name) {
    std::vector<std::string> missing;
    for (const Control& k : needed) {
        bool has = k.axis ? SDL_GameControllerHasAxis(c, SDL_GameControllerAxis(k.which))
                          : SDL_GameControllerHasButton(c, SDL_GameControllerButton(k.which));
        if (!has && std::find(missing.begin(), missing.end(), k.name) == missing.end()) missing.push_back(k.name);
    }
    if (missing.empty()) return;
    std::string list;
    for (size_t i = 0; i < missing.size(); ++i) list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
    reportWarning("the gamepad \"" + name + "\" lacks " + list + " (by its mapping); what " +
                  (missing.size() == 1 ? "that does" : "those do") + " cannot be done with it");
}

void addPad(Pads& p, int index) {
    SDL_GameController* c = SDL_GameControllerOpen(index);
    if (!c) {
        const char* n = SDL_GameControllerNameForIndex(index);
        reportWarning(std::string("the gamepad \"") + (n ? n : "?") + "\" cannot be used: " + SDL_GetError());
        return;
    }
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (padOf(p, id)) return SDL_GameControllerClose(c);  // known already: only the extra reference goes
    // The device's own name, as the system shows it: a mapping's name may be another pad's.
    const char* n = SDL_JoystickName(SDL_GameControllerGetJoystick(c));
    p.open.push_back(OpenPad{c, id, n ? n : "?"});
    tellMissing(c, p.open.back().name);
    // The first pad, or one plugged in while none drives (the one unplugged coming back),
    // drives at once.
    if (p.driving < 0) p.driving = id;
}

void removePad(Pads& p, SDL_JoystickID id) {
    auto it = std::find_if(p.open.begin(), p.open.end(), [id](const OpenPad& o) { return o.id == id; });
    if (it == p.open.end()) return;
    std::string name = it->name;
    SDL_GameControllerClose(it->pad);
    p.open.erase(it);
    if (id != p.driving) return reportWarning("the gamepad \"" + name + "\" was unplugged");
    p.driving = -1;
    ++p.losses;
    reportWarning("the gamepad \"" + name + "\" that drove the player was unplugged; a game under way pauses");
}

// A joystick SDL has no mapping for cannot be a pad; the player learns once how to make it one.
void unknownJoystick(Pads& p, int index) {
    if (SDL_IsGameController(index)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0 || !p.toldUnknown.insert(id).second) return;
    const char* n = SDL_JoystickNameForIndex(index);
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    reportWarning(std::string("the joystick \"") + (n ? n : "?") + "\" (" + guid +
                  ") is no gamepad SDL knows; a line for it in gamecontrollerdb.txt in the play folder makes it one");
}

// Every pad's buttons arrive as keys of their own; what each does is the game's to say.
int padKey(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return KeyPadA;
        case SDL_CONTROLLER_BUTTON_B: return KeyPadB;
        case SDL_CONTROLLER_BUTTON_X: return KeyPadX;
        case SDL_CONTROLLER_BUTTON_Y: return KeyPadY;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KeyPadLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KeyPadRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyPadRight;
        case SDL_CONTROLLER_BUTTON_START: return KeyPadStart;
        case SDL_CONTROLLER_BUTTON_BACK: return KeyPadBack;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return KeyPadLeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return KeyPadRightStick;
        default: return -1;
    }
}

void button(SdlState& s, const SDL_ControllerButtonEvent& b) {
    bool down = b.state == SDL_PRESSED;
    int vk = padKey(b.button);
    if (vk >= 0 && down) s.keys.press(vk, false);
    if (vk >= 0 && !down) s.keys.release(vk);
    if (down) used(s.pads, b.which);
}

// A stick or trigger counts as used past its dead zone or firing point, so a pad lying still
// never takes over.
void axisMotion(Pads& p, const SDL_ControllerAxisEvent& a) {
    bool trigger = a.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    double v = std::abs(a.value / 32767.0);
    if (v > (trigger ? triggerPoint : deadZone)) used(p, a.which);
}

// A mapping line of another system is no fault: the community's file holds every system's.
bool forThisSystem(const std::string& line) {
    size_t at = line.find("platform:");
    if (at == std::string::npos) return true;
    at += 9;
    return line.substr(at, line.find(',', at) - at) == SDL_GetPlatform();
}

// Adds every mapping of the text, one a line; the lines SDL cannot take are skipped and told
// once, by the first of them.
void addMappings(const std::string& text, const std::string& source) {
    int line = 0, bad = 0, firstBad = 0, taken = 0;
    std::string why;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string l = text.substr(at, end - at);
        at = end + 1, ++line;
        l.erase(0, l.find_first_not_of(" \t"));
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.pop_back();
        if (l.empty() || l[0] == '#' || !forThisSystem(l)) continue;
        if (++taken > mostMappings) {
            reportWarning(source + " holds more than " + std::to_string(mostMappings) + " mappings; those after line " +
                          std::to_string(line - 1) + " are not used");
            break;
        }
        if (SDL_GameControllerAddMapping(l.c_str()) < 0 && bad++ == 0) firstBad = line, why = SDL_GetError();
    }
    if (bad == 0) return;
    reportWarning(source + ": line " + std::to_string(firstBad) + " is no gamepad mapping (" + why + ")" +
                  (bad == 1 ? "; it is skipped" : "; it and " + std::to_string(bad - 1) + " more such lines are skipped"));
}

// Only a plain file the player placed in the play folder, of a sensible size; none is shipped.
void readMappingFile() {
    std::string why = whyUnreadable(mappingFile);
    if (why == "not found") return;
    std::string source = "\"" + std::string(mappingFile) + "\" " + whereIs(mappingFile);
    std::FILE* f = why.empty() ? openOwnFile(mappingFile, false, why) : nullptr;
    if (!f) return reportWarning("cannot read " + source + ": " + why + "; the gamepads use SDL's own mappings");
    std::string text(size_t(largestMappingFile) + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return reportWarning("cannot read " + source + "; the gamepads use SDL's own mappings");
    if (long(text.size()) > largestMappingFile)
        return reportWarning(source + " is larger than " + std::to_string(largestMappingFile >> 20) +
                             " MB, more than any list of gamepads; it is not read");
    addMappings(text, source);
}

}  // namespace

void openPads(SdlState& s) {
    Pads& p = s.pads;
    if (!switches().virtualPad.empty()) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return reportWarning(std::string("the gamepads cannot be used: ") + SDL_GetError());
    p.up = true;
    // SDL took SDL_GAMECONTROLLERCONFIG at its start, and ranks it above the mappings added
    // here, so what the player sets there for one run goes before the folder's file.
    readMappingFile();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) addPad(p, i);
        else unknownJoystick(p, i);
    }
    startVirtualPad(s);
}

void closePads(SdlState& s) {
    Pads& p = s.pads;
    if (!p.up) return;
    padRumble(p, 0, 0);
    for (OpenPad& o : p.open) SDL_GameControllerClose(o.pad);
    stopVirtualPad(s);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    p.open.clear(), p.toldUnknown.clear();
    p.up = false, p.driving = -1;
}

void padEvent(SdlState& s, const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: addPad(s.pads, e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: removePad(s.pads, e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: button(s, e.cbutton); break;
        case SDL_CONTROLLERAXISMOTION: axisMotion(s.pads, e.caxis); break;
        case SDL_JOYDEVICEADDED: unknownJoystick(s.pads, e.jdevice.which); break;
        default: break;
    }
}

void padFacts(const Pads& p, Devices& d) {
    SDL_GameController* c = drivingPad(p);
    d.pad = c != nullptr;
    if (!c) return;
    d.leftX = float(axisOf(c, SDL_CONTROLLER_AXIS_LEFTX)), d.leftY = float(axisOf(c, SDL_CONTROLLER_AXIS_LEFTY));
    d.rightX = float(axisOf(c, SDL_CONTROLLER_AXIS_RIGHTX)), d.rightY = float(axisOf(c, SDL_CONTROLLER_AXIS_RIGHTY));
    d.leftTrigger = float(axisOf(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    d.rightTrigger = float(axisOf(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
}

void padRumble(Pads& p, double strength, int ms) {
    if (!(strength > 0)) {
        for (OpenPad& o : p.open) SDL_GameControllerRumble(o.pad, 0, 0, 0);
        return;
    }
    SDL_GameController* c = drivingPad(p);
    auto level = Uint16(std::lround(std::min(strength, 1.0) * 0xFFFF));
    if (c) SDL_GameControllerRumble(c, level, level, Uint32(std::max(ms, 0)));
}

}  // namespace plat
