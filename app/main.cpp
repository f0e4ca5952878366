// Program entry: choose the folder to play in, set up the shared state, then start-up,
// loading and the game.
#include <cstdio>
#include <exception>
#include <new>

#include "app/app.h"
#include "app/playfolder.h"
#include "platform/sdl_backend.h"

namespace {

const char* phase = "starting";  // for the message when something escapes

int play(plat::SdlBackend& sdl) {
    int status = choosePlayFolder();
    if (status == 0) status = Tapp::init();
    phase = "loading";
    if (status == 0 && !plat::quitRequested()) status = Tapp::laden();
    phase = "playing";
    if (status == 0 && !plat::quitRequested()) status = Tapp::run();
    sdl.closeGraphics();
    return status;
}

// The message when something escapes the stages: the graphics are closed first, which
// gives back most of the memory, and a message that cannot be built is still written.
int reportEscape(plat::SdlBackend& sdl, const char* what, const std::string& detail) {
    sdl.closeGraphics();
    try {
        plat::reportError(std::string(what) + phase + detail);
    } catch (const std::bad_alloc&) {
        std::fputs("Tervana: the memory ran out\n", stderr);
    }
    return 1;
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
        return reportEscape(sdl, "the memory ran out while ", "; close other programs or allow the game more memory.");
    } catch (const std::exception& e) {
        return reportEscape(sdl, "an unexpected failure while ", std::string(": ") + e.what());
    }
}
