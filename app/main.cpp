// Program entry: choose the folder to play in, set up the shared state, then start-up,
// loading and the game.
#include "app/app.h"
#include "app/playfolder.h"
#include "platform/sdl_backend.h"

// A quit request (close button, SIGTERM, Ctrl+C) ends the program with exit code 0 wherever
// it comes: a loading stage stops at once and play never starts on a half-made world.
int main() {
    plat::catchQuitSignals();
    plat::SdlBackend sdl;
    plat::use(&sdl);
    int status = choosePlayFolder();
    if (status == 0) status = Tapp::init();
    if (status == 0 && !plat::quitRequested()) status = Tapp::laden();
    if (status == 0 && !plat::quitRequested()) status = Tapp::run();
    sdl.closeGraphics();
    return status;
}
