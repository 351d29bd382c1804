/*
 * Pins the random generator to an exact sequence: Random::next() and gameRand() advance one shared
 * state, so each test resets it first and every expected value depends on the draws taken before
 * it.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

TEST(RandomTest, FreshRunStartsFromStateOneWithTheKnownSequence) {
    Random::reset();
    EXPECT_EQ(Random::state(), 1u);
    const int expected[] = {41, 18467, 6334, 26500};
    for (int value : expected) EXPECT_EQ(Random::next(), value);
    EXPECT_EQ(Random::state(), 3884216597u);
}

TEST(RandomTest, GameRandDrawsFromTheSameSequence) {
    Random::reset();
    EXPECT_EQ(Random::next(), 41);
    EXPECT_EQ(gameRand(), 18467);
    EXPECT_EQ(Random::next(), 6334);
}

TEST(RandomTest, StateWrapsModuloTwoToThe32) {
    Random::reset(0xFFFFFFFFu);
    // 2316998 >> 16 is 35, so the draw is the upper half of the new state.
    EXPECT_EQ(Random::next(), 35);
    EXPECT_EQ(Random::state(), 2316998u);
}

TEST(RandomTest, ResetReplaysTheSameDraws) {
    Random::reset(12345u);
    int first[8];
    for (int& value : first) value = Random::next();
    Random::reset(12345u);
    for (int value : first) EXPECT_EQ(Random::next(), value);
    Random::reset();
}

}  // namespace
}  // namespace zarnith
