// The generation passes: hand-drawn grids that show each rule, and the fast passes compared
// cell for cell with plain per-cell versions written straight from the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/recorder.h"
#include "tests/plain_passes.h"
#include "world/world.h"

namespace {

using Grid = std::vector<uint8_t>;

Grid snapshot() { return Grid(worldgrid, worldgrid + MapSize * MapSize); }
void restore(const Grid& g) { std::copy(g.begin(), g.end(), worldgrid); }

// The first cell where two grids differ, for a readable failure.
std::string firstDifference(const Grid& a, const Grid& b) {
    if (a == b) return "";
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "cell (" + std::to_string(i / MapSize) + ", " + std::to_string(i % MapSize) + "): " +
                   std::to_string(a[i]) + " vs " + std::to_string(b[i]);
    return "";
}

// Runs a plain pass and a fast one from the grid as it stands: "" when they leave the same
// grid, else the first cell where they differ.
// The grids are kept from call to call: a fresh 4 MiB costs more to touch than a pass.
std::string compareWithPlain(const std::function<void()>& plainPass, const std::function<void()>& fastPass) {
    static Grid start, expected, result;
    start.assign(worldgrid, worldgrid + sizeof worldgrid);
    plainPass();
    expected.assign(worldgrid, worldgrid + sizeof worldgrid);
    restore(start);
    fastPass();
    result.assign(worldgrid, worldgrid + sizeof worldgrid);
    return firstDifference(result, expected);
}

void clearGrid() { std::memset(worldgrid, 0, sizeof worldgrid); }

void setRect(int x0, int x1, int y0, int y1, uint8_t v) {
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) cellAt(x, y) = v;
}

int countValue(int x0, int x1, int y0, int y1, uint8_t v) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) n += cellAt(x, y) == v;
    return n;
}

// Random blobs of way on wall inside the border ring: rooms, thin lines and noise, so that
// every rule of the passes has something to act on.
void randomLand(uint32_t seed, double noise) {
    std::mt19937 g(seed);
    clearGrid();
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
    for (int n = 0; n < 400; ++n) {
        int x = pick(1, 2046), y = pick(1, 2046), w = pick(0, 40), h = pick(0, 3);
        if (n % 2) std::swap(w, h);
        setRect(x, std::min(2046, x + w), y, std::min(2046, y + h), 1);
    }
    setRect(900, 1200, 900, 1200, 1);
    std::bernoulli_distribution coin(noise);
    for (int x = 1; x <= 2046; ++x)
        for (int y = 1; y <= 2046; ++y)
            if (coin(g)) cellAt(x, y) ^= 1;
}

struct WorldPasses : ::testing::Test {
    plat::Recorder rec;
    void SetUp() override {
        plat::use(&rec);
        clearGrid();
    }
    void TearDown() override { clearGrid(); }
};

// --- smoothmap ------------------------------------------------------------------------------

TEST_F(WorldPasses, SmoothingErasesOneWidePaths) {
    setRect(100, 300, 500, 500, 1);   // along x
    setRect(700, 700, 100, 300, 1);   // along y
    setRect(900, 1000, 900, 1000, 0);
    for (int i = 0; i < 50; ++i) cellAt(1200 + i, 1200 + i) = 1;  // diagonal
    TMap::smoothmap(1, 1);
    EXPECT_EQ(countValue(0, 2047, 0, 2047, 1), 0);
}

TEST_F(WorldPasses, TwoWidePathSurvivesAlongYOnly) {
    setRect(100, 300, 500, 501, 1);  // along x: erased column by column
    const int x0 = 700, a = 100, b = 300;
    setRect(x0, x0 + 1, a, b, 1);
    TMap::smoothmap(1, 1);
    EXPECT_EQ(countValue(100, 300, 500, 501, 1), 0);
    for (int x = x0; x <= x0 + 1; ++x)
        for (int y = a; y <= b; ++y) {
            bool lost = y == a || y == b || (x == x0 + 1 && y == a + 1);
            EXPECT_EQ(cellAt(x, y), lost ? 0 : 1) << x << ", " << y;
        }
    EXPECT_EQ(countValue(0, 2047, 0, 2047, 1), 2 * (b - a + 1) - 5);
}

TEST_F(WorldPasses, SmoothingWithoutPassesChangesNothing) {
    randomLand(5, 0.3);
    cellAt(10, 10) = 7;
    Grid before = snapshot();
    TMap::smoothmap(1, 0);
    TMap::smoothmap(1, -3);
    TMap::smoothmap(2, 0);
    EXPECT_EQ(firstDifference(snapshot(), before), "");
}

TEST_F(WorldPasses, SmoothingLeavesTheBorderRing) {
    setRect(0, 2047, 0, 2047, 1);  // even a walkable ring stays as it is
    cellAt(0, 5) = 9;
    TMap::smoothmap(1, 1);
    EXPECT_EQ(cellAt(0, 5), 9);
    EXPECT_EQ(countValue(0, 0, 0, 2047, 1), 2047);
    EXPECT_EQ(countValue(1, 2046, 1, 2046, 1), 2046 * 2046);
}

TEST_F(WorldPasses, FastSmoothingEqualsThePlainOne) {
    struct Case {
        uint32_t seed;
        double noise;
        int r, passes;
    } cases[] = {{1, 0.0, 1, 1}, {2, 0.02, 1, 1}, {3, 0.45, 1, 1}, {4, 0.5, 1, 3},
                 {5, 0.2, 2, 1}, {6, 0.3, 0, 1},  {7, 0.1, -1, 1}, {8, 0.4, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + " radius " + std::to_string(c.r));
        randomLand(c.seed, c.noise);
        if (c.seed == 3) cellAt(500, 500) = 5, cellAt(1, 7) = 3, cellAt(2047, 9) = 1;  // stray values too
        Grid start = snapshot();
        plain::smoothmap(c.r, c.passes);
        Grid expected = snapshot();
        restore(start);
        TMap::smoothmap(c.r, c.passes);
        EXPECT_EQ(firstDifference(snapshot(), expected), "");
    }
}

// --- checkmap and fillwatermap ----------------------------------------------------------------

TEST_F(WorldPasses, CheckpointSpreadsSideBySideOnly) {
    setRect(10, 12, 10, 10, 1);    // a row from the seed
    cellAt(13, 11) = 1;            // touches (12, 10) only at a corner
    cellAt(9, 9) = 1;              // touches the seed only at a corner
    cellAt(10, 10) += 4;           // the caller marks the seed
    TMap::Checkpoint(10, 10, 1);
    EXPECT_EQ(cellAt(10, 10), 5);
    EXPECT_EQ(cellAt(11, 10), 5);
    EXPECT_EQ(cellAt(12, 10), 5);
    EXPECT_EQ(cellAt(13, 11), 1);
    EXPECT_EQ(cellAt(9, 9), 1);
}

TEST_F(WorldPasses, CheckpointNeverTestsItsSeed) {
    cellAt(50, 50) = 4;                    // a blocked seed, marked by the caller
    cellAt(50, 51) = 1, cellAt(50, 52) = 1;  // walkable beyond it
    TMap::Checkpoint(50, 50, 1);
    EXPECT_EQ(cellAt(50, 51), 5);
    EXPECT_EQ(cellAt(50, 52), 5);
    EXPECT_EQ(countValue(0, 2047, 0, 2047, 5), 2);
}

// The caller's 4 carries out of a mark the seed already had; its mark is then clear, and the
// fill enters it from a neighbour like any other cell (the fuzzer found the plain version
// passing it over). Walkable land beside it, and the all-wall grid of the ocean fill.
TEST_F(WorldPasses, ASeedWhoseMarkCarriedOverIsEnteredFromItsNeighbour) {
    struct Case {
        const char* name;
        uint8_t seedBefore;
        int walk;
        uint8_t seedAfter;
    } cases[] = {{"walkable, marked before", 5, 1, 13}, {"blocked, marked before", 4, -1, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearGrid();
        cellAt(50, 50) = uint8_t(c.seedBefore + 4);
        if (c.walk == 1) cellAt(50, 51) = 1;
        Grid seeded = snapshot();
        plain::checkpoint(50, 50, c.walk);
        Grid expected = snapshot();
        restore(seeded);
        TMap::Checkpoint(50, 50, c.walk);
        EXPECT_EQ(cellAt(50, 50), c.seedAfter);
        EXPECT_EQ(cellAt(50, 51), c.walk == 1 ? 5 : 4);
        EXPECT_EQ(firstDifference(snapshot(), expected), "");
    }
}

TEST_F(WorldPasses, CheckmapDropsLandBeyondOneBlockedColumn) {
    setRect(1000, 1050, 1000, 1050, 1);
    setRect(1052, 1100, 1000, 1050, 1);  // column 1051 stays wall
    setRect(300, 310, 300, 310, 1);      // far away, never reached
    TMap::checkmap();
    EXPECT_EQ(countValue(1000, 1050, 1000, 1050, 1), 51 * 51);
    EXPECT_EQ(countValue(0, 2047, 0, 2047, 1), 51 * 51);
    TMap::fillwatermap();
    EXPECT_EQ(countValue(1052, 1100, 1000, 1050, 2), 49 * 51);  // not enclosed: ocean
    EXPECT_EQ(countValue(300, 310, 300, 310, 2), 121);
}

TEST_F(WorldPasses, CheckmapWithoutSeedLeavesAllWall) {
    setRect(1, 999, 1, 2046, 1);  // land everywhere but the centre square's columns
    setRect(1101, 2046, 1, 2046, 1);
    setRect(1000, 1100, 1, 999, 1);
    TMap::checkmap();
    EXPECT_EQ(countValue(0, 2047, 0, 2047, 0), MapSize * MapSize);
    TMap::fillwatermap();
    EXPECT_EQ(countValue(0, 2047, 0, 2047, 2), MapSize * MapSize);
}

TEST_F(WorldPasses, OceanFloodsBaysButNotPockets) {
    setRect(100, 200, 100, 200, 1);
    setRect(140, 150, 140, 150, 0);  // a pocket inside the land
    setRect(100, 120, 170, 180, 0);  // a bay, open to the ocean along x = 100
    setRect(190, 199, 190, 199, 0);  // a pocket whose corner (199, 199) meets the ocean
    cellAt(200, 200) = 0;            // at (200, 200) only diagonally
    TMap::fillwatermap();
    EXPECT_EQ(countValue(140, 150, 140, 150, 0), 121);
    EXPECT_EQ(countValue(100, 120, 170, 180, 2), 21 * 11);
    EXPECT_EQ(countValue(190, 199, 190, 199, 0), 100);
    EXPECT_EQ(cellAt(200, 200), 2);
    EXPECT_EQ(countValue(100, 200, 100, 200, 1), 101 * 101 - 121 - 21 * 11 - 100 - 1);
    EXPECT_EQ(cellAt(0, 0), 2);
    EXPECT_EQ(cellAt(2047, 2047), 2);
    EXPECT_EQ(countValue(0, 2047, 0, 2047, 4), 0);  // no mark is left behind
}

TEST_F(WorldPasses, FastFillsEqualThePlainOnes) {
    // Near the percolation threshold the regions are as tangled as they get.
    for (uint32_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        randomLand(seed, seed == 13 ? 0.0 : 0.41);
        Grid start = snapshot();
        plain::checkmap();
        plain::fillwatermap();
        Grid expected = snapshot();
        restore(start);
        TMap::checkmap();
        TMap::fillwatermap();
        EXPECT_EQ(firstDifference(snapshot(), expected), "");
    }
}

TEST_F(WorldPasses, FastCheckpointEqualsThePlainOneFromAnySeed) {
    struct Case {
        int x, y, walk;
    } cases[] = {{0, 0, -1}, {2047, 2047, -1}, {1024, 1024, 1}, {0, 1500, 1}, {700, 0, -1}, {5, 5, 1}};
    randomLand(21, 0.42);
    Grid start = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        restore(start);
        cellAt(c.x, c.y) = uint8_t(cellAt(c.x, c.y) + 4);
        Grid seeded = snapshot();
        plain::checkpoint(c.x, c.y, c.walk);
        Grid expected = snapshot();
        restore(seeded);
        TMap::Checkpoint(c.x, c.y, c.walk);
        EXPECT_EQ(firstDifference(snapshot(), expected), "");
    }
}

// --- dekoratemap ------------------------------------------------------------------------------

// Walkable cells in the 9 x 9 window of (500, 500): the centre and then row by row.
void windowWithWalkable(int walkable) {
    clearGrid();
    int n = 0;
    cellAt(500, 500) = 1, ++n;
    for (int x = 496; x <= 504 && n < walkable; ++x)
        for (int y = 496; y <= 504 && n < walkable; ++y)
            if (cellAt(x, y) == 0) cellAt(x, y) = 1, ++n;
}

TEST_F(WorldPasses, HeightThresholds) {
    struct Case {
        int walkable;
        int height;
    } cases[] = {{81, 27}, {42, 1}, {40, 0}, {44, 2}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walkable);
        windowWithWalkable(c.walkable);
        TMap::dekoratemap(4);
        EXPECT_EQ(cellAt(500, 500), 1 + 8 * c.height);
    }
}

TEST_F(WorldPasses, HeightOnOpenLandAndAtTheBorder) {
    setRect(1, 2046, 1, 2046, 1);
    TMap::dekoratemap(4);
    EXPECT_EQ(cellAt(1000, 1000), 1 + 8 * 27);
    // The window of (1, 1) holds 25 walkable cells, 11 blocked border cells and 45 outside.
    EXPECT_EQ(cellAt(1, 1), 1 + 8 * ((25 - 11) / 3));
    EXPECT_EQ(cellAt(0, 0), 0);  // the border ring is never given a height
}

TEST_F(WorldPasses, FastHeightsEqualThePlainOnes) {
    for (int r : {4, 1, 0, 7, 8, 13}) {
        SCOPED_TRACE(r);
        randomLand(30 + uint32_t(r), 0.2);
        cellAt(7, 7) = 3;  // other bits of a cell are left alone
        Grid start = snapshot();
        plain::dekoratemap(r);
        Grid expected = snapshot();
        restore(start);
        TMap::dekoratemap(r);
        EXPECT_EQ(firstDifference(snapshot(), expected), "");
    }
}

// Land that touches the grid's edges, where a window no longer lies whole inside the grid
// and a fill meets the end of a column: single cells, rows and columns in the first and
// last rows and columns of every border, and on the border ring itself. A column whose land
// starts within r rows of the bottom once sent the fast heights round in circles for ever
// (a single cell at (100, 2045) with r = 4).
TEST_F(WorldPasses, EveryPassAtEveryBorderEqualsThePlainOne) {
    struct Shape {
        const char* name;
        int x0, x1, y0, y1;
    } shapes[] = {
        {"cell near the bottom", 100, 100, 2045, 2045}, {"cell on the last land row", 100, 100, 2046, 2046},
        {"cell near the top", 100, 100, 1, 1},          {"cell near the right", 2045, 2045, 700, 700},
        {"cell near the left", 2, 2, 700, 700},         {"corner cell", 2046, 2046, 2046, 2046},
        {"corner cell at the origin", 1, 1, 1, 1},      {"bottom row", 1, 2046, 2046, 2046},
        {"right column", 2046, 2046, 1, 2046},          {"bottom band", 300, 900, 2040, 2046},
        {"top band", 300, 900, 1, 6},                   {"short column at the bottom", 50, 50, 2039, 2046},
        {"cell on the ring", 0, 0, 900, 900},           {"the ring's bottom row", 0, 2047, 2047, 2047},
        {"band over the ring at the bottom", 300, 900, 2045, 2047},
    };
    struct Pass {
        std::string name;
        std::function<void(const Shape&)> plain, fast;
    };
    std::vector<Pass> passes = {
        {"smoothmap(1, 1)", [](const Shape&) { plain::smoothmap(1, 1); }, [](const Shape&) { TMap::smoothmap(1, 1); }},
        {"smoothmap(1, 2)", [](const Shape&) { plain::smoothmap(1, 2); }, [](const Shape&) { TMap::smoothmap(1, 2); }},
        {"smoothmap(2, 1)", [](const Shape&) { plain::smoothmap(2, 1); }, [](const Shape&) { TMap::smoothmap(2, 1); }},
        {"checkmap", [](const Shape&) { plain::checkmap(); }, [](const Shape&) { TMap::checkmap(); }},
        {"fillwatermap, bereichmap", [](const Shape&) { plain::fillwatermap(), plain::bereichmap(); },
         [](const Shape&) { TMap::fillwatermap(), TMap::bereichmap(20); }},
        {"Checkpoint from the shape's first cell",
         [](const Shape& sh) { cellAt(sh.x0, sh.y0) += 4, plain::checkpoint(sh.x0, sh.y0, 1); },
         [](const Shape& sh) { cellAt(sh.x0, sh.y0) += 4, TMap::Checkpoint(sh.x0, sh.y0, 1); }},
        {"Checkpoint through the wall from the far corner",
         [](const Shape&) { cellAt(2047, 2047) += 4, plain::checkpoint(2047, 2047, -1); },
         [](const Shape&) { cellAt(2047, 2047) += 4, TMap::Checkpoint(2047, 2047, -1); }},
    };
    for (int r : {4, 1, 2, 7, 8})
        passes.push_back({"dekoratemap(" + std::to_string(r) + ")", [r](const Shape&) { plain::dekoratemap(r); },
                          [r](const Shape&) { TMap::dekoratemap(r); }});
    for (const Pass& pass : passes) {
        for (const Shape& sh : shapes) {
            SCOPED_TRACE(pass.name + " on the " + sh.name);
            clearGrid();
            setRect(sh.x0, sh.x1, sh.y0, sh.y1, 1);
            EXPECT_EQ(compareWithPlain([&] { pass.plain(sh); }, [&] { pass.fast(sh); }), "");
        }
    }
}

// --- bereichmap -------------------------------------------------------------------------------

// Fills the block at (bx, by) with `water` cells of 2, `walkable` of 1, the rest 0.
void fillBlock(int bx, int by, int water, int walkable) {
    int n = 0;
    for (int x = bx; x < bx + 64; ++x)
        for (int y = by; y < by + 64; ++y, ++n) cellAt(x, y) = n < water ? 2 : n < water + walkable ? 1 : 0;
}

TEST_F(WorldPasses, RegionThresholds) {
    struct Case {
        int water, walkable;
        uint8_t walkableAfter, blockedAfter;
    } cases[] = {
        {1001, 3095, 7, 6},  // more than 1000 water: sand, even when mostly walkable
        {1000, 2000, 5, 4},  // grass
        {1000, 1999, 1, 0},  // earth
        {0, 1999, 1, 0},
        {0, 2000, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.water) + " water, " + std::to_string(c.walkable) + " walkable");
        clearGrid();
        fillBlock(128, 192, c.water, c.walkable);
        TMap::bereichmap(20);
        EXPECT_EQ(countValue(128, 191, 192, 255, 2), c.water);
        EXPECT_EQ(countValue(128, 191, 192, 255, c.walkableAfter), c.walkable);
        EXPECT_EQ(countValue(128, 191, 192, 255, c.blockedAfter), 4096 - c.water - c.walkable);
        EXPECT_EQ(cellAt(127, 192), 0);  // the neighbouring block has no water and no land
    }
}

TEST_F(WorldPasses, FastRegionsEqualThePlainOnes) {
    std::mt19937 g(40);
    for (uint8_t& c : worldgrid) c = uint8_t(g() % 4 == 0 ? g() : g() % 3);  // any byte at all
    for (int b = 0; b < 64; ++b) fillBlock(64 * (b % 32), 64 * (b / 2), 900 + 7 * b, 1800 + 5 * b);
    Grid start = snapshot();
    plain::bereichmap();
    Grid expected = snapshot();
    restore(start);
    TMap::bereichmap(20);
    EXPECT_EQ(firstDifference(snapshot(), expected), "");
}

// --- the carve --------------------------------------------------------------------------------

void setParameters(int segments, int lmin, int lmax, int wmin, int wmax, int roomsize, int roomchance) {
    TMap::segments = segments, TMap::lengthmin = lmin, TMap::lengthmax = lmax;
    TMap::widthmin = wmin, TMap::widthmax = wmax, TMap::roomsize = roomsize, TMap::roomchance = roomchance;
}

// Carves with both versions from the same seed: the same cells, and the same count of
// random numbers drawn (the next number agrees).
void compareCarves(uint32_t seed) {
    clearGrid();
    plat::seed(seed);
    plain::createdungeon();
    int nextPlain = plat::rnd(0, 1 << 30);
    Grid expected = snapshot();
    clearGrid();
    plat::seed(seed);
    TMap::Createdungeon();
    EXPECT_EQ(plat::rnd(0, 1 << 30), nextPlain);
    EXPECT_EQ(firstDifference(snapshot(), expected), "");
}

TEST_F(WorldPasses, FastCarveEqualsThePlainOne) {
    struct Case {
        int params[7];
    } cases[] = {
        {{200, 10, 60, 1, 6, 12, 30}},
        {{60, 2500, 3000, 0, 3, 4, 200}},    // segments that keep hitting the border
        {{30, 20, 80, 40, 200, 60, 3}},      // wide brushes and many rooms
        {{50, 0, 40, -3, 2, -2, 0}},          // negative brushes, half-sizes and chances
        {{20, 40, 10, 9, 2, 1, 1}},          // ranges given high end first
    };
    uint32_t seed = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(seed);
        const int* p = c.params;
        setParameters(p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
        compareCarves(seed++);
    }
}

TEST_F(WorldPasses, HugeBrushesAndRoomsGiveTheSameCells) {
    // Every brush reaches from its corner to the far border; rooms of any half-size up to a
    // million at every step; both mixed with small brushes.
    struct Case {
        int params[7];
    } cases[] = {
        {{40, 5, 40, 1000000, 1000000, -1000000, 1000000}},
        {{40, 5, 40, 0, 1000000, 3, 20}},
        {{2, 5, 10, 0, 2, 1000000, 1}},
        {{30, 2000, 2000, 1000, 3000, 2, 50}},
    };
    uint32_t seed = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(seed);
        const int* p = c.params;
        setParameters(p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
        compareCarves(seed++);
    }
}

// --- the whole generation --------------------------------------------------------------------

struct MapSet {
    const char* name;
    const char* text;  // map.txt; null for the shipped one
};

struct Generation : WorldPasses, ::testing::WithParamInterface<MapSet> {
    std::string folder;
    void SetUp() override {
        WorldPasses::SetUp();
        folder = std::string(TERVANA_SOURCE_DIR) + "/data";
        if (GetParam().text) {
            folder = std::string(TERVANA_BINARY_DIR) + "/scratch-generation-" + GetParam().name;
            ASSERT_TRUE(plat::makeDirectory(folder));
            plat::FileWriter f;
            ASSERT_TRUE(f.create(folder + "/map.txt") && f.write(GetParam().text, std::strlen(GetParam().text)) && f.close());
        }
        home = plat::currentDirectory();
        ASSERT_TRUE(plat::changeDirectory(folder));
    }
    void TearDown() override {
        plat::changeDirectory(home);
        WorldPasses::TearDown();
    }
    std::string home;
};

// The loading sequence's generation, Create (from a grid holding anything) and the five
// passes with their arguments, against the plain carve and passes, compared after each.
TEST_P(Generation, FastEqualsPlainAfterEveryPass) {
    struct Stage {
        const char* name;
        std::function<void()> plain, fast;
    } stages[] = {
        {"Create", [] { clearGrid(), plain::createdungeon(); }, [] { EXPECT_EQ(TMap::Create(TMap::CDungeon), 0); }},
        {"smoothmap", [] { plain::smoothmap(1, 1); }, [] { TMap::smoothmap(1, 1); }},
        {"checkmap", [] { plain::checkmap(); }, [] { TMap::checkmap(); }},
        {"fillwatermap", [] { plain::fillwatermap(); }, [] { TMap::fillwatermap(); }},
        {"dekoratemap", [] { plain::dekoratemap(4); }, [] { TMap::dekoratemap(4); }},
        {"bereichmap", [] { plain::bereichmap(); }, [] { TMap::bereichmap(20); }},
    };
    ASSERT_EQ(TMap::Loadtype(TMap::CDungeon), 0);  // the plain carve reads the same parameters
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<Grid> expected;
        std::memset(worldgrid, 0x5A, sizeof worldgrid);
        plat::seed(seed);
        for (const Stage& st : stages) st.plain(), expected.push_back(snapshot());
        int nextPlain = plat::rnd(0, 1 << 30);
        std::memset(worldgrid, 0x5A, sizeof worldgrid);
        plat::seed(seed);
        for (size_t i = 0; i < std::size(stages); ++i) {
            stages[i].fast();
            ASSERT_EQ(firstDifference(snapshot(), expected[i]), "") << "after " << stages[i].name;
        }
        EXPECT_EQ(plat::rnd(0, 1 << 30), nextPlain);
    }
}

// Brushes of width 0 (paths the smoothing erases), 1, negative (rooms alone) and huge (a
// corner of the land square painted whole at one step); walks that end at the border with
// a room at every step, so rooms are cut at the corners; land reaching the bottom and right
// rows, where the brushes and the windows are clipped.
const MapSet mapSets[] = {
    {"shipped", nullptr},
    {"brush0", "60\n10\n40\n0\n0\n6\n8\n"},
    {"brush1", "60\n10\n40\n1\n1\n6\n8\n"},
    {"negativeBrush", "60\n10\n40\n-4\n-1\n8\n3\n"},
    {"hugeBrush", "2\n5\n10\n3\n$7FFFFFFF\n2\n9\n"},
    {"roomsAtTheCorners", "16\n3000\n3000\n1\n2\n12\n1\n"},
    {"landAtTheBottomAndRight", "40\n600\n1200\n3\n6\n10\n5\n"},
};

INSTANTIATE_TEST_SUITE_P(MapSets, Generation, ::testing::ValuesIn(mapSets),
                         [](const ::testing::TestParamInfo<MapSet>& info) { return std::string(info.param.name); });

}  // namespace
