// Inside the SDL backend: gamepads through SDL's GameController API. Included only by
// platform/sdl_*.cpp, through sdl_state.h.
#pragma once

#include <SDL.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace plat {

struct OpenPad {
    SDL_GameController* pad = nullptr;
    SDL_JoystickID id = -1;
    std::string name;
};

struct VirtualPad;  // TERVANA_VIRTUAL_PAD (sdl_virtual_pad.cpp)

struct Pads {
    bool up = false;  // SDL's game controllers are started
    std::vector<OpenPad> open;
    SDL_JoystickID driving = -1;  // the pad used last, which drives the player; -1 none
    int losses = 0;               // times the driving pad was unplugged, for padLosses
    // What the driving pad does in the frame of play under way, worked out when the game tells
    // where the player faces and which weapon it holds (startPadFrame).
    int weaponSteps = 0;  // shoulder presses since then: +1 the right, -1 the left
    int weaponKey = 0;    // the number key '1'..'5' the steps held down in this frame, or 0
    int turn = 0;         // degrees of aim mouseX adds until the pointer is moved back
    bool toldTwo = false;
    std::set<SDL_JoystickID> toldUnknown;  // joysticks said to be no gamepad SDL knows
    std::unique_ptr<VirtualPad> virtualPad;
    Pads();
    ~Pads();
};

struct SdlState;
// Starts the game controllers once the graphics are open: the play folder's
// gamecontrollerdb.txt, SDL_GAMECONTROLLERCONFIG over it, the pads already there, and the
// test pad of TERVANA_VIRTUAL_PAD. Trouble is said on stderr and leaves the game without pads.
void openPads(SdlState& s);
void closePads(SdlState& s);  // stops every rumble and lets go of the pads
// Plugging, unplugging, the buttons of the menus and which pad is used last.
void padEvent(SdlState& s, const SDL_Event& e);
// Whether the driving pad holds down the key (W, S, A, D, Enter, 1-5) or the left button.
bool padHolds(const Pads& p, int vk);
bool padFires(const Pads& p);
void startPadFrame(Pads& p, int side, int weapon);
void padRumble(Pads& p, double strength, int ms);

// The test pad: attached at the start and then set, plugged and unplugged present by present
// as the script in the file TERVANA_VIRTUAL_PAD names says (sdl_virtual_pad.cpp).
void startVirtualPad(SdlState& s);
void stepVirtualPad(SdlState& s);
void stopVirtualPad(SdlState& s);

}  // namespace plat
