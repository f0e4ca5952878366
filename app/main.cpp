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

// TERVANA_SWEEP=plain or avx2 forces one build of the shots' sweep, so that a replay can be
// checked with each; unset, the machine's best runs.
static bool chooseSweep() {
    std::string path = plat::environment("TERVANA_SWEEP");
    if (path.empty()) return true;
    ShotSweep s = path == "plain" ? ShotSweep::Plain : path == "avx2" ? ShotSweep::Avx2 : ShotSweep::Best;
    if (s != ShotSweep::Best && useShotSweep(s)) return true;
    std::cerr << "Tervana: TERVANA_SWEEP is \"" << path << "\": write plain, or avx2 on a machine that has it\n";
    return false;
}

int main(int argc, char** argv) {
    if (!chooseSweep()) return 2;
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
