// The state the whole game shares: the screen's settings, the camera, the end of play and
// the loaded pictures and sounds. It lies below the world and the actors, which read it
// every frame; the shell fills it while it starts and loads, and nobody above it owns it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "state/assets.h"

// Settings from config.txt, read once by the shell at start-up.
extern int32_t ScreenWidth, ScreenHeight, ScreenDepth, ScreenHertz;

extern int32_t CameraX, CameraY;  // world pixel at the screen's top-left corner
// The camera coordinate that puts world coordinate p in the middle of a screen side: the one
// formula of play, of the first view that loading prepares, and of the tests.
inline int32_t cameraFor(float p, int32_t screenSide) { return int32_t(p - float(screenSide / 2)); }
extern int32_t GameOver;          // 0 while playing; 1 the player died; 2 Escape

// Asset tables; a slot is null until the loading sequence fills it.
extern std::array<plat::Image*, assetSlots(AssetTable::Tiles)> TileImages;
extern std::array<plat::Image*, assetSlots(AssetTable::Figures)> FigureImages;
extern std::array<plat::Image*, assetSlots(AssetTable::Items)> ItemImages;
// One slot more than the files fill: a shot's picture number may name it, and nothing is drawn.
extern std::array<plat::Image*, assetSlots(AssetTable::Shots) + 1> ShotImages;
extern std::array<plat::Sound*, assetSlots(AssetTable::ShotSounds)> ShotSounds;
extern plat::Image* BloodImage;
extern plat::Sound* DeathSound;

// Every value above back to its start-up state, so tests can run a game twice.
void resetSharedState();
