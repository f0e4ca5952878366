/*
 * Storage for the globals the game shares, and the reset that returns them and the input record to
 * their start-up values. Resetting drops the pointers without freeing what they point to.
 */
#include "state/state.h"
#include "state/input.h"

int32_t ScreenWidth = 0, ScreenHeight = 0, ScreenDepth = 0, ScreenHertz = 0;
int32_t CameraX = 0, CameraY = 0, GameOver = 0;

std::array<plat::Image*, assetSlots(AssetTable::Tiles)> TileImages{};
std::array<plat::Image*, assetSlots(AssetTable::Figures)> FigureImages{};
std::array<plat::Image*, assetSlots(AssetTable::Items)> ItemImages{};
// Shot files fill slots 0 to 11, so this holds 13 entries, index 12 having no file.
std::array<plat::Image*, assetSlots(AssetTable::Shots) + 1> ShotImages{};
std::array<plat::Sound*, assetSlots(AssetTable::ShotSounds)> ShotSounds{};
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
    Input = FrameInput{};
}
