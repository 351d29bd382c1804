// The star field: one function of the view direction, painted onto the six faces of the sky
// box. The cube map of the mirror hull is the surroundings polished metal would reflect: a
// bright dome over a sharp horizon and a dark world below, soft light panels and the sun for
// highlights, with the sky's sun, planet and nebulae in it, so the hull shows contrast and
// highlights rather than one tint.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/image.h"
#include "assetgen/vector3.h"

namespace zarnith::assetgen {

struct CubeFace {
    Vector3 axis;   // centre direction of the face
    Vector3 right;  // direction of increasing picture x
    Vector3 down;   // direction of increasing picture y
};

// Faces in cube-map order +X, -X, +Y, -Y, +Z, -Z.
extern const CubeFace CubeFaces[6];

class SkyPainter {
public:
    SkyPainter();

    // One face of the sky, size × size pixels.
    Image paintFace(int face, int size) const;
    // One face of the environment the hull reflects, size × size pixels.
    Image paintEnvironmentFace(int face, int size) const;
    // DDS cube map of the environment: uncompressed A8R8G8B8, all six faces, one mip level each.
    std::vector<uint8_t> cubeMapDds(int size) const;

private:
    struct Star {
        Vector3 direction;
        Colour colour;
        float brightness;
    };
    Colour background(const Vector3& direction) const;
    Colour environment(const Vector3& direction) const;
    // A face whose every pixel is colourOf its direction, then the stars at gain.
    Image paintDirections(int face, int size, Colour (SkyPainter::*colourOf)(const Vector3&) const, float gain) const;
    // Splats the stars that fall on the face, their brightness times gain.
    void paintStars(Image& image, int face, float gain) const;
    std::vector<Star> stars_;
};

}  // namespace zarnith::assetgen
