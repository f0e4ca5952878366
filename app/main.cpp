// Program entry: choose the folder to play in, set up the shared state, then start-up,
// loading and the game. Two options play a replay instead (replay.cpp).
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "app/app.h"
#include "app/best.h"
#include "app/playfolder.h"
#include "platform/sdl/sdl_backend.h"

namespace {

const char* phase = "starting";  // for the message when something escapes

int play() {
    recordReplays(true);
    int status = choosePlayFolder();
    if (status == 0) status = Tapp::init();
    phase = "loading";
    if (status == 0 && !plat::quitRequested()) status = Tapp::laden();
    phase = "playing";
    if (status == 0 && !plat::quitRequested()) status = Tapp::run();
    return status;
}

// The message when something escapes the stages: the graphics are closed first, which
// gives back most of the memory, and a message that cannot be built is still written.
int reportEscape(const char* what, const std::string& detail) {
    Tapp::closeScreen();
    try {
        plat::reportError(std::string(what) + phase + detail);
    } catch (const std::bad_alloc&) {
        std::fputs("Tervana: the memory ran out\n", stderr);
    }
    return 1;
}

// TERVANA_SWEEP=plain or avx2 forces one build of the shots' sweep, so that a replay can be
// checked with each; unset, the machine's best runs.
bool chooseSweep() {
    std::string path = plat::switches().sweep;
    if (path.empty()) return true;
    ShotSweep s = path == "plain" ? ShotSweep::Plain : path == "avx2" ? ShotSweep::Avx2 : ShotSweep::Best;
    if (s != ShotSweep::Best && useShotSweep(s)) return true;
    std::cerr << "Tervana: TERVANA_SWEEP is \"" << plat::visible(path) << "\": write plain, or avx2 on a machine that has it\n";
    return false;
}

}  // namespace

// A quit request (close button, SIGTERM, Ctrl+C) ends the program with exit code 0 wherever
// it comes: a loading stage stops at once and play never starts on a half-made world.
// Closed standard streams are reopened first, before the display's connection could take
// one of their numbers and receive the messages. Whatever the stages did not catch
// themselves is still reported, never left to abort the program without a word.
int main(int argc, char** argv) {
    plat::keepStandardStreams();
    plat::startMark("main");
    if (!chooseSweep()) return 2;
    std::vector<std::string> args = plat::arguments(argc, argv);
    std::string option = args.size() > 1 ? args[1] : "";
    if (args.size() == 2 && option == "--version") return std::cout << versionLine() << std::endl ? 0 : 1;
    if (args.size() == 3 && option == "--check-replay") return checkReplay(args[2]);
    if (option == "--scores" && (args.size() == 2 || (args.size() == 3 && args[2] == "--check")))
        return showBestRuns(args.size() == 3);
    if (args.size() != 1 && !(args.size() == 3 && option == "--replay")) {
        std::cerr << "usage: tervana [--version | --replay FILE | --check-replay FILE | --scores [--check]]\n";
        return 2;
    }
    plat::catchQuitSignals();
    plat::SdlBackend sdl;
    plat::use(&sdl);
    try {
        int status = args.size() == 3 ? watchReplay(args[2]) : play();
        Tapp::closeScreen();
        return status;
    } catch (const std::bad_alloc&) {
        return reportEscape("the memory ran out while ", "; close other programs or allow the game more memory.");
    } catch (const std::exception& e) {
        return reportEscape("an unexpected failure while ", std::string(": ") + e.what());
    }
}
