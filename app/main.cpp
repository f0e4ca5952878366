// Program entry: choose the folder to play in, set up the shared state, then start-up,
// loading and the game.
#include "app/app.h"
#include "app/playfolder.h"
#include "platform/sdl_backend.h"

int main() {
    plat::SdlBackend sdl;
    plat::use(&sdl);
    int status = choosePlayFolder();
    if (status == 0) status = Tapp::init();
    if (status == 0) status = Tapp::laden();
    if (status == 0) status = Tapp::run();
    sdl.closeGraphics();
    return status;
}
