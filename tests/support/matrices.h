// Matrices built in one call for the expected side of a check, and element-wise comparisons
// that name the row and column that differ.
#pragma once

#include "platform/math3d.h"

#include <gtest/gtest.h>

namespace zarnith::test {

inline Mat44 identity() {
    Mat44 m;
    D3DXMatrixIdentity(&m);
    return m;
}

inline Mat44 product(const Mat44& a, const Mat44& b) {
    Mat44 m;
    D3DXMatrixMultiply(&m, &a, &b);
    return m;
}

inline Mat44 translation(float x, float y, float z) {
    Mat44 m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

inline Mat44 scaling(float x, float y, float z) {
    Mat44 m;
    D3DXMatrixScaling(&m, x, y, z);
    return m;
}

inline Mat44 scaling(float s) { return scaling(s, s, s); }

inline void expectMatrixNear(const Mat44& actual, const Mat44& expected, double tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " column " << c;
}

inline void expectMatrixEq(const Mat44& actual, const Mat44& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(actual.m[r][c], expected.m[r][c]) << "row " << r << " column " << c;
}

}  // namespace zarnith::test
