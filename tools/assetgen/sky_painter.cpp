/*
 * Computes colours from a view direction and rasterises them onto cube faces. The constructor
 * scatters a repeatable list of stars, which the painting methods only read. paintFace and
 * paintEnvironmentFace both go through paintDirections, which turns each pixel into a unit
 * direction, asks background or environment for its colour and then splats the stars on top.
 * environment adds in background's result, so an edit to the sky also changes the reflection.
 * cubeMapDds packs six environment faces behind a DDS header.
 */
#include "assetgen/sky_painter.h"

#include <algorithm>
#include <cmath>

#include "assetgen/noise.h"
#include "assetgen/seeded_random.h"

namespace zarnith::assetgen {

// The three vectors of a row are perpendicular unit vectors, which lets paintStars recover s and t
// by dot products. On +X, s = 1 and t = 0 give (1, 0, -1) before normalizing.
const CubeFace CubeFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
};

namespace {

const Vector3 BandNormal = Vector3{0.3f, 0.9f, -0.25f}.normalized();  // the galaxy's plane
const Vector3 PlanetCentre = Vector3{0.42f, 0.22f, 1.0f}.normalized();
const Vector3 SunDirection = Vector3{-0.55f, 0.35f, -0.75f}.normalized();
constexpr float PlanetRadius = 0.16f;  // radians

// The edges may be given in falling order to get a falling ramp: smoothstep(1.0, 0.97, x) is 0 at
// x = 1 and 1 at x = 0.97. Equal edges would divide by zero.
float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

SkyPainter::SkyPainter() {
    // The fixed seed gives every painter the same stars. Adding or removing a draw below changes
    // all the stars after it.
    SeededRandom random(0x5EED5CA1);
    const int count = 7000;
    for (int i = 0; i < count; ++i) {
        Vector3 d;
        // Dropping points outside the unit ball keeps directions from bunching towards the cube's
        // corners; the lower limit avoids normalizing a near-zero vector.
        do {
            d = {random.range(-1, 1), random.range(-1, 1), random.range(-1, 1)};
        } while (d.length() > 1.0f || d.length() < 0.1f);
        d = d.normalized();
        // Stars crowd towards the galaxy's band.
        float band = std::exp(-dot(d, BandNormal) * dot(d, BandNormal) * 14.0f);
        // The chance of being kept is 1 on the galaxy's plane and falls to about 0.35 at its
        // poles, so fewer than count stars are stored.
        if (random.uniform() > 0.35f + 0.65f * band) {
            continue;
        }
        float u = random.uniform();
        // The ninth power makes bright stars rare: u = 0.5 gives about 0.25, u = 1 gives 1.27, and
        // the spikes' threshold of 0.75 needs u above about 0.91.
        float brightness = 0.12f + 0.9f * std::pow(u, 9.0f) + 0.25f * u;
        float temperature = random.uniform();
        Colour c = temperature < 0.25f ? rgb(0.7f, 0.8f, 1.0f)
                   : temperature < 0.8f ? rgb(1.0f, 0.97f, 0.94f)
                                        : rgb(1.0f, 0.82f, 0.6f);
        stars_.push_back({d, c, brightness});
    }
}

// Expects a unit d, as the dot products are used as cosines. The order of the layers matters: the
// lanes darken only what is there before them, the nebulae and sun are added undimmed, and the
// planet is mixed over everything.
Colour SkyPainter::background(const Vector3& d) const {
    Colour c = rgb(0.006f, 0.009f, 0.022f);
    // Milky band of faint unresolved stars and dust.
    float across = dot(d, BandNormal);
    float band = std::exp(-across * across * 10.0f);
    float dust = Noise::fbm(d * 3.0f, 4, 7);
    float glow = band * (0.55f + 0.45f * dust);
    c.r += 0.055f * glow;
    c.g += 0.05f * glow;
    c.b += 0.07f * glow;
    // Dark lanes through the band.
    float lane = smoothstep(0.1f, 0.45f, Noise::fbm(d * 5.0f + Vector3{3, 1, 2}, 3, 19)) * band;
    c = scaled(c, 1.0f - 0.6f * lane);
    // Two nebulae: violet and a warmer teal-orange veil.
    float n1 = std::max(0.0f, Noise::fbm(d * 1.8f + Vector3{1.5f, 0, 0}, 5, 31) * 1.5f - 0.12f);
    float n2 = std::max(0.0f, Noise::fbm(d * 2.6f + Vector3{0, 4, 1}, 4, 53) * 1.4f - 0.2f);
    n1 *= n1 * 1.4f;
    n2 *= n2 * 1.2f;
    c.r += 0.30f * n1 + 0.28f * n2;
    c.g += 0.10f * n1 + 0.16f * n2;
    c.b += 0.42f * n1 + 0.14f * n2;
    // A distant sun: a soft halo.
    float sun = std::max(0.0f, dot(d, SunDirection));
    // The power of 400 falls to half about 3.4 degrees from the sun, the power of 12 only at about
    // 19 degrees.
    c.r += 0.5f * std::pow(sun, 400.0f) + 0.08f * std::pow(sun, 12.0f);
    c.g += 0.45f * std::pow(sun, 400.0f) + 0.06f * std::pow(sun, 12.0f);
    c.b += 0.35f * std::pow(sun, 400.0f) + 0.04f * std::pow(sun, 12.0f);
    // A banded gas giant, lit from the sun's side.
    float angle = std::acos(std::clamp(dot(d, PlanetCentre), -1.0f, 1.0f));
    if (angle < PlanetRadius * 1.25f) {
        // Local frame on the planet's disc.
        Vector3 up{0, 1, 0};
        // This needs PlanetCentre not to be parallel to up, or the cross product vanishes.
        Vector3 east = cross(up, PlanetCentre).normalized();
        Vector3 north = cross(PlanetCentre, east);
        // Dividing by the sine of the radius puts the disc's edge at r2 = 1, so everything below
        // is measured in planet radii.
        float px = dot(d, east) / std::sin(PlanetRadius);
        float py = dot(d, north) / std::sin(PlanetRadius);
        float r2 = px * px + py * py;
        // Tilted ring.
        float ringX = px * 0.95f + py * 0.3f;
        // The factor 3.6 flattens the ring: an inner edge at ringR 1.25 lies only about 0.35 radii
        // from the long axis on the short side.
        float ringY = (py * 0.95f - px * 0.3f) * 3.6f;
        float ringR = std::sqrt(ringX * ringX + ringY * ringY);
        bool ringFront = ringY < 0.0f;
        float ring = smoothstep(1.25f, 1.3f, ringR) * (1.0f - smoothstep(1.75f, 1.8f, ringR)) *
                     (0.55f + 0.45f * std::sin(ringR * 40.0f));
        Colour ringColour = rgb(0.55f, 0.47f, 0.36f);
        if (r2 < 1.0f) {
            float pz = std::sqrt(1.0f - r2);
            // The sphere's normal is in the east, north, centre frame, where negative z faces the
            // viewer. The light is a constant of its own in that frame and does not follow
            // SunDirection.
            float light = 0.06f + 0.94f * std::max(0.0f, dot(Vector3{-0.7f, 0.3f, -0.65f}.normalized(), Vector3{px, py, -pz}));
            float bands = 0.5f + 0.5f * std::sin(py * 9.0f + 2.0f * Noise::fbm({px * 2, py * 6, 1.0f}, 3, 71));
            Colour surface = mix(rgb(0.75f, 0.52f, 0.32f), rgb(0.92f, 0.82f, 0.62f), bands);
            Colour lit = scaled(surface, light * (0.92f + 0.08f * pz));
            // The limb fades into a thin atmosphere.
            float edge = smoothstep(1.0f, 0.97f, std::sqrt(r2));
            c = mix(c, lit, edge);
            // Only the half with negative ringY crosses the disc; the other half is hidden behind
            // it and shows just outside, in the branch below.
            if (ringFront && ring > 0.0f) {
                c = mix(c, scaled(ringColour, 0.9f), ring * 0.85f);
            }
        } else if (ring > 0.0f) {
            c = mix(c, ringColour, ring * 0.8f);
        }
        // The halo reaches zero at 1.125 radii, inside the cutoff of the enclosing test, so it
        // ends without a visible step.
        float halo = std::max(0.0f, 1.0f - (std::sqrt(r2) - 1.0f) * 8.0f);
        if (r2 >= 1.0f) {
            c.r += 0.05f * halo;
            c.g += 0.06f * halo;
            c.b += 0.1f * halo;
        }
    }
    return c;
}

namespace {

// A soft-edged rectangular light seen in direction centre, across and along its two axes.
float lightPanel(const Vector3& d, const Vector3& centre, const Vector3& across, float halfAcross, float halfAlong) {
    const float facing = dot(d, centre);
    // Directions behind would project to a mirrored second panel, and zero would divide by zero.
    if (facing <= 0.0f) {
        return 0.0f;
    }
    const Vector3 along = cross(centre, across).normalized();
    // Dividing by facing projects d onto the plane one unit out along centre, so the half sizes
    // are lengths on that plane, not angles.
    const float u = std::fabs(dot(d, across) / facing), v = std::fabs(dot(d, along) / facing);
    return (1.0f - smoothstep(halfAcross * 0.7f, halfAcross, u)) * (1.0f - smoothstep(halfAlong * 0.7f, halfAlong, v));
}

}  // namespace

// What the mirror hull reflects, as polished metal does: a bright cool dome above a sharp, bright
// horizon, a dark world below, a few soft light panels and the sun for highlights, the planet's
// warm glow and a little of the sky's own colour. Mostly neutral, so the hull reads as steel.
Colour SkyPainter::environment(const Vector3& d) const {
    Colour c = d.y >= 0.0f ? mix(rgb(0.6f, 0.64f, 0.72f), rgb(0.2f, 0.23f, 0.3f), smoothstep(0.0f, 0.9f, d.y))
                           : mix(rgb(0.09f, 0.09f, 0.1f), rgb(0.015f, 0.015f, 0.02f), smoothstep(0.0f, 0.5f, -d.y));
    // The line peaks at d.y = 0.015 and drops to 1/e about 0.022 away, covering much of the jump
    // between the two gradients at d.y = 0.
    const float horizon = std::exp(-(d.y - 0.015f) * (d.y - 0.015f) / 0.0005f);
    c = mix(c, rgb(0.95f, 0.96f, 1.0f), horizon * 0.8f);
    const Vector3 key = Vector3{-0.45f, 0.7f, 0.55f}.normalized(), rim = Vector3{0.75f, 0.3f, -0.6f}.normalized();
    const Vector3 strip = Vector3{0.1f, 0.95f, -0.3f}.normalized();
    const float lights[3] = {lightPanel(d, key, Vector3{1, 0, 0.8f}.normalized(), 0.38f, 0.22f),
                             lightPanel(d, rim, Vector3{0, 1, 0}, 0.16f, 0.5f),
                             lightPanel(d, strip, Vector3{1, 0, 0}, 0.9f, 0.06f)};
    const Colour glows[3] = {rgb(1.0f, 0.98f, 0.94f), rgb(0.75f, 0.85f, 1.0f), rgb(0.95f, 0.97f, 1.0f)};
    for (int k = 0; k < 3; ++k) {
        // Mixing instead of adding keeps overlapping panels from summing; a later panel covers an
        // earlier one by up to 0.9.
        c = mix(c, glows[k], lights[k] * 0.9f);
    }
    const float sun = std::max(0.0f, dot(d, SunDirection));
    const float core = std::pow(sun, 600.0f) * 1.5f, halo = std::pow(sun, 40.0f) * 0.3f;
    c.r += core + halo;
    c.g += core * 0.95f + halo * 0.85f;
    c.b += core * 0.85f + halo * 0.6f;
    // A power of 6 falls to half about 27 degrees out, far wider than the planet's disc of about 9
    // degrees.
    const float planet = std::pow(std::max(0.0f, dot(d, PlanetCentre)), 6.0f);
    c.r += 0.3f * planet;
    c.g += 0.17f * planet;
    c.b += 0.08f * planet;
    const Colour sky = background(d);
    c.r += 1.2f * sky.r;
    c.g += 1.2f * sky.g;
    c.b += 1.2f * sky.b;
    return c;
}

Image SkyPainter::paintFace(int face, int size) const { return paintDirections(face, size, &SkyPainter::background, 1.0f); }

Image SkyPainter::paintEnvironmentFace(int face, int size) const {
    return paintDirections(face, size, &SkyPainter::environment, 0.4f);
}

Image SkyPainter::paintDirections(int face, int size, Colour (SkyPainter::*colourOf)(const Vector3&) const,
                                  float gain) const {
    // face indexes the table unchecked, so it must be 0 to 5.
    const CubeFace& f = CubeFaces[face];
    Image image(size, size, rgb(0, 0, 0));
    const float inv = 1.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Samples pixel centres: at size 4, x = 0 gives s = -0.75 and x = 3 gives 0.75, so no
            // pixel lies exactly on a face's edge.
            float s = (x + 0.5f) * inv * 2.0f - 1.0f;
            float t = (y + 0.5f) * inv * 2.0f - 1.0f;
            Vector3 d = (f.axis + f.right * s + f.down * t).normalized();
            image.at(x, y) = (this->*colourOf)(d);
        }
    }
    paintStars(image, face, gain);
    return image;
}

// Stars, splatted where their direction falls on this face (neighbours get the overlap).
void SkyPainter::paintStars(Image& image, int face, float gain) const {
    const CubeFace& f = CubeFaces[face];
    const int size = image.width();
    // Star sizes are stated for a 512-pixel face and scale with it, so a star spans about the same
    // angle at other sizes.
    const float pixelScale = static_cast<float>(size) / 512.0f;
    const float planetEdge = std::cos(PlanetRadius);
    for (const Star& star : stars_) {
        float along = dot(star.direction, f.axis);
        // Stars behind the planet's disc are hidden by it.
        if (along <= 0.0f || dot(star.direction, PlanetCentre) > planetEdge) {
            continue;
        }
        // Undoes the normalizing in paintDirections: p lies on the face's plane, and its right and
        // down parts are that method's s and t.
        Vector3 p = star.direction / along;
        float s = dot(p, f.right);
        float t = dot(p, f.down);
        // The margin is about 7.7 pixels at size 512, enough for a star just off the face to spill
        // its glow onto it.
        if (std::fabs(s) > 1.03f || std::fabs(t) > 1.03f) {
            continue;
        }
        float px = (s + 1.0f) * 0.5f * size;
        float py = (t + 1.0f) * 0.5f * size;
        // The lower limit keeps faint stars from slipping between pixel centres on small faces.
        float radius = std::max(0.7f, (0.8f + 2.2f * star.brightness) * pixelScale);
        float peak = gain * std::min(1.0f, star.brightness * 1.6f);
        // The loops are not clipped to the picture, so image.add has to cope with coordinates
        // outside it.
        for (int y = static_cast<int>(py - radius - 1); y <= static_cast<int>(py + radius + 1); ++y) {
            for (int x = static_cast<int>(px - radius - 1); x <= static_cast<int>(px + radius + 1); ++x) {
                float dx = x + 0.5f - px;
                float dy = y + 0.5f - py;
                // At distance radius the glow is down to about 6 percent, so stopping a pixel
                // further out leaves no hard edge.
                float fall = std::exp(-(dx * dx + dy * dy) / (radius * radius * 0.35f));
                image.add(x, y, star.colour, peak * fall);
            }
        }
        if (star.brightness > 0.75f) {
            // A few bright stars get diffraction spikes.
            float spike = 7.0f * pixelScale * star.brightness;
            for (int k = -static_cast<int>(spike); k <= static_cast<int>(spike); ++k) {
                float fall = gain * 0.35f * (1.0f - std::fabs(static_cast<float>(k)) / spike);
                image.add(static_cast<int>(px) + k, static_cast<int>(py), star.colour, fall);
                image.add(static_cast<int>(px), static_cast<int>(py) + k, star.colour, fall);
            }
        }
    }
}

std::vector<uint8_t> SkyPainter::cubeMapDds(int size) const {
    std::vector<uint8_t> out;
    out.reserve(128 + static_cast<size_t>(size) * size * 4 * 6);
    // Writes the low byte first, as DDS requires, whatever the host's byte order.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
        }
    };
    put32(0x20534444);                             // "DDS "

    put32(124);                                    // header size
    put32(0x1 | 0x2 | 0x4 | 0x8 | 0x1000);         // caps, height, width, pitch, pixel format
    put32(static_cast<uint32_t>(size));            // height
    put32(static_cast<uint32_t>(size));            // width
    put32(static_cast<uint32_t>(size) * 4);        // pitch
    put32(0);                                      // depth
    put32(0);                                      // mip levels (one)
    // These 11 reserved words are part of the fixed 124-byte header; leaving one out would shift
    // every field after it.
    for (int i = 0; i < 11; ++i) {
        put32(0);
    }
    put32(32);                                     // pixel format size
    put32(0x1 | 0x40);                             // alpha pixels, RGB
    put32(0);                                      // no FourCC
    put32(32);                                     // bits per pixel
    put32(0x00FF0000);                             // red mask
    put32(0x0000FF00);                             // green mask
    put32(0x000000FF);                             // blue mask
    put32(0xFF000000);                             // alpha mask
    put32(0x1000 | 0x8);                           // DDSCAPS_TEXTURE | DDSCAPS_COMPLEX
    put32(0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000);  // cube map, all six faces
    put32(0);
    put32(0);
    put32(0);
    // Faces follow each other without padding in the order of CubeFaces, which is the order DDS
    // expects.
    for (int face = 0; face < 6; ++face) {
        Image image = paintEnvironmentFace(face, size);
        std::vector<uint8_t> rgba = image.bytes(4);
        // The masks above put blue in the lowest byte, so red and blue swap places here.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            out.push_back(rgba[i + 2]);  // B
            out.push_back(rgba[i + 1]);  // G
            out.push_back(rgba[i]);      // R
            out.push_back(255);          // A
        }
    }
    return out;
}

}  // namespace zarnith::assetgen
