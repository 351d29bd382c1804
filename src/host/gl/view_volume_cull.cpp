#include "host/gl/view_volume_cull.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarnith {

namespace {

// How far beyond a plane, as a share of the coordinates' size, a corner must be: far more than
// the device's transform can round.
constexpr float Margin = 1e-4f;

}  // namespace

PositionBox boxOfPositions(const BYTE* vertices, UINT stride, UINT first, UINT count) {
    PositionBox box;
    for (UINT i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, vertices + static_cast<size_t>(first + i) * stride, sizeof p);
        for (int k = 0; k < 3; ++k) {
            box.lo[k] = i == 0 ? p[k] : std::min(box.lo[k], p[k]);
            box.hi[k] = i == 0 ? p[k] : std::max(box.hi[k], p[k]);
        }
    }
    return box;
}

bool outsideViewVolume(const PositionBox& box, const Mat44& m) {
    float clip[8][4];
    float size = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {(corner & 1) != 0 ? box.hi[0] : box.lo[0], (corner & 2) != 0 ? box.hi[1] : box.lo[1],
                            (corner & 4) != 0 ? box.hi[2] : box.lo[2]};
        for (int c = 0; c < 4; ++c) {
            clip[corner][c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
            size = std::max(size, std::fabs(clip[corner][c]));
        }
    }
    if (!(size < 1e30f)) return false;  // overflow or NaN: leave it to the rasteriser
    const float margin = Margin * size;
    // Each plane as a function that is positive beyond it: x > w, -x > w, y > w, -y > w, z < 0, z > w.
    auto beyond = [&](auto distance) {
        for (const float* c : clip)
            if (!(distance(c) > margin)) return false;
        return true;
    };
    return beyond([](const float* c) { return c[0] - c[3]; }) || beyond([](const float* c) { return -c[0] - c[3]; }) ||
           beyond([](const float* c) { return c[1] - c[3]; }) || beyond([](const float* c) { return -c[1] - c[3]; }) ||
           beyond([](const float* c) { return -c[2]; }) || beyond([](const float* c) { return c[2] - c[3]; });
}

}  // namespace zarnith
