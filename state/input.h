// The player's input of one frame: what the player asks the game for, whatever the device
// (keys, mouse, pad), and the frame's clock. The game reads input only from here; replays
// store these records and nothing else (replay/).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// What is counted press by press since the last frame: the menus step once per press. Help
// (F1) opens the help page, pausing the game.
enum class Press : uint8_t { Up, Down, Left, Right, Choose, Resume, Pause, End, Close, Click, Help, count };

struct FrameInput {
    bool forward = false, backward = false, left = false, right = false;  // walk, each on its own
    bool fire = false;     // fire the selected weapon
    bool altFire = false;  // fire the basic gun's pattern with the selected weapon's ammunition
    int weapon = -1;       // the weapon chosen in this frame, 0 to 4; -1 keeps the one held
    int turn = 0;          // degrees, clockwise
    std::array<uint8_t, size_t(Press::count)> presses{};
    bool pause = false;  // a pause is wanted: asked for, the window went away, the pad unplugged
    bool away = false;   // the window went away since the last frame and is away still
    int pointerX = 0, pointerY = 0;  // where the pointer is in the picture, for the menus
    // The pointer aims (the figure faces it, `turn` says how far) and shows as a crosshair.
    bool aimAtPointer = false;
    int32_t clock = plat::clockStart;  // the game clock at the frame's start, milliseconds

    int pressed(Press p) const { return presses[size_t(p)]; }
    bool operator==(const FrameInput&) const = default;
};

// The input of the frame of play under way (or the last one): the actors read its clock.
extern FrameInput Input;
