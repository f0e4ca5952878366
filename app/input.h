// From the devices to the player's input: the one place where keys, buttons, pointer travel,
// sticks and triggers become what the player asks for (state/input.h). What does what is a
// table of bindings, so that binding other keys changes the table and nothing else.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "state/input.h"

// What a binding does while its control is held.
enum class Hold : uint8_t { Forward, Backward, Left, Right, Fire, AltFire, Weapon1, Weapon2, Weapon3, Weapon4, Weapon5,
                            NextWeapon, PreviousWeapon, count };

struct Binding {
    // Keys (the keyboard's and every pad's buttons, by virtual key) and the mouse's buttons
    // hold or press; the pad's sticks walk (the left, as a stick does) or aim; its triggers hold.
    enum Source : uint8_t { Key, Button, WalkStick, AimStick, LeftTrigger, RightTrigger } source;
    int code = 0;  // the key or the button; 0 for the pad's sticks and triggers
    bool holds = true;  // holds `hold`, else counts presses of `press`
    Hold hold = Hold::count;
    Press press = Press::count;
};
Binding holding(Binding::Source source, int code, Hold h);
Binding pressing(Binding::Source source, int code, Press p);

// Today's keys: W/A/S/D and the arrows walk, 1-5 choose, the left button fires, Enter fires as
// the basic gun, Escape ends, P and Pause pause; the pad's left stick walks, the right aims,
// the right trigger fires, the left as Enter, the shoulders step the weapons, Start pauses,
// Back ends; the menus step with the arrows, W/S/A/D and the D-pad.
const std::vector<Binding>& defaultBindings();

// A stick ignores a lean shorter than this share of its travel, measured radially, so a worn
// stick resting off centre neither walks nor turns; a trigger holds once pulled past this.
constexpr double StickDeadZone = 0.25, TriggerPoint = 0.25;

// What the player's input is relative to: where the figure faces and the weapon it holds.
struct Stance {
    int side = 0;
    int weapon = 0;
};

// The devices' facts of one frame through the bindings. `mouse` turns pixels of travel into
// degrees at the player's sensitivity, carrying the fractions from frame to frame.
FrameInput toInput(const plat::Devices& d, const std::vector<Binding>& bindings, const Stance& s, plat::TurnScale& mouse);

// The devices of this frame, read once, as the player's input: the game's only reading of them.
FrameInput readInput();
