// The part of an overlay picture that can change the scene it is drawn over. Drawn with
// additive blending (source ONE, destination INVSRCCOLOR), a black texel leaves the scene as it
// is, so a mesh needs to cover only the texels that are not black; the rest of its rectangle
// is fill that shows nothing.
#pragma once

#include <vector>

#include "assetgen/image.h"

namespace zarnith::assetgen {

struct TexelPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A rectangle of a picture in texels: x0 <= x < x1, y0 <= y < y1.
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The convex polygon, in texel units (a texel's square runs from x to x + 1), around every texel
// of rect whose colour is not black, each widened by reach on every side, cut to rect's edges.
// Corners go round the polygon in one direction; none when the rectangle is black throughout.
std::vector<TexelPoint> litTexelCover(const Image& picture, const TexelRect& rect, float reach);

}  // namespace zarnith::assetgen
