/*
 * Runs one test body over a table of positions to check that wrapToFarSide changes a position in
 * place, and returns true, only when it lies farther from the centre than the radius.
 */
#include "world/far_side_wrap.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

struct WrapCase {
    Vec3 position;
    bool moves;
    Vec3 expected;
};

class FarSideWrap : public ::testing::TestWithParam<WrapCase> {};

// Around the centre (10, 0, 0) with radius 64.
TEST_P(FarSideWrap, OnlyAnObjectBeyondTheRadiusCrossesToTheFarSide) {
    const WrapCase& c = GetParam();
    Vec3 position = c.position;
    EXPECT_EQ(wrapToFarSide(position, Vec3{10.0f, 0.0f, 0.0f}, 64.0f), c.moves);
    EXPECT_EQ(position.x, c.expected.x);
    EXPECT_EQ(position.y, c.expected.y);
    EXPECT_EQ(position.z, c.expected.z);
}

// A crossing reverses the offset from the centre and shrinks it to 0.98: z = -65 becomes 63.7,
// within 64 again, so a second call would leave it there.
INSTANTIATE_TEST_SUITE_P(Edges, FarSideWrap,
                         ::testing::Values(WrapCase{{10.0f, 0.0f, 0.0f}, false, {10.0f, 0.0f, 0.0f}},
                                           // Exactly on the sphere stays.
                                           WrapCase{{74.0f, 0.0f, 0.0f}, false, {74.0f, 0.0f, 0.0f}},
                                           WrapCase{{10.0f, -64.0f, 0.0f}, false, {10.0f, -64.0f, 0.0f}},
                                           // Beyond it: through the centre, 0.98 of the way, just inside again.
                                           WrapCase{{110.0f, 0.0f, 0.0f}, true, {10.0f - 100.0f * 0.98f, 0.0f, 0.0f}},
                                           WrapCase{{10.0f, 0.0f, -65.0f}, true, {10.0f, 0.0f, 65.0f * 0.98f}}));

}  // namespace
}  // namespace zarnith
