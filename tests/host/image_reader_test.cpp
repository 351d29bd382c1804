// The picture reader: each of the four kinds, with and without alpha, into 32-bit pixels in
// blue-green-red-alpha order; damaged pictures and pictures that claim too much.
#include "host/files/image_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/image_fixture.h"

namespace zarnith {
namespace {

using testing::encodePicture;
using testing::PictureKind;

// A 3 x 2 picture of distinct colours; alpha falls from 255 by 40 per pixel.
std::vector<uint8_t> samplePixels(int channels) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 6; ++i) {
        pixels.push_back(static_cast<uint8_t>(40 * i));
        pixels.push_back(static_cast<uint8_t>(200 - 30 * i));
        pixels.push_back(static_cast<uint8_t>(i % 2 ? 255 : 0));
        if (channels == 4) pixels.push_back(static_cast<uint8_t>(255 - 40 * i));
    }
    return pixels;
}

TEST(ImageReaderTest, DecodesEachKindToItsFormat) {
    const struct {
        const char* name;
        PictureKind kind;
        int channels;
        D3DFORMAT format;
        int tolerance;  // JPEG is lossy
    } cases[] = {
        {"PNG RGBA", PictureKind::Png, 4, D3DFMT_A8R8G8B8, 0},
        {"PNG RGB", PictureKind::Png, 3, D3DFMT_X8R8G8B8, 0},
        {"BMP RGB", PictureKind::Bmp, 3, D3DFMT_X8R8G8B8, 0},
        {"TGA RGBA", PictureKind::Tga, 4, D3DFMT_A8R8G8B8, 0},
        {"TGA RGB", PictureKind::Tga, 3, D3DFMT_X8R8G8B8, 0},
        {"JPEG", PictureKind::Jpeg, 3, D3DFMT_X8R8G8B8, 40},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<uint8_t> source = samplePixels(test.channels);
        const std::vector<uint8_t> file = encodePicture(test.kind, 3, 2, test.channels, source);
        ASSERT_FALSE(file.empty());
        DecodedImage image;
        ASSERT_EQ(ImageReader::read(file.data(), file.size(), image), S_OK);
        EXPECT_EQ(image.format, test.format);
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.levelCount, 1u);
        EXPECT_EQ(image.faceCount, 1u);
        const ImageLevel& level = image.level(0, 0);
        ASSERT_EQ(level.pitch, 12u);
        ASSERT_EQ(level.bytes.size(), 24u);
        for (int i = 0; i < 6; ++i) {
            const uint8_t* in = &source[static_cast<size_t>(i) * test.channels];
            const uint8_t* out = &level.bytes[static_cast<size_t>(i) * 4];
            EXPECT_NEAR(out[0], in[2], test.tolerance) << "blue of " << i;
            EXPECT_NEAR(out[1], in[1], test.tolerance) << "green of " << i;
            EXPECT_NEAR(out[2], in[0], test.tolerance) << "red of " << i;
            EXPECT_EQ(out[3], test.channels == 4 ? in[3] : 0xFF) << "alpha of " << i;
        }
    }
}

// Writes a big-endian 32-bit value (PNG header fields).
void putBig(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}

TEST(ImageReaderTest, RefusesDamagedAndOverclaimingPictures) {
    const std::vector<uint8_t> png = encodePicture(PictureKind::Png, 3, 2, 4, samplePixels(4));
    DecodedImage image;
    // Every cut before the end of the pixel data (the closing 12-byte chunk may be missing).
    for (size_t size = 0; size + 12 < png.size(); size += 3) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ImageReader::read(png.data(), size, image), D3DXERR_INVALIDDATA);
        EXPECT_TRUE(image.levels.empty());
    }
    std::vector<uint8_t> huge = png;
    putBig(huge, 16, 16000);  // IHDR width and height
    putBig(huge, 20, 16000);
    std::vector<uint8_t> tooWide = png;
    putBig(tooWide, 16, 20000);
    std::vector<uint8_t> zeroWide = png;
    putBig(zeroWide, 16, 0);
    std::vector<uint8_t> garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> dds = {'D', 'D', 'S', ' ', 124, 0, 0, 0};
    // The chunk after IHDR declaring almost 2 GiB (the decoder's pointer arithmetic overflows).
    std::vector<uint8_t> hugeChunk = png;
    putBig(hugeChunk, 33, 0x7FFFFFF0);
    // A JPEG Huffman table claiming 16 x 20 = 320 codes (at most 256 exist).
    std::vector<uint8_t> tooManyCodes = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x53, 0x00};
    for (int i = 0; i < 16; ++i) tooManyCodes.push_back(20);
    tooManyCodes.resize(tooManyCodes.size() + 320, 0);
    tooManyCodes.insert(tooManyCodes.end(), {0xFF, 0xD9});
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"16000 x 16000 in a few bytes", huge},
        {"wider than allowed", tooWide},
        {"zero width", zeroWide},
        {"garbage", garbage},
        {"not a picture kind read here", dds},
        {"JPEG table with too many codes", tooManyCodes},
        {"PNG chunk longer than the file", hugeChunk},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ImageReader::read(test.file.data(), test.file.size(), image), D3DXERR_INVALIDDATA);
        EXPECT_TRUE(image.levels.empty());
    }
    EXPECT_EQ(ImageReader::read(nullptr, 0, image), D3DXERR_INVALIDDATA);
}

}  // namespace
}  // namespace zarnith
