// The icon in the icon theme's sizes: the same picture as the window icon, at every size.
#include "assetgen/icon_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assetgen/asset_store.h"
#include "assetgen/message_images.h"

namespace zarnith::assetgen {
namespace {

class IconPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(text_.open(ZARNITH_FONT_DIR, error)) << error;
    }
    TextPainter text_;
};

TEST_F(IconPainterTest, EveryThemeSizeIsASquareTileWithClearCornersAndAnOpaqueMiddle) {
    const std::vector<int> expected{16, 32, 48, 64, 128, 256, 512};
    ASSERT_EQ(IconPainter::themeSizes(), expected);
    for (int size : IconPainter::themeSizes()) {
        SCOPED_TRACE("size " + std::to_string(size));
        const Image icon = IconPainter::paint(text_, size);
        ASSERT_EQ(icon.width(), size);
        ASSERT_EQ(icon.height(), size);
        EXPECT_LT(icon.at(0, 0).a, 0.05f);
        EXPECT_LT(icon.at(size - 1, size - 1).a, 0.05f);
        EXPECT_GT(icon.at(size / 2, size / 2).a, 0.95f);
        // The letter is bright against the dark tile at every size.
        float brightest = 0.0f;
        for (int x = 0; x < size; ++x) brightest = std::max(brightest, icon.at(x, size / 2).r);
        EXPECT_GT(brightest, 0.8f);
    }
}

TEST_F(IconPainterTest, TheLargestSizeIsTheDesignScaledUpNotRedrawn) {
    // Every part of the 512-pixel icon lies where it lies on 256 pixels: reduced by two, the
    // pictures differ only in the edge smoothing of the shapes and the letter.
    const Image design = IconPainter::paint(text_, 256);
    const Image reduced = IconPainter::paint(text_, 512).downsampled(2);
    double difference = 0.0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            difference += std::abs(design.at(x, y).r - reduced.at(x, y).r) +
                          std::abs(design.at(x, y).b - reduced.at(x, y).b) +
                          std::abs(design.at(x, y).a - reduced.at(x, y).a);
        }
    }
    EXPECT_LT(difference / (256.0 * 256.0 * 3.0), 0.02);
}

TEST_F(IconPainterTest, TheWindowIconInTheDataSetIsTheThemeIcon) {
    AssetStore store;
    MessageImages::generate(store, text_);
    const std::vector<uint8_t>* window = store.find("zarnith-icon.png");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(*window, IconPainter::paint(text_, 256).encodePng(true));
}

}  // namespace
}  // namespace zarnith::assetgen
