// The polygon an additive overlay's mesh keeps: around every texel that is not black, within its
// rectangle, and no larger than that needs.
#include "assetgen/lit_texel_cover.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace zarnith::assetgen {
namespace {

// Inside or on the edge of a convex polygon whose corners go round in either direction.
bool inside(const std::vector<TexelPoint>& polygon, float x, float y) {
    bool anyLeft = false, anyRight = false;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TexelPoint& a = polygon[i];
        const TexelPoint& b = polygon[(i + 1) % polygon.size()];
        const float side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        anyLeft = anyLeft || side > 1e-3f;
        anyRight = anyRight || side < -1e-3f;
    }
    return !(anyLeft && anyRight);
}

float area(const std::vector<TexelPoint>& polygon) {
    float twice = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TexelPoint& a = polygon[i];
        const TexelPoint& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) * 0.5f;
}

struct CoverCase {
    const char* what;
    std::vector<std::pair<int, int>> lit;  // texels of a 32 x 16 black picture
    TexelRect rect;
    float reach;
    float expectedArea;  // of the polygon; 0 for none
};

// A diagonal band of lit texels from (20, 0) to (5, 15) on the picture's left part.
std::vector<std::pair<int, int>> band() {
    std::vector<std::pair<int, int>> texels;
    for (int y = 0; y < 16; ++y)
        for (int x = 20 - y; x < 23 - y; ++x) texels.emplace_back(x, y);
    return texels;
}

class LitTexelCoverTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(LitTexelCoverTest, HoldsEveryLitTexelWithItsReachAndNoMore) {
    const CoverCase& c = GetParam();
    Image picture(32, 16, rgb(0, 0, 0));
    for (auto [x, y] : c.lit) picture.at(x, y) = rgb(0.0f, 0.0f, 1.0f / 255.0f);
    const std::vector<TexelPoint> cover = litTexelCover(picture, c.rect, c.reach);
    if (c.expectedArea == 0.0f) {
        EXPECT_TRUE(cover.empty());
        return;
    }
    ASSERT_GE(cover.size(), 3u);
    EXPECT_NEAR(area(cover), c.expectedArea, 0.01f * c.expectedArea + 0.01f);
    for (const TexelPoint& corner : cover) {
        EXPECT_GE(corner.x, c.rect.x0);
        EXPECT_LE(corner.x, c.rect.x1);
        EXPECT_GE(corner.y, c.rect.y0);
        EXPECT_LE(corner.y, c.rect.y1);
    }
    for (auto [x, y] : c.lit) {
        if (x < c.rect.x0 || x >= c.rect.x1 || y < c.rect.y0 || y >= c.rect.y1) continue;
        // The texel's square widened by the reach, as far as the rectangle goes.
        for (float dx : {-c.reach, 0.5f, 1.0f + c.reach}) {
            for (float dy : {-c.reach, 0.5f, 1.0f + c.reach}) {
                const float px = std::fmin(std::fmax(static_cast<float>(x) + dx, static_cast<float>(c.rect.x0)),
                                           static_cast<float>(c.rect.x1));
                const float py = std::fmin(std::fmax(static_cast<float>(y) + dy, static_cast<float>(c.rect.y0)),
                                           static_cast<float>(c.rect.y1));
                EXPECT_TRUE(inside(cover, px, py)) << "texel " << x << ", " << y << " at " << px << ", " << py;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, LitTexelCoverTest,
    ::testing::Values(CoverCase{"black", {}, {0, 0, 32, 16}, 1.0f, 0.0f},
                      CoverCase{"one texel", {{10, 5}}, {0, 0, 32, 16}, 1.0f, 9.0f},
                      CoverCase{"one texel at a corner", {{0, 0}}, {0, 0, 32, 16}, 2.0f, 9.0f},
                      CoverCase{"lit only outside the rectangle", {{20, 5}}, {0, 0, 16, 16}, 1.0f, 0.0f},
                      // Lit outside the rectangle counts for nothing inside it.
                      CoverCase{"one inside, one outside", {{4, 4}, {20, 5}}, {0, 0, 16, 16}, 0.5f, 4.0f},
                      CoverCase{"two apart", {{2, 2}, {12, 2}}, {0, 0, 32, 16}, 0.0f, 11.0f},
                      // The band's parallelogram: 3 wide, 16 high, plus the reach round it.
                      CoverCase{"a diagonal band", band(), {0, 0, 32, 16}, 0.0f, 48.0f + 15.0f},
                      CoverCase{"a band cut by the rectangle", band(), {0, 0, 32, 8}, 1.0f, 60.0f}),
    [](const ::testing::TestParamInfo<CoverCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace zarnith::assetgen
