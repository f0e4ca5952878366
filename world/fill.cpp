// The flood fill and the two passes built on it: keeping the land reachable from the
// centre, and flooding the ocean.
//
// Checkpoint marks the same cells as a breadth-first fill over side-by-side neighbours
// would, but works in runs: the cells of one column are neighbours in memory, so it marks a
// whole run of matching cells along y at once and only looks sideways at the columns next
// to it. Which cells end marked does not depend on the order of the visits.
#include <bit>
#include <cstring>
#include <vector>

#include "world.h"

namespace {

constexpr uint8_t MarkBit = 4;
constexpr uint64_t Ones = 0x0101010101010101ull;

// Runs waiting to be looked at, each as its two end cells (same x, lower y first).
std::vector<Tpoint> runs;

// A cell the fill may enter has the wanted walk bit (want: 0 or 1 in every byte) and no
// mark. Eight cells are tested at once: byte i of the result is 1 where cell i is closed.
uint64_t closedBytes(const uint8_t* p, uint64_t want) {
    uint64_t cells;
    std::memcpy(&cells, p, 8);
    uint64_t d = (cells ^ want) & (5 * Ones);
    return (d | (d >> 2)) & Ones;
}

bool isOpen(uint8_t cell, uint64_t want) { return ((cell ^ want) & 5) == 0; }

// First row from `from` on whose cell is closed; MapSize when none is.
int firstClosed(const uint8_t* col, int from, uint64_t want) {
    int y = from;
    for (; y + 8 <= MapSize; y += 8)
        if (uint64_t c = closedBytes(col + y, want)) return y + std::countr_zero(c) / 8;
    while (y < MapSize && isOpen(col[y], want)) ++y;
    return y;
}

// Last row at or below `from` whose cell is closed; -1 when none is.
int lastClosed(const uint8_t* col, int from, uint64_t want) {
    int y = from;
    for (; y >= 7; y -= 8)
        if (uint64_t c = closedBytes(col + y - 7, want)) return y - 7 + (63 - std::countl_zero(c)) / 8;
    while (y >= 0 && isOpen(col[y], want)) --y;
    return y;
}

// First row of a..b whose cell is open; b + 1 when none is.
int firstOpen(const uint8_t* col, int a, int b, uint64_t want) {
    int y = a;
    for (; y + 8 <= b + 1; y += 8)
        if (uint64_t o = closedBytes(col + y, want) ^ Ones) return y + std::countr_zero(o) / 8;
    while (y <= b && !isOpen(col[y], want)) ++y;
    return y;
}

// Marks the maximal run of open cells of column x through the open cell (x, y) and queues
// it; returns the run's last row.
int markRun(int x, int y, uint64_t want) {
    uint8_t* col = &cellAt(x, 0);
    int lo = lastClosed(col, y - 1, want) + 1, hi = firstClosed(col, y + 1, want) - 1;
    int i = lo;
    for (; i + 8 <= hi + 1; i += 8) {  // open cells have the mark bit clear: no carries
        uint64_t cells;
        std::memcpy(&cells, col + i, 8);
        cells += 4 * Ones;
        std::memcpy(col + i, &cells, 8);
    }
    for (; i <= hi; ++i) col[i] = uint8_t(col[i] + MarkBit);
    runs.push_back(Tpoint{x, lo});
    runs.push_back(Tpoint{x, hi});
    return hi;
}

// Enters every open run of column x that touches rows a..b.
void enterColumn(int x, int a, int b, uint64_t want) {
    if (x < 0 || x >= MapSize) return;
    const uint8_t* col = &cellAt(x, 0);
    for (int y = firstOpen(col, a, b, want); y <= b; y = firstOpen(col, y, b, want)) y = markRun(x, y, want) + 1;
}

// Looks at every neighbour of the marked run a..b of column x.
void spreadFrom(int x, int a, int b, uint64_t want) {
    const uint8_t* col = &cellAt(x, 0);
    if (a > 0 && isOpen(col[a - 1], want)) markRun(x, a - 1, want);
    if (b < MapSize - 1 && isOpen(col[b + 1], want)) markRun(x, b + 1, want);
    enterColumn(x - 1, a, b, want);
    enterColumn(x + 1, a, b, want);
}

// Every cell becomes 1 if marked, else 0 (eight at a time).
void keepMarked() {
    for (size_t i = 0; i < sizeof worldgrid; i += 8) {
        uint64_t w;
        std::memcpy(&w, worldgrid + i, 8);
        w = (w >> 2) & Ones;
        std::memcpy(worldgrid + i, &w, 8);
    }
}

// Marked cells become ocean (2); the others keep their value (eight at a time).
void markedToOcean() {
    for (size_t i = 0; i < sizeof worldgrid; i += 8) {
        uint64_t w;
        std::memcpy(&w, worldgrid + i, 8);
        uint64_t marked = (w >> 2) & Ones;
        w = (w & ~(marked * 255)) | marked * 2;
        std::memcpy(worldgrid + i, &w, 8);
    }
}

}  // namespace

int TMap::Checkpoint(int x, int y, int walk) {
    if (walk != 1 && walk != -1) return 0;  // no cell inside the grid has getpos 0
    if (x < 0 || x >= MapSize || y < 0 || y >= MapSize) return 0;
    uint64_t want = walk == 1 ? Ones : 0;
    runs.clear();
    spreadFrom(x, y, y, want);  // the seed is marked by the caller and never tested
    while (!runs.empty()) {
        Tpoint hi = runs.back();
        runs.pop_back();
        Tpoint lo = runs.back();
        runs.pop_back();
        spreadFrom(lo.x, lo.y, hi.y, want);
    }
    return 0;
}

int TMap::checkmap() {
    for (int x = 1000; x <= 1100; ++x)
        for (int y = 1000; y <= 1100; ++y)
            if (getpos(x, y) == 1) {
                cellAt(x, y) = uint8_t(cellAt(x, y) + MarkBit);
                Checkpoint(x, y, 1);
                keepMarked();
                return 0;
            }
    keepMarked();
    return 0;
}

int TMap::fillwatermap() {
    cellAt(0, 0) = uint8_t(cellAt(0, 0) + MarkBit);
    Checkpoint(0, 0, -1);
    markedToOcean();
    return 0;
}
