// Program entry: choose the folder to play in, set up the shared state, then start-up,
// loading and the game. Two options play a replay instead (replay.cpp).
#include "app/app.h"
#include "app/playfolder.h"
#include "platform/replay.h"
#include "platform/sdl_backend.h"

#include <iostream>
#include <string>

// A quit request (close button, SIGTERM, Ctrl+C) ends the program with exit code 0 wherever
// it comes: a loading stage stops at once and play never starts on a half-made world.
static int play(plat::ReplayBackend& replay) {
    replayThrough(&replay);
    int status = choosePlayFolder();
    if (status == 0) status = Tapp::init();
    if (status == 0 && !plat::quitRequested()) status = Tapp::laden();
    if (status == 0 && !plat::quitRequested()) status = Tapp::run();
    return status;
}

int main(int argc, char** argv) {
    std::string option = argc > 1 ? argv[1] : "";
    if (argc == 3 && option == "--check-replay") return checkReplay(argv[2]);
    if (argc != 1 && !(argc == 3 && option == "--replay")) {
        std::cerr << "usage: tervana [--replay FILE | --check-replay FILE]\n";
        return 2;
    }
    plat::catchQuitSignals();
    plat::SdlBackend sdl;
    plat::ReplayBackend replay(sdl);
    plat::use(&replay);
    int status = argc == 3 ? watchReplay(replay, argv[2]) : play(replay);
    sdl.closeGraphics();
    return status;
}
