// The saturating float-to-integer truncation: exact for every float an integer holds, the
// range's end beyond it, 0 for NaN.
#include "platform/saturating_cast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace zarnith {
namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();

// One input and the integer it must become. The instantiation lists ordinary values beside those
// at or next to an end of the range.
struct SignedCase {
    float value;
    int32_t expected;
};

class TruncToInt32 : public ::testing::TestWithParam<SignedCase> {};

// The input is streamed into the message because gtest prints a plain struct parameter only as raw
// bytes.
TEST_P(TruncToInt32, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(truncToInt32(GetParam().value), GetParam().expected) << GetParam().value;
}

// Floats from 2^30 up to 2^31 lie 128 apart, so the neighbour below 2^31 is 2147483648 - 128 =
// 2147483520. The negative end differs: -2^31 is itself an int32_t and converts exactly, and only
// the next float further out has to be clamped.
INSTANTIATE_TEST_SUITE_P(
    Edges, TruncToInt32,
    ::testing::Values(SignedCase{0.0f, 0}, SignedCase{-0.0f, 0}, SignedCase{0.999f, 0}, SignedCase{-0.999f, 0},
                      SignedCase{7.9f, 7}, SignedCase{-7.9f, -7},
                      // The largest float below 2^31 is an int: it converts exactly, not to INT32_MAX.
                      SignedCase{std::nextafter(2147483648.0f, 0.0f), 2147483520}, SignedCase{2147483648.0f, INT32_MAX},
                      SignedCase{Inf, INT32_MAX}, SignedCase{-2147483648.0f, INT32_MIN},
                      SignedCase{std::nextafter(-2147483648.0f, 0.0f), -2147483520},
                      SignedCase{std::nextafter(-2147483648.0f, -Inf), INT32_MIN}, SignedCase{-Inf, INT32_MIN},
                      SignedCase{std::nanf(""), 0}, SignedCase{-std::nanf(""), 0}));

struct UnsignedCase {
    float value;
    uint32_t expected;
};

class TruncToUint32 : public ::testing::TestWithParam<UnsignedCase> {};

TEST_P(TruncToUint32, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(truncToUint32(GetParam().value), GetParam().expected) << GetParam().value;
}

// Floats from 2^31 up to 2^32 lie 256 apart, hence 4294967296 - 256 = 4294967040. At the low end
// -0.999 reaches 0 by truncation, while -1 and below reach it by clamping.
INSTANTIATE_TEST_SUITE_P(Edges, TruncToUint32,
                         ::testing::Values(UnsignedCase{0.0f, 0u}, UnsignedCase{6.0f * 0.8f, 4u},
                                           UnsignedCase{374.99f, 374u}, UnsignedCase{-0.999f, 0u},
                                           UnsignedCase{-1.0f, 0u}, UnsignedCase{-Inf, 0u},
                                           // The largest float below 2^32 converts exactly, not to UINT32_MAX.
                                           UnsignedCase{std::nextafter(4294967296.0f, 0.0f), 4294967040u},
                                           UnsignedCase{4294967296.0f, UINT32_MAX}, UnsignedCase{Inf, UINT32_MAX},
                                           UnsignedCase{std::nanf(""), 0u}));

}  // namespace
}  // namespace zarnith
