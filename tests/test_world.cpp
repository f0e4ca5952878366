// The world seen from outside: reading map.txt, the carve's walk, the export files, the
// whole generation, and drawing the visible cells on the recording backend.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/platform.h"
#include "platform/recorder.h"
#include "world/world.h"
#ifndef _WIN32
#include "file_size_limit.h"
#endif

namespace {

using plat::Call;

// Each test runs in a scratch folder of its own, since map.txt is read by its bare name.
struct World : ::testing::Test {
    plat::Recorder rec;
    std::string home, scratch;

    // The recorder is installed first, before the test touches the platform. The starting folder
    // is saved before the change of folder because TearDown goes back to it. The grid and
    // lastError are globals that outlive a test, so both are reset here; the carve parameters are
    // not, and a test that carves has to set or load them itself.
    void SetUp() override {
        plat::use(&rec);
        home = plat::currentDirectory();
        scratch = std::string(TERVANA_BINARY_DIR) + "/scratch-world-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(plat::makeDirectory(scratch));
        ASSERT_TRUE(plat::changeDirectory(scratch));
        // Nothing here deletes the scratch folder afterwards, so a map.txt from an earlier run may
        // still lie in it and would spoil the test for a missing file.
        std::remove("map.txt");
        std::memset(worldgrid, 0, sizeof worldgrid);
        TMap::lastError.clear();
    }
    void TearDown() override {
        plat::changeDirectory(home);
        std::memset(worldgrid, 0, sizeof worldgrid);
        // The drawing tests fill this global table with images from their own recorder, which ends
        // with the test, so no pointer to them may stay behind.
        TileImages.fill(nullptr);
        CameraX = CameraY = 0;
    }
    // A failed ASSERT returns from this helper only. The test is marked as failed, but its body
    // goes on after the call.
    static void writeText(const std::string& file, const std::string& text) {
        plat::FileWriter w;
        ASSERT_TRUE(w.create(file));
        ASSERT_TRUE(w.write(text.data(), text.size()));
        ASSERT_TRUE(w.close());
    }
    static std::string readText(const std::string& file) {
        std::string s;
        // EXPECT is used because ASSERT needs a function that returns void. After a failed read
        // the caller gets whatever s holds.
        EXPECT_TRUE(plat::readFile(file, s)) << file;
        return s;
    }
};

// Sets the carve's parameters without a map.txt, in the order of that file's lines, which is also
// the order parameters() returns them in.
void setParameters(int segments, int lmin, int lmax, int wmin, int wmax, int roomsize, int roomchance) {
    TMap::segments = segments, TMap::lengthmin = lmin, TMap::lengthmax = lmax;
    TMap::widthmin = wmin, TMap::widthmax = wmax, TMap::roomsize = roomsize, TMap::roomchance = roomchance;
}

std::vector<int32_t> parameters() {
    return {TMap::segments, TMap::lengthmin, TMap::lengthmax, TMap::widthmin,
            TMap::widthmax, TMap::roomsize,  TMap::roomchance};
}

// Both ends of each range are included. Only cells equal to 1 count, so walkable cells that
// already hold a type or a height, such as 5, are left out.
int countWay(int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) n += cellAt(x, y) == 1;
    return n;
}

// --- placements ---------------------------------------------------------------------------

// The map of land blocks only speeds the search up: the same dice give the same cells with
// and without it, on land that lies at the grid's edges and across the blocks' borders.
TEST_F(World, PlacementsDrawTheSameCellsWithTheMapOfLandBlocks) {
    for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {7, 8}, {2047, 2047}, {2047, 1},
                                                        {1000, 16}, {1007, 1008}, {0, 5}, {600, 0}})
        cellAt(x, y) = 1;
    // The 16 by 16 square starts at 1004 and 300, neither a multiple of 8, so it lies across the
    // lines at multiples of 8 and 16.
    for (int x = 1004; x < 1020; ++x)
        for (int y = 300; y < 316; ++y) cellAt(x, y) = 1;
    // Each call seeds with 5 again, so both searches see the same random numbers. A null pointer
    // asks for the search without the map.
    auto draws = [](const LandBlocks* land) {
        plat::seed(5);
        std::vector<std::pair<int, int>> cells;
        for (int n = 0; n < 300; ++n) {
            int x, y;
            randomLandCell(x, y, land);
            cells.emplace_back(x, y);
        }
        // The fingerprint closes the list, so a search that leaves the random numbers in another
        // state shows up even when all 300 cells agree.
        cells.emplace_back(int(plat::randomFingerprint()), 0);
        return cells;
    };
    // Built only after the land is in place, since it has to match the grid that the searches run
    // on.
    LandBlocks land = landBlocks();
    std::vector<std::pair<int, int>> plain = draws(nullptr);
    EXPECT_EQ(draws(&land), plain);
}

// --- map.txt ----------------------------------------------------------------------------------

TEST_F(World, MapParametersFollowTheTextToIntegerRule) {
    // Line by line: " 12" gives 12, "+40" gives 40, "$1F" is hexadecimal 31, "8 word" stops at the
    // 8, the empty line and "x" give 0, and "-3" stays negative. The eighth line, 77, goes into no
    // parameter.
    const std::vector<int32_t> expected = {12, 40, 31, 8, 0, 0, -3};
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        std::string text;
        for (const char* line : {" 12", "+40", "$1F", "8 word", "", "x", "-3", "77"}) text += std::string(line) + eol;
        writeText("map.txt", text);
        // The nines make a parameter that the loader fails to write stand out, where an old 0
        // could pass for a value that was read.
        setParameters(9, 9, 9, 9, 9, 9, 9);
        ASSERT_EQ(TMap::Loadtype(TMap::CDungeon), 0);
        EXPECT_EQ(parameters(), expected);
        EXPECT_EQ(TMap::lastError, "");
    }
}

TEST_F(World, ShortMapFileLeavesLaterParametersZero) {
    // The third line is binary for 7 and has no line end, so the last line must count without one.
    // The four missing lines have to give 0 and not leave the old 9.
    writeText("map.txt", "5\r\n6\r\n%111");
    setParameters(9, 9, 9, 9, 9, 9, 9);
    ASSERT_EQ(TMap::Loadtype(TMap::CDungeon), 0);
    EXPECT_EQ(parameters(), std::vector<int32_t>({5, 6, 7, 0, 0, 0, 0}));
}

TEST_F(World, MissingMapFileIsReportedAndNothingIsCarved) {
    // The grid starts full of way, so the count of 0 below shows that Create empties it even when
    // it fails.
    std::memset(worldgrid, 1, sizeof worldgrid);
    EXPECT_EQ(TMap::Create(TMap::CDungeon), -1);
    EXPECT_NE(TMap::lastError.find("\"map.txt\""), std::string::npos) << TMap::lastError;
    EXPECT_NE(TMap::lastError.find(scratch), std::string::npos) << TMap::lastError;
    EXPECT_EQ(countWay(0, 2047, 0, 2047), 0);
    EXPECT_EQ(TMap::Loadtype(TMap::CDungeon), -1);
}

TEST_F(World, EveryKindGivesTheSameWorld) {
    writeText("map.txt", "30\n10\n40\n2\n4\n6\n20\n");
    plat::seed(3);
    ASSERT_EQ(TMap::Create(TMap::CDungeon), 0);
    std::vector<uint8_t> dungeon(worldgrid, worldgrid + MapSize * MapSize);
    plat::seed(3);
    // The kind 7 stands for a value other than CDungeon. The same seed must then give the same
    // cells.
    ASSERT_EQ(TMap::Create(7), 0);
    EXPECT_TRUE(std::equal(dungeon.begin(), dungeon.end(), worldgrid));
    // Two empty grids would also compare equal, so this makes sure that something was carved.
    EXPECT_GT(countWay(0, 2047, 0, 2047), 0);
}

// --- the carve --------------------------------------------------------------------------------

TEST_F(World, OneStillSegmentPaintsOneBrush) {
    // Zero segments still carve one, and a walk of length 0 still paints once. Width 2 covers x to
    // x + 2, so the brush is 3 by 3 with its lowest corner at the centre (1024, 1024). The last
    // two values keep rooms away: a hit has a chance of one in 2147483647, and the half-size is
    // then drawn between 2 and -100000, nearly always negative.
    writeText("map.txt", "0\n0\n0\n2\n2\n-100000\n2147483647\n");
    plat::seed(1);
    ASSERT_EQ(TMap::Create(TMap::CDungeon), 0);
    EXPECT_EQ(countWay(1024, 1026, 1024, 1026), 9);
    EXPECT_EQ(countWay(0, 2047, 0, 2047), 9);
}

TEST_F(World, OneStillSegmentWithItsRoom) {
    setParameters(0, 0, 0, 2, 2, 2, 1);  // the room test always succeeds, half-size 2
    plat::seed(1);
    TMap::Createdungeon();
    // The room reaches 2 cells each way from (1024, 1024), so it is 5 by 5. The brush at
    // 1024..1026 lies inside it and adds nothing.
    EXPECT_EQ(countWay(1022, 1026, 1022, 1026), 25);
    EXPECT_EQ(countWay(0, 2047, 0, 2047), 25);
}

TEST_F(World, WalkGoesDiagonallyThenStraight) {
    struct Case {
        int w;
        std::vector<std::pair<int, int>> painted;  // lowest corners of the brushes
    } cases[] = {
        {0, {{10, 10}, {11, 11}, {12, 12}, {13, 12}}},
        {1, {{10, 10}, {11, 11}, {12, 12}, {13, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        std::memset(worldgrid, 0, sizeof worldgrid);
        setParameters(0, 0, 0, c.w, c.w, -100000, INT_MAX);
        plat::seed(1);
        // The walk makes max(4, 2) = 4 steps. The first two move in both directions until y
        // reaches 12, the others in x alone, and each step paints before it moves on.
        TMap::carvewalk(10, 10, 14, 12);
        // The grid is stored with x outer, so cell (x, y) is at x * MapSize + y.
        std::vector<uint8_t> expected(MapSize * MapSize, 0);
        for (auto [x, y] : c.painted)
            for (int i = x; i <= x + c.w; ++i)
                for (int j = y; j <= y + c.w; ++j) expected[size_t(i) * MapSize + size_t(j)] = 1;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), worldgrid));
        // For width 1 the cell is set all the same, because the last brush at (13, 12) also covers
        // x = 14.
        EXPECT_EQ(cellAt(14, 12), c.w ? 1 : 0);  // the end is not painted by its own walk
    }
}

TEST_F(World, BrushesAreClippedAtTheBorder) {
    setParameters(0, 0, 0, 5, 5, -100000, INT_MAX);
    // Land ends at 2046, so of the brush's 6 by 6 cells only its lowest corner is painted.
    TMap::carvewalk(2046, 2046, 2046, 2046);
    EXPECT_EQ(countWay(0, 2047, 0, 2047), 1);
    EXPECT_EQ(cellAt(2046, 2046), 1);
    // The brush would cover x = 2043..2048. Cut at 2046 it keeps 4 columns of 6 rows, hence the 24
    // cells.
    TMap::carvewalk(2043, 10, 2043, 10);
    EXPECT_EQ(countWay(2043, 2046, 10, 15), 24);
    EXPECT_EQ(countWay(2047, 2047, 0, 2047), 0);
}

TEST_F(World, RoomInTheCornerIsClipped) {
    setParameters(0, 0, 0, -1, -1, 5, 1);  // no brush; a room at every step
    uint32_t seed = 0;
    for (;; ++seed) {  // a seed whose half-size comes out as 5: brush draw, room test, half-size
        plat::seed(seed);
        // These draws must come in the carve's own order, or the half-size tested next would not
        // be the one the walk gets.
        plat::rnd(-1, -1), plat::rnd(1, 1);
        if (plat::rnd(2, 5) == 5) break;
    }
    // The search has used up the numbers, so the same seed is set again before the walk.
    plat::seed(seed);
    TMap::carvewalk(1, 1, 1, 1);
    // With half-size 5 around (1, 1) the room would cover -4..6 in both directions. Cut at 1 it
    // leaves 6 by 6 cells.
    EXPECT_EQ(countWay(1, 6, 1, 6), 36);
    EXPECT_EQ(countWay(0, 2047, 0, 2047), 36);
}

// A segment that starts on the outermost land column with an outward direction turns back.
// The test replays the random numbers to find such a start: segment 0 runs from the centre
// to x = 2046, then segment 1 draws a direction toward growing x.
TEST_F(World, SegmentStartingAtTheBorderTurnsBack) {
    // A length of 3000 takes any segment from the centre to the border, since its longer side is
    // at least 2121 and the border is 1023 cells away at most.
    setParameters(1, 3000, 3000, 0, 0, -100000, INT_MAX);
    auto clampLand = [](double v) { return int(std::clamp(std::trunc(v), 1.0, 2046.0)); };
    int t0y = 0, t1x = 0, t1y = 0;
    uint32_t seed = 0;
    // Replays every draw of segment 0 in order: direction, length, then a width and a room test
    // for each step, with a half-size only when the room test hits. One draw too many or too few
    // would give segment 1 another direction.
    for (;; ++seed) {
        plat::seed(seed);
        int a0 = plat::rnd(0, 359);
        plat::rnd(3000, 3000);
        int t0x = clampLand(1024 + 3000 * plat::sinDeg(a0));
        t0y = clampLand(1024 + 3000 * plat::cosDeg(a0));
        for (int step = std::max(std::abs(t0x - 1024), std::abs(t0y - 1024)); step > 0; --step)
            if (plat::rnd(0, 0), plat::rnd(INT_MAX, 1) == 1) plat::rnd(2, -100000);
        int a1 = plat::rnd(0, 359);
        t1x = clampLand(2046 - 3000 * plat::sinDeg(a1));  // turned back
        t1y = clampLand(t0y + 3000 * plat::cosDeg(a1));
        // With t0y less than 900 from the centre, segment 0 has finished its diagonal part by x =
        // 1923 and runs straight from there. At least 100 cells in both directions make the first
        // 100 moves of segment 1 diagonal, which the last loop checks.
        if (t0x == 2046 && std::abs(t0y - 1024) < 900 && plat::sinDeg(a1) > 0 && std::abs(t1y - t0y) >= 100 &&
            2046 - t1x >= 100)
            break;
    }
    plat::seed(seed);
    TMap::Createdungeon();
    EXPECT_EQ(cellAt(2045, t0y), 1);  // segment 0 ran straight along y = t0y to the border
    EXPECT_EQ(cellAt(2046, t0y), 1);  // segment 1 starts there
    int dy = t1y > t0y ? 1 : -1;
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(cellAt(2046 - i, t0y + i * dy), 1) << i;  // back inland
}

// --- export files -----------------------------------------------------------------------------

struct Export {
    const char* file;
    // Bits are numbered from the top: bit 0 is worth 128 and bit 7 is worth 1. So 7..7 is the
    // walkable bit, 5..6 the type and 0..4 the height. A cell of 103 = 1 + 2 * 3 + 8 * 12 gives 1,
    // 3 and 12.
    int first, last;
};
const Export Exports[] = {{"mapall.map", 0, 7}, {"mapcol.map", 7, 7}, {"maptyp.map", 5, 6}, {"maphight.map", 0, 4}};

// The lines of a file that must end every line with CR LF.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // When the text ends with CR LF, start has moved exactly to its end. An empty text passes too,
    // with no lines.
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

TEST_F(World, ExportLayoutAndValues) {
    std::memset(worldgrid, 2, sizeof worldgrid);  // ocean
    cellAt(5, 100) = 1 + 2 * 3 + 8 * 12;           // walkable sand of height 12
    cellAt(5, 101) = 4;                            // a blocked pocket in a grass block
    struct Expect {
        std::string border, line5;
    } expects[] = {
        {std::string(2048, '2'), std::string(100, '2') + "103" + "4" + std::string(1946, '2')},
        {std::string(2048, '0'), std::string(100, '0') + "1" + "0" + std::string(1946, '0')},
        {std::string(2048, '1'), std::string(100, '1') + "3" + "2" + std::string(1946, '1')},
        {std::string(2048, '0'), std::string(100, '0') + "12" + "0" + std::string(1946, '0')},
    };
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(Exports[n].file);
        ASSERT_EQ(TMap::Savemap(Exports[n].file, Exports[n].first, Exports[n].last), 0);
        std::string text = readText(Exports[n].file);
        EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
        std::vector<std::string> lines = splitLines(text);
        ASSERT_EQ(lines.size(), 2048u);
        EXPECT_EQ(lines[0], expects[n].border);
        EXPECT_EQ(lines[2047], expects[n].border);
        EXPECT_EQ(lines[5], expects[n].line5);
    }
    // Each value of this file is one digit, so a line is 2048 characters and CR LF.
    EXPECT_EQ(readText("mapcol.map").size(), 2048u * 2050u);
}

TEST_F(World, ExportWritesEveryByteValue) {
    // The values wrap at 256. The cells at x = 0 alone take every byte value, since 13 is odd and
    // y runs through 2048 values.
    for (int x = 0; x < MapSize; ++x)
        for (int y = 0; y < MapSize; ++y) cellAt(x, y) = uint8_t(x * 7 + y * 13 + (x * y) % 11);
    // The last two ranges are not among the Exports: one has its first bit after its last, the
    // other lies in the middle of the byte.
    for (const Export& e : {Exports[0], Exports[1], Exports[2], Exports[3], Export{"odd.map", 6, 5}, Export{"mid.map", 2, 4}}) {
        SCOPED_TRACE(e.file);
        ASSERT_EQ(TMap::Savemap(e.file, e.first, e.last), 0);
        std::string expected;
        for (int x = 0; x < MapSize; ++x) {
            // The expected digits come from getbits itself, so this checks how Savemap writes the
            // values and not getbits.
            for (int y = 0; y < MapSize; ++y) expected += std::to_string(getbits(cellAt(x, y), e.first, e.last) >> (7 - e.last));
            expected += "\r\n";
        }
        EXPECT_TRUE(readText(e.file) == expected);
    }
}

TEST_F(World, ExportReplacesTheOldFile) {
    // The old file is longer than the new one, 5000000 bytes against 2048 * 2050 = 4198400, so a
    // file that was not cut short would keep a tail of x.
    writeText("mapcol.map", std::string(5000000, 'x'));
    ASSERT_EQ(TMap::Savemap("mapcol.map", 7, 7), 0);
    std::string all;
    for (int x = 0; x < 2048; ++x) all += std::string(2048, '0') + "\r\n";
    EXPECT_TRUE(readText("mapcol.map") == all);
}

TEST_F(World, ExportFailuresNameTheFile) {
    struct Case {
        const char* file;
        long room;  // bytes a file may take: a full disk without touching a device; -1 no bound
    } cases[] = {{"no-such-folder/mapall.map", -1}, {"full.map", 1 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TMap::lastError.clear();
#ifdef _WIN32
        if (c.room >= 0) continue;  // Windows bounds no process's files
#else
        // The limit lives until the end of this round, so it no longer holds for the export after
        // the loop. Its 1048576 bytes are less than the 4 MiB that one character per cell needs,
        // so the write fails partway.
        FileSizeLimit limit(c.room < 0 ? RLIM_INFINITY : rlim_t(c.room));
#endif
        EXPECT_EQ(TMap::Savemap(c.file, 0, 7), -1);
        EXPECT_NE(TMap::lastError.find(c.file), std::string::npos) << TMap::lastError;
    }
    EXPECT_EQ(TMap::Savemap("fine.map", 0, 7), 0);
    EXPECT_EQ(TMap::lastError, "");
}

// --- the whole generation ------------------------------------------------------------------------

void generate() {
    // Create reads map.txt from the current folder, so the caller puts it there first. Smoothing
    // can cut land apart, so checkmap comes after it, and bereichmap comes after fillwatermap
    // because it goes by the water in each block.
    ASSERT_EQ(TMap::Create(TMap::CDungeon), 0);
    TMap::smoothmap(1, 1);
    TMap::checkmap();
    TMap::fillwatermap();
    TMap::dekoratemap(4);
    TMap::bereichmap(20);
}

TEST_F(World, ShippedMapGivesAnIslandAndTheSameOneFromTheSameSeed) {
    writeText("map.txt", readText(std::string(TERVANA_SOURCE_DIR) + "/data/map.txt"));
    plat::seed(42);
    generate();
    std::vector<uint8_t> first(worldgrid, worldgrid + MapSize * MapSize);
    // The second run starts from the finished island of the first, so it also shows that no old
    // cell gets into the new world.
    plat::seed(42);
    generate();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), worldgrid));
    long walkable = 0;
    for (int x = 0; x < MapSize; ++x)
        for (int y = 0; y < MapSize; ++y) {
            uint8_t c = cellAt(x, y);
            bool border = x == 0 || y == 0 || x == 2047 || y == 2047;
            if (border) {
                ASSERT_EQ(c, 2) << x << ", " << y;
            }
            if (c & 1) {
                ++walkable;
                ASSERT_NE((c >> 1) & 3, 1) << "walkable water at " << x << ", " << y;
                // A window of 9 by 9 cells holds at most 81 walkable ones, and 81 / 3 = 27 is the
                // greatest height.
                ASSERT_LE(c >> 3, 27);
            } else {
                // A blocked cell has no height: only its two type bits may be set.
                ASSERT_TRUE(c == 0 || c == 2 || c == 4 || c == 6) << int(c) << " at " << x << ", " << y;
            }
        }
    EXPECT_GT(walkable, MapSize * MapSize / 50);  // a real island, not a few specks
}

// --- reachability ------------------------------------------------------------------------------

// checkmap seeds its fill at the first walkable cell of the square 1000..1100 (both inclusive) in
// the order x outer, y inner; land that does not touch the seed's land becomes wall.
TEST_F(World, ReachabilitySeedIsTheFirstLandOfTheCentreSquareXOuter) {
    struct Rect {
        int x0, x1, y0, y1;
    };
    // In the third case the scan with x outer meets (1000, 1050) first and keeps that island. A
    // scan with y outer would meet (1050, 1000) first and keep the other one. The fourth case has
    // both islands in column 1020, where the lower y decides.
    struct Case {
        const char* name;
        std::vector<Rect> land;
        std::vector<std::pair<int, int>> kept, dropped;
    } cases[] = {
        {"land reached only through (1100, 1100)", {{1100, 1300, 1100, 1100}}, {{1300, 1100}}, {}},
        {"land reached only through (1000, 1000)", {{900, 1000, 1000, 1000}}, {{900, 1000}}, {}},
        {"of two islands the one first in x", {{990, 1000, 1050, 1060}, {1050, 1060, 990, 1000}}, {{990, 1060}}, {{1060, 990}}},
        {"of two islands the one first in y within the first column", {{1020, 1020, 1090, 1100}, {1020, 1030, 1040, 1040}},
         {{1030, 1040}}, {{1020, 1100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(worldgrid, 0, sizeof worldgrid);
        for (const Rect& r : c.land)
            for (int x = r.x0; x <= r.x1; ++x)
                for (int y = r.y0; y <= r.y1; ++y) cellAt(x, y) = 1;
        TMap::checkmap();
        for (auto [x, y] : c.kept) EXPECT_EQ(cellAt(x, y), 1) << x << ", " << y;
        for (auto [x, y] : c.dropped) EXPECT_EQ(cellAt(x, y), 0) << x << ", " << y;
    }
}

// --- drawing -----------------------------------------------------------------------------------

struct Drawing : World {
    void SetUp() override {
        // This has to come first: it installs the recorder that the images are loaded from, and it
        // clears the grid that is filled with ocean below.
        World::SetUp();
        const char* files[] = {"erde.png", "wasser.png", "gras.png", "sand.png", "baum.png", "blatt.png"};
        // The slot in TileImages decides which picture a cell gets, so the order of the file names
        // matters.
        for (int k = 0; k < 6; ++k) TileImages[size_t(k)] = rec.loadImage(files[k]);
        std::memset(worldgrid, 2, sizeof worldgrid);
    }
    // The whole-tile draws: every third image call, starting with the first.
    std::vector<Call> tiles() {
        std::vector<Call> all = rec.calls(Call::Image), whole;
        // This relies on three image calls for each cell drawn. With any other number, every later
        // pick would be a wrong one.
        for (size_t i = 0; i < all.size(); i += 3) whole.push_back(all[i]);
        return whole;
    }
};

TEST_F(Drawing, CameraAtTheOriginDrawsColumnsThenRows) {
    TMap::draw(0, 0, 1024, 768);
    std::vector<Call> whole = tiles();
    // The last column is 1024 / 64 + 2 = 18 and the last row 768 / 64 + 2 = 14. Cells before 0 are
    // left out.
    ASSERT_EQ(whole.size(), 19u * 15u);
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i].a, 64.0 * double(i / 15)) << i;  // columns 0..18, outer
        EXPECT_EQ(whole[i].b, 64.0 * double(i % 15)) << i;  // rows 0..14, inner
    }
    EXPECT_EQ(rec.alpha, 1);
    EXPECT_EQ(rec.scaleX, 1);
    EXPECT_EQ(rec.scaleY, 1);
}

TEST_F(Drawing, NegativeCameraTruncatesTowardZero) {
    CameraX = -100, CameraY = 0;
    TMap::draw(CameraX, CameraY, 1024, 768);
    std::vector<Call> images = rec.calls(Call::Image);
    ASSERT_FALSE(images.empty());
    // Image positions are centres, so a tile 64 wide at 100 starts at 68. The copy squeezed to a
    // quarter is 16 wide and touches it on the left, so its centre is 32 + 8 = 40 further left.
    EXPECT_EQ(images[0].a, 100);  // column 0 covers screen x 68..131
    EXPECT_EQ(images[1].a, 60);   // its squeezed copy covers 52..67
    std::vector<Call> whole = tiles();
    EXPECT_EQ(whole.size(), 17u * 15u);  // x1 = 924 / 64 + 2 = 16
    EXPECT_EQ(whole.back().a, 64.0 * 16 + 100);
}

TEST_F(Drawing, NearTheFarBorderCellsBeyondTheGridAreSkipped) {
    CameraX = 2047 * 64 - 500, CameraY = 2047 * 64 - 300;
    TMap::draw(CameraX, CameraY, 1024, 768);
    for (const Call& c : tiles()) {
        EXPECT_LE(c.a + CameraX, 2047 * 64);
        EXPECT_LE(c.b + CameraY, 2047 * 64);
    }
    // CameraX is 130508, so the columns start at 2039 - 2 = 2037 and 11 are left up to 2047.
    // CameraY is 130708, so the rows start at 2040 and 8 are left.
    EXPECT_EQ(tiles().size(), size_t(2047 - (CameraX / 64 - 2) + 1) * size_t(2047 - (CameraY / 64 - 2) + 1));
}

TEST_F(Drawing, OneCellIsDrawnWholeThenSqueezedLeftAndUp) {
    struct Case {
        uint8_t cell;
        const char* image;
        // For walkable cells the grey is 30 + 8 * height: 30 at height 0, 110 at 10 and 246 at 27.
        // Blocked cells get 158 whatever their height bits hold.
        int grey;
    } cases[] = {
        {0, "baum.png", 158},            // blocked earth: a tree
        {6 + 8 * 5, "baum.png", 158},    // blocked sand, whatever height it holds
        {2, "wasser.png", 158},          // ocean
        {1 + 6 + 8 * 27, "sand.png", 246},
        {1, "erde.png", 30},
        {1 + 4 + 8 * 10, "gras.png", 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        cellAt(3, 2) = c.cell;
        // Without this the search below would stop at the same cell's call from the round before.
        rec.clearLog();
        CameraX = 10, CameraY = 20;
        TMap::draw(CameraX, CameraY, 64, 64);
        // The calls of cell (3, 2): find its whole tile at (192 - 10, 128 - 20).
        size_t at = 0;
        while (at < rec.log.size() && !(rec.log[at].op == Call::Image && rec.log[at].a == 182 && rec.log[at].b == 108)) ++at;
        // Fails when the search ran off the end, and keeps the reads below inside the log: the
        // last one, l[8], is log[at + 7].
        ASSERT_LT(at + 8, rec.log.size());
        // Starts one call before the whole tile, because the colour is set before the image is
        // drawn.
        const Call* l = &rec.log[at - 1];
        EXPECT_EQ(l[0].op, Call::Color);
        EXPECT_EQ(std::vector<double>({l[0].a, l[0].b, l[0].c}), std::vector<double>(3, c.grey));
        EXPECT_EQ(l[1].text, c.image);
        EXPECT_EQ(l[2].op, Call::Alpha);
        EXPECT_EQ(l[2].a, 0.5);
        EXPECT_EQ(std::vector<double>({l[3].a, l[3].b}), std::vector<double>({0.25, 1}));
        // The copy's centre is 182 - 40 = 142. The upward copy has 108 - 40 = 68 in y in the same
        // way.
        EXPECT_EQ(std::vector<double>({l[4].a, l[4].b}), std::vector<double>({142, 108}));
        EXPECT_EQ(l[4].text, c.image);
        EXPECT_EQ(std::vector<double>({l[5].a, l[5].b}), std::vector<double>({1, 0.25}));
        EXPECT_EQ(std::vector<double>({l[6].a, l[6].b}), std::vector<double>({182, 68}));
        EXPECT_EQ(l[6].text, c.image);
        EXPECT_EQ(l[7].op, Call::Scale);
        EXPECT_EQ(std::vector<double>({l[7].a, l[7].b}), std::vector<double>({1, 1}));
        // Scale and alpha must be back at 1 at the end of the cell, or the next whole tile would
        // be drawn squeezed and half transparent.
        EXPECT_EQ(l[8].op, Call::Alpha);
        EXPECT_EQ(l[8].a, 1);
    }
}

}  // namespace
