// The devices' facts as the player's input, through a table of bindings.
#include "input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actors/actors.h"
#include "app.h"

namespace {

// Outside the dead zone the left stick walks in eight directions, each 45 degrees wide: a
// direction is held while the stick leans more than sin 22.5 degrees of its length that way,
// so a diagonal holds two, as two keys held on the keyboard do.
const double sectorLean = std::sin(22.5 * 3.14159265358979323846 / 180);
constexpr int weaponCount = 5;

bool heldBy(const plat::Devices& d, const Binding& b) {
    switch (b.source) {
        case Binding::Key: return unsigned(b.code) < d.held.size() && d.held[size_t(b.code)];
        case Binding::Button: return unsigned(b.code) < d.buttonHeld.size() && d.buttonHeld[size_t(b.code)];
        case Binding::LeftTrigger: return d.leftTrigger > TriggerPoint;
        case Binding::RightTrigger: return d.rightTrigger > TriggerPoint;
        default: return false;
    }
}

int pressesBy(const plat::Devices& d, const Binding& b) {
    if (b.source == Binding::Key && unsigned(b.code) < d.presses.size()) return d.presses[size_t(b.code)];
    if (b.source == Binding::Button && unsigned(b.code) < d.buttonPresses.size()) return d.buttonPresses[size_t(b.code)];
    return 0;
}

void walkByStick(double x, double y, FrameInput& in) {
    double length = std::hypot(x, y);
    if (length <= StickDeadZone) return;
    double lean = sectorLean * length;
    in.forward |= -y > lean, in.backward |= y > lean, in.left |= -x > lean, in.right |= x > lean;
}

// The turn from `side` to `aim` the shorter way round, -179 to 180; `side` is never wrapped,
// so the figure's facing may be many turns away from 0.
int shortestTurn(int side, int aim) {
    int64_t d = (int64_t(aim) - side) % 360;
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return int(d);
}

// Where the stick points on the screen, as a facing: whole degrees clockwise from up.
int aimByStick(double x, double y, int side) {
    if (std::hypot(x, y) <= StickDeadZone) return 0;
    return shortestTurn(side, int(std::lround(plat::atan2Deg(x, -y))));
}

void apply(Hold h, FrameInput& in) {
    switch (h) {
        case Hold::Forward: in.forward = true; break;
        case Hold::Backward: in.backward = true; break;
        case Hold::Left: in.left = true; break;
        case Hold::Right: in.right = true; break;
        case Hold::Fire: in.fire = true; break;
        case Hold::AltFire: in.altFire = true; break;
        default: break;
    }
}

}  // namespace

Binding holding(Binding::Source source, int code, Hold h) { return Binding{source, code, true, h, Press::count}; }
Binding pressing(Binding::Source source, int code, Press p) { return Binding{source, code, false, Hold::count, p}; }

const std::vector<Binding>& defaultBindings() {
    using B = Binding;
    static const std::vector<Binding> table = [] {
        std::vector<Binding> t = {
            holding(B::Key, 'W', Hold::Forward),       holding(B::Key, plat::KeyUp, Hold::Forward),
            holding(B::Key, 'S', Hold::Backward),      holding(B::Key, plat::KeyDown, Hold::Backward),
            holding(B::Key, 'A', Hold::Left),          holding(B::Key, plat::KeyLeft, Hold::Left),
            holding(B::Key, 'D', Hold::Right),         holding(B::Key, plat::KeyRight, Hold::Right),
            holding(B::Button, 1, Hold::Fire),         holding(B::Key, plat::KeyEnter, Hold::AltFire),
            holding(B::RightTrigger, 0, Hold::Fire),   holding(B::LeftTrigger, 0, Hold::AltFire),
            holding(B::WalkStick, 0, Hold::count),     holding(B::AimStick, 0, Hold::count),
            holding(B::Key, plat::KeyPadRightShoulder, Hold::NextWeapon),
            holding(B::Key, plat::KeyPadLeftShoulder, Hold::PreviousWeapon),
        };
        for (int w = 0; w < weaponCount; ++w) t.push_back(holding(B::Key, '1' + w, Hold(int(Hold::Weapon1) + w)));
        struct {
            int key;
            Press p;
        } presses[] = {
            {plat::KeyUp, Press::Up},          {'W', Press::Up},                {plat::KeyPadUp, Press::Up},
            {plat::KeyDown, Press::Down},      {'S', Press::Down},              {plat::KeyPadDown, Press::Down},
            {plat::KeyLeft, Press::Left},      {'A', Press::Left},              {plat::KeyPadLeft, Press::Left},
            {plat::KeyRight, Press::Right},    {'D', Press::Right},             {plat::KeyPadRight, Press::Right},
            {plat::KeyEnter, Press::Choose},   {plat::KeySpace, Press::Choose}, {plat::KeyPadA, Press::Choose},
            {'P', Press::Resume},              {plat::KeyPause, Press::Resume}, {plat::KeyPadB, Press::Resume},
            {plat::KeyPadStart, Press::Resume}, {'P', Press::Pause},            {plat::KeyPause, Press::Pause},
            {plat::KeyPadStart, Press::Pause}, {plat::KeyEscape, Press::End},   {plat::KeyPadBack, Press::End},
            {plat::KeyEnter, Press::Close},    {plat::KeySpace, Press::Close},  {plat::KeyPadA, Press::Close},
            {plat::KeyPadStart, Press::Close},
        };
        for (const auto& k : presses) t.push_back(pressing(B::Key, k.key, k.p));
        t.push_back(pressing(B::Button, 1, Press::Click));
        return t;
    }();
    return table;
}

// A weapon key held chooses (the highest held wins, as the keys are tested in ascending
// order); else a step (a shoulder pressed since the last frame) goes on from the weapon held,
// round from 5 to 1.
FrameInput toInput(const plat::Devices& d, const std::vector<Binding>& bindings, const Stance& s, plat::TurnScale& mouse) {
    FrameInput in;
    int steps = 0, chosen = -1, aim = 0;
    for (const Binding& b : bindings) {
        if (!b.holds) {
            int n = pressesBy(d, b);
            uint8_t& count = in.presses[size_t(b.press)];
            count = uint8_t(std::min(255, count + n));
            continue;
        }
        if (b.source == Binding::WalkStick && d.pad) walkByStick(d.leftX, d.leftY, in);
        if (b.source == Binding::AimStick && d.pad) aim = aimByStick(d.rightX, d.rightY, s.side);
        if (b.hold == Hold::NextWeapon) steps += pressesBy(d, b);
        if (b.hold == Hold::PreviousWeapon) steps -= pressesBy(d, b);
        if (!heldBy(d, b)) continue;
        if (b.hold >= Hold::Weapon1 && b.hold <= Hold::Weapon5) chosen = std::max(chosen, int(b.hold) - int(Hold::Weapon1));
        apply(b.hold, in);
    }
    if (chosen >= 0) in.weapon = chosen;
    else if (steps != 0) in.weapon = ((s.weapon + steps) % weaponCount + weaponCount) % weaponCount;
    in.turn = mouse.travel(d.travelX) + aim;
    in.pause = in.pressed(Press::Pause) + d.focusLosses + d.padLosses > 0;
    in.away = d.focusLosses > 0 && !d.focused;
    in.pointerX = d.pointerX, in.pointerY = d.pointerY;
    in.clock = d.clock;
    return in;
}

FrameInput readInput() {
    static plat::TurnScale mouse;
    double perPixel = PlayerSettings.sensitivity / 100.0;
    if (mouse.perPixel != perPixel) mouse = plat::TurnScale{perPixel, 0};
    plat::Devices d;
    plat::readDevices(d);
    Stance s;
    if (Player) s = Stance{Player->Side, Player->weapon};
    return toInput(d, defaultBindings(), s, mouse);
}
