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

namespace zarnith {
namespace {

// The 32-bit formats are copied as words: bytes B, G, R, A, and X8R8G8B8 always opaque both ways.
TEST(PixelConverterWords, ThirtyTwoBitLevelsKeepTheirByteOrderAndXIsOpaque) {
    const std::vector<uint32_t> colours = {0x80112233u, 0x00FFEEDDu, 0xFF000001u};
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        SCOPED_TRACE(format);
        ImageLevel level;
        ASSERT_TRUE(PixelConverter::encode(colours, 3, 1, format, level));
        ASSERT_EQ(level.bytes.size(), 12u);
        EXPECT_EQ(level.bytes[0], 0x33);
        EXPECT_EQ(level.bytes[1], 0x22);
        EXPECT_EQ(level.bytes[2], 0x11);
        EXPECT_EQ(level.bytes[3], format == D3DFMT_A8R8G8B8 ? 0x80 : 0xFF);
        std::vector<uint32_t> back;
        ASSERT_TRUE(PixelConverter::decode(level, format, back));
        const uint32_t opaque = format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
        EXPECT_EQ(back, (std::vector<uint32_t>{colours[0] | opaque, colours[1] | opaque, colours[2] | opaque}));
        // Decoding X8R8G8B8 ignores whatever the fourth byte holds.
        level.bytes[3] = 0x12;
        ASSERT_TRUE(PixelConverter::decode(level, format, back));
        EXPECT_EQ(back[0] >> 24, format == D3DFMT_A8R8G8B8 ? 0x12u : 0xFFu);
    }
}

}  // namespace
}  // namespace zarnith
