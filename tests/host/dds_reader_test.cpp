// The DDS reader on files written here: every pixel format it takes, mip levels, cube maps,
// and every way a header can lie about the data behind it.
#include "host/files/dds_reader.h"

#include <gtest/gtest.h>

#include "host/dds_fixture.h"
#include "support/case_name.h"

namespace zarnith {
namespace {

using test::ddsFile;
using test::ddsFourCC;
using test::DdsPixelFormat;

// A pixel format from its channel masks. A nonzero alpha mask also sets flag 0x1, which marks the
// alpha mask as valid; with a mask of 0 the format has no alpha channel.
DdsPixelFormat rgb(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    DdsPixelFormat f;
    f.flags = 0x40 | (a != 0 ? 0x1u : 0u);
    f.bits = bits;
    f.red = r;
    f.green = g;
    f.blue = b;
    f.alpha = a;
    return f;
}

// Repeats one pixel or block times over, so that a level has the same bytes at its start and its
// end.
std::vector<uint8_t> repeat(std::vector<uint8_t> unit, size_t times) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// One row of the format table. A 4 x 2 level holds 8 pixels, but a compressed one is a single 4 x
// 4 block, so units is 8 or 1 and pixel is 2, 3, 4, 8 or 16 bytes long.
struct PixelFormatCase {
    const char* name;
    DdsPixelFormat format;
    std::vector<uint8_t> pixel;  // one pixel (or one block) of the file
    size_t units;                // pixels (or blocks) in the level
    D3DFORMAT expected;
    std::vector<uint8_t> first;  // the decoded bytes of the first pixel (or block)
};

// Pixels are little-endian: with the A8R8G8B8 masks the bytes 10 20 30 40 are blue, green, red and
// alpha. In the swizzled row the red mask is the lowest byte, so red and blue change places and 10
// 20 30 40 decodes to 30 20 10 40. Formats of 24 or 32 bits without alpha decode with the fourth
// byte set to 0xFF, while 16-bit pixels and compressed blocks come through unchanged.
const PixelFormatCase pixelFormatCases[] = {
    {"A8R8G8B8",
     rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
     {0x10, 0x20, 0x30, 0x40},
     8,
     D3DFMT_A8R8G8B8,
     {0x10, 0x20, 0x30, 0x40}},
    {"X8R8G8B8",
     rgb(32, 0xFF0000, 0xFF00, 0xFF, 0),
     {0x10, 0x20, 0x30, 0x00},
     8,
     D3DFMT_X8R8G8B8,
     {0x10, 0x20, 0x30, 0xFF}},
    {"A8B8G8R8 swizzled",
     rgb(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000),
     {0x10, 0x20, 0x30, 0x40},
     8,
     D3DFMT_A8R8G8B8,
     {0x30, 0x20, 0x10, 0x40}},
    {"R8G8B8 widened",
     rgb(24, 0xFF0000, 0xFF00, 0xFF, 0),
     {0x10, 0x20, 0x30},
     8,
     D3DFMT_X8R8G8B8,
     {0x10, 0x20, 0x30, 0xFF}},
    {"R5G6B5", rgb(16, 0xF800, 0x07E0, 0x001F, 0), {0x34, 0x12}, 8, D3DFMT_R5G6B5, {0x34, 0x12}},
    {"X1R5G5B5", rgb(16, 0x7C00, 0x03E0, 0x001F, 0), {0x34, 0x12}, 8, D3DFMT_X1R5G5B5, {0x34, 0x12}},
    {"A1R5G5B5", rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000), {0x34, 0x92}, 8, D3DFMT_A1R5G5B5, {0x34, 0x92}},
    {"A4R4G4B4", rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000), {0x34, 0x12}, 8, D3DFMT_A4R4G4B4, {0x34, 0x12}},
    {"DXT1", ddsFourCC("DXT1"), {1, 2, 3, 4, 5, 6, 7, 8}, 1, D3DFMT_DXT1, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"DXT3", ddsFourCC("DXT3"), std::vector<uint8_t>(16, 7), 1, D3DFMT_DXT3, std::vector<uint8_t>(16, 7)},
    {"DXT5", ddsFourCC("DXT5"), std::vector<uint8_t>(16, 9), 1, D3DFMT_DXT5, std::vector<uint8_t>(16, 9)},
};

class DdsPixelFormatTest : public testing::TestWithParam<PixelFormatCase> {};

// One 4 x 2 level of each format, every pixel the same: what the first pixel becomes.
TEST_P(DdsPixelFormatTest, DecodesThePixelFormat) {
    const PixelFormatCase& test = GetParam();
    // The level count 0 means the header gives none, which the reader must take as one level.
    const std::vector<uint8_t> file = ddsFile(4, 2, 0, test.format, false, repeat(test.pixel, test.units));
    DecodedImage image;
    ASSERT_EQ(DdsReader::read(file.data(), file.size(), image), S_OK);
    EXPECT_EQ(image.format, test.expected);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.levelCount, 1u);
    EXPECT_EQ(image.faceCount, 1u);
    const ImageLevel& level = image.level(0, 0);
    // This has to stop the test on a short level, since the iterator arithmetic below would
    // otherwise run outside the vector.
    ASSERT_GE(level.bytes.size(), test.first.size());
    EXPECT_EQ(std::vector<uint8_t>(level.bytes.begin(), level.bytes.begin() + test.first.size()), test.first);
    // The whole level is there: the last unit decodes like the first.
    EXPECT_EQ(std::vector<uint8_t>(level.bytes.end() - test.first.size(), level.bytes.end()), test.first);
}

INSTANTIATE_TEST_SUITE_P(Formats, DdsPixelFormatTest, testing::ValuesIn(pixelFormatCases), test::CaseName());

TEST(DdsReaderTest, ReadsMipLevelsAndCubeFacesInOrder) {
    // 4 x 4 with 3 levels, each level's pixels carrying (face, level) in blue and green.
    std::vector<uint8_t> payload;
    // The file holds all levels of one face before the next face begins. With edges 4, 2 and 1 a
    // face is 16 + 4 + 1 = 21 pixels, or 84 bytes, and the six faces make 504.
    for (uint8_t face = 0; face < 6; ++face)
        for (uint32_t level = 0, edge = 4; level < 3; ++level, edge /= 2)
            for (uint32_t p = 0; p < edge * edge; ++p)
                payload.insert(payload.end(), {face, static_cast<uint8_t>(level), 0, 0xFF});
    const std::vector<uint8_t> file = ddsFile(4, 4, 3, rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), true, payload);
    DecodedImage image;
    ASSERT_EQ(DdsReader::read(file.data(), file.size(), image), S_OK);
    ASSERT_TRUE(image.isCube());
    ASSERT_EQ(image.levelCount, 3u);
    for (UINT face = 0; face < 6; ++face) {
        for (UINT level = 0; level < 3; ++level) {
            const ImageLevel& l = image.level(face, level);
            EXPECT_EQ(l.width, 4u >> level);
            // Rows are packed without padding: 16, 8 and 4 bytes for the three levels.
            EXPECT_EQ(l.pitch, (4u >> level) * 4);
            EXPECT_EQ(l.bytes[0], face);
            EXPECT_EQ(l.bytes[1], level);
            // The last byte is the alpha of the level's last pixel, so the level was filled to its
            // end.
            EXPECT_EQ(l.bytes.back(), 0xFF);
        }
    }
}

TEST(DdsReaderTest, RefusesEveryTruncationAndLie) {
    const DdsPixelFormat argb = rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    // The chain 8 x 8, 4 x 4, 2 x 2, 1 x 1 has 85 pixels, or 340 bytes. With the 128 bytes of
    // magic and header the file is exactly 468 bytes long, so losing even the last byte must be
    // refused.
    const std::vector<uint8_t> good = ddsFile(8, 8, 4, argb, false, std::vector<uint8_t>((64 + 16 + 4 + 1) * 4, 1));
    DecodedImage image;
    ASSERT_EQ(DdsReader::read(good.data(), good.size(), image), S_OK);
    for (size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        ASSERT_EQ(DdsReader::read(good.data(), size, image), D3DXERR_INVALIDDATA);
        // The same image is passed to every read and held four levels after the good one, so this
        // shows that a refusal clears what an earlier read left.
        ASSERT_TRUE(image.levels.empty());
    }

    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> badHeaderSize = good;
    // Byte 4 is the low byte of the header's own size field, which turns 124 into 100.
    badHeaderSize[4] = 100;
    std::vector<uint8_t> volume = good;
    // The second capability word lies 108 bytes into the header, after the 4-byte magic. Setting
    // its third byte to 0x20 gives the flag 0x200000.
    volume[4 + 108 + 2] = 0x20;  // caps2 volume
    // A 4 x 4 level of 32-bit pixels takes 64 bytes and six such faces take 384, so the rows of
    // that size have data to spare and must be refused for what their header says.
    const std::vector<uint8_t> pixels(1024, 0);
    // The cube that is not square brings its own 768 bytes, enough for six faces of 8 x 4, so that
    // its shape is the reason for the refusal and not missing data. The five-face cube clears one
    // of the six face bits in 0xFC00.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"wrong magic", badMagic},
        {"wrong header size", badHeaderSize},
        {"volume texture", volume},
        {"zero width", ddsFile(0, 4, 0, argb, false, pixels)},
        {"zero height", ddsFile(4, 0, 0, argb, false, pixels)},
        {"huge size", ddsFile(100000, 100000, 0, argb, false, pixels)},
        {"negative size", ddsFile(0xFFFFFFF0u, 4, 0, argb, false, pixels)},
        {"size that wraps", ddsFile(16384, 16384, 0, argb, false, pixels)},
        {"too many levels", ddsFile(4, 4, 40, argb, false, pixels)},
        {"cube with five faces", ddsFile(4, 4, 0, argb, true, pixels, 0xFC00 & ~0x800u)},
        {"cube not square", ddsFile(8, 4, 0, argb, true, std::vector<uint8_t>(8 * 4 * 4 * 6, 0))},
        {"unknown FourCC", ddsFile(4, 4, 0, ddsFourCC("ATI2"), false, pixels)},
        {"premultiplied DXT2", ddsFile(4, 4, 0, ddsFourCC("DXT2"), false, pixels)},
        {"odd masks", ddsFile(4, 4, 0, rgb(32, 0xFFF00000, 0xFF00, 0xFF, 0), false, pixels)},
        {"same mask twice", ddsFile(4, 4, 0, rgb(32, 0xFF, 0xFF, 0xFF00, 0), false, pixels)},
        {"8-bit", ddsFile(4, 4, 0, rgb(8, 0xE0, 0x1C, 0x03, 0), false, pixels)},
        {"16-bit unknown masks", ddsFile(4, 4, 0, rgb(16, 0x0F00, 0x00F0, 0x000F, 0), false, pixels)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(DdsReader::read(test.file.data(), test.file.size(), image), D3DXERR_INVALIDDATA);
        EXPECT_TRUE(image.levels.empty());
    }
}

}  // namespace
}  // namespace zarnith
