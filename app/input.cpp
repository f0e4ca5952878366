// The devices read once a frame, as the player's input through the player's controls.
#include "actors/actors.h"
#include "app.h"

FrameInput readInput(std::vector<Control>* pressed) {
    InputCarry& carry = InputState;
    double perPixel = PlayerSettings.sensitivity / 100.0;
    if (carry.mouse.perPixel != perPixel) carry.mouse = plat::TurnScale{perPixel, 0};
    plat::Devices d;
    plat::readDevices(d);
    if (pressed) *pressed = pressedControls(d, carry);
    Stance s;
    if (Player) s = Stance{Player->Side, Player->weapon, PlayerSettings.aimAtPointer, ScreenWidth / 2, ScreenHeight / 2};
    return toInput(d, PlayerSettings.controls, s, carry);
}
