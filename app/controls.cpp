// The devices' facts as the player's input, through the player's controls and the fixed ways
// of the menus.
#include "controls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Outside the dead zone the left stick walks in eight directions, each 45 degrees wide: a
// direction is held while the stick leans more than sin 22.5 degrees of its length that way,
// so a diagonal holds two, as two keys held on the keyboard do.
const double sectorLean = std::sin(22.5 * 3.14159265358979323846 / 180);
constexpr int weaponCount = 5;
constexpr Control Mouse(int button) { return MouseControl + button; }

// The menus' and the ways out's own keys, whatever the controls say, so that no binding can
// lock a player out: W/S/A/D, the arrows and the D-pad step, Enter, Space and the pad's A
// choose, the pad's B goes on, Escape and the pad's Back end, F1 asks for the help.
struct Fixed {
    Control control;
    Press press;
};
constexpr Fixed fixedPresses[] = {
    {plat::KeyUp, Press::Up},        {'W', Press::Up},                {plat::KeyPadUp, Press::Up},
    {plat::KeyDown, Press::Down},    {'S', Press::Down},              {plat::KeyPadDown, Press::Down},
    {plat::KeyLeft, Press::Left},    {'A', Press::Left},              {plat::KeyPadLeft, Press::Left},
    {plat::KeyRight, Press::Right},  {'D', Press::Right},             {plat::KeyPadRight, Press::Right},
    {plat::KeyEnter, Press::Choose}, {plat::KeySpace, Press::Choose}, {plat::KeyPadA, Press::Choose},
    {plat::KeyPadB, Press::Resume},  {plat::KeyEscape, Press::End},   {plat::KeyPadBack, Press::End},
    {plat::KeyEnter, Press::Close},  {plat::KeySpace, Press::Close},  {plat::KeyPadA, Press::Close},
    {plat::KeyPadStart, Press::Close}, {Mouse(1), Press::Click},      {plat::KeyF1, Press::Help},
};

bool isTrigger(Control c) { return c == plat::KeyPadLeftTrigger || c == plat::KeyPadRightTrigger; }
bool pulled(const plat::Devices& d, Control c) {
    return d.pad && (c == plat::KeyPadLeftTrigger ? d.leftTrigger : d.rightTrigger) > TriggerPoint;
}
size_t triggerIndex(Control c) { return c == plat::KeyPadLeftTrigger ? 0 : 1; }

bool heldBy(const plat::Devices& d, Control c) {
    if (isTrigger(c)) return pulled(d, c);
    if (c >= Mouse(1) && c < Mouse(plat::MouseButtons)) return d.buttonHeld[size_t(c - MouseControl)];
    return c > 0 && c < 256 && d.held[size_t(c)];
}

// A trigger's pull is one press: pulled now, and not in the frame before.
int pressesBy(const plat::Devices& d, Control c, const InputCarry& before) {
    if (isTrigger(c)) return pulled(d, c) && !before.pulled[triggerIndex(c)];
    if (c >= Mouse(1) && c < Mouse(plat::MouseButtons)) return d.buttonPresses[size_t(c - MouseControl)];
    return c > 0 && c < 256 ? d.presses[size_t(c)] : 0;
}

void walkByStick(double x, double y, FrameInput& in) {
    double length = std::hypot(x, y);
    if (length <= StickDeadZone) return;
    double lean = sectorLean * length;
    in.forward |= -y > lean, in.backward |= y > lean, in.left |= -x > lean, in.right |= x > lean;
}

// Where a screen direction points, as a facing: whole degrees clockwise from up.
int facingOf(double x, double y) { return int(std::lround(plat::atan2Deg(x, -y))); }

bool stickAims(const plat::Devices& d) { return d.pad && std::hypot(d.rightX, d.rightY) > StickDeadZone; }

// The turn that faces the pointer; none while it rests on the figure itself.
int turnToPointer(const plat::Devices& d, const Stance& s) {
    double dx = d.pointerX - s.figureX, dy = d.pointerY - s.figureY;
    if (dx * dx + dy * dy <= double(PointerKeepRadius) * PointerKeepRadius) return 0;
    return shortestTurn(s.side, facingOf(dx, dy));
}

int turnOf(const plat::Devices& d, const Stance& s, InputCarry& carry) {
    int stick = stickAims(d) ? shortestTurn(s.side, facingOf(d.rightX, d.rightY)) : 0;
    if (!s.aimAtPointer) return carry.mouse.travel(d.travelX) + stick;
    return stickAims(d) ? stick : turnToPointer(d, s);
}

void add(FrameInput& in, Press p, int n) {
    uint8_t& count = in.presses[size_t(p)];
    count = uint8_t(std::min(255, count + n));
}

void hold(Action a, FrameInput& in, int& chosen) {
    switch (a) {
        case Action::Forward: in.forward = true; break;
        case Action::Backward: in.backward = true; break;
        case Action::Left: in.left = true; break;
        case Action::Right: in.right = true; break;
        case Action::Fire: in.fire = true; break;
        case Action::AltFire: in.altFire = true; break;
        default:
            if (a >= Action::Weapon1 && a <= Action::Weapon5) chosen = std::max(chosen, int(a) - int(Action::Weapon1));
            break;
    }
}

// What the presses of an action's control do: step the weapons, pause (and, in the pause, go
// on), end the game.
void press(Action a, int n, FrameInput& in, int& steps) {
    if (a == Action::NextWeapon) steps += n;
    if (a == Action::PreviousWeapon) steps -= n;
    if (a == Action::Pause) add(in, Press::Pause, n), add(in, Press::Resume, n);
    if (a == Action::End) add(in, Press::End, n);
}

Controls makeDefaults() {
    Controls c;
    auto keys = [&c](Action a, Control first, Control second = NoControl) { c.keys[size_t(a)] = {first, second}; };
    keys(Action::Forward, 'W', plat::KeyUp);
    keys(Action::Backward, 'S', plat::KeyDown);
    keys(Action::Left, 'A', plat::KeyLeft);
    keys(Action::Right, 'D', plat::KeyRight);
    keys(Action::Fire, Mouse(1));
    keys(Action::AltFire, plat::KeyEnter);
    for (int w = 0; w < weaponCount; ++w) keys(Action(int(Action::Weapon1) + w), '1' + w);
    keys(Action::Pause, 'P', plat::KeyPause);
    c.pad[size_t(Action::Fire)] = {plat::KeyPadRightTrigger, NoControl};
    c.pad[size_t(Action::AltFire)] = {plat::KeyPadLeftTrigger, NoControl};
    c.pad[size_t(Action::NextWeapon)] = {plat::KeyPadRightShoulder, NoControl};
    c.pad[size_t(Action::PreviousWeapon)] = {plat::KeyPadLeftShoulder, NoControl};
    c.pad[size_t(Action::Pause)] = {plat::KeyPadStart, NoControl};
    return c;
}

const char* const mouseNames[plat::MouseButtons] = {nullptr, "Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5",
                                                    "WheelUp", "WheelDown"};

}  // namespace

const Controls& defaultControls() {
    static const Controls defaults = makeDefaults();
    return defaults;
}

bool bindableKey(Control c) {
    if (c >= Mouse(1) && c < Mouse(plat::MouseButtons)) return true;
    return c > 0 && c < 256 && plat::keyName(c) && !plat::isPadKey(c) && c != plat::KeyEscape && c != plat::KeyF1 &&
           c != 0x7A;  // F11 switches the full screen
}

bool bindablePad(Control c) { return plat::isPadKey(c) && plat::keyName(c) && c != plat::KeyPadBack; }

Action bind(Controls& controls, bool pad, Action action, size_t slot, Control c) {
    auto& column = pad ? controls.pad : controls.keys;
    Control& target = column[size_t(action)][slot];
    Control old = target;
    if (c == old) return Action::count;
    Action lost = Action::count;
    for (size_t a = 0; a < ActionCount && c != NoControl; ++a)
        for (Control& other : column[a])
            if (other == c) {
                other = old;
                if (a != size_t(action)) lost = Action(a);
            }
    target = c;
    return lost;
}

std::string controlName(Control c) {
    if (c == NoControl) return "-";
    if (c > MouseControl && c < Mouse(plat::MouseButtons)) return mouseNames[c - MouseControl];
    const char* name = plat::keyName(c);
    return name ? name : "-";
}

bool controlNamed(std::string_view name, Control& c) {
    if (name == "-") return c = NoControl, true;
    for (int b = 1; b < plat::MouseButtons; ++b)
        if (plat::sameLetters(name, mouseNames[b])) return c = Mouse(b), true;
    c = plat::keyNamed(name);
    return c != NoControl;
}

int shortestTurn(int side, int aim) {
    int64_t d = (int64_t(aim) - side) % 360;
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return int(d);
}

// A weapon chosen by its own control wins (the highest held, as the keys are tested in
// ascending order); else a step (a press since the last frame) goes on from the weapon held,
// round from 5 to 1.
FrameInput toInput(const plat::Devices& d, const Controls& controls, const Stance& s, InputCarry& carry) {
    FrameInput in;
    int steps = 0, chosen = -1;
    for (size_t a = 0; a < ActionCount; ++a)
        for (const Slots* column : {&controls.keys[a], &controls.pad[a]})
            for (Control c : *column) {
                if (c == NoControl) continue;
                if (heldBy(d, c)) hold(Action(a), in, chosen);
                if (int n = pressesBy(d, c, carry)) press(Action(a), n, in, steps);
            }
    for (const Fixed& f : fixedPresses) add(in, f.press, pressesBy(d, f.control, carry));
    if (d.pad) walkByStick(d.leftX, d.leftY, in);
    if (chosen >= 0) in.weapon = chosen;
    else if (steps != 0) in.weapon = ((s.weapon + steps) % weaponCount + weaponCount) % weaponCount;
    in.turn = turnOf(d, s, carry);
    in.aimAtPointer = s.aimAtPointer;
    in.pause = in.pressed(Press::Pause) + in.pressed(Press::Help) + d.focusLosses + d.padLosses > 0;
    in.away = d.focusLosses > 0 && !d.focused;
    in.pointerX = d.pointerX, in.pointerY = d.pointerY;
    in.clock = d.clock;
    carry.pulled = {pulled(d, plat::KeyPadLeftTrigger), pulled(d, plat::KeyPadRightTrigger)};
    return in;
}

std::vector<Control> pressedControls(const plat::Devices& d, const InputCarry& before) {
    std::vector<Control> pressed;
    for (int vk = 1; vk < 256; ++vk)
        if (d.presses[size_t(vk)] > 0) pressed.push_back(vk);
    for (int b = 1; b < plat::MouseButtons; ++b)
        if (d.buttonPresses[size_t(b)] > 0) pressed.push_back(Mouse(b));
    for (Control t : {Control(plat::KeyPadLeftTrigger), Control(plat::KeyPadRightTrigger)})
        if (pressesBy(d, t, before) > 0) pressed.push_back(t);
    return pressed;
}
