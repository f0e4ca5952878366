#include "state/state.h"

int32_t ScreenWidth = 0, ScreenHeight = 0, ScreenDepth = 0, ScreenHertz = 0;
int32_t CameraX = 0, CameraY = 0, GameOver = 0;

std::array<plat::Image*, 6> TileImages{};
std::array<plat::Image*, 6> FigureImages{};
std::array<plat::Image*, 7> ItemImages{};
std::array<plat::Image*, 13> ShotImages{};
std::array<plat::Sound*, 5> ShotSounds{};
plat::Image* BloodImage = nullptr;
plat::Sound* DeathSound = nullptr;

void resetSharedState() {
    ScreenWidth = ScreenHeight = ScreenDepth = ScreenHertz = 0;
    CameraX = CameraY = GameOver = 0;
    TileImages.fill(nullptr);
    FigureImages.fill(nullptr);
    ItemImages.fill(nullptr);
    ShotImages.fill(nullptr);
    ShotSounds.fill(nullptr);
    BloodImage = nullptr;
    DeathSound = nullptr;
}
