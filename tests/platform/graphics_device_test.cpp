/*
 * Checks fvfVertexSize, which turns a Direct3D vertex format word into the byte size of one
 * vertex. A table of valid formats drives a parameterised test of exact sizes, and a plain test
 * then passes formats that must be refused. A result of 0 covers both a refused format and the
 * empty format 0.
 */
#include "platform/graphics_device.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

struct VertexSizeCase {
    const char* name;
    DWORD fvf;
    UINT size;
};

// Each size adds 4 bytes per float or packed colour, with two floats per texture set: transformed,
// diffuse and one set give 16 + 4 + 8 = 28.
const VertexSizeCase vertexSizeCases[] = {
    {"position", D3DFVF_XYZ, 12},
    {"transformed position", D3DFVF_XYZRHW, 16},
    {"position and normal", D3DFVF_XYZ | D3DFVF_NORMAL, 24},
    {"position, normal, one texture set", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
    {"transformed, diffuse, one texture set", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
    {"position and both colours", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 20},
    {"everything with two texture sets", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
     48},
    {"diffuse alone", D3DFVF_DIFFUSE, 4},
    {"eight texture sets", D3DFVF_XYZ | 0x800, 12 + 8 * 8},
    {"nothing", 0, 0},
};

class VertexSize : public testing::TestWithParam<VertexSizeCase> {};

TEST_P(VertexSize, IsTheSumOfItsComponents) {
    const VertexSizeCase& c = GetParam();
    EXPECT_EQ(fvfVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

INSTANTIATE_TEST_SUITE_P(Formats, VertexSize, testing::ValuesIn(vertexSizeCases), test::CaseName());

TEST(VertexFormatTest, FormatsThePlatformCannotLayOutHaveNoSize) {
    const DWORD cases[] = {
        D3DFVF_XYZ | 0x900,     // nine texture sets
        0x006,                  // a position with blend weights
        D3DFVF_XYZ | 0x020,     // a flag outside the known set
        D3DFVF_XYZ | 0x10000,   // texture-coordinate size bits
    };
    for (DWORD fvf : cases) EXPECT_EQ(fvfVertexSize(fvf), 0u) << std::hex << fvf;
}

}  // namespace
}  // namespace zarnith
