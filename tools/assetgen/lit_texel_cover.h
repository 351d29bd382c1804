// The part of an overlay picture that can change the scene it is drawn over. Drawn with
// additive blending (source ONE, destination INVSRCCOLOR), a black texel leaves the scene as it
// is, so a mesh needs to cover only where filtering reads a texel that is not black; the rest of
// its rectangle is fill that shows nothing.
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

// Convex pieces, in texel units (a texel's square runs from x to x + 1), that do not overlap and
// together hold every point of rect where filtering reaching `reach` texels beyond a texel's
// square reads a texel that is not black: inside, the hull round the rectangle's lit texels;
// along each edge a strip `reach` wide, wherever it reads a lit texel of its own or across the
// edge (the picture's next texel there, or the opposite edge's, as a texture wraps). Corners of
// each piece go round it in one direction; no pieces when nothing there shows.
std::vector<std::vector<TexelPoint>> litTexelCover(const Image& picture, const TexelRect& rect, float reach);

}  // namespace zarnith::assetgen
