// The game's dice must give std::mt19937's numbers draw for draw: every replay recorded so far
// holds games played on them.
#include <gtest/gtest.h>

#include <random>

#include "platform/twister.h"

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
