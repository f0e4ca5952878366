// Program entry: choose the folder to play in, set up the shared state, then start-up,
// loading and the game.
#include <exception>
#include <new>

#include "app/app.h"
#include "app/playfolder.h"
#include "platform/sdl_backend.h"

namespace {

int play(plat::SdlBackend& sdl) {
    int status = choosePlayFolder();
    if (status == 0) status = Tapp::init();
    if (status == 0 && !plat::quitRequested()) status = Tapp::laden();
    if (status == 0 && !plat::quitRequested()) status = Tapp::run();
    sdl.closeGraphics();
    return status;
}

}  // namespace

// A quit request (close button, SIGTERM, Ctrl+C) ends the program with exit code 0 wherever
// it comes: a loading stage stops at once and play never starts on a half-made world.
// Closed standard streams are reopened first, before the display's connection could take
// one of their numbers and receive the messages. Whatever the stages did not catch
// themselves is still reported, never left to abort the program without a word.
int main() {
    plat::keepStandardStreams();
    plat::catchQuitSignals();
    plat::SdlBackend sdl;
    plat::use(&sdl);
    try {
        return play(sdl);
    } catch (const std::bad_alloc&) {
        plat::reportError("the memory ran out; close other programs or allow the game more memory.");
    } catch (const std::exception& e) {
        plat::reportError(std::string("an unexpected failure: ") + e.what());
    }
    sdl.closeGraphics();
    return 1;
}
