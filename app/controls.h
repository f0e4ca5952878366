// The player's controls: the one place where keys, buttons, pointer travel, sticks and
// triggers become what the player asks for (state/input.h). What does what is the player's
// table of controls: two bindings per action for the keyboard and mouse, two for the pads,
// beside the fixed ways of the menus and out of the game, which no binding takes away. The
// shell reads the devices through them once a frame (readInput, app.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "state/input.h"

// What a binding names: a key or a pad's button by its virtual key (1 to 255; the pad's
// triggers by theirs, KeyPadLeftTrigger and KeyPadRightTrigger), or a mouse button or a
// notch of its wheel as MouseControl plus its number (1 the left ... 7 the wheel down).
using Control = int;
constexpr Control NoControl = 0, MouseControl = 0x100;

// The actions a player binds, in the order the controls page lists them.
enum class Action : uint8_t { Forward, Backward, Left, Right, Fire, AltFire, Weapon1, Weapon2, Weapon3, Weapon4, Weapon5,
                              NextWeapon, PreviousWeapon, Pause, End, count };
constexpr size_t ActionCount = size_t(Action::count);
constexpr size_t BindingsPerAction = 2;

using Slots = std::array<Control, BindingsPerAction>;
struct Controls {
    std::array<Slots, ActionCount> keys{};  // the keyboard's keys and the mouse's buttons
    std::array<Slots, ActionCount> pad{};   // a pad's buttons and triggers
    bool operator==(const Controls&) const = default;
};

// As the game has always played: W/A/S/D and the arrows walk, the left button fires, Enter
// fires as the basic gun, 1-5 choose, P and Pause pause; the pad's right trigger fires, the
// left as Enter, the shoulders step the weapons, Start pauses.
const Controls& defaultControls();

// Whether a control is one the keyboard-and-mouse column or the pad column takes. Escape
// and F1 (the ways out and to the help) and the pad's Back are never bound: they stay fixed.
bool bindableKey(Control c);
bool bindablePad(Control c);

// Binds `c` to slot `slot` of `action` in the column `pad` says. A control bound elsewhere in
// that column is swapped: it leaves its place, which takes the slot's old control (perhaps
// none). Says which action lost the control, or Action::count when none did.
Action bind(Controls& controls, bool pad, Action action, size_t slot, Control c);

// The name a control is kept by in settings.txt ("W", "Mouse4", "PadRT"; "-" for none), and
// its reverse: false for a name of no control.
std::string controlName(Control c);
bool controlNamed(std::string_view name, Control& c);

// The sticks' and triggers' dead zones: a stick ignores a lean shorter than this share of its
// travel, measured radially, so a worn stick resting off centre neither walks nor turns; a
// trigger holds once pulled past this.
constexpr double StickDeadZone = 0.25, TriggerPoint = 0.25;
// With the pointer aiming, a pointer this close to the figure's middle (on its body) keeps the
// facing: there the way to it says nothing.
constexpr int PointerKeepRadius = 16;

// What the player's input is relative to: where the figure faces, the weapon it holds, and,
// with the pointer aiming, where on the screen the figure stands.
struct Stance {
    int side = 0;
    int weapon = 0;
    bool aimAtPointer = false;
    int figureX = 0, figureY = 0;
};

// What reading the devices carries from one frame to the next: the fractions of a degree of
// the mouse's turn, and whether each trigger was pulled, so that a pull counts as one press.
struct InputCarry {
    plat::TurnScale mouse;
    std::array<bool, 2> pulled{};  // the left and the right trigger
    bool operator==(const InputCarry&) const = default;
};

// The turn from `side` to `aim` the shorter way round, -179 to 180; `side` is never wrapped,
// so the figure's facing may be many turns away from 0.
int shortestTurn(int side, int aim);

// The devices' facts of one frame through the controls. `carry` turns pixels of mouse travel
// into degrees at the player's sensitivity and counts the triggers' pulls.
FrameInput toInput(const plat::Devices& d, const Controls& controls, const Stance& s, InputCarry& carry);
// The controls pressed in the frame, keys first, then the mouse's buttons and the triggers:
// what the controls page binds.
std::vector<Control> pressedControls(const plat::Devices& d, const InputCarry& before);
