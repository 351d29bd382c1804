/*
 * Feeds letterboxRect pairs of picture and target sizes and compares the rectangle it returns with
 * the one its table row expects. Each row becomes one run of the parameterised test, so covering
 * another size needs only another row.
 */
#include "host/gl/letterbox.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

struct LetterboxCase {
    const char* name;
    int pictureWidth, pictureHeight, targetWidth, targetHeight;
    PresentRect expected;
};

// For 640x480 on 1280x1024 the width limits the scale to 2, so the picture is 1280x960 and the 64
// spare rows put y at 32. An empty or negative size expects the rectangle that {} makes.
const LetterboxCase letterboxCases[] = {
    {"same size", 640, 480, 640, 480, {0, 0, 640, 480}},
    {"whole multiple", 640, 480, 1280, 960, {0, 0, 1280, 960}},
    {"4:3 on 5:4: bars top and bottom", 640, 480, 1280, 1024, {0, 32, 1280, 960}},
    {"4:3 on 16:9: bars at the sides", 640, 480, 1920, 1080, {240, 0, 1440, 1080}},
    {"16:9 on 4:3", 1280, 720, 1024, 768, {0, 96, 1024, 576}},
    {"larger than the window (a refused resize)", 1280, 1024, 640, 480, {20, 0, 600, 480}},
    {"odd bars leave the extra pixel above", 640, 480, 1281, 1025, {0, 32, 1281, 961}},
    {"rounded to the nearest pixel", 800, 600, 1366, 768, {171, 0, 1024, 768}},
    {"a sliver is still a pixel", 1, 16384, 1920, 1080, {959, 0, 1, 1080}},
    {"empty picture", 0, 480, 1280, 1024, {}},
    {"empty target", 640, 480, 1280, 0, {}},
    {"negative sizes", -640, 480, 1280, 1024, {}},
};

class Letterbox : public testing::TestWithParam<LetterboxCase> {};

TEST_P(Letterbox, ThePictureFillsWhatItCanWithItsAspectKeptAndCentred) {
    const LetterboxCase& c = GetParam();
    const PresentRect rect = letterboxRect(c.pictureWidth, c.pictureHeight, c.targetWidth, c.targetHeight);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Letterbox, testing::ValuesIn(letterboxCases), test::CaseName());

}  // namespace
}  // namespace zarnith
