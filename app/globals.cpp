// The state the whole game shares.
#include "app.h"
#include "world/world.h"

#include <cstring>

int32_t ScreenWidth = 0, ScreenHeight = 0, ScreenDepth = 0, ScreenHertz = 0;
uint32_t WorldSeed = 0;
bool Replaying = false;
FigurRef Player;
int32_t CameraX = 0, CameraY = 0, GameOver = 0;

std::array<plat::Image*, 6> TileImages{};
std::array<plat::Image*, 6> FigureImages{};
std::array<plat::Image*, 7> ItemImages{};
std::array<plat::Image*, 13> ShotImages{};
std::array<plat::Sound*, 5> ShotSounds{};
plat::Image* BloodImage = nullptr;
plat::Sound* DeathSound = nullptr;

void resetGame() {
    ScreenWidth = ScreenHeight = ScreenDepth = ScreenHertz = 0;
    WorldSeed = 0;
    Replaying = false;
    TMap::paramsFixed = false;
    Player.reset();
    CameraX = CameraY = GameOver = 0;
    PlayerSettings = Settings{};
    TileImages.fill(nullptr);
    FigureImages.fill(nullptr);
    ItemImages.fill(nullptr);
    ShotImages.fill(nullptr);
    ShotSounds.fill(nullptr);
    BloodImage = nullptr;
    DeathSound = nullptr;
    resetActors();
    groundRelease();
    std::memset(worldgrid, 0, sizeof worldgrid);
}
