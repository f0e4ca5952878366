// Clearing the grid, reading map.txt and carving rooms and paths with one random walk.
//
// The walk paints square brushes and rooms. Painting a cell twice changes nothing, so the
// carve paints into a bit grid that remembers which 64-cell words, columns and 64 x 64
// tiles are already full and skips them: a brush of a million cells, clipped to the whole
// land square at every step, then costs a few hundred word tests instead of four million
// writes. Only the cells of the clipped squares are ever set, exactly as painting them one
// by one would set them; the finished bit grid is copied onto the byte grid at the end.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/platform.h"
#include "world.h"

namespace {

constexpr int Words = MapSize / 64;   // 64-cell words per column
constexpr int Groups = MapSize / 64;  // 64-column groups
constexpr int LandLow = 1, LandHigh = MapSize - 2;
constexpr uint64_t All = ~uint64_t(0);

// Cells already painted, with summaries that let a painted area be passed over quickly.
// The border ring counts as painted so that tiles along it can become full.
struct PaintedCells {
    uint64_t bits[MapSize * Words];  // column x, word k: cells (x, 64k .. 64k + 63)
    uint32_t colFull[MapSize];       // bit k: word k of column x is all painted
    uint32_t tileFull[Groups];       // bit k: words k of all 64 columns of the group are full
    uint64_t rowAnd[Groups * Words]; // cells painted in every column of tile (g, k)
    uint32_t rowAndStale[Groups];    // bit k: rowAnd of tile (g, k) must be recomputed
};

PaintedCells painted;

uint64_t rowMask(int k, int y0, int y1) {
    int lo = std::max(y0 - 64 * k, 0), hi = std::min(y1 - 64 * k, 63);
    return (All >> (63 - hi)) & (All << lo);
}

uint32_t wordRange(int k0, int k1) {
    uint32_t upTo = k1 == 31 ? ~0u : (1u << (k1 + 1)) - 1;
    return upTo & ~((1u << k0) - 1);
}

void startPainting() {
    std::memset(painted.bits, 0, sizeof painted.bits);
    std::memset(painted.colFull, 0, sizeof painted.colFull);
    std::memset(painted.tileFull, 0, sizeof painted.tileFull);
    std::memset(painted.rowAndStale, 0, sizeof painted.rowAndStale);
    for (int k = 0; k < Words; ++k) {
        painted.bits[k] = painted.bits[(MapSize - 1) * Words + k] = All;
    }
    painted.colFull[0] = painted.colFull[MapSize - 1] = ~0u;
    for (int x = 1; x < MapSize - 1; ++x) {
        painted.bits[x * Words] |= 1;
        painted.bits[x * Words + Words - 1] |= uint64_t(1) << 63;
    }
    for (int g = 0; g < Groups; ++g)
        for (int k = 0; k < Words; ++k)
            painted.rowAnd[g * Words + k] = k == 0 ? 1 : k == Words - 1 ? uint64_t(1) << 63 : 0;
}

// Paints the words in `pending` of column x with the rows y0..y1.
void paintColumn(int x, uint32_t pending, int y0, int y1) {
    pending &= ~painted.colFull[x];
    uint64_t* col = painted.bits + x * Words;
    for (; pending; pending &= pending - 1) {
        int k = std::countr_zero(pending);
        uint64_t w = col[k] | rowMask(k, y0, y1);
        if (w == col[k]) continue;
        col[k] = w;
        if (w == All) painted.colFull[x] |= 1u << k;
        painted.rowAndStale[x >> 6] |= 1u << k;
    }
}

void refreshTile(int g, int k) {
    uint64_t a = All;
    for (int x = g * 64; x < g * 64 + 64; ++x) a &= painted.bits[x * Words + k];
    painted.rowAnd[g * Words + k] = a;
    painted.rowAndStale[g] &= ~(1u << k);
    if (a == All) painted.tileFull[g] |= 1u << k;
}

// Paints the rows y0..y1 of the words in `pending` across all 64 columns of group g.
void paintTiles(int g, uint32_t pending, int y0, int y1) {
    pending &= ~painted.tileFull[g];
    for (; pending; pending &= pending - 1) {
        int k = std::countr_zero(pending);
        if (painted.rowAndStale[g] & (1u << k)) refreshTile(g, k);
        uint64_t m = rowMask(k, y0, y1), &done = painted.rowAnd[g * Words + k];
        if ((done & m) == m) continue;
        for (int x = g * 64; x < g * 64 + 64; ++x) {
            uint64_t& w = painted.bits[x * Words + k];
            w |= m;
            if (w == All) painted.colFull[x] |= 1u << k;
        }
        done |= m;  // every column now holds m, so their AND gains exactly m
        if (done == All) painted.tileFull[g] |= 1u << k;
    }
}

// Paints the rectangle x0..x1 by y0..y1, both inside the land square.
void paintRect(int x0, int x1, int y0, int y1) {
    uint32_t pending = wordRange(y0 >> 6, y1 >> 6);
    for (int g = x0 >> 6; g <= x1 >> 6; ++g) {
        int gx0 = std::max(x0, g * 64), gx1 = std::min(x1, g * 64 + 63);
        if (gx0 == g * 64 && gx1 == g * 64 + 63) {
            paintTiles(g, pending, y0, y1);
        } else {
            for (int x = gx0; x <= gx1; ++x) paintColumn(x, pending, y0, y1);
        }
    }
}

int clampLand(int64_t v) { return int(std::clamp<int64_t>(v, LandLow, LandHigh)); }

// Sets to way every cell of the square from (x0, y0) to (x1, y1) with each coordinate
// clamped into the land square: the clipped square, since clamping is monotonic.
void paintClamped(int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    if (x1 < x0 || y1 < y0) return;
    paintRect(clampLand(x0), clampLand(x1), clampLand(y0), clampLand(y1));
}

// Writes CMapWeg onto every painted cell of the byte grid and leaves the others alone.
void copyPaintedToGrid() {
    static uint64_t spread[256];  // bit i of the index becomes byte i = 1
    if (spread[255] == 0)
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) spread[b] |= uint64_t(1) << (8 * i);
    for (int x = LandLow; x <= LandHigh; ++x) {
        for (int k = 0; k < Words; ++k) {
            uint64_t w = painted.bits[x * Words + k];
            if (k == 0) w &= ~uint64_t(1);
            if (k == Words - 1) w &= ~(uint64_t(1) << 63);
            for (int i = 0; w; ++i, w >>= 8) {
                uint64_t way = spread[w & 255];
                if (!way) continue;
                uint8_t* p = &cellAt(x, 64 * k + 8 * i);
                uint64_t cells;
                std::memcpy(&cells, p, 8);
                cells = (cells & ~(way * 255)) | way * TMap::CMapWeg;
                std::memcpy(p, &cells, 8);
            }
        }
    }
}

// One segment's walk from (cx, cy) to (tx, ty): a brush before every step, a room test
// after it. Rooms share the segment's centre, so one no larger than an earlier one of the
// same segment lies inside it and is not painted again.
void walkSegment(int cx, int cy, int tx, int ty) {
    int64_t roomDone = -1;
    do {
        int64_t w = plat::rnd(TMap::widthmin, TMap::widthmax);
        if (w >= 0) paintClamped(cx, cx + w, cy, cy + w);
        cx += (cx < tx) - (cx > tx);
        cy += (cy < ty) - (cy > ty);
        if (plat::rnd(TMap::roomchance, 1) == 1) {
            int64_t r = plat::rnd(2, TMap::roomsize);
            if (r > roomDone) paintClamped(tx - r, tx + r, ty - r, ty + r), roomDone = r;
        }
    } while (cx != tx || cy != ty);
}

// A target coordinate: truncated toward zero, then clamped into the land square.
int targetCoord(double v) { return int(std::clamp(std::trunc(v), double(LandLow), double(LandHigh))); }

}  // namespace

int TMap::Create(int kind) {
    std::memset(worldgrid, 0, sizeof worldgrid);
    if (Loadtype(kind) != 0) return -1;
    Createdungeon();
    return 0;
}

int TMap::Loadtype(int) {
    lastError.clear();
    if (paramsFixed) return 0;
    plat::LineReader in;
    if (in.open("map.txt")) {
        int32_t* params[] = {&segments, &lengthmin, &lengthmax, &widthmin, &widthmax, &roomsize, &roomchance};
        for (int32_t* p : params) *p = plat::textToInt(in.readLine());
    }
    if (in.error.empty()) return 0;
    lastError = in.error + ". map.txt holds the seven world generation parameters (readme.txt explains them)";
    return -1;
}

std::atomic<bool> StopGeneration{false};

// map.txt may ask for billions of segments, an hour of carving: the walk looks for a stop
// before every segment (a few thousand steps at most) and stops carving when one came.
static bool quitAsked() { return StopGeneration.load(std::memory_order_relaxed); }

std::atomic<int64_t> CarvedSegments{0};

std::string longCarveNote(int32_t segments) {
    if (segments < SegmentsPerMinute) return std::string();
    return "asks for " + std::to_string(segments) + " path segments; carving them takes about " +
           std::to_string(segments / SegmentsPerMinute) + " minutes";
}

int TMap::Createdungeon() {
    startPainting();
    int tx = 1024, ty = 1024;
    CarvedSegments.store(0, std::memory_order_relaxed);
    for (int64_t n = 0; n <= segments && !quitAsked(); ++n) {
        if ((n & 4095) == 0) CarvedSegments.store(n, std::memory_order_relaxed);
        int cx = tx, cy = ty;
        double a = plat::rnd(0, 359);
        double l = plat::rnd(lengthmin, lengthmax);
        double s = plat::sinDeg(a), c = plat::cosDeg(a);
        double nx = cx + l * s, ny = cy + l * c;
        // Turn back from the border: the tests look at the segment's start.
        if ((cx < 2 && s < 0) || (cx > 2045 && s > 0)) nx = cx - l * s;
        if ((cy < 2 && c < 0) || (cy > 2045 && c > 0)) ny = cy - l * c;
        tx = targetCoord(nx), ty = targetCoord(ny);
        walkSegment(cx, cy, tx, ty);
    }
    copyPaintedToGrid();
    return 0;
}

int TMap::carvewalk(int cx, int cy, int tx, int ty) {
    startPainting();
    walkSegment(cx, cy, tx, ty);
    copyPaintedToGrid();
    return 0;
}
