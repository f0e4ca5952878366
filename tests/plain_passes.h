// The generation passes written plainly, one cell at a time, straight from the rules: the
// reference that the fast passes of world/ are compared with, by the tests and by the fuzz
// targets.
//
// They take one liberty, so that a grid with a little land costs little: they leave alone
// what a rule provably leaves alone. A wall cell (0) whose window holds nothing but wall
// would be written 0 again, so the smoothing visits only the box of the cells that are not
// 0, widened by the window; the heights visit only the box of the walkable cells; a block
// of cells that all hold one value is counted once. Outside the box of the cells that are
// not 0 the flood fill meets nothing but unmarked wall, all of it joined side by side (in
// two parts when the box spans the grid's width or height), so it takes each part whole
// instead of cell by cell.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "platform/platform.h"
#include "world/world.h"

namespace plain {

// --- the carve ---------------------------------------------------------------------------

inline int clampLand(long long v) { return int(std::clamp<long long>(v, 1, 2046)); }

// Clamping every coordinate into 1..2046 gives the clipped square; its columns are
// contiguous in memory, so even a square of the whole land paints quickly.
inline void paintSquare(long long x0, long long x1, long long y0, long long y1) {
    if (x1 < x0 || y1 < y0) return;
    for (int x = clampLand(x0); x <= clampLand(x1); ++x)
        std::memset(&cellAt(x, clampLand(y0)), TMap::CMapWeg, size_t(clampLand(y1) - clampLand(y0) + 1));
}

inline void createdungeon() {
    int tx = 1024, ty = 1024;
    for (long long n = 0; n <= TMap::segments; ++n) {
        int cx = tx, cy = ty;
        int a = plat::rnd(0, 359);
        int l = plat::rnd(TMap::lengthmin, TMap::lengthmax);
        double s = plat::sinDeg(a), c = plat::cosDeg(a);
        double nx = std::trunc(cx + l * s), ny = std::trunc(cy + l * c);
        if (cx < 2 && s < 0) nx = std::trunc(cx - l * s);
        if (cy < 2 && c < 0) ny = std::trunc(cy - l * c);
        if (cx > 2045 && s > 0) nx = std::trunc(cx - l * s);
        if (cy > 2045 && c > 0) ny = std::trunc(cy - l * c);
        tx = int(std::clamp(nx, 1.0, 2046.0)), ty = int(std::clamp(ny, 1.0, 2046.0));
        do {
            long long w = plat::rnd(TMap::widthmin, TMap::widthmax);
            paintSquare(cx, cx + w, cy, cy + w);
            if (cx < tx) ++cx;
            if (cx > tx) --cx;
            if (cy < ty) ++cy;
            if (cy > ty) --cy;
            if (plat::rnd(TMap::roomchance, 1) == 1) {
                long long r = plat::rnd(2, TMap::roomsize);
                paintSquare(tx - r, tx + r, ty - r, ty + r);
            }
        } while (cx != tx || cy != ty);
    }
}

// --- boxes -------------------------------------------------------------------------------

// Cells x0..x1 by y0..y1, both ends included; empty when x1 < x0.
struct Box {
    int x0 = MapSize, x1 = -1, y0 = MapSize, y1 = -1;
    bool empty() const { return x1 < x0; }
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    void add(int x, int y) { x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y); }
};

// The box of the cells that have any of `bits` set. Eight cells are looked at together
// only to find a column's first and last such cell quickly.
inline Box boxOf(uint8_t bits) {
    const uint64_t mask = bits * 0x0101010101010101ull;
    Box b;
    for (int x = 0; x < MapSize; ++x) {
        const uint8_t* col = &cellAt(x, 0);
        auto hit = [&](int y) {
            uint64_t w;
            std::memcpy(&w, col + y, 8);
            return (w & mask) != 0;
        };
        int lo = 0, hi = MapSize - 8;
        while (lo < MapSize && !hit(lo)) lo += 8;
        if (lo == MapSize) continue;
        while (!hit(hi)) hi -= 8;
        while (!(col[lo] & bits)) ++lo;
        hi += 7;
        while (!(col[hi] & bits)) --hi;
        b.add(x, lo), b.add(x, hi);
    }
    return b;
}

// The sum of getpos over the window of radius r, positions outside the grid counting 0
// (so the loops stop at the grid's edge).
inline int windowSum(int x, int y, int r) {
    auto low = [r](int c) { return int(std::max<long long>(0LL + c - r, 0)); };
    auto high = [r](int c) { return int(std::min<long long>(0LL + c + r, MapSize - 1)); };
    int s = 0;
    for (int i = low(x); i <= high(x); ++i)
        for (int j = low(y); j <= high(y); ++j) s += TMap::getpos(i, j);
    return s;
}

// --- smoothmap, dekoratemap ----------------------------------------------------------------

inline void smoothmap(int r, int passes) {
    for (int p = 0; p < passes; ++p) {
        // b holds every cell that is not 0, also while the pass writes; a cell farther than
        // g from it is 0 and sees only wall, so it would be written 0 again.
        Box b = boxOf(0xFF);
        if (b.empty()) continue;
        int g = std::clamp(r, 0, MapSize);  // a wider window sees no more of the grid
        for (int x = std::max(1, b.x0 - g); x <= std::min(2046, b.x1 + g); ++x)
            for (int y = std::max(1, b.y0 - g); y <= std::min(2046, b.y1 + g); ++y) {
                cellAt(x, y) = windowSum(x, y, r) > 0 ? 1 : 0;
                if (cellAt(x, y)) b.add(x, y);
            }
    }
}

inline void dekoratemap(int r) {
    Box b = boxOf(1);
    for (int x = std::max(1, b.x0); x <= std::min(2046, b.x1); ++x)
        for (int y = std::max(1, b.y0); y <= std::min(2046, b.y1); ++y) {
            if (TMap::getpos(x, y) != 1) continue;
            int h = windowSum(x, y, r) / 3;
            if (h < 0) h = 0;
            cellAt(x, y) = uint8_t(cellAt(x, y) + 8 * h);
        }
}

// --- the flood fill ------------------------------------------------------------------------

// What the fill sees: the cells of `box` one by one, and outside it unmarked wall in one
// part, or in two when the box spans the grid's width (above and below it) or its height
// (left and right of it). A part is joined side by side, so a fill that enters it takes
// all of it.
struct Surround {
    Box box;
    bool taken[2] = {false, false};
    bool wide() const { return box.x0 == 0 && box.x1 == MapSize - 1; }
    int part(int x, int y) const {
        if (wide()) return y < box.y0 ? 0 : 1;
        return box.y0 == 0 && box.y1 == MapSize - 1 && x > box.x1 ? 1 : 0;
    }
    // Calls f(x, ylo, yhi) for every run of a column that belongs to part p.
    template <class F>
    void eachRun(int p, F f) const {
        for (int x = 0; x < MapSize; ++x) {
            bool across = box.empty() || x < box.x0 || x > box.x1;
            if (across && part(x, 0) == p) f(x, 0, MapSize - 1);
            if (across) continue;
            if (box.y0 > 0 && part(x, 0) == p) f(x, 0, box.y0 - 1);
            if (box.y1 < MapSize - 1 && part(x, MapSize - 1) == p) f(x, box.y1 + 1, MapSize - 1);
        }
    }
};

// Checkpoint's rule: breadth first from (x, y) over side-by-side neighbours whose getpos is
// `walk` and whose mark is clear, marking each as it enters the queue. `s.box` holds every
// cell that is not 0, except perhaps the seed; the parts the fill takes are recorded in
// `s.taken` and left for the caller to write.
inline void fill(int x, int y, int walk, Surround& s) {
    std::deque<Tpoint> queue;
    auto enter = [&](int nx, int ny) {
        if (nx < 0 || nx > 2047 || ny < 0 || ny > 2047) return;
        if (TMap::getpos(nx, ny) != walk || getbits(cellAt(nx, ny), 5, 5)) return;
        cellAt(nx, ny) = uint8_t(cellAt(nx, ny) + 4);
        queue.push_back(Tpoint{nx, ny});
    };
    // Taking part p: every cell of the box beside it is a neighbour of a cell of the part.
    auto take = [&](int p) {
        if (walk != -1 || s.taken[p]) return;
        s.taken[p] = true;
        const Box& b = s.box;
        auto across = [&](int cx, int cy, int ox, int oy) {
            if (ox >= 0 && ox < MapSize && oy >= 0 && oy < MapSize && s.part(ox, oy) == p) enter(cx, cy);
        };
        for (int i = b.x0; i <= b.x1; ++i) across(i, b.y0, i, b.y0 - 1), across(i, b.y1, i, b.y1 + 1);
        for (int j = b.y0; j <= b.y1; ++j) across(b.x0, j, b.x0 - 1, j), across(b.x1, j, b.x1 + 1, j);
    };
    static const int offsets[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    // The seed lies outside the box but is a cell like any other to its neighbours: the
    // caller's 4 may have carried out of its mark, and then the fill enters it again.
    auto spread = [&](int px, int py) {
        for (const auto& o : offsets) {
            int nx = px + o[0], ny = py + o[1];
            bool seed = nx == x && ny == y;
            if (nx >= 0 && nx < MapSize && ny >= 0 && ny < MapSize && !seed && !s.box.holds(nx, ny)) take(s.part(nx, ny));
            else enter(nx, ny);
        }
    };
    if (s.box.holds(x, y)) spread(x, y);
    else if (walk == -1) take(s.part(x, y));  // the seed's part: all wall, and the seed in it
    else spread(x, y);
    while (!queue.empty()) {
        Tpoint p = queue.front();
        spread(p.x, p.y);
        queue.pop_front();
    }
}

// The box of the cells that are not 0, leaving out the seed (which the caller has marked).
inline Box boxBesides(int x, int y) {
    bool inside = x >= 0 && x < MapSize && y >= 0 && y < MapSize;
    uint8_t seed = inside ? cellAt(x, y) : 0;
    if (inside) cellAt(x, y) = 0;
    Box b = boxOf(0xFF);
    if (inside) cellAt(x, y) = seed;
    return b;
}

inline void checkpoint(int x, int y, int walk) {
    Surround s{boxBesides(x, y)};
    fill(x, y, walk, s);
    // Every cell of a part the fill took was 0 and gains the mark; the seed, which may lie in
    // it, holds whatever it held and the mark the caller gave it.
    bool inside = x >= 0 && x < MapSize && y >= 0 && y < MapSize;
    uint8_t seed = inside ? cellAt(x, y) : 0;
    bool inTakenPart = inside && !s.box.holds(x, y) && s.taken[s.part(x, y)];
    for (int p = 0; p < 2; ++p)
        if (s.taken[p]) s.eachRun(p, [](int cx, int a, int b) { std::memset(&cellAt(cx, a), 4, size_t(b - a + 1)); });
    if (!inside) return;
    cellAt(x, y) = seed;
    // A part taken is entered cell by cell, the seed too when its mark is clear (see spread).
    if (inTakenPart && TMap::getpos(x, y) == walk && !getbits(seed, 5, 5)) cellAt(x, y) = uint8_t(seed + 4);
}

inline void checkmap() {
    Box b = boxOf(0xFF);  // cells outside it are 0, unmarked: the last step writes 0 on them again
    bool seeded = false;
    for (int x = 1000; x <= 1100 && !seeded; ++x)
        for (int y = 1000; y <= 1100 && !seeded; ++y)
            if (TMap::getpos(x, y) == 1) {
                cellAt(x, y) = uint8_t(cellAt(x, y) + 4);
                checkpoint(x, y, 1);
                seeded = true;
            }
    for (int x = std::max(b.x0, 0); x <= b.x1; ++x)
        for (int y = b.y0; y <= b.y1; ++y) cellAt(x, y) = getbits(cellAt(x, y), 5, 5) ? 1 : 0;
}

inline void fillwatermap() {
    Surround s{boxOf(0xFF)};  // taken before the corner is marked: the corner may lie outside
    cellAt(0, 0) = uint8_t(cellAt(0, 0) + 4);
    fill(0, 0, -1, s);
    for (int x = std::max(s.box.x0, 0); x <= s.box.x1; ++x)
        for (int y = s.box.y0; y <= s.box.y1; ++y)
            if (getbits(cellAt(x, y), 5, 5)) cellAt(x, y) = 2;
    // A corner outside the box lies in a part the fill took: written with it.
    for (int p = 0; p < 2; ++p)
        if (s.taken[p]) s.eachRun(p, [](int cx, int a, int e) { std::memset(&cellAt(cx, a), 2, size_t(e - a + 1)); });
}

// --- bereichmap ------------------------------------------------------------------------------

// The region rule for one cell value counted n times: walkable and water counts.
inline void countCell(uint8_t v, int n, int& walkable, int& water) {
    walkable += n * (getbits(v, 7, 7) != 0);
    water += n * (getbits(v, 7, 7) == 0 && (getbits(v, 5, 6) >> 1) == 1);
}

// True when all 64 x 64 cells of the block hold the value of its first cell.
inline bool uniformBlock(int bx, int by) {
    uint8_t row[64];
    std::memset(row, cellAt(bx, by), sizeof row);
    for (int x = bx; x < bx + 64; ++x)
        if (std::memcmp(&cellAt(x, by), row, sizeof row) != 0) return false;
    return true;
}

inline void bereichmap() {
    for (int bx = 0; bx < 2048; bx += 64)
        for (int by = 0; by < 2048; by += 64) {
            int walkable = 0, water = 0;
            bool uniform = uniformBlock(bx, by);
            if (uniform) countCell(cellAt(bx, by), 64 * 64, walkable, water);
            for (int x = bx; x < bx + 64 && !uniform; ++x)
                for (int y = by; y < by + 64; ++y) countCell(cellAt(x, y), 1, walkable, water);
            int kind = water > 1000 ? 3 : walkable >= 2000 ? 2 : 0;
            if (uniform) {
                uint8_t v = cellAt(bx, by);
                if (getbits(v, 5, 6) == 0)
                    for (int x = bx; x < bx + 64; ++x) std::memset(&cellAt(x, by), uint8_t(v + 2 * kind), 64);
                continue;
            }
            for (int x = bx; x < bx + 64; ++x)
                for (int y = by; y < by + 64; ++y)
                    if (getbits(cellAt(x, y), 5, 6) == 0) cellAt(x, y) = uint8_t(cellAt(x, y) + 2 * kind);
        }
}

}  // namespace plain
