// The generation in the game's order, the export files and the island-size rule: one table
// for the game's loading and the map tool, so that the tool's island is the game's.
#include <bit>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "world.h"

namespace {
int create() { return TMap::Create(TMap::CDungeon); }
int smooth() { return TMap::smoothmap(1, 1); }
int check() { return TMap::checkmap(); }
int fillWater() { return TMap::fillwatermap(); }
int decorate() { return TMap::dekoratemap(4); }
int forests() { return TMap::bereichmap(20); }
}  // namespace

const std::array<GenerationPass, 6> GenerationPasses{{
    {"Create", "Erstelle Map", create},
    {"smoothmap", "Runde Ecken", smooth},
    {"checkmap", "Begehe Map", check},
    {"fillwatermap", "Fuelle Ozeane", fillWater},
    {"dekoratemap", "Dekoriere Umgebung", decorate},
    {"bereichmap", "Suche Waelder", forests},
}};

const std::array<ExportFile, 4> ExportFiles{{
    {"mapall.map", 0, 7}, {"mapcol.map", 7, 7}, {"maptyp.map", 5, 6}, {"maphight.map", 0, 4}}};

// Both read the grid eight cells at a time: the walkable bit of each byte of a word.
static constexpr uint64_t walkBits = 0x0101010101010101u;
static_assert(LandBlocks::shift == 3, "a block's column is one 8-byte word of the grid");

static uint64_t gridWord(int x, int y) {
    uint64_t w;
    std::memcpy(&w, &worldgrid[x * MapSize + y], sizeof w);
    return w & walkBits;
}

long landCells() {
    long n = 0;
    for (int x = 1; x < MapSize; ++x) {
        for (int y = 0; y < MapSize; y += 8) n += std::popcount(gridWord(x, y));
        n -= worldgrid[x * MapSize] & 1;  // y = 0 is never drawn
    }
    return n;
}

LandBlocks landBlocks() {
    LandBlocks b;
    for (int x = 0; x < MapSize; ++x)
        for (int y = 0; y < MapSize; y += 8)
            if (gridWord(x, y)) {
                unsigned n = unsigned(x >> LandBlocks::shift) * LandBlocks::side + unsigned(y >> LandBlocks::shift);
                b.bits[n >> 6] |= uint64_t(1) << (n & 63);
            }
    return b;
}

std::string islandTooSmall(long cells) {
    if (cells >= smallestIsland) return std::string();
    return "the island has only " + std::to_string(cells) + " walkable cells, too few for 3001 enemies and 5001 "
           "pick-ups (at least " + std::to_string(smallestIsland) + " are needed). Change map.txt " +
           plat::whereIs("map.txt") + ": more path segments (line 1), longer segments (lines 2 and 3), wider "
           "paths (lines 4 and 5) or larger rooms (line 6) give more land; readme.txt explains the seven lines.";
}
