// Draws that cannot change the frame because their geometry lies wholly outside the view
// volume: when every vertex a draw uses is beyond one plane of it (left, right, bottom, top,
// near or far), so is every point of its triangles, and the rasteriser makes no pixel of them.
// The OpenGL device skips such draws; the test leaves a margin for the rounding of the
// device's own transform, so a draw that might touch the screen is always drawn.
#pragma once

#include "platform/graphics_device.h"
#include "platform/math3d.h"

namespace zarnith {

struct PositionBox {
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
};

// The box around the positions (the first three floats of each vertex) of count vertices from
// first, stride bytes apart in vertices.
PositionBox boxOfPositions(const BYTE* vertices, UINT stride, UINT first, UINT count);

// True when the box seen through worldViewProjection (row vectors, clip z from 0 to w) lies
// wholly beyond one plane of the view volume.
bool outsideViewVolume(const PositionBox& box, const Mat44& worldViewProjection);

}  // namespace zarnith
