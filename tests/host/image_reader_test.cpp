// The picture reader: each of the four kinds, with and without alpha, into 32-bit pixels in
// blue-green-red-alpha order; damaged pictures and pictures that claim too much.
#include "host/files/image_reader.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/image_fixture.h"
#include "support/case_name.h"

namespace zarnith {
namespace {

using test::encodePicture;
using test::PictureKind;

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

struct PictureCase {
    const char* name;
    PictureKind kind;
    int channels;
    D3DFORMAT format;
    int tolerance;  // JPEG is lossy
};

const PictureCase pictureCases[] = {
    {"PNG RGBA", PictureKind::Png, 4, D3DFMT_A8R8G8B8, 0}, {"PNG RGB", PictureKind::Png, 3, D3DFMT_X8R8G8B8, 0},
    {"BMP RGB", PictureKind::Bmp, 3, D3DFMT_X8R8G8B8, 0},  {"TGA RGBA", PictureKind::Tga, 4, D3DFMT_A8R8G8B8, 0},
    {"TGA RGB", PictureKind::Tga, 3, D3DFMT_X8R8G8B8, 0},  {"JPEG", PictureKind::Jpeg, 3, D3DFMT_X8R8G8B8, 40},
};

class PictureKindTest : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureKindTest, DecodesToItsFormat) {
    const PictureCase& test = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Kinds, PictureKindTest, testing::ValuesIn(pictureCases), test::CaseName());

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

std::vector<uint8_t> corpusFile(const std::string& name) {
    std::ifstream in(ZARNITH_SOURCE_DIR "/tests/fuzz/corpus/image/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Hand-made JPEGs of one grey component, every block 0 (one-code Huffman tables: the DC
// difference 0, then end-of-block), so that each table a scan uses can be left out on purpose.
class TinyJpeg {
public:
    using Bytes = std::vector<uint8_t>;

    static Bytes segment(uint8_t marker, const Bytes& body) {
        Bytes out(body.size() + 4);
        out[0] = 0xFF;
        out[1] = marker;
        out[2] = static_cast<uint8_t>((body.size() + 2) >> 8);
        out[3] = static_cast<uint8_t>(body.size() + 2);
        std::copy(body.begin(), body.end(), out.begin() + 4);
        return out;
    }
    static Bytes quantisation(uint8_t table) {
        Bytes body(65, 1);
        body[0] = table;
        return segment(0xDB, body);
    }
    // One code of length 1 for symbol 0: DC difference 0, or end-of-block for AC.
    static Bytes huffman(uint8_t kind, uint8_t table) {
        Bytes body(18, 0);
        body[0] = static_cast<uint8_t>(kind << 4 | table);
        body[1] = 1;
        return segment(0xC4, body);
    }
    static Bytes frame(bool progressive, uint16_t width, uint8_t quantisationTable) {
        return segment(progressive ? 0xC2 : 0xC0, {8, 0, 8, static_cast<uint8_t>(width >> 8),
                                                   static_cast<uint8_t>(width), 1, 1, 0x11, quantisationTable});
    }
    static Bytes scan(uint8_t tables, uint8_t spectralStart, uint8_t spectralEnd) {
        return segment(0xDA, {1, 1, tables, spectralStart, spectralEnd, 0});
    }
    static Bytes restartInterval(uint16_t blocks) {
        return segment(0xDD, {static_cast<uint8_t>(blocks >> 8), static_cast<uint8_t>(blocks)});
    }
    static Bytes join(std::initializer_list<Bytes> parts) {
        Bytes out = {0xFF, 0xD8};
        for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    }
    // Coded blocks of the tables above: two 0 bits per block, padded with ones.
    static const inline Bytes SequentialBlock = {0x3F};
    static const inline Bytes DcBlock = {0x7F};
    static const inline Bytes AcBlock = {0x7F};
    static const inline Bytes Restart = {0xFF, 0xD0};
};

TEST(ImageReaderTest, JpegTablesMustBeDefinedBeforeUse) {
    using J = TinyJpeg;
    const J::Bytes sequential = J::join({J::quantisation(0), J::frame(false, 8, 0), J::huffman(0, 0), J::huffman(1, 0),
                                         J::scan(0x00, 0, 63), J::SequentialBlock});
    const J::Bytes progressive = J::join({J::quantisation(0), J::frame(true, 8, 0), J::huffman(0, 0),
                                          J::scan(0x00, 0, 0), J::DcBlock, J::huffman(1, 1), J::scan(0x01, 1, 63),
                                          J::AcBlock});
    // Two blocks with a restart marker between them.
    const J::Bytes restarts = J::join({J::quantisation(0), J::frame(false, 16, 0), J::restartInterval(1),
                                       J::huffman(0, 0), J::huffman(1, 0), J::scan(0x00, 0, 63), J::SequentialBlock,
                                       J::Restart, J::SequentialBlock});
    DecodedImage image;
    for (const J::Bytes* good : {&sequential, &progressive, &restarts}) {
        ASSERT_EQ(ImageReader::read(good->data(), good->size(), image), S_OK);
        EXPECT_EQ(image.level(0, 0).bytes[0], 128) << "every block 0 is mid-grey";
    }
    // What libjpeg-turbo writes: progressive colour (with and without restart markers),
    // sequential grey with restart markers.
    for (const char* name :
         {"libjpeg_progressive.jpg", "libjpeg_progressive_restarts.jpg", "libjpeg_restarts_grey.jpg"}) {
        const J::Bytes file = corpusFile(name);
        EXPECT_EQ(ImageReader::read(file.data(), file.size(), image), S_OK) << name;
        EXPECT_EQ(image.width, 40u) << name;
    }

    // The picture decoder's own file with its first scan switched to tables 3, which the
    // file never defines: the decoder read uninitialised memory there.
    const J::Bytes undefinedInTheWild = corpusFile("undefined_huffman.jpg");
    ASSERT_GT(undefinedInTheWild.size(), 600u);

    // A Huffman table inside an application segment is only data there.
    J::Bytes hidden = J::huffman(0, 0);
    hidden.insert(hidden.begin(), {0xFF, 0xE1, 0, static_cast<uint8_t>(hidden.size() + 2)});
    const struct {
        const char* name;
        J::Bytes file;
    } refused[] = {
        {"the decoder's own file using undefined tables", undefinedInTheWild},
        {"sequential scan without its AC table",
         J::join({J::quantisation(0), J::frame(false, 8, 0), J::huffman(0, 0), J::scan(0x00, 0, 63),
                  J::SequentialBlock})},
        {"sequential scan with a DC table defined only after it",
         J::join({J::quantisation(0), J::frame(false, 8, 0), J::huffman(1, 0), J::scan(0x00, 0, 63),
                  J::SequentialBlock, J::huffman(0, 0)})},
        {"sequential frame without its quantisation table",
         J::join({J::quantisation(0), J::frame(false, 8, 2), J::huffman(0, 0), J::huffman(1, 0), J::scan(0x00, 0, 63),
                  J::SequentialBlock})},
        {"progressive DC scan without its DC table",
         J::join({J::quantisation(0), J::frame(true, 8, 0), J::huffman(0, 0), J::scan(0x20, 0, 0), J::DcBlock})},
        {"progressive AC scan without its AC table",
         J::join({J::quantisation(0), J::frame(true, 8, 0), J::huffman(0, 0), J::scan(0x00, 0, 0), J::DcBlock,
                  J::huffman(1, 1), J::scan(0x02, 1, 63), J::AcBlock})},
        {"progressive frame whose quantisation table never comes",
         J::join({J::quantisation(0), J::frame(true, 8, 3), J::huffman(0, 0), J::scan(0x00, 0, 0), J::DcBlock})},
        {"scan after a restart marker without its tables",
         J::join({J::quantisation(0), J::frame(false, 16, 0), J::restartInterval(1), J::huffman(0, 0),
                  J::huffman(1, 0), J::scan(0x00, 0, 63), J::SequentialBlock, J::Restart, J::SequentialBlock,
                  J::scan(0x11, 0, 63), J::SequentialBlock})},
        {"DC table hidden in an application segment",
         J::join({J::quantisation(0), J::frame(false, 8, 0), hidden, J::huffman(1, 0), J::scan(0x00, 0, 63),
                  J::SequentialBlock})},
    };
    for (const auto& test : refused) {
        SCOPED_TRACE(test.name);
        const char* reason = nullptr;
        EXPECT_EQ(ImageReader::read(test.file.data(), test.file.size(), image, &reason), D3DXERR_INVALIDDATA);
        EXPECT_TRUE(image.levels.empty());
        ASSERT_NE(reason, nullptr);
        EXPECT_NE(std::string(reason).find("table"), std::string::npos) << reason;
    }
}

// A progressive JPEG whose scan data ends inside a block: the decoder's bit reader then
// held fewer bits than it took, and its next refill shifted by 32 or more (undefined; the
// sanitizer build stops there). It is refused like any damaged file. (A fuzz find.)
TEST(ImageReaderTest, AScanThatEndsInsideABlockIsRefusedCleanly) {
    const std::vector<uint8_t> file = corpusFile("ub_jpeg_refill_after_damaged_scan.jpg");
    ASSERT_FALSE(file.empty());
    DecodedImage image;
    EXPECT_EQ(ImageReader::read(file.data(), file.size(), image), D3DXERR_INVALIDDATA);
    EXPECT_TRUE(image.levels.empty());
}

}  // namespace
}  // namespace zarnith
