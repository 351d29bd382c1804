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

// Strictly inside, away from the edges a neighbouring piece may share.
bool strictlyInside(const std::vector<TexelPoint>& polygon, float x, float y) {
    bool anyLeft = false, anyRight = false;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TexelPoint& a = polygon[i];
        const TexelPoint& b = polygon[(i + 1) % polygon.size()];
        const float side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        anyLeft = anyLeft || side > -1e-3f;
        anyRight = anyRight || side < 1e-3f;
    }
    return !(anyLeft && anyRight);
}

constexpr int PictureWidth = 32, PictureHeight = 16;

struct CoverCase {
    const char* what;
    std::vector<std::pair<int, int>> lit;  // texels of a 32 x 16 black picture
    TexelRect rect;
    float reach;
    float largestArea;  // the pieces together cover no more
};

// A diagonal band of lit texels from (20, 0) to (5, 15).
std::vector<std::pair<int, int>> band() {
    std::vector<std::pair<int, int>> texels;
    for (int y = 0; y < 16; ++y)
        for (int x = 20 - y; x < 23 - y; ++x) texels.emplace_back(x, y);
    return texels;
}

class LitTexelCoverTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(LitTexelCoverTest, HoldsEveryPointThatReadsALitTexelInPiecesThatDoNotOverlap) {
    const CoverCase& c = GetParam();
    Image picture(PictureWidth, PictureHeight, rgb(0, 0, 0));
    for (auto [x, y] : c.lit) picture.at(x, y) = rgb(0.0f, 0.0f, 1.0f / 255.0f);
    const std::vector<std::vector<TexelPoint>> pieces = litTexelCover(picture, c.rect, c.reach);
    float total = 0.0f;
    for (const std::vector<TexelPoint>& piece : pieces) {
        ASSERT_GE(piece.size(), 3u);
        total += area(piece);
        for (const TexelPoint& corner : piece) {
            EXPECT_GE(corner.x, c.rect.x0);
            EXPECT_LE(corner.x, c.rect.x1);
            EXPECT_GE(corner.y, c.rect.y0);
            EXPECT_LE(corner.y, c.rect.y1);
        }
    }
    EXPECT_LE(total, c.largestArea + 0.01f);
    auto covered = [&](float x, float y) {
        for (const std::vector<TexelPoint>& piece : pieces)
            if (inside(piece, x, y)) return true;
        return false;
    };
    // Every lit texel's square widened by the reach, and its copies one picture away (a texture
    // wraps), as far as it falls in the rectangle.
    for (auto [x, y] : c.lit) {
        for (int kx = -1; kx <= 1; ++kx) {
            for (int ky = -1; ky <= 1; ++ky) {
                for (float dx : {-c.reach, 0.5f, 1.0f + c.reach}) {
                    for (float dy : {-c.reach, 0.5f, 1.0f + c.reach}) {
                        const float px = static_cast<float>(x + kx * PictureWidth) + dx;
                        const float py = static_cast<float>(y + ky * PictureHeight) + dy;
                        if (px < c.rect.x0 || px > c.rect.x1 || py < c.rect.y0 || py > c.rect.y1) continue;
                        EXPECT_TRUE(covered(px, py)) << "texel " << x << ", " << y << " at " << px << ", " << py;
                    }
                }
            }
        }
    }
    // No point lies inside two pieces (an additive overlay drawn twice there would be brighter).
    for (float y = static_cast<float>(c.rect.y0) + 0.125f; y < static_cast<float>(c.rect.y1); y += 0.25f) {
        for (float x = static_cast<float>(c.rect.x0) + 0.125f; x < static_cast<float>(c.rect.x1); x += 0.25f) {
            int holders = 0;
            for (const std::vector<TexelPoint>& piece : pieces) holders += strictlyInside(piece, x, y) ? 1 : 0;
            EXPECT_LE(holders, 1) << "at " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, LitTexelCoverTest,
    ::testing::Values(
        CoverCase{"black", {}, {0, 0, 32, 16}, 1.0f, 0.0f},
        CoverCase{"one texel", {{10, 5}}, {0, 0, 32, 16}, 1.0f, 9.0f},
        // Their widened squares end on the left strip.
        CoverCase{"two texels against the left strip", {{2, 5}, {3, 9}}, {0, 0, 32, 16}, 1.0f, 24.0f},
        // The clip runs through a corner of the hull; the edge strips read the texel
        // at the left edge, the right one as the texture wraps.
        CoverCase{"a hull cut through its corner", {{2, 5}, {0, 12}}, {0, 0, 32, 16}, 1.0f, 23.0f + 2.0f * 14.0f},
        // Its widened square inside; its reach runs into the top and left strips and,
        // wrapping, the bottom and right ones.
        CoverCase{"one texel at a corner", {{0, 0}}, {0, 0, 32, 16}, 1.0f, 1.0f + 2.0f * 32.0f + 2.0f * 14.0f},
        CoverCase{"lit only outside the rectangle, far from it", {{24, 8}}, {0, 0, 16, 16}, 1.0f, 0.0f},
        // Lit next to the rectangle: only the strip along that edge reads it.
        CoverCase{"lit next to the rectangle", {{16, 8}}, {0, 0, 16, 16}, 1.0f, 14.0f},
        CoverCase{"two apart", {{2, 2}, {12, 2}}, {0, 0, 32, 16}, 0.5f, 12.0f * 2.0f},
        // The band's parallelogram, and the top and bottom strips it crosses.
        CoverCase{"a diagonal band", band(), {0, 0, 32, 16}, 1.0f, 111.0f + 2.0f * 32.0f},
        CoverCase{"a band cut by the rectangle", band(), {0, 0, 32, 8}, 1.0f, 50.0f + 2.0f * 32.0f}),
    [](const ::testing::TestParamInfo<CoverCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace zarnith::assetgen
