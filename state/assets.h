// Every picture and sound the game loads, listed once: loading fills the slots from it, the
// replay's fingerprint hashes it, the asset generator writes its files and the asset tables
// of state.h take their sizes from it.
#pragma once

#include <algorithm>
#include <cstddef>

// Which table a file is loaded into; the last two are single slots.
enum class AssetTable { Tiles, Figures, Shots, Blood, Items, ShotSounds, EmptyWeaponSound, DeathSound };

struct AssetFile {
    const char* file;
    AssetTable table;
    int slot;
};

// In the order loading loads them, stage by stage. A file may fill more than one slot.
inline constexpr AssetFile AssetFiles[] = {
    {"wasser.png", AssetTable::Tiles, 1},    {"erde.png", AssetTable::Tiles, 0},     {"sand.png", AssetTable::Tiles, 3},
    {"gras.png", AssetTable::Tiles, 2},      {"baum.png", AssetTable::Tiles, 4},     {"blatt.png", AssetTable::Tiles, 5},
    {"figur1.png", AssetTable::Figures, 0},  {"figur2.png", AssetTable::Figures, 1}, {"figur3.png", AssetTable::Figures, 2},
    {"figur4.png", AssetTable::Figures, 3},  {"figur5.png", AssetTable::Figures, 4}, {"figur1.png", AssetTable::Figures, 5},
    {"shoot.png", AssetTable::Shots, 0},     {"plasma.png", AssetTable::Shots, 1},   {"laser.png", AssetTable::Shots, 2},
    {"letzter.png", AssetTable::Shots, 3},   {"fire0.png", AssetTable::Shots, 4},    {"fire1.png", AssetTable::Shots, 5},
    {"fire2.png", AssetTable::Shots, 6},     {"fire3.png", AssetTable::Shots, 7},    {"fire4.png", AssetTable::Shots, 8},
    {"fire5.png", AssetTable::Shots, 9},     {"fire6.png", AssetTable::Shots, 10},   {"fire7.png", AssetTable::Shots, 11},
    {"blood.png", AssetTable::Blood, 0},
    {"firstaid.png", AssetTable::Items, 0},  {"secaid.png", AssetTable::Items, 1},   {"shell1.png", AssetTable::Items, 2},
    {"shell3.png", AssetTable::Items, 3},    {"shell4.png", AssetTable::Items, 4},   {"shell5.png", AssetTable::Items, 5},
    {"shell2.png", AssetTable::Items, 6},
    {"s1.ogg", AssetTable::ShotSounds, 0},   {"s2.ogg", AssetTable::ShotSounds, 1},  {"s3.ogg", AssetTable::ShotSounds, 2},
    {"s4.ogg", AssetTable::ShotSounds, 3},   {"s5.ogg", AssetTable::ShotSounds, 4},
    {"klick.ogg", AssetTable::EmptyWeaponSound, 0},
    {"t.ogg", AssetTable::DeathSound, 0},
};

// The slots the files of table t fill: one past the highest.
constexpr std::size_t assetSlots(AssetTable t) {
    int slots = 0;
    for (const AssetFile& a : AssetFiles)
        if (a.table == t) slots = std::max(slots, a.slot + 1);
    return std::size_t(slots);
}
