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
bool anyWay[MapSize];       // the column holds a way cell

void packWalkBits() {
    for (int x = 0; x < MapSize; ++x) {
        const uint8_t* col = &cellAt(x, 0);
        uint64_t stray = 0;
        uint64_t way = 0;
        for (int k = 0; k < Words; ++k) {
            uint64_t w = 0;
            for (int i = 0; i < 8; ++i) {
                uint64_t cells = load8(col + 64 * k + 8 * i);
                stray |= cells & ~Ones;
                w |= uint64_t(packEight(cells)) << (8 * i);
            }
            walkBits[x * Words + k] = w;
            way |= w;
        }
        unclean[x] = stray != 0;
        anyWay[x] = way != 0;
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
    uint64_t way = 0;
    for (int k = 0; k < Words; ++k) changed[x] |= uint32_t(out[k] != own[k]) << k, way |= out[k];
    anyWay[x] = way != 0;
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
        for (int x = 1; x < MapSize - 1; ++x)
            if (anyWay[x - 1] || anyWay[x] || anyWay[x + 1]) smoothColumn(x);  // else all wall stays wall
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

// Walkable cells of a column in the rows below t, for t from -MapSize to 2 * MapSize, so
// that a window's count is a difference of two entries without any clipping: for the
// column entering the window and for the one leaving it.
int32_t belowStore[2][3 * MapSize + 2];
int32_t* const rowsBelow = belowStore[0] + MapSize;
int32_t* const rowsGone = belowStore[1] + MapSize;
int32_t rowsInside[MapSize];  // rows of the window of row y that lie inside the grid

// The raise 8 * height of a cell whose full window holds `count` walkable cells.
constexpr int TableSize = 4096;
uint8_t heightTable[TableSize];

void fillHeightTable(int r) {
    int cells = (2 * r + 1) * (2 * r + 1);
    for (int count = 0; count < TableSize; ++count) {
        int s = 2 * count - cells;
        heightTable[count] = uint8_t(8 * (s > 0 ? s / 3 : 0));
    }
}

bool hasLand(int c) { return c >= 0 && c < MapSize && landLow[c] <= landHigh[c]; }

// below[t] = walkable cells of column c in the rows under t, for t from a - r to b + r + 1,
// a range that holds the column's land; a column without land counts 0 everywhere.
void countRowsBelow(int c, int a, int b, int r, int32_t* below) {
    int lo = hasLand(c) ? landLow[c] : b + r + 2, hi = hasLand(c) ? landHigh[c] : b + r + 1;
    int t = a - r, n = 0;
    for (; t < lo; ++t) below[t] = 0;
    for (const uint8_t* col = &cellAt(std::max(c, 0), 0); t <= hi; ++t) below[t] = n, n += col[t] & 1;
    for (; t <= b + r + 1; ++t) below[t] = n;
}

// Moves the window from the columns x - 1 - r .. x - 1 + r to x - r .. x + r by adding
// column `in` and removing column `out` (either may lie outside the grid).
void slideWindow(int in, int out, int r) {
    int a = MapSize, b = -1;  // the rows whose counts change
    for (int c : {in, out})
        if (hasLand(c)) a = std::min(a, std::max(0, landLow[c] - r)), b = std::max(b, std::min(MapSize - 1, landHigh[c] + r));
    if (b < a) return;
    countRowsBelow(hasLand(in) ? in : -1, a, b, r, rowsBelow);
    countRowsBelow(hasLand(out) ? out : -1, a, b, r, rowsGone);
    for (int y = a; y <= b; ++y)
        windowCount[y] += rowsBelow[y + r + 1] - rowsBelow[y - r] - (rowsGone[y + r + 1] - rowsGone[y - r]);
}

uint8_t raiseFor(int count, int inside) {
    int s = 2 * count - inside;  // walkable +1, blocked -1, outside 0
    return uint8_t(8 * (s > 0 ? s / 3 : 0));
}

// Heights of the walkable cells of column x from the window counts. Away from the grid's
// edge every window holds the same number of cells, and the height comes from a table.
template <class Count>
void decorateColumn(int x, int r, const Count* counts) {
    int lo = std::max<int>(landLow[x], 1), hi = std::min<int>(landHigh[x], MapSize - 2);
    int wide = std::min(x + r, MapSize - 1) - std::max(x - r, 0) + 1;
    bool tabled = wide == 2 * r + 1 && wide * wide < TableSize;
    int full0 = tabled ? std::max(lo, r) : hi + 1, full1 = tabled ? std::min(hi, MapSize - 1 - r) : hi;
    // Land that starts within r of the bottom (or ends within r of the top) has no row whose
    // window lies whole inside the grid; the jump below must then never be taken, or it
    // would lead back above a row already done, for ever.
    if (full0 > full1) full0 = hi + 1, full1 = hi;
    uint8_t* col = &cellAt(x, 0);
    for (int y = lo; y <= hi; ++y) {
        if (y == full0) y = full1 + 1;  // the rows between are done below
        if (y > hi) break;
        col[y] = uint8_t(col[y] + (raiseFor(int(counts[y]), wide * rowsInside[y]) & -(col[y] & 1)));
    }
    for (int y = full0; y <= full1; ++y) col[y] = uint8_t(col[y] + (heightTable[counts[y]] & -(col[y] & 1)));
}

// Windows of radius up to 7 hold at most 225 cells, so their counts fit in bytes and eight
// rows are summed at once. The vertical counts of the 2r + 2 columns the window slides over
// are kept, so that a column leaving the window is not counted again.
constexpr int SmallRadius = 7;
constexpr int Slots = 2 * SmallRadius + 2;
uint8_t columnCounts[Slots][MapSize];  // column c in slot c % Slots
uint8_t byteCount[MapSize];

// First and last multiple-of-8 row whose window reaches a walkable cell of column c.
int countFrom(int c, int r) { return std::max(0, landLow[c] - r) & ~7; }
int countTo(int c, int r) { return std::min(MapSize - 1, landHigh[c] + r) & ~7; }

void countColumn(int c, int r) {
    static uint8_t walkStore[MapSize + 64];  // the walk bits as bytes, zeros around them
    uint8_t* walk = walkStore + 32;
    const uint8_t* col = &cellAt(c, 0);
    int a = landLow[c] & ~7, b = landHigh[c] & ~7;
    std::memset(walk + a - 32, 0, 32);
    std::memset(walk + b + 8, 0, 32);
    for (int y = a; y <= b; y += 8) store8(walk + y, load8(col + y) & Ones);
    uint8_t* v = columnCounts[c % Slots];
    for (int y = countFrom(c, r); y <= countTo(c, r); y += 8) {
        uint64_t sum = 0;
        for (int d = -r; d <= r; ++d) sum += load8(walk + y + d);
        store8(v + y, sum);
    }
}

// Adds column c's vertical counts to the window's (sign 1) or takes them away (sign -1).
void addCounts(int c, int r, int sign) {
    if (c < 0 || c >= MapSize || !hasLand(c)) return;
    if (sign > 0) countColumn(c, r);
    const uint8_t* v = columnCounts[c % Slots];
    for (int y = countFrom(c, r); y <= countTo(c, r); y += 8) {
        uint64_t total = load8(byteCount + y), part = load8(v + y);
        store8(byteCount + y, sign > 0 ? total + part : total - part);  // no lane leaves 0..255
    }
}

void decorateSmallRadius(int r) {
    std::memset(byteCount, 0, sizeof byteCount);
    for (int c = std::max(0, 1 - r); c <= 1 + r; ++c) addCounts(c, r, 1);
    for (int x = 1; x < MapSize - 1; ++x) {
        if (x > 1) addCounts(x + r, r, 1), addCounts(x - r - 1, r, -1);
        decorateColumn(x, r, byteCount);
    }
}

void decorateAnyRadius(int r) {
    std::memset(windowCount, 0, sizeof windowCount);
    for (int c = std::max(0, 1 - r); c <= std::min(MapSize - 1, 1 + r); ++c) slideWindow(c, -1, r);
    for (int x = 1; x < MapSize - 1; ++x) {
        if (x > 1) slideWindow(x + r, x - r - 1, r);
        decorateColumn(x, r, windowCount);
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
    if (r < 0) return 0;           // an empty window sums to 0: every height stays 0
    r = std::min(r, MapSize - 1);  // a wider window holds the same cells
    findLandRows();
    fillHeightTable(r);
    for (int y = 0; y < MapSize; ++y) rowsInside[y] = std::min(y + r, MapSize - 1) - std::max(y - r, 0) + 1;
    if (r <= SmallRadius) decorateSmallRadius(r);
    else decorateAnyRadius(r);
    return 0;
}

int TMap::bereichmap(int) {
    for (int bx = 0; bx < MapSize; bx += 64)
        for (int by = 0; by < MapSize; by += 64)
            if (!allOcean(bx, by)) paintBlock(bx, by, blockKind(bx, by));
    return 0;
}
