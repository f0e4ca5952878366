// Inside the SDL backend: gamepads through SDL's GameController API, included through
// sdl_state.h.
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
    SDL_JoystickID driving = -1;  // the pad used last, whose sticks and triggers count; -1 none
    int losses = 0;               // times the pad used last was unplugged, for padLosses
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
// Plugging, unplugging, every pad's buttons as keys and which pad is used last.
void padEvent(SdlState& s, const SDL_Event& e);
// The sticks and triggers of the pad used last, as they stand.
void padFacts(const Pads& p, Devices& d);
void padRumble(Pads& p, double strength, int ms);

// The test pad: attached at the start and then set, plugged and unplugged present by present
// as the script in the file TERVANA_VIRTUAL_PAD names says (sdl_virtual_pad.cpp).
void startVirtualPad(SdlState& s);
void stepVirtualPad(SdlState& s);
void stopVirtualPad(SdlState& s);

}  // namespace plat
