// The shell's own state, and the reset of everything for tests.
#include "actors/actors.h"
#include "app.h"
#include "world/world.h"

#include <cstring>

uint32_t WorldSeed = 0;
bool Replaying = false;

void resetGame() {
    LoadedStartCell.reset();
    resetSharedState();
    WorldSeed = 0;
    Replaying = false;
    Input = FrameInput{};
    TMap::paramsFixed = false;
    Player.reset();
    PlayerSettings = Settings{};
    EmptyWeaponSound = nullptr;
    startHud();
    resetActors();
    groundRelease();
    std::memset(worldgrid, 0, sizeof worldgrid);
}
