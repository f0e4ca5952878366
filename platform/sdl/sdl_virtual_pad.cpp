// TERVANA_VIRTUAL_PAD=FILE, for tests of the real program: a pad made by SDL inside the
// process, set present by present as FILE says, so a script under Xvfb can play with a pad
// without one on the machine. One command a line:
//   PRESENT plug | unplug
//   PRESENT AXIS VALUE      leftx lefty rightx righty: -1 to 1 (y down); lefttrigger righttrigger: 0 to 1
//   PRESENT BUTTON 1 | 0    a b x y back start leftshoulder rightshoulder dpup dpdown dpleft dpright ...
// PRESENT counts presented frames from the first loading screen (as TERVANA_FRAME_SHOTS); a
// command applies from that present on. The pad is plugged in at the start; # begins a comment.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "sdl_state.h"

namespace plat {

struct VirtualPad {
    enum Kind { Plug, Unplug, Axis, Button };
    struct Step {
        long present;
        Kind kind;
        int which;
        double value;
    };
    std::vector<Step> steps;
    size_t next = 0;
    SDL_Joystick* joystick = nullptr;
};

Pads::Pads() = default;
Pads::~Pads() = default;

namespace {

constexpr size_t largestScript = 1 << 20;

bool parseStep(const std::string& line, VirtualPad::Step& step) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> step.present >> word)) return false;
    step.value = 0;
    if (word == "plug" || word == "unplug") return step.kind = word == "plug" ? VirtualPad::Plug : VirtualPad::Unplug, true;
    if (!(in >> step.value)) return false;
    step.which = SDL_GameControllerGetAxisFromString(word.c_str());
    if (step.which != SDL_CONTROLLER_AXIS_INVALID) return step.kind = VirtualPad::Axis, true;
    step.which = SDL_GameControllerGetButtonFromString(word.c_str());
    return step.kind = VirtualPad::Button, step.which != SDL_CONTROLLER_BUTTON_INVALID;
}

// A trigger's raw axis runs over the whole range, at rest at its low end.
Sint16 rawAxis(int axis, double v) {
    bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    double raw = trigger ? -32768 + std::clamp(v, 0.0, 1.0) * 65535 : std::clamp(v, -1.0, 1.0) * 32767;
    return Sint16(std::lround(raw));
}

void plug(VirtualPad& v) {
    if (v.joystick) return;
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX, d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1, d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    d.name = "Tervana virtual pad";
    int index = SDL_JoystickAttachVirtualEx(&d);
    v.joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
    if (!v.joystick) return reportWarning(std::string("the virtual pad of TERVANA_VIRTUAL_PAD cannot be made: ") + SDL_GetError());
    for (int t : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
        SDL_JoystickSetVirtualAxis(v.joystick, t, rawAxis(t, 0));
}

void unplug(VirtualPad& v) {
    if (!v.joystick) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(v.joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(v.joystick);
    v.joystick = nullptr;
}

void apply(VirtualPad& v, const VirtualPad::Step& s) {
    if (s.kind == VirtualPad::Plug) return plug(v);
    if (s.kind == VirtualPad::Unplug) return unplug(v);
    if (!v.joystick) return;
    if (s.kind == VirtualPad::Axis) SDL_JoystickSetVirtualAxis(v.joystick, s.which, rawAxis(s.which, s.value));
    else SDL_JoystickSetVirtualButton(v.joystick, s.which, s.value != 0 ? SDL_PRESSED : SDL_RELEASED);
}

}  // namespace

void startVirtualPad(SdlState& s) {
    std::string file = switches().virtualPad, text;
    if (file.empty()) return;
    std::string why = whyUnreadable(file);
    std::FILE* f = why.empty() ? openOwnFile(file, false, why) : nullptr;
    if (!f) return reportWarning("cannot read \"" + file + "\" named by TERVANA_VIRTUAL_PAD: " + why);
    text.resize(largestScript);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    auto v = std::make_unique<VirtualPad>();
    std::istringstream lines(text);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        line = line.substr(0, line.find('#'));
        VirtualPad::Step step;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (parseStep(line, step)) v->steps.push_back(step);
        else reportWarning("\"" + file + "\" named by TERVANA_VIRTUAL_PAD: line " + std::to_string(n) + " is no pad command");
    }
    std::stable_sort(v->steps.begin(), v->steps.end(), [](const auto& a, const auto& b) { return a.present < b.present; });
    plug(*v);
    s.pads.virtualPad = std::move(v);
}

void stepVirtualPad(SdlState& s) {
    VirtualPad* v = s.pads.virtualPad.get();
    if (!v) return;
    while (v->next < v->steps.size() && v->steps[v->next].present <= s.presents) apply(*v, v->steps[v->next++]);
}

void stopVirtualPad(SdlState& s) {
    if (s.pads.virtualPad) unplug(*s.pads.virtualPad);
    s.pads.virtualPad.reset();
}

}  // namespace plat
