// Draws wholly outside the view volume: only a box beyond one of its planes, by more than the
// device's rounding, is judged outside; anything that may touch the screen is drawn.
#include "host/gl/view_volume_cull.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zarnith {
namespace {

// The game's cockpit camera: at the origin looking along +z, 45 degrees high, 4:3, depth 1 to 512.
Mat44 cameraAtOrigin() {
    Mat44 view;
    Mat44 projection;
    Mat44 viewProjection;
    const Vec3 eye{0.0f, 0.0f, 0.0f}, at{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 4.0f / 3.0f, 1.0f, 512.0f);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    return viewProjection;
}

struct BoxCase {
    const char* what;
    PositionBox box;
    bool outside;
};

class ViewVolumeCullTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ViewVolumeCullTest, JudgesTheBoxAgainstEveryPlane) {
    EXPECT_EQ(outsideViewVolume(GetParam().box, cameraAtOrigin()), GetParam().outside) << GetParam().what;
}

// At depth 10 the view reaches x = +-5.52 and y = +-4.14.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ViewVolumeCullTest,
    ::testing::Values(BoxCase{"ahead", {{-1, -1, 9}, {1, 1, 11}}, false},
                      BoxCase{"left of the view", {{-12, -1, 9}, {-7, 1, 11}}, true},
                      BoxCase{"right of the view", {{7, -1, 9}, {12, 1, 11}}, true},
                      BoxCase{"below the view", {{-1, -9, 9}, {1, -5, 11}}, true},
                      BoxCase{"above the view", {{-1, 5, 9}, {1, 9, 11}}, true},
                      BoxCase{"behind the eye", {{-1, -1, -11}, {1, 1, -9}}, true},
                      BoxCase{"between the eye and the near plane", {{-0.1f, -0.1f, 0.2f}, {0.1f, 0.1f, 0.8f}}, true},
                      BoxCase{"beyond the far plane", {{-1, -1, 600}, {1, 1, 700}}, true},
                      BoxCase{"across the left edge", {{-7, -1, 9}, {-5, 1, 11}}, false},
                      BoxCase{"across the near plane", {{-1, -1, 0.5f}, {1, 1, 1.5f}}, false},
                      BoxCase{"round the eye", {{-50, -50, -50}, {50, 50, 50}}, false},
                      BoxCase{"beyond the top right corner", {{6, 5, 9}, {9, 9, 11}}, true},
                      // Behind the eye it is beyond the left plane, but further on it reaches the view.
                      BoxCase{"left and behind, reaching round", {{-20, -1, -5}, {-6, 1, 11}}, false},
                      BoxCase{"just inside the right edge", {{5.5f, -1, 10}, {5.5f, 1, 10}}, false},
                      BoxCase{"not a number", {{std::numeric_limits<float>::quiet_NaN(), -1, 9}, {1, 1, 11}}, false}),
    [](const ::testing::TestParamInfo<BoxCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(BoxOfPositionsTest, SpansThePositionsOfTheVerticesAskedFor) {
    // Vertices of position, normal and texture coordinates; the first and last lie far away.
    const float vertices[4][8] = {{100, 100, 100, 0, 0, 1, 0, 0},
                                  {-1, 2, 3, 0, 0, 1, 0, 0},
                                  {4, -5, 6, 0, 0, 1, 7, 7},
                                  {-100, -100, -100, 0, 0, 1, 0, 0}};
    BYTE bytes[sizeof vertices];
    std::memcpy(bytes, vertices, sizeof vertices);
    const PositionBox box = boxOfPositions(bytes, 32, 1, 2);
    EXPECT_EQ(std::vector<float>(box.lo, box.lo + 3), (std::vector<float>{-1, -5, 3}));
    EXPECT_EQ(std::vector<float>(box.hi, box.hi + 3), (std::vector<float>{4, 2, 6}));
}

}  // namespace
}  // namespace zarnith
