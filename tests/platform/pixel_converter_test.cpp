#include "platform/pixel_converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zarnith {
namespace {

// Halving takes a fast path for even edges; it must give exactly the general box filter's
// colours, odd edges and edges of 1 included.
TEST(PixelConverterHalve, MatchesTheGeneralResizeForEverySideShape) {
    struct Size {
        UINT width, height;
    };
    const Size sizes[] = {{2, 2}, {8, 4}, {4, 1}, {1, 4}, {1, 1}, {2, 1}, {6, 10}, {5, 4}, {4, 7}, {3, 3}, {1, 5}};
    uint32_t seed = 12345;
    for (const Size& size : sizes) {
        std::vector<uint32_t> source(static_cast<size_t>(size.width) * size.height);
        for (uint32_t& c : source) {
            seed = seed * 1664525u + 1013904223u;
            c = seed;
        }
        // Extremes in every channel catch a carry from one channel into the next.
        source[0] = 0xFFFFFFFFu;
        if (source.size() > 1) source[1] = 0xFFFFFFFFu;
        const UINT halfWidth = size.width > 1 ? size.width / 2 : 1;
        const UINT halfHeight = size.height > 1 ? size.height / 2 : 1;
        std::vector<uint32_t> expected, halved;
        PixelConverter::resize(source, size.width, size.height, expected, halfWidth, halfHeight);
        PixelConverter::halve(source, size.width, size.height, halved);
        EXPECT_EQ(halved, expected) << size.width << " x " << size.height;
    }
}

}  // namespace
}  // namespace zarnith
