// The shell's own state, and the reset of everything for tests.
#include "actors/actors.h"
#include "app.h"
#include "best.h"
#include "world/world.h"

ShellState shell;

std::string replayName(const std::string& file) { return "the replay \"" + file + "\""; }

void resetGame() {
    shell = ShellState{};
    resetSharedState();
    resetWorld();
    startHud();
    forgetBestRuns();
    resetActors();
    groundRelease();
}
