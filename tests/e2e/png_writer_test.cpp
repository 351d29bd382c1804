/*
 * Encodes generated RGB images with encodePng and decodes them with stb_image, an independent
 * reader, so that size, channel count and each byte can be compared. Further tests cover input
 * that is refused with an empty result, and a writePng call whose failure comes back as false with
 * a message.
 */
#include "sim/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e/png_decoder.h"
#include "support/case_name.h"

namespace zarnith {
namespace {

struct PngSizeCase {
    const char* name;
    uint32_t width, height;
};

const PngSizeCase pngSizeCases[] = {{"1 by 1", 1, 1},
                                    {"7 by 3", 7, 3},
                                    {"200 by 120", 200, 120},
                                    {"640 by 480", 640, 480}};

class PngSize : public testing::TestWithParam<PngSizeCase> {};

TEST_P(PngSize, ImagesReadBackExactly) {
    const PngSizeCase& size = GetParam();
    // The cast comes first so that the whole product is computed in size_t and not in 32 bits.
    std::vector<uint8_t> rgb(size_t(size.width) * size.height * 3);
    // Neighbouring bytes differ, starting 0, 7, 14, 22, so swapped channels or a shifted row would
    // show in the comparison.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 3);
    const std::vector<uint8_t> png = encodePng(size.width, size.height, rgb.data());
    ASSERT_FALSE(png.empty()) << size.width << "x" << size.height;
    int width = 0, height = 0, channels = 0;
    // The final 3 asks for three channels of output, while channels receives the number stored in
    // the file. Checking it therefore tests the encoder and not the conversion.
    stbi_uc* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 3);
    ASSERT_NE(decoded, nullptr) << size.width << "x" << size.height;
    EXPECT_EQ(width, static_cast<int>(size.width));
    EXPECT_EQ(height, static_cast<int>(size.height));
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(std::memcmp(decoded, rgb.data(), rgb.size()), 0) << size.width << "x" << size.height;
    stbi_image_free(decoded);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngSize, testing::ValuesIn(pngSizeCases), test::CaseName());

TEST(PngWriter, EmptyImagesAreRefused) {
    const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_TRUE(encodePng(0, 1, pixel).empty());
    EXPECT_TRUE(encodePng(1, 0, pixel).empty());
    EXPECT_TRUE(encodePng(1, 1, nullptr).empty());
}

TEST(PngWriter, UnwritablePathIsReported) {
    const uint8_t pixel[3] = {1, 2, 3};
    std::string error;
    // The folder does not exist, so the file cannot be created; the message has to name the path.
    EXPECT_FALSE(writePng("/nonexistent-folder/shot.png", 1, 1, pixel, &error));
    EXPECT_NE(error.find("cannot write '/nonexistent-folder/shot.png'"), std::string::npos) << error;
}

}  // namespace
}  // namespace zarnith
