// The terrain passes after the carve: smoothing the coasts, openness as height, and the
// terrain kind of every 64 x 64 block.
#include <algorithm>
#include <cstring>

#include "world.h"

namespace {

constexpr int Words = MapSize / 64;  // 64-cell words per column of walk bits
constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t Top = uint64_t(1) << 63;

uint64_t load8(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

void store8(uint8_t* p, uint64_t w) { std::memcpy(p, &w, 8); }

// The walk bits of eight cells (byte i of w) as bits 0..7: the multiplier moves each
// byte's low bit into the top byte without two products meeting.
unsigned packEight(uint64_t w) { return unsigned(((w & Ones) * 0x0102040810204080ull) >> 56); }

// Byte i set to 1 for every bit i of the index.
const uint64_t* spreadTable() {
    static uint64_t table[256];
    if (table[255] == 0)
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) table[b] |= uint64_t(1) << (8 * i);
    return table;
}

// --- smoothmap with radius 1, on walk bits -----------------------------------------------
//
// In scan order the window of (x, y) sees column x - 1 already smoothed, column x + 1 not
// yet, and in column x the new (x, y - 1) beside the old (x, y) and (x, y + 1). With K the
// count of the eight cells that do not depend on the column's own new values, the cell
// becomes way when K >= 5, wall when K <= 3, and copies (x, y - 1) when K == 4. That is
// the carry chain of a binary addition, so one column is settled with 32 additions.

uint64_t walkBits[MapSize * Words];
uint32_t changed[MapSize];  // bit k: word k of the column differs from the grid
bool unclean[MapSize];      // the column holds values other than 0 and 1

void packWalkBits() {
    for (int x = 0; x < MapSize; ++x) {
        const uint8_t* col = &cellAt(x, 0);
        uint64_t stray = 0;
        for (int k = 0; k < Words; ++k) {
            uint64_t w = 0;
            for (int i = 0; i < 8; ++i) {
                uint64_t cells = load8(col + 64 * k + 8 * i);
                stray |= cells & ~Ones;
                w |= uint64_t(packEight(cells)) << (8 * i);
            }
            walkBits[x * Words + k] = w;
        }
        unclean[x] = stray != 0;
        changed[x] = 0;
    }
}

uint64_t below(const uint64_t* c, int k) { return (c[k] << 1) | (k > 0 ? c[k - 1] >> 63 : 0); }
uint64_t above(const uint64_t* c, int k) { return (c[k] >> 1) | (k < Words - 1 ? c[k + 1] << 63 : 0); }

void fullAdd(uint64_t a, uint64_t b, uint64_t c, uint64_t& sum, uint64_t& carry) {
    sum = a ^ b ^ c;
    carry = (a & b) | (c & (a ^ b));
}

void smoothColumn(int x) {
    const uint64_t* left = walkBits + (x - 1) * Words;
    const uint64_t* right = walkBits + (x + 1) * Words;
    uint64_t* own = walkBits + x * Words;
    uint64_t out[Words];
    uint64_t carryIn = 0;
    for (int k = 0; k < Words; ++k) {
        uint64_t s1, c1, s2, c2, s0, c0, t, u1, bit1, u2;
        fullAdd(below(left, k), left[k], above(left, k), s1, c1);
        fullAdd(below(right, k), right[k], above(right, k), s2, c2);
        uint64_t s3 = own[k] ^ above(own, k), c3 = own[k] & above(own, k);
        fullAdd(s1, s2, s3, s0, c0);
        fullAdd(c1, c2, c3, t, u1);
        bit1 = t ^ c0, u2 = t & c0;
        uint64_t bit2 = u1 ^ u2, bit3 = u1 & u2;
        uint64_t gen = bit3 | (bit2 & (bit1 | s0));    // K >= 5
        uint64_t pass = ~bit3 & bit2 & ~bit1 & ~s0;    // K == 4
        if (k == 0) gen = (gen & ~uint64_t(1)) | (own[0] & 1), pass &= ~uint64_t(1);  // row 0 stays
        uint64_t a = gen | pass, b = gen;
        uint64_t sum = a + b, carryOut = sum < a;
        uint64_t total = sum + carryIn;
        carryOut |= total < sum;
        uint64_t carries = total ^ a ^ b;  // bit i: the new value of the row below it
        out[k] = (carries >> 1) | (carryOut << 63);
        carryIn = carryOut;
    }
    out[0] = (out[0] & ~uint64_t(1)) | (own[0] & 1);
    out[Words - 1] = (out[Words - 1] & ~Top) | (own[Words - 1] & Top);
    for (int k = 0; k < Words; ++k) changed[x] |= uint32_t(out[k] != own[k]) << k;
    std::memcpy(own, out, sizeof out);
}

// Writes the smoothed columns back: every inner cell as a whole value 0 or 1.
void unpackWalkBits() {
    const uint64_t* spread = spreadTable();
    for (int x = 1; x < MapSize - 1; ++x) {
        uint8_t* col = &cellAt(x, 0);
        uint8_t first = col[0], last = col[MapSize - 1];
        for (int k = 0; k < Words; ++k) {
            if (!unclean[x] && !(changed[x] & (1u << k))) continue;
            uint64_t w = walkBits[x * Words + k];
            for (int i = 0; i < 8; ++i) store8(col + 64 * k + 8 * i, spread[(w >> (8 * i)) & 255]);
        }
        col[0] = first, col[MapSize - 1] = last;
    }
}

void smoothRadiusOne(int passes) {
    packWalkBits();
    for (int p = 0; p < passes; ++p)
        for (int x = 1; x < MapSize - 1; ++x) smoothColumn(x);
    unpackWalkBits();
}

// --- smoothmap with any other radius: running column sums --------------------------------

int cellValue(int x, int y) { return TMap::getpos(x, y); }

// Column sums of the window rows, kept current while the column itself is rewritten.
void smoothColumnAnyRadius(int x, int r) {
    int xl = std::max(0, x - r), xh = std::min(MapSize - 1, x + r);
    static int sums[MapSize];
    for (int c = xl; c <= xh; ++c) {
        sums[c] = 0;
        for (int y = std::max(0, 1 - r); y <= std::min(MapSize - 1, 1 + r); ++y) sums[c] += cellValue(c, y);
    }
    for (int y = 1; y < MapSize - 1; ++y) {
        int s = 0;
        for (int c = xl; c <= xh; ++c) s += sums[c];
        int before = cellValue(x, y);
        cellAt(x, y) = s > 0 ? TMap::CMapWeg : TMap::CMapWand;
        sums[x] += cellValue(x, y) - before;
        for (int c = xl; c <= xh; ++c) sums[c] += cellValue(c, y + 1 + r) - cellValue(c, y - r);
    }
}

void smoothAnyRadius(int r, int passes) {
    for (int p = 0; p < passes; ++p)
        for (int x = 1; x < MapSize - 1; ++x) {
            if (r < 0) {
                std::memset(&cellAt(x, 1), TMap::CMapWand, MapSize - 2);  // an empty window sums to 0
                continue;
            }
            smoothColumnAnyRadius(x, r);
        }
}

// --- dekoratemap: box sums over the walk bits, which the pass never changes -------------

int16_t landLow[MapSize], landHigh[MapSize];  // rows of the first and last walkable cell
int32_t windowCount[MapSize];                 // walkable cells in the window of (x, y), per y

void findLandRows() {
    for (int x = 0; x < MapSize; ++x) {
        const uint8_t* col = &cellAt(x, 0);
        int lo = 0, hi = MapSize - 8;
        while (lo < MapSize && !(load8(col + lo) & Ones)) lo += 8;
        if (lo == MapSize) {
            landLow[x] = MapSize, landHigh[x] = -1;
            continue;
        }
        while (!(load8(col + hi) & Ones)) hi -= 8;
        while (!(col[lo] & 1)) ++lo;
        hi += 7;
        while (!(col[hi] & 1)) --hi;
        landLow[x] = int16_t(lo), landHigh[x] = int16_t(hi);
    }
}

// Adds (sign 1) or removes (sign -1) column c's walkable counts over rows y - r .. y + r.
void addColumn(int c, int r, int sign) {
    int lo = landLow[c], hi = landHigh[c];
    if (hi < lo) return;
    static int32_t before[MapSize + 1];  // walkable cells of rows lo .. t - 1, at index t - lo
    const uint8_t* col = &cellAt(c, 0);
    before[0] = 0;
    for (int t = lo; t <= hi; ++t) before[t - lo + 1] = before[t - lo] + (col[t] & 1);
    int a = std::max(0, lo - r), b = std::min(MapSize - 1, hi + r);
    for (int y = a; y <= b; ++y) {
        int from = std::max(y - r, lo), to = std::min(y + r, hi);
        windowCount[y] += sign * (before[to - lo + 1] - before[from - lo]);
    }
}

void decorateColumn(int x, int r) {
    int lo = std::max<int>(landLow[x], 1), hi = std::min<int>(landHigh[x], MapSize - 2);
    int wide = std::min(x + r, MapSize - 1) - std::max(x - r, 0) + 1;
    uint8_t* col = &cellAt(x, 0);
    for (int y = lo; y <= hi; ++y) {
        if (!(col[y] & 1)) continue;
        int inside = wide * (std::min(y + r, MapSize - 1) - std::max(y - r, 0) + 1);
        int h = (2 * windowCount[y] - inside) / 3;  // walkable +1, blocked -1, outside 0
        if (h > 0) col[y] = uint8_t(col[y] + 8 * h);
    }
}

// --- bereichmap, eight cells at a time -------------------------------------------------------

// Blocked cells of kind water have the low three bits 010; byte i of the result is 1 where
// cell i is anything else.
uint64_t notWater(uint64_t cells) {
    uint64_t d = (cells ^ (2 * Ones)) & (7 * Ones);
    return (d | (d >> 1) | (d >> 2)) & Ones;
}

// Cells whose kind is 0, as byte value 1.
uint64_t kindZero(uint64_t cells) { return ~((cells >> 1) | (cells >> 2)) & Ones; }

// The sum of the eight bytes, when it is below 256.
int byteSum(uint64_t lanes) { return int((lanes * Ones) >> 56); }

// A block of nothing but ocean stays as it is: sand, and no cell of kind 0 to give it to.
bool allOcean(int bx, int by) {
    for (int x = bx; x < bx + 64; ++x) {
        uint64_t differs = 0;
        for (int y = by; y < by + 64; y += 8) differs |= load8(&cellAt(x, y)) ^ (2 * Ones);
        if (differs) return false;
    }
    return true;
}

int blockKind(int bx, int by) {
    int walkable = 0, water = 0;
    for (int x = bx; x < bx + 64; ++x) {
        uint64_t walkLanes = 0, dryLanes = 0;  // at most 8 per byte lane
        for (int y = by; y < by + 64; y += 8) {
            uint64_t cells = load8(&cellAt(x, y));
            walkLanes += cells & Ones, dryLanes += notWater(cells);
        }
        walkable += byteSum(walkLanes), water += 64 - byteSum(dryLanes);
    }
    if (water > 1000) return 3;
    return walkable >= 2000 ? 2 : 0;
}

void paintBlock(int bx, int by, int kind) {
    for (int x = bx; x < bx + 64; ++x)
        for (int y = by; y < by + 64; y += 8) {
            uint8_t* p = &cellAt(x, y);
            uint64_t cells = load8(p);
            store8(p, cells + kindZero(cells) * uint64_t(2 * kind));
        }
}

}  // namespace

int TMap::smoothmap(int r, int passes) {
    if (passes <= 0) return 0;
    if (r == 1) smoothRadiusOne(passes);
    else smoothAnyRadius(r, passes);
    return 0;
}

int TMap::dekoratemap(int r) {
    if (r < 0) return 0;  // an empty window sums to 0: every height stays 0
    findLandRows();
    std::memset(windowCount, 0, sizeof windowCount);
    for (int c = std::max(0, 1 - r); c <= std::min(MapSize - 1, 1 + r); ++c) addColumn(c, r, 1);
    for (int x = 1; x < MapSize - 1; ++x) {
        if (x > 1) {
            if (x + r < MapSize) addColumn(x + r, r, 1);
            if (x - r - 1 >= 0) addColumn(x - r - 1, r, -1);
        }
        decorateColumn(x, r);
    }
    return 0;
}

int TMap::bereichmap(int) {
    for (int bx = 0; bx < MapSize; bx += 64)
        for (int by = 0; by < MapSize; by += 64)
            if (!allOcean(bx, by)) paintBlock(bx, by, blockKind(bx, by));
    return 0;
}
