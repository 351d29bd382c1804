#include "platform/graphics_device.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

TEST(VertexFormatTest, SizeIsTheSumOfItsComponents) {
    struct Case {
        DWORD fvf;
        UINT size;
    };
    const Case cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZRHW, 16},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 20},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2, 48},
        {D3DFVF_DIFFUSE, 4},
        {D3DFVF_XYZ | 0x800, 12 + 8 * 8},  // eight texture sets
        {0, 0},
    };
    for (const Case& test : cases) EXPECT_EQ(fvfVertexSize(test.fvf), test.size) << std::hex << test.fvf;
}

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
