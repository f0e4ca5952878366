// Faster ways to the same results: the dice, and the reading of the grid's land.
// The game's dice must give std::mt19937's numbers draw for draw: every replay recorded so far
// holds games played on them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/twister.h"
#include "world/world.h"

TEST(Twister, DrawsWhatTheStandardTwisterDraws) {
    for (uint32_t seed : {0u, 1u, 4u, 5489u, 12345u, 0x80000000u, 0xffffffffu}) {
        plat::Twister ours(seed);
        std::mt19937 theirs(seed);
        // Several blocks, so that every part of the block's making is crossed more than once.
        for (int i = 0; i < 624 * 7 + 5; ++i) ASSERT_EQ(ours(), theirs()) << "seed " << seed << ", draw " << i;
    }
}

TEST(Twister, ASeedInTheMiddleOfABlockStartsAfresh) {
    plat::Twister ours(7);
    std::mt19937 theirs(3);
    for (int i = 0; i < 300; ++i) ours();
    ours.seed(3);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours(), theirs()) << "draw " << i;
}

TEST(Twister, ACopyDrawsOnWhereTheOriginalStands) {
    plat::Twister a(99);
    for (int i = 0; i < 623; ++i) a();
    plat::Twister b = a;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(a(), b());
}

TEST(Twister, TheInlineDrawOfAPowerOfTwoSpanIsRnds) {
    for (auto [a, span] : {std::pair{1, 2048u}, {0, 1u}, {-5, 8u}, {-100, 1u << 31}}) {
        plat::seed(77);
        std::vector<int> inlineDraws;
        for (int i = 0; i < 1500; ++i) inlineDraws.push_back(plat::rndSpan(plat::dice(), a, span));
        plat::seed(77);
        for (int i = 0; i < 1500; ++i) ASSERT_EQ(inlineDraws[size_t(i)], plat::rnd(a, int(int64_t(a) + span - 1))) << a << " " << span;
    }
}

// The grid's land, read eight cells at a time, against the cell-by-cell reading: cells with
// the walkable bit among others, on every edge, in row and column 0 (never drawn), alone in
// their block.
TEST(Land, CountAndBlocksAreTheCellByCellOnes) {
    std::mt19937 g(31);
    for (int fill : {0, 1, 50, 5000}) {
        SCOPED_TRACE(fill);
        std::memset(worldgrid, 0, sizeof worldgrid);
        for (int n = 0; n < fill; ++n) cellAt(int(g() % MapSize), int(g() % MapSize)) = uint8_t(g());
        for (auto [x, y] : {std::pair{0, 0}, {0, 9}, {9, 0}, {2047, 2047}, {2047, 0}, {0, 2047}, {1, 1}, {8, 15}})
            cellAt(x, y) = uint8_t(fill ? 3 : 2);
        long cells = 0;
        LandBlocks blocks;
        for (int x = 0; x < MapSize; ++x)
            for (int y = 0; y < MapSize; ++y) {
                if (!(cellAt(x, y) & 1)) continue;
                cells += x > 0 && y > 0;
                unsigned n = unsigned(x >> 3) * LandBlocks::side + unsigned(y >> 3);
                blocks.bits[n >> 6] |= uint64_t(1) << (n & 63);
            }
        EXPECT_EQ(landCells(), cells);
        EXPECT_TRUE(landBlocks().bits == blocks.bits);
    }
    std::memset(worldgrid, 0, sizeof worldgrid);
}
