// The 8-bit RGBA form textures take where OpenGL ES stores them (the browser build): each
// format's colours and alpha as the desktop's channel swizzles give them, and back again.
#include "host/gl/gl_texture_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zarnith {
namespace {

SurfaceLevel levelOf(D3DFORMAT format, UINT width, UINT height, const std::vector<BYTE>& bytes) {
    SurfaceLevel level;
    EXPECT_TRUE(level.init(width, height, format));
    EXPECT_EQ(level.byteSize(), bytes.size());
    std::memcpy(level.storage(), bytes.data(), bytes.size());
    return level;
}

TEST(GlTextureRgba, FormatsReadAsTheirColoursWithAlphaOnlyWhereStored) {
    const struct {
        const char* name;
        D3DFORMAT format;
        std::vector<BYTE> pixel;  // one pixel, little-endian
        BYTE rgba[4];
    } cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, {0x30, 0x20, 0x10, 0x80}, {0x10, 0x20, 0x30, 0x80}},
        // The unused byte never shows as alpha.
        {"X8R8G8B8", D3DFMT_X8R8G8B8, {0x30, 0x20, 0x10, 0x00}, {0x10, 0x20, 0x30, 0xFF}},
        // Pure red, green and blue ends of the 16-bit forms.
        {"R5G6B5 red", D3DFMT_R5G6B5, {0x00, 0xF8}, {0xFF, 0x00, 0x00, 0xFF}},
        {"R5G6B5 blue", D3DFMT_R5G6B5, {0x1F, 0x00}, {0x00, 0x00, 0xFF, 0xFF}},
        {"A1R5G5B5 clear green", D3DFMT_A1R5G5B5, {0xE0, 0x03}, {0x00, 0xFF, 0x00, 0x00}},
        {"X1R5G5B5 green", D3DFMT_X1R5G5B5, {0xE0, 0x03}, {0x00, 0xFF, 0x00, 0xFF}},
        {"L8", D3DFMT_L8, {0x5A}, {0x5A, 0x5A, 0x5A, 0xFF}},
        // Alpha alone: the colour reads as full intensity.
        {"A8", D3DFMT_A8, {0x3C}, {0xFF, 0xFF, 0xFF, 0x3C}},
    };
    for (const auto& c : cases) {
        const SurfaceLevel level = levelOf(c.format, 1, 1, c.pixel);
        std::vector<BYTE> rgba;
        ASSERT_TRUE(GlTextureFormat::toRgba(level, rgba)) << c.name;
        ASSERT_EQ(rgba.size(), 4u) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rgba[i], c.rgba[i]) << c.name << " channel " << i;
    }
}

TEST(GlTextureRgba, ReadBackGivesTheStoredBytes) {
    // Two rows of three pixels, so a row order or pitch mistake shows.
    const struct {
        const char* name;
        D3DFORMAT format;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
        {"R5G6B5", D3DFMT_R5G6B5, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x84}},
    };
    for (const auto& c : cases) {
        const SurfaceLevel original = levelOf(c.format, 3, 2, c.bytes);
        std::vector<BYTE> rgba;
        ASSERT_TRUE(GlTextureFormat::toRgba(original, rgba)) << c.name;
        SurfaceLevel back;
        ASSERT_TRUE(back.init(3, 2, c.format));
        ASSERT_TRUE(GlTextureFormat::fromRgba(rgba, back)) << c.name;
        EXPECT_EQ(back.bytes(), c.bytes) << c.name;
    }
}

TEST(GlTextureRgba, ShortPixelsAndBlockFormatsAreNotReadBack) {
    SurfaceLevel level;
    ASSERT_TRUE(level.init(4, 4, D3DFMT_A8R8G8B8));
    EXPECT_FALSE(GlTextureFormat::fromRgba(std::vector<BYTE>(4 * 4 * 4 - 1), level));
    SurfaceLevel blocks;
    ASSERT_TRUE(blocks.init(4, 4, D3DFMT_DXT1));
    EXPECT_FALSE(GlTextureFormat::fromRgba(std::vector<BYTE>(4 * 4 * 4), blocks));
}

}  // namespace
}  // namespace zarnith
