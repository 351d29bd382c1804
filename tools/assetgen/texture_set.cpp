/*
 * Paints the game's pictures from noise, lines and formulas and adds them to the store as encoded
 * files. generate drives it: painters return an Image, which the jpeg or png helper encodes and
 * stores under its name, while the console painter stores its two matching pictures itself. Random
 * details come from generators with fixed seeds; where several steps share one generator, an added
 * or reordered draw changes what is painted after it. The fireball frames alone are painted on
 * several threads, and they are collected in order before being stored.
 */
#include "assetgen/texture_set.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "assetgen/cockpit_layout.h"
#include "assetgen/data_manifest.h"
#include "assetgen/image.h"
#include "assetgen/noise.h"
#include "assetgen/seeded_random.h"
#include "assetgen/ship_layout.h"
#include "assetgen/sky_painter.h"

namespace zarnith::assetgen {

namespace {

constexpr float Pi = 3.14159265f;

// The edges may be given in falling order to turn the ramp round: smoothstep(1.0, 0.3, x) is 0
// from x = 1 upwards, 0.5 at 0.65 and 1 from 0.3 downwards. Equal edges would divide by zero.
float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// JPEG stores no alpha channel, so pictures whose transparency matters go through png instead.
void jpeg(AssetStore& out, const std::string& name, const Image& image, int quality = 90) {
    out.add(name, image.encodeJpeg(quality));
}

void png(AssetStore& out, const std::string& name, const Image& image) { out.add(name, image.encodePng(true)); }

// Fills a rectangle of the picture with a noisy metal plate.
void metalPlate(Image& image, int x0, int y0, int x1, int y1, Colour base, float variation, int seed) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // One noise unit spans 50 pixels. The coordinates count from the picture's corner, not
            // the plate's, and the seed picks both the noise slice and its pattern, so plates with
            // different seeds differ.
            Vector3 p{x * 0.02f, y * 0.02f, seed * 0.37f};
            float n = Noise::fbm(p, 4, seed);
            // The noise runs twenty times faster down the picture than across it, which stretches
            // it into horizontal streaks like brushed metal.
            float streak = Noise::perlin({x * 0.004f, y * 0.08f, seed * 0.1f}, seed + 3) * 0.3f;
            image.at(x, y) = scaled(base, 1.0f + variation * (n + streak));
            // Scaling the colour is for brightness only; the plate is made opaque afterwards.
            image.at(x, y).a = 1.0f;
        }
    }
}

// Panel seams: a recursive split of the rectangle into plates, each line dark with a lit edge.
void panelLines(Image& image, float x0, float y0, float x1, float y1, int depth, SeededRandom& random, Colour line) {
    // A depth of d gives at most 2 to the power d plates, so depth 5 gives at most 32. A rectangle
    // with a side under 24 pixels is not split further, whatever depth is left. Rivets are drawn
    // here alone, so they land on finished plates and not on the rectangles split on the way.
    if (depth == 0 || (x1 - x0) < 24 || (y1 - y0) < 24) {
        // Rivets at the plate corners.
        for (auto [rx, ry] : {std::pair{x0 + 4, y0 + 4}, std::pair{x1 - 4, y0 + 4}, std::pair{x0 + 4, y1 - 4}, std::pair{x1 - 4, y1 - 4}}) {
            image.fillCircle(rx, ry, 1.3f, scaled(line, 0.7f));
            image.fillCircle(rx - 0.4f, ry - 0.4f, 0.6f, rgb(1, 1, 1, 0.25f));
        }
        return;
    }
    // A vertical seam divides the width. The longer side is divided three times in four, which
    // keeps plates from growing long and thin while still allowing some irregular ones.
    bool vertical = (x1 - x0) > (y1 - y0) ? random.uniform() < 0.75f : random.uniform() < 0.25f;
    // The cut stays in the middle 30 percent: a plate 200 pixels wide is cut 70 to 130 pixels from
    // its left side.
    float t = random.range(0.35f, 0.65f);
    if (vertical) {
        float x = std::round(x0 + (x1 - x0) * t);
        image.drawLine(x, y0, x, y1, 1.4f, line);
        image.drawLine(x + 1.2f, y0, x + 1.2f, y1, 0.8f, rgb(1, 1, 1, 0.18f));
        // The first half is split completely before the second, and both draw from the same
        // generator. Swapping the two calls, or changing the depth, gives a different layout for
        // the same seed.
        panelLines(image, x0, y0, x, y1, depth - 1, random, line);
        panelLines(image, x, y0, x1, y1, depth - 1, random, line);
    } else {
        float y = std::round(y0 + (y1 - y0) * t);
        image.drawLine(x0, y, x1, y, 1.4f, line);
        image.drawLine(x0, y + 1.2f, x1, y + 1.2f, 0.8f, rgb(1, 1, 1, 0.18f));
        panelLines(image, x0, y0, x1, y, depth - 1, random, line);
        panelLines(image, x0, y, x1, y1, depth - 1, random, line);
    }
}

Image radialGlow(int size, Colour core, Colour edge, float falloff) {
    Image image(size, size, rgb(0, 0, 0));
    float c = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f - c) / c, dy = (y + 0.5f - c) / c;
            float r = std::sqrt(dx * dx + dy * dy);
            // The distance r is 1 at the middle of each side, so the corners come out black.
            // Clamping at zero matters because a negative base with a fractional falloff would
            // give NaN. With falloff 2, a point at r = 0.5 has a quarter of the full brightness.
            float glow = std::pow(std::max(0.0f, 1.0f - r), falloff);
            // The core colour reaches out to r = 1 / 2.2, about 0.45; beyond that the edge colour
            // stands alone.
            float hot = std::pow(std::max(0.0f, 1.0f - r * 2.2f), 2.0f);
            Colour col = mix(edge, core, hot);
            image.at(x, y) = scaled(col, glow);
            image.at(x, y).a = 1.0f;
        }
    }
    return image;
}

// ---- hulls ----

// The fighter's hull picture (see ship_layout.h): light plating with panel seams, a dark blue
// spine and cheat line, a red nose band and a dark radome, roundels on the wings, red-and-white
// wing tips, gunmetal for the pods and fins, the canopy glass, the nozzles and the intakes. The
// markings are painted where they fall on the hull, point by point.
Image shipHull() {
    using namespace ship;
    Image image(PictureSize, PictureSize);
    SeededRandom random(11);
    // Turns a region given in fractions of the picture into pixel bounds: left, top, right,
    // bottom, with the last two exclusive in the loops below.
    auto pixels = [](const Region& r) {
        return std::array<int, 4>{static_cast<int>(r.u0 * PictureSize), static_cast<int>(r.v0 * PictureSize),
                                  static_cast<int>(r.u1 * PictureSize), static_cast<int>(r.v1 * PictureSize)};
    };
    const Colour navy = rgb(0.1f, 0.17f, 0.42f), red = rgb(0.72f, 0.1f, 0.07f), white = rgb(0.93f, 0.94f, 0.95f);
    const Colour radome = rgb(0.16f, 0.16f, 0.18f), seam = rgb(0.22f, 0.24f, 0.28f, 0.8f);

    // Plan view: the spine, nose, wings and their markings.
    const auto plan = pixels(Plan);
    metalPlate(image, plan[0], plan[1], plan[2], plan[3], rgb(0.72f, 0.74f, 0.78f), 0.07f, 5);
    panelLines(image, plan[0], plan[1], plan[2], plan[3], 5, random, seam);
    for (int py = plan[1]; py < plan[3]; ++py) {
        for (int px = plan[0]; px < plan[2]; ++px) {
            // Each pixel's centre is turned back into hull coordinates, so the markings below are
            // given in hull units and keep their place if the picture's size changes. The top row
            // lies near MaxZ, which puts the nose at the top, and ax mirrors the markings onto
            // both sides.
            const float x = MinX + (px + 0.5f - plan[0]) / (plan[2] - plan[0]) * (MaxX - MinX);
            const float z = MaxZ - (py + 0.5f - plan[1]) / (plan[3] - plan[1]) * (MaxZ - MinZ);
            const float ax = std::fabs(x);
            Colour& c = image.at(px, py);
            // The navy spine reaches 0.06 from the centre line; the else branch leaves a white rim
            // 0.015 wide along it. Mixing at 0.92 lets a trace of the plating show through.
            if (ax < 0.06f && z > -0.58f && z < 0.98f) {
                c = mix(c, navy, 0.92f);
            } else if (ax < 0.075f && z > -0.58f && z < 0.98f) {
                c = mix(c, white, 0.8f);
            }
            if (z > 1.0f && z < 1.08f) {
                c = mix(c, red, 0.92f);
            }
            if (z > 1.28f) {
                c = radome;
            }
            // The wing's leading edge, seen from above, and a flap line near its trailing edge.
            if (ax > 0.32f && ax < 1.0f) {
                // f is the position along the wing, 0 at 0.2 from the centre line and 1 at the
                // tip. At ax = 0.6, f is 0.5, the leading edge lies at z = 0.12 and the trailing
                // edge at -0.49, so the dark strip covers z from 0.085 to 0.12 and the flap line
                // sits at -0.415.
                const float f = (ax - 0.2f) / 0.8f;
                const float lead = 0.42f - 0.6f * f, trail = -0.52f + 0.06f * f;
                if (z < lead && z > lead - 0.035f) {
                    c = mix(c, rgb(0.32f, 0.33f, 0.36f), 0.85f);
                }
                if (std::fabs(z - (trail + 0.075f)) < 0.004f) {
                    c = mix(c, rgb(0.15f, 0.16f, 0.18f), 0.8f);
                }
            }
            // The tips come after the leading edge and flap line, so their paint covers both: red
            // from 0.9 to 0.96, white beyond.
            if (ax > 0.9f) {
                c = mix(c, ax < 0.96f ? red : white, 0.9f);
            }
            // Distance from the roundel's centre, at 0.66 out and z = -0.27 on either wing. The
            // rings replace the plating instead of mixing with it: red to 0.045, white to 0.085,
            // navy to 0.115 and a white rim to 0.125.
            const float d = std::sqrt((ax - 0.66f) * (ax - 0.66f) + (z + 0.27f) * (z + 0.27f));
            if (d < 0.125f) {
                c = d < 0.045f ? red : (d < 0.085f ? white : (d < 0.115f ? navy : white));
            }
        }
    }
    // Side view: the cheat line along the fuselage, the nose band and radome, panel seams.
    const auto side = pixels(Side);
    metalPlate(image, side[0], side[1], side[2], side[3], rgb(0.7f, 0.72f, 0.76f), 0.07f, 7);
    for (int py = side[1]; py < side[3]; ++py) {
        for (int px = side[0]; px < side[2]; ++px) {
            // In this view z grows from left to right, so the nose is on the right, and y falls
            // from the top row down. The band and radome use the same z limits as the plan view
            // and must change together with it, or the paint would not meet between the two views.
            const float z = MinZ + (px + 0.5f - side[0]) / (side[2] - side[0]) * (MaxZ - MinZ);
            const float y = MaxY - (py + 0.5f - side[1]) / (side[3] - side[1]) * (MaxY - MinY);
            Colour& c = image.at(px, py);
            if (std::fabs(y + 0.005f) < 0.018f && z > -0.56f && z < 1.0f) {
                c = mix(c, navy, 0.92f);
            } else if (std::fabs(y + 0.005f) < 0.024f && z > -0.56f && z < 1.0f) {
                c = mix(c, white, 0.8f);
            }
            if (z > 1.0f && z < 1.08f) {
                c = mix(c, red, 0.92f);
            }
            if (z > 1.28f) {
                c = radome;
            }
            // Seams 0.006 wide repeat every 0.26 along the hull. Adding 10 keeps the argument
            // positive: fmod keeps the sign of its first argument, so a negative z would give a
            // negative remainder and pass the test below everywhere. With it, z = -0.1 gives 9.9,
            // a remainder of 0.02 and no seam.
            const float station = std::fmod(z + 10.0f, 0.26f);
            if (station < 0.006f && z < 1.0f) {
                c = mix(c, seam, 0.6f);
            }
        }
    }
    // Gunmetal for the pods and fins, with warning chevrons.
    const auto metal = pixels(Metal);
    metalPlate(image, metal[0], metal[1], metal[2], metal[3], rgb(0.3f, 0.32f, 0.35f), 0.15f, 9);
    // This continues the generator used for the plan view, so a change to the seams there moves
    // these too.
    panelLines(image, metal[0], metal[1], metal[2], metal[3], 3, random, rgb(0.08f, 0.08f, 0.1f, 0.8f));
    for (int k = 0; k < 6; ++k) {
        const float x = metal[0] + 14.0f + k * 40.0f;
        image.drawLine(x, metal[3] - 20.0f, x + 16, metal[3] - 36.0f, 6, rgb(0.95f, 0.7f, 0.1f, 0.9f));
    }
    // Canopy glass: deep blue with a highlight.
    const auto glass = pixels(Glass);
    for (int y = glass[1]; y < glass[3]; ++y) {
        for (int x = glass[0]; x < glass[2]; ++x) {
            const float t = static_cast<float>(y - glass[1]) / (glass[3] - glass[1]);
            const Colour c = mix(rgb(0.25f, 0.5f, 0.8f), rgb(0.02f, 0.05f, 0.15f), t);
            // A soft diagonal streak centred where the bracket is zero: it starts 60 pixels from
            // the left in the top row and moves 2.4 pixels to the right with each row down.
            const float streak = std::exp(-std::pow((x - glass[0]) * 0.5f - (y - glass[1]) * 1.2f - 30.0f, 2.0f) / 60.0f);
            image.at(x, y) = mix(c, rgb(0.9f, 0.95f, 1.0f), streak * 0.7f);
        }
    }
    // Nozzles: a glowing ring; intakes: a dark throat with the fan's rings.
    const auto nozzle = pixels(Nozzle), intake = pixels(Intake);
    // The nozzle's width alone sets the scale for both pictures, and one loop fills them together.
    // This relies on the two regions being square and of the same size.
    const float half = (nozzle[2] - nozzle[0]) * 0.5f;
    for (int y = 0; y < nozzle[3] - nozzle[1]; ++y) {
        for (int x = 0; x < nozzle[2] - nozzle[0]; ++x) {
            const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            // In the corners r goes up to about 1.41, so it is held at 1 to stay on the rim
            // colour.
            image.at(nozzle[0] + x, nozzle[1] + y) = mix(rgb(1.0f, 0.85f, 0.5f), rgb(0.35f, 0.08f, 0.02f), std::min(1.0f, r));
            // The rings lie about 0.16 of the half-width apart, some six from the centre to the
            // side, and grow fainter outwards.
            const float ring = 0.5f + 0.5f * std::cos(r * 40.0f);
            image.at(intake[0] + x, intake[1] + y) = scaled(rgb(0.06f, 0.065f, 0.075f), 0.6f + 0.5f * ring * (1.0f - r * 0.5f));
        }
    }
    return image;
}

// The enemy's hull: crimson with darker mottling, black panel seams and tiger stripes, and
// bone-yellow warning chevrons; bright enough to read against black space.
Image marsHull() {
    Image image(256, 256);
    SeededRandom random(23);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            Vector3 p{x * 0.03f, y * 0.03f, 0.5f};
            float n = Noise::fbm(p, 4, 41);
            float ridge = Noise::ridged(p * 2.0f, 3, 43);
            Colour base = mix(rgb(0.8f, 0.17f, 0.09f), rgb(0.36f, 0.05f, 0.05f), smoothstep(-0.2f, 0.5f, n));
            // Squaring the ridge noise keeps the orange to the sharp crests: a ridge of 0.5 adds
            // only 7.5 percent of it, a ridge of 1 adds 30.
            base = mix(base, rgb(0.95f, 0.5f, 0.2f), ridge * ridge * 0.3f);
            image.at(x, y) = base;
        }
    }
    panelLines(image, 0, 0, 256, 256, 4, random, rgb(0.0f, 0.0f, 0.0f, 0.9f));
    // Jagged stripes down both edges, black and bone-yellow by turns, and a yellow band across.
    for (int k = 0; k < 9; ++k) {
        // Nine stripes 28 rows apart, from row 14 to the last one's end at row 248. The right-hand
        // line mirrors the left one, so the pair slopes the same way from both edges.
        float y = 14.0f + k * 28.0f;
        const Colour stripe = k % 2 == 0 ? rgb(0.02f, 0.0f, 0.0f, 0.85f) : rgb(0.98f, 0.82f, 0.42f, 0.9f);
        image.drawLine(0, y, 60, y + 10, 4, stripe);
        image.drawLine(196, y + 10, 256, y, 4, stripe);
    }
    image.fillRect(120, 0, 136, 256, rgb(0.98f, 0.82f, 0.42f, 0.75f));
    return image;
}

Image marsGlow() {
    Image image(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            float n = Noise::fbm({x * 0.1f, y * 0.1f, 0.3f}, 3, 61);
            // Noise near zero gives an even mix of the two colours; its swings push the glow
            // towards orange or pale yellow.
            image.at(x, y) = mix(rgb(1.0f, 0.45f, 0.12f), rgb(1.0f, 0.92f, 0.65f), 0.5f + 0.5f * n);
        }
    }
    return image;
}

// ---- rocks ----

Image rock(int seed, Colour light, Colour dark, float craterCount) {
    Image image(256, 256);
    SeededRandom random(static_cast<uint64_t>(seed));
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // The picture spans six noise units each way. The seed shifts the slice as well as
            // choosing the pattern, and it also places the pits further down, so each seed gives
            // its own rock.
            Vector3 p{x / 256.0f * 6.0f, y / 256.0f * 6.0f, seed * 0.1f};
            float n = Noise::fbm(p, 6, seed);
            float grain = Noise::perlin(p * 12.0f, seed + 9) * 0.15f;
            float ridge = Noise::ridged(p * 0.8f, 3, seed + 2);
            // Noise and grain together can pass the ends of the colour ramp, hence the clamp: n =
            // 0.5 with a grain of 0.1 gives 0.9, while n = 1 would overshoot.
            Colour c = mix(dark, light, std::clamp(0.5f + 0.6f * n + grain, 0.0f, 1.0f));
            c = scaled(c, 0.8f + 0.35f * ridge);
            image.at(x, y) = c;
        }
    }
    // Soft pits: darker bowls with a faintly lit rim on one side, not drawn outlines.
    for (int i = 0; i < static_cast<int>(craterCount); ++i) {
        float cx = random.range(0, 256), cy = random.range(0, 256), r = random.range(4, 16);
        // The box reaches 1.4 radii because the rim, brightest at 1.05, has faded to about 0.3
        // percent there, so the cut-off does not show. Pits may hang over the picture's edge;
        // pixels outside are skipped.
        for (int y = static_cast<int>(cy - r * 1.4f); y <= static_cast<int>(cy + r * 1.4f); ++y) {
            for (int x = static_cast<int>(cx - r * 1.4f); x <= static_cast<int>(cx + r * 1.4f); ++x) {
                if (!image.contains(x, y)) {
                    continue;
                }
                float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
                float d = std::sqrt(dx * dx + dy * dy);
                // The sum dx + dy makes the bowl deeper towards the lower right, and the rim
                // brighter towards the upper left. The centre of a pit is darkened to 78 percent,
                // the rim gains about 21 percent at its upper left and only 3 at its lower right.
                float bowl = (1.0f - smoothstep(0.6f, 1.0f, d)) * (0.22f + 0.12f * (dx + dy));
                float rim = std::exp(-(d - 1.05f) * (d - 1.05f) * 30.0f) * 0.12f * (1.0f - 0.5f * (dx + dy));
                // The pixel's current colour is scaled, so overlapping pits deepen one another
                // instead of the last one winning.
                image.at(x, y) = scaled(image.at(x, y), 1.0f - bowl + rim);
            }
        }
    }
    return image;
}

// ---- satellite, debris ----

Image goldFoil() {
    Image image(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            Vector3 p{x * 0.05f, y * 0.05f, 0.2f};
            float crinkle = Noise::ridged(p, 4, 81);
            // The ridge noise runs along crests, which take the bright gold and leave darker folds
            // between them.
            Colour c = mix(rgb(0.55f, 0.38f, 0.1f), rgb(1.0f, 0.85f, 0.45f), crinkle);
            image.at(x, y) = c;
        }
    }
    for (int k = 0; k < 4; ++k) {
        image.fillRect(k * 64.0f, 0, k * 64.0f + 2, 256, rgb(0.3f, 0.2f, 0.05f, 0.6f));
    }
    return image;
}

Image solarPanel() {
    Image image(256, 256, rgb(0.75f, 0.78f, 0.82f));
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            // Cells repeat every 32 pixels but are 28 wide, so the light base colour shows as a
            // grid 4 pixels wide between neighbours.
            float x0 = col * 32.0f + 2, y0 = row * 32.0f + 2;
            for (int y = static_cast<int>(y0); y < static_cast<int>(y0 + 28); ++y) {
                for (int x = static_cast<int>(x0); x < static_cast<int>(x0 + 28); ++x) {
                    float t = (x - x0 + y - y0) / 56.0f;
                    image.at(x, y) = mix(rgb(0.1f, 0.2f, 0.55f), rgb(0.05f, 0.08f, 0.3f), t);
                }
            }
            image.drawLine(x0 + 14, y0, x0 + 14, y0 + 28, 0.8f, rgb(0.5f, 0.6f, 0.8f, 0.5f));
            image.drawLine(x0, y0 + 3, x0 + 28, y0 + 3, 0.6f, rgb(0.8f, 0.85f, 1.0f, 0.4f));
        }
    }
    return image;
}

Image plainWhite() {
    Image image(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            float n = Noise::fbm({x * 0.08f, y * 0.08f, 0.9f}, 3, 91);
            image.at(x, y) = scaled(rgb(0.88f, 0.89f, 0.9f), 1.0f + 0.05f * n);
        }
    }
    return image;
}

Image scorchedMetal() {
    Image image(128, 128);
    metalPlate(image, 0, 0, 128, 128, rgb(0.5f, 0.5f, 0.52f), 0.2f, 101);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Noise at or below zero leaves the metal bare; from there the soot thickens until
            // 0.5. The plate must already be painted, since soot and embers are mixed into it.
            float soot = smoothstep(0.0f, 0.5f, Noise::fbm({x * 0.04f, y * 0.04f, 3.0f}, 4, 103));
            Colour& c = image.at(x, y);
            c = mix(c, rgb(0.05f, 0.04f, 0.04f), soot * 0.85f);
            // Embers come after the soot so that they glow on top of it. Their high threshold
            // keeps them to small spots: noise of 0.625 gives half of their full 0.7 strength.
            float ember = smoothstep(0.55f, 0.7f, Noise::fbm({x * 0.09f, y * 0.09f, 5.0f}, 3, 107));
            c = mix(c, rgb(1.0f, 0.45f, 0.1f), ember * 0.7f);
        }
    }
    return image;
}

// ---- effects ----

Image laserBolt(Colour core, Colour edge) {
    Image image(64, 64, rgb(0, 0, 0));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            float dx = (x + 0.5f - 32) / 32, dy = (y + 0.5f - 32) / 32;
            float r = std::sqrt(dx * dx + dy * dy);
            float halo = std::pow(std::max(0.0f, 1.0f - r), 2.2f);
            // The core narrows quickly: its share is about two thirds at r = 0.1 and one fifth at
            // 0.2. It is mixed in after the halo, so the middle keeps the full core colour
            // whatever the halo's brightness.
            float hot = std::exp(-r * r * 40.0f);
            Colour c = scaled(edge, halo);
            c = mix(c, core, hot);
            image.at(x, y) = c;
        }
    }
    return image;
}

// The fireball's frames: sharp enough for an explosion that fills the screen up close, yet
// the sixty of them with their mip chains stay a small share of the game's memory (at 512
// pixels they doubled the game's peak resident size and its start-up time).
constexpr int ExplosionFrameSize = 256;

// One frame of the fireball at time t seconds (0..2). The quad is drawn 8 wide by 6 high, so the
// ball is painted narrower than tall to come out round.
Image explosionFrame(float t) {
    const int size = ExplosionFrameSize;
    Image image(size, size, rgb(0, 0, 0));
    // The ball expands fast and then slows: its radius is 0.2 at the start, about 0.59 after 0.2 s
    // and close to 0.82 at the end.
    float grow = 1.0f - std::exp(-t * 5.0f);
    float radius = 0.2f + 0.62f * grow;                     // of the half-size
    float heat = std::min(1.0f, t * 14.0f) * std::exp(-t * 1.5f);  // blooms fast, fades slow
    // Full strength until 1.3 s, then down to black at 2 s, so the last frames vanish without a
    // jump.
    float fade = 1.0f - smoothstep(1.3f, 2.0f, t);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float nx = (x + 0.5f - size * 0.5f) / (size * 0.5f) / 0.75f;
            float ny = (y + 0.5f - size * 0.5f) / (size * 0.5f);
            float r = std::sqrt(nx * nx + ny * ny);
            // The billows reach at most 0.52 past the ball's radius: nothing lies beyond.
            if (r > 1.4f || r > radius * 1.65f) {
                continue;
            }
            // Age is the third noise coordinate, so the billows change smoothly from one frame to
            // the next instead of jumping to a new pattern.
            Vector3 p{nx * 2.6f, ny * 2.6f, t * 0.9f};
            float billow = Noise::fbm(p, 5, 131);
            // The billows push the ball's edge in and out. At 0.9 of the radius, a billow of 0.4
            // gives 1.0 and the pixel stays black, while one of -0.4 gives 0.6 and lies well
            // inside the fire.
            float d = r / radius + 0.5f * billow - 0.1f;
            if (d >= 1.0f) {
                continue;
            }
            float cells = Noise::ridged(p * 1.3f + Vector3{0, 0, t * 0.5f}, 3, 137);
            float density = smoothstep(1.0f, 0.3f, d) * (0.55f + 0.45f * cells);
            if (density <= 0.0f) {
                continue;
            }
            // Hotter in the middle and early on; cools through orange to a dark red smoke, with
            // the billows' ridges glowing hotter than the folds between them.
            float temperature = density * (0.3f + 0.8f * heat) * (1.1f - 0.5f * r) + 0.25f * (cells - 0.5f) * heat;
            Colour c;
            // Neighbouring ranges share their end colours at 0.4 and 0.75, so the ramp has no
            // steps. A temperature of 0.575 lies halfway between orange and yellow. Change a
            // shared colour in both places.
            if (temperature > 0.75f) {
                c = mix(rgb(1.0f, 0.85f, 0.45f), rgb(1.0f, 1.0f, 0.92f), smoothstep(0.75f, 1.05f, temperature));
            } else if (temperature > 0.4f) {
                c = mix(rgb(0.95f, 0.38f, 0.06f), rgb(1.0f, 0.85f, 0.45f), smoothstep(0.4f, 0.75f, temperature));
            } else {
                c = mix(rgb(0.12f, 0.03f, 0.02f), rgb(0.95f, 0.38f, 0.06f), smoothstep(0.05f, 0.4f, temperature));
            }
            // Thin fire and fading both darken towards the black background, so the edge needs no
            // separate blending.
            image.at(x, y) = scaled(c, density * fade);
        }
    }
    // Sparks flying out in the first half second.
    if (t < 0.6f) {
        // Each frame starts the same sequence afresh, so spark k has the same angle and speed
        // throughout and only its distance grows with age. Another seed per frame, or a draw that
        // depends on t, would make the sparks jump about.
        SeededRandom random(777);
        for (int k = 0; k < 28; ++k) {
            float angle = random.range(0, 2 * Pi);
            float speed = random.range(0.6f, 1.0f);
            float dist = speed * (0.15f + t * 1.4f);
            // Reaches zero at 0.6 s, where the sparks stop being drawn, so they do not vanish
            // abruptly.
            float bright = (1.0f - t / 0.6f);
            // The 0.75 narrows the sparks' circle in the same way as the ball, so both come out
            // round on the wide quad.
            float cx = size * 0.5f + std::cos(angle) * dist * size * 0.5f * 0.75f;
            float cy = size * 0.5f + std::sin(angle) * dist * size * 0.5f;
            image.addGlow(cx, cy, size / 48.0f, scaled(rgb(1.0f, 0.8f, 0.4f), bright));
        }
    }
    return image;
}

// The fireball's frames as JPEG files, frame i (from 1) showing the age (i - 1) / 30 s. They are
// many and large, so they are painted side by side on the machine's cores: each depends on its
// age alone, so the files are the same however the work is shared out.
std::vector<std::vector<uint8_t>> explosionFrames() {
    // The list has its full size before any thread starts. Each worker then writes to its own
    // elements, which needs no lock, and nothing is reallocated under the others.
    std::vector<std::vector<uint8_t>> files(ExplosionFrameCount);
    // hardware_concurrency may return 0 when the count is unknown; the clamp then leaves one
    // worker, this thread.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::atomic<int> next{0};
    auto paint = [&files, &next] {
        // The atomic increment hands each index to exactly one worker. Slow frames do not hold the
        // others up, as a worker takes the next index when it is ready.
        for (int i = next++; i < ExplosionFrameCount; i = next++) {
            files[static_cast<size_t>(i)] = explosionFrame(static_cast<float>(i) / 30.0f).encodeJpeg(88);
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned k = 1; k < workers; ++k) {
        helpers.emplace_back(paint);
    }
    // The calling thread paints as well, which is why the helpers are counted from 1.
    paint();
    for (std::thread& helper : helpers) {
        // The helpers use files and next by reference, so they must end before this function
        // returns. Joining also makes their finished frames visible here.
        helper.join();
    }
    return files;
}

Image shockwave() {
    const int size = 256;
    Image image(size, size, rgb(0, 0, 0));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f - size * 0.5f) / (size * 0.5f), dy = (y + 0.5f - size * 0.5f) / (size * 0.5f);
            float r = std::sqrt(dx * dx + dy * dy);
            float angle = std::atan2(dy, dx);
            // Sampling the noise on a circle makes the ripple join where the angle jumps from pi
            // to -pi. Noise taken from the angle itself would leave a visible break on the left.
            float ripple = 0.85f + 0.15f * Noise::perlin({std::cos(angle) * 3, std::sin(angle) * 3, 0.5f}, 141);
            float ring = std::exp(-std::pow((r - 0.9f) / 0.035f, 2.0f)) * ripple;
            // A faint haze builds up from r = 0.2 towards the ring and ends just outside it, at
            // most a quarter as bright as full. The sum with the ring is held at 1 below.
            float inner = smoothstep(0.2f, 0.9f, r) * (1.0f - smoothstep(0.88f, 0.95f, r)) * 0.25f;
            Colour c = scaled(rgb(0.75f, 0.85f, 1.0f), std::min(1.0f, ring + inner));
            image.at(x, y) = c;
        }
    }
    return image;
}

Image smokePuff() {
    const int size = 64;
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f - 32) / 32, dy = (y + 0.5f - 32) / 32;
            float r = std::sqrt(dx * dx + dy * dy);
            float n = Noise::fbm({dx * 2.5f, dy * 2.5f, 0.7f}, 4, 151);
            // Noise shifts the distance before the ramp, which makes the outline ragged. With no
            // noise, r = 0.6 gives an alpha of 0.4, and the puff stays slightly see-through even
            // at its centre.
            float a = smoothstep(1.0f, 0.2f, r + 0.3f * n) * 0.8f;
            float shade = 0.55f + 0.25f * n;
            image.at(x, y) = rgb(shade, shade * 0.97f, shade * 0.95f, a);
        }
    }
    return image;
}

// ---- HUD ----

Image radarDisc() {
    const int size = 128;
    Image image(size, size);
    float c = size * 0.5f;
    image.fillCircle(c, c, 62, rgb(0.02f, 0.12f, 0.08f, 0.55f));
    for (float r : {20.0f, 40.0f}) {
        image.strokeCircle(c, c, r, 1.0f, rgb(0.3f, 1.0f, 0.5f, 0.35f));
    }
    image.strokeCircle(c, c, 61, 2.0f, rgb(0.4f, 1.0f, 0.6f, 0.9f));
    image.drawLine(c, 6, c, size - 6.0f, 1.0f, rgb(0.3f, 1.0f, 0.5f, 0.3f));
    image.drawLine(6, c, size - 6.0f, c, 1.0f, rgb(0.3f, 1.0f, 0.5f, 0.3f));
    for (int k = 0; k < 24; ++k) {
        float a = k * 2 * Pi / 24;
        // The 24 ticks are 15 degrees apart; each sixth, on the cross lines, is longer.
        float inner = k % 6 == 0 ? 52.0f : 56.0f;
        image.drawLine(c + std::cos(a) * inner, c + std::sin(a) * inner, c + std::cos(a) * 60, c + std::sin(a) * 60, 1.0f,
                       rgb(0.4f, 1.0f, 0.6f, 0.6f));
    }
    // The player's own marker at the centre.
    image.drawLine(c - 4, c + 3, c, c - 4, 1.5f, rgb(1, 1, 1, 0.9f));
    image.drawLine(c + 4, c + 3, c, c - 4, 1.5f, rgb(1, 1, 1, 0.9f));
    return image;
}

Image radarDot(Colour colour) {
    Image image(16, 16);
    // A faint disc behind the solid dot serves as its halo; the small white disc, set up and left,
    // is the highlight and has to come last.
    image.fillCircle(8, 8, 7, rgb(colour.r, colour.g, colour.b, 0.35f));
    image.fillCircle(8, 8, 4.5f, colour);
    image.fillCircle(7, 7, 1.8f, rgb(1, 1, 1, 0.8f));
    return image;
}

// Outline of the ship from above, 128 x 64, nose pointing up... the gauge is wide, so the ship lies
// nose right.
Image healthOutline() {
    Image image(128, 64);
    const Colour line = rgb(0.55f, 0.9f, 1.0f, 0.95f);
    const float pts[][2] = {{122, 32}, {96, 25}, {70, 22}, {56, 6}, {40, 4}, {36, 20}, {10, 22}, {6, 30},
                            {6, 34}, {10, 42}, {36, 44}, {40, 60}, {56, 58}, {70, 42}, {96, 39}};
    const int n = sizeof pts / sizeof pts[0];
    for (int i = 0; i < n; ++i) {
        const float* a = pts[i];
        // The remainder joins the last point back to the first. The points are mirrored about row
        // 32, so a moved point needs its partner moved too: (96, 25) belongs with (96, 39).
        const float* b = pts[(i + 1) % n];
        image.drawLine(a[0], a[1], b[0], b[1], 2.0f, line);
    }
    image.drawLine(80, 28, 104, 30, 1.2f, rgb(0.55f, 0.9f, 1.0f, 0.6f));
    image.drawLine(80, 36, 104, 34, 1.2f, rgb(0.55f, 0.9f, 1.0f, 0.6f));
    return image;
}

// The bars: every row alike, so a bar cut to any height looks the same; segments along x.
Image healthBar(Colour colour) {
    Image image(128, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The bar fades in over columns 8 to 14 and out over 114 to 120; columns outside that
            // are fully transparent.
            float edge = smoothstep(8.0f, 14.0f, static_cast<float>(x)) * (1.0f - smoothstep(114.0f, 120.0f, static_cast<float>(x)));
            // Segments of eight columns are followed by one dim column, first at x = 22 and then
            // every nine. Left of column 14 the remainder is zero or negative, so no gap falls
            // there.
            bool gap = (x - 14) % 9 == 8;
            float a = edge * (gap ? 0.15f : 0.55f);
            float shine = 0.85f + 0.15f * std::sin(x * 0.35f);
            image.at(x, y) = rgb(colour.r * shine, colour.g * shine, colour.b * shine, a);
        }
    }
    return image;
}

// ---- cockpit ----

struct PanelLight {
    // Top left corner and size in texels of the console picture. The colour is the lamp's full
    // brightness; both pictures scale it down when they paint it.
    float x, y, w, h;
    Colour colour;
};

// The console face: one picture for the whole band under the cowl (see cockpit_layout.h), with
// the bezels the displays and dials sit in, and its lamps; the light picture shares the layout,
// so each lamp lights its button. The band is about sixteen times as wide as it is high on the
// screen, so its texels are about square there.
void cockpitPanels(AssetStore& out) {
    using namespace cockpit;
    Image panel(PanelWidth, PanelHeight);
    // Black wherever there is no lamp, and the same size as the panel, so one set of texel
    // coordinates serves both.
    Image lights(PanelWidth, PanelHeight, rgb(0, 0, 0));
    metalPlate(panel, 0, 0, PanelWidth, PanelHeight, rgb(0.23f, 0.25f, 0.28f), 0.12f, 171);
    SeededRandom random(173);
    // Plate seams between the centre console and the sides, and across the sides.
    for (float x : {-1.45f, -0.76f, -CentreConsoleHalfWidth, CentreConsoleHalfWidth, 0.76f, 1.45f}) {
        panel.drawLine(panelX(x), 0, panelX(x), PanelHeight, 2.0f, rgb(0.05f, 0.05f, 0.07f, 0.9f));
        panel.drawLine(panelX(x) + 1.5f, 0, panelX(x) + 1.5f, PanelHeight, 0.8f, rgb(1, 1, 1, 0.15f));
    }
    // Bevelled top edge, and a darker foot where the plain lower console begins.
    panel.fillRect(0, 0, PanelWidth, 4, rgb(0.55f, 0.57f, 0.6f, 0.8f));
    panel.fillRect(0, PanelHeight - 5, PanelWidth, PanelHeight, rgb(0.08f, 0.08f, 0.09f, 0.9f));

    // Texels per layout unit, measured down the console, to turn the dials' radii into texels.
    const float texelsPerY = PanelHeight / (ConsoleTop - ConsoleBottom);
    // Bezels for the displays, and for the dials of the later waves: until those are fitted a
    // cover plate with four screws fills the hole.
    for (const Rect& r : Displays) {
        // Layout heights grow upwards while picture rows grow downwards, so the rectangle's upper
        // edge y1 becomes the smaller row, y0.
        const float x0 = panelX(r.x0), x1 = panelX(r.x1), y0 = panelY(r.y1), y1 = panelY(r.y0);
        panel.fillRoundedRect(x0 - 7, y0 - 5, x1 + 7, y1 + 5, 6, rgb(0.1f, 0.105f, 0.115f));
        panel.strokeRoundedRect(x0 - 7, y0 - 5, x1 + 7, y1 + 5, 6, 1.2f, rgb(0.55f, 0.57f, 0.6f, 0.7f));
        panel.fillRect(x0, y0, x1, y1, rgb(0.02f, 0.025f, 0.03f));
    }
    for (const Dial& dial : Dials) {
        const float cx = panelX(dial.x), cy = panelY(dial.y), r = dial.radius * texelsPerY;
        panel.fillCircle(cx, cy, r + 5, rgb(0.1f, 0.105f, 0.115f));
        panel.strokeCircle(cx, cy, r + 5, 1.2f, rgb(0.55f, 0.57f, 0.6f, 0.7f));
        panel.fillCircle(cx, cy, r, rgb(0.3f, 0.31f, 0.34f));
        for (int k = 0; k < 4; ++k) {
            // The four screws sit on the diagonals, at 45 degrees and each quarter turn from
            // there.
            const float a = Pi * 0.25f + k * Pi * 0.5f;
            panel.fillCircle(cx + std::cos(a) * r * 0.7f, cy + std::sin(a) * r * 0.7f, 1.8f, rgb(0.12f, 0.12f, 0.13f));
        }
    }
    // The groove the speed bar runs in, lit along its lower lip.
    const float grooveBottom = panelY(SpeedBarBottom) + 2;
    panel.fillRoundedRect(panelX(0.0f) - 2, panelY(SpeedBarTop) - 2, panelX(SpeedBarLength) + 2, grooveBottom, 2,
                          rgb(0.07f, 0.075f, 0.085f));
    panel.drawLine(panelX(0.0f), grooveBottom, panelX(SpeedBarLength), grooveBottom, 1.0f, rgb(0.6f, 0.62f, 0.66f, 0.6f));

    // The lamps are gathered first and painted in one go afterwards, so both pictures get exactly
    // the same rectangles. Colours are drawn from the panel's generator as the list grows; a lamp
    // group that draws more or fewer values recolours the groups after it.
    std::vector<PanelLight> lamps;
    const Colour palette[] = {rgb(0.2f, 1.0f, 0.3f), rgb(1.0f, 0.65f, 0.1f), rgb(0.25f, 0.6f, 1.0f), rgb(1.0f, 0.2f, 0.15f)};
    // An indicator strip matching the speed bar on the left, and keypads beside the displays.
    for (float x = -SpeedBarLength; x < -0.04f; x += 0.033f) {
        // One draw in three, on average, gives an amber lamp; the rest are green.
        lamps.push_back({panelX(x), panelY(SpeedBarTop) - 1, 14, 5, palette[random.below(3) == 0 ? 1 : 0]});
    }
    for (float side : {-1.0f, 1.0f}) {
        const float x0 = side < 0 ? -0.535f : 0.455f;
        for (int k = 0; k < 6; ++k) {
            // The remainder picks the column and the whole quotient the row: k = 5 is the
            // right-hand key of the third row, 44 texels below the first.
            lamps.push_back({panelX(x0 + (k % 2) * 0.045f), panelY(-0.525f) + (k / 2) * 22.0f, 14, 14, palette[2]});
        }
    }
    // Button banks and switches on the side consoles, beyond the dials.
    for (float side : {-1.0f, 1.0f}) {
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 12; ++col) {
                const float x = side < 0 ? -1.4f + col * 0.05f : 0.8f + col * 0.05f;
                lamps.push_back({panelX(x), panelY(-0.515f) + row * 20.0f, 20, 11, palette[random.below(4)]});
            }
        }
    }
    for (const PanelLight& lamp : lamps) {
        panel.fillRoundedRect(lamp.x - 2, lamp.y - 2, lamp.x + lamp.w + 2, lamp.y + lamp.h + 2, 2, rgb(0.05f, 0.05f, 0.06f));
        // On the panel a lamp is shown unlit, at a quarter of its colour, inside a dark surround 2
        // texels wider. The light picture has it at 0.9 with a glow spilling past its edges.
        panel.fillRoundedRect(lamp.x, lamp.y, lamp.x + lamp.w, lamp.y + lamp.h, 2, scaled(lamp.colour, 0.25f));
        lights.fillRoundedRect(lamp.x, lamp.y, lamp.x + lamp.w, lamp.y + lamp.h, 2, scaled(lamp.colour, 0.9f));
        lights.addGlow(lamp.x + lamp.w * 0.5f, lamp.y + lamp.h * 0.5f, lamp.w * 1.2f, scaled(lamp.colour, 0.35f));
    }
    for (float side : {-1.0f, 1.0f}) {
        for (int k = 0; k < 10; ++k) {
            const float x = panelX(side < 0 ? -1.38f + k * 0.058f : 0.82f + k * 0.058f), y = panelY(-0.675f);
            panel.fillCircle(x, y, 5, rgb(0.1f, 0.1f, 0.11f));
            panel.drawLine(x, y, x + 3, y - 12, 3, rgb(0.75f, 0.77f, 0.8f));
        }
    }
    jpeg(out, "cockpitpanel.jpg", panel);
    jpeg(out, "cockpit-lights.jpg", lights);
}

Image cockpitFrame() {
    Image image(256, 256);
    metalPlate(image, 0, 0, 256, 256, rgb(0.2f, 0.21f, 0.24f), 0.15f, 181);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Bevel shading across each strip of the atlas.
            float across = std::fmod(x / 256.0f * 2.0f, 1.0f);
            // The shading repeats twice over the width, giving two strips of 128 pixels. Each goes
            // from 0.8 at its edges to 1.15 in the middle, as at x = 64.
            float bevel = 0.8f + 0.35f * std::sin(across * Pi);
            image.at(x, y) = scaled(image.at(x, y), bevel);
        }
    }
    for (int k = 0; k < 16; ++k) {
        image.fillCircle(8 + k * 16.0f, 12, 2.2f, rgb(0.5f, 0.5f, 0.55f));
        image.fillCircle(8 + k * 16.0f, 244, 2.2f, rgb(0.5f, 0.5f, 0.55f));
    }
    image.fillRect(0, 196, 256, 204, rgb(0.8f, 0.6f, 0.1f, 0.7f));
    return image;
}

Image gunSight() {
    Image image(512, 256, rgb(0, 0, 0));
    const Colour green = rgb(0.3f, 1.0f, 0.45f, 0.9f);
    // The sight fills the left 256 by 256 square; the right half is kept for the glints.
    float cx = 128, cy = 128;
    image.strokeCircle(cx, cy, 70, 2.5f, green);
    image.strokeCircle(cx, cy, 6, 2.0f, green);
    for (int k = 0; k < 4; ++k) {
        float a = k * Pi * 0.5f;
        image.drawLine(cx + std::cos(a) * 30, cy + std::sin(a) * 30, cx + std::cos(a) * 100, cy + std::sin(a) * 100, 2.5f, green);
    }
    for (int k = 0; k < 12; ++k) {
        // The half step of 15 degrees keeps these twelve ticks off the four cross arms.
        float a = k * Pi / 6 + Pi / 12;
        image.drawLine(cx + std::cos(a) * 64, cy + std::sin(a) * 64, cx + std::cos(a) * 76, cy + std::sin(a) * 76, 1.5f, green);
    }
    // Glass glints: faint diagonal bands on the right half.
    for (int y = 0; y < 256; ++y) {
        for (int x = 256; x < 512; ++x) {
            // s is constant along slanted lines, so each Gaussian of it draws a diagonal band: a
            // wide one at 150 and a thinner, fainter one at 175.
            float s = (x - 256) * 0.6f + y * 0.8f;
            float band = std::exp(-std::pow(s - 150.0f, 2.0f) / 120.0f) * 0.1f + std::exp(-std::pow(s - 175.0f, 2.0f) / 30.0f) * 0.06f;
            image.add(x, y, rgb(0.6f, 0.8f, 1.0f), band);
        }
    }
    return image;
}

Image gauges() {
    Image image(384, 128, rgb(0, 0, 0));
    const Colour faces[] = {rgb(0.05f, 0.08f, 0.06f), rgb(0.06f, 0.06f, 0.09f), rgb(0.09f, 0.06f, 0.05f)};
    const Colour marks[] = {rgb(0.4f, 1.0f, 0.5f), rgb(0.5f, 0.7f, 1.0f), rgb(1.0f, 0.7f, 0.3f)};
    const float needle[] = {0.3f, 0.7f, 0.55f};
    for (int g = 0; g < 3; ++g) {
        float cx = 64 + g * 128.0f, cy = 64;
        image.fillCircle(cx, cy, 63, rgb(0.55f, 0.56f, 0.6f));
        image.fillCircle(cx, cy, 56, faces[g]);
        for (int k = 0; k <= 20; ++k) {
            // The scale starts at the lower left, at 135 degrees with rows counted downwards, and
            // sweeps 270 degrees clockwise to the lower right. The 21 marks are 13.5 degrees
            // apart, each fifth one longer and thicker.
            float a = Pi * 0.75f + k * (Pi * 1.5f / 20);
            float inner = k % 5 == 0 ? 40.0f : 46.0f;
            image.drawLine(cx + std::cos(a) * inner, cy + std::sin(a) * inner, cx + std::cos(a) * 52, cy + std::sin(a) * 52,
                           k % 5 == 0 ? 2.5f : 1.2f, marks[g]);
        }
        image.strokeCircle(cx, cy, 30, 1.0f, scaled(marks[g], 0.5f));
        // The needle uses the scale's own start and sweep, so 0 is its first mark, 1 its last and
        // 0.5 points straight up. A change to one must be made to the other.
        float a = Pi * 0.75f + needle[g] * Pi * 1.5f;
        image.drawLine(cx, cy, cx + std::cos(a) * 46, cy + std::sin(a) * 46, 3.0f, rgb(1.0f, 0.3f, 0.2f));
        image.fillCircle(cx, cy, 6, rgb(0.7f, 0.7f, 0.72f));
        image.fillCircle(cx - 20, cy - 24, 10, rgb(1, 1, 1, 0.08f));
    }
    return image;
}

// The centre console's two displays, each twice as wide as it is high: a scope with a bar
// graph beside it, and a status screen.
Image displays() {
    Image image(1024, 256, rgb(0, 0, 0));
    // Left: a green scope with a sweep and blips...
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float dx = (x - 136) / 108.0f, dy = (y - 128) / 108.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r > 1.0f) {
                continue;
            }
            float angle = std::atan2(dy, dx);
            // Turns the angle into a share of a full turn, from 0 to 1, wrapping at -0.4 radians,
            // where the beam stands. Adding a whole turn first keeps fmod's argument positive. The
            // sixth power then leaves a short tail: a quarter turn behind the beam the brightness
            // has dropped from 0.5 to about 0.09.
            float sweep = std::fmod(angle + Pi * 2.0f + 0.4f, Pi * 2.0f) / (Pi * 2.0f);
            float trail = std::pow(sweep, 6.0f) * 0.5f;
            // Rings lie at each quarter of the radius. The shift of 0.02 centres the 0.04 wide
            // test on the ring, so both sides of it are lit.
            float grid = (std::fabs(std::fmod(r * 4.0f + 0.02f, 1.0f)) < 0.04f) ? 0.35f : 0.0f;
            image.add(x, y, rgb(0.2f, 1.0f, 0.35f), 0.06f + trail + grid);
        }
    }
    image.addGlow(178, 90, 8, rgb(0.6f, 1.0f, 0.6f));
    image.addGlow(104, 150, 6, rgb(0.6f, 1.0f, 0.6f));
    // ...and a bar graph of the ship's systems.
    SeededRandom random(191);
    for (int k = 0; k < 8; ++k) {
        float x = 282.0f + k * 27.0f, level = random.range(0.3f, 0.95f);
        image.fillRect(x, 40, x + 18, 216, rgb(0.2f, 1.0f, 0.35f, 0.12f));
        // Bars grow up from row 216 and are at most 176 rows high: a level of 0.5 starts at row
        // 128.
        image.fillRect(x, 216 - 176 * level, x + 18, 216, rgb(0.3f, 1.0f, 0.45f, 0.75f));
    }
    image.strokeRoundedRect(6, 8, 506, 248, 8, 2, rgb(0.3f, 1.0f, 0.45f, 0.45f));
    // Right: amber status lines of "text".
    for (int row = 0; row < 9; ++row) {
        float y = 30.0f + row * 22.0f;
        // The longest line ends its word starts before column 988, and a word is under 10 wide, so
        // the text stays inside the frame at 1018.
        float length = random.range(140, 440);
        for (float x = 548; x < 548 + length; x += random.range(8, 16)) {
            float w = random.range(4, 10);
            image.fillRect(x, y, x + w, y + 8, rgb(1.0f, 0.65f, 0.15f, 0.8f));
        }
    }
    image.strokeRoundedRect(518, 8, 1018, 248, 8, 2, rgb(1.0f, 0.6f, 0.1f, 0.6f));
    return image;
}

Image speedBar() {
    Image image(256, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 256; ++x) {
            float t = x / 255.0f;
            // Both halves meet in the same yellow at t = 0.5, so the ramp from green to red has no
            // step.
            Colour c = t < 0.5f ? mix(rgb(0.1f, 0.9f, 0.3f), rgb(1.0f, 0.9f, 0.1f), t * 2.0f)
                                : mix(rgb(1.0f, 0.9f, 0.1f), rgb(1.0f, 0.2f, 0.1f), (t - 0.5f) * 2.0f);
            // The last three of each 16 columns are dim gaps. Lit columns are brightest in the
            // middle rows and fall to about half at the top and bottom, which makes the bar look
            // rounded.
            bool gap = x % 16 >= 13;
            float v = std::sin((y + 0.5f) / 16.0f * Pi);
            image.at(x, y) = scaled(c, gap ? 0.1f : 0.5f + 0.5f * v);
        }
    }
    return image;
}

// ---- station (unlit: light and shade are painted in) ----

Image stationFloor() {
    Image image(512, 512);
    metalPlate(image, 0, 0, 512, 512, rgb(0.24f, 0.25f, 0.27f), 0.12f, 201);
    for (int k = 0; k <= 8; ++k) {
        image.drawLine(k * 64.0f, 0, k * 64.0f, 512, 2, rgb(0.08f, 0.08f, 0.09f, 0.9f));
        image.drawLine(0, k * 64.0f, 512, k * 64.0f, 2, rgb(0.08f, 0.08f, 0.09f, 0.9f));
    }
    // Landing pad under the ship, in the middle of the floor.
    float cx = 256, cy = 341;
    image.strokeCircle(cx, cy, 110, 8, rgb(0.95f, 0.75f, 0.1f, 0.9f));
    image.strokeCircle(cx, cy, 80, 3, rgb(0.95f, 0.75f, 0.1f, 0.7f));
    image.drawLine(cx - 60, cy, cx + 60, cy, 4, rgb(0.95f, 0.75f, 0.1f, 0.7f));
    image.drawLine(cx, cy - 60, cx, cy + 60, 4, rgb(0.95f, 0.75f, 0.1f, 0.7f));
    // Guide stripe to the door and pools of light.
    image.fillRect(316, 320, 512, 330, rgb(0.95f, 0.75f, 0.1f, 0.6f));
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            float dx = (x - cx) / 220.0f, dy = (y - cy) / 260.0f;
            // The light is multiplied in last, so the painted markings darken with the floor
            // around them. It is 1.15 under the ship, where the pad is centred, and sinks towards
            // 0.55 far away.
            float pool = 0.55f + 0.6f * std::exp(-(dx * dx + dy * dy) * 2.0f);
            image.at(x, y) = scaled(image.at(x, y), pool);
        }
    }
    return image;
}

Image stationWall() {
    Image image(512, 256);
    metalPlate(image, 0, 0, 512, 256, rgb(0.32f, 0.34f, 0.38f), 0.1f, 211);
    for (int k = 0; k < 4; ++k) {
        float x = k * 128.0f;
        image.fillRect(x, 0, x + 10, 256, rgb(0.12f, 0.12f, 0.14f, 0.9f));
        image.fillRoundedRect(x + 24, 110, x + 104, 170, 6, rgb(0.05f, 0.07f, 0.12f));
        image.strokeRoundedRect(x + 24, 110, x + 104, 170, 6, 2, rgb(0.5f, 0.55f, 0.6f));
        // A window onto the stars.
        SeededRandom random(static_cast<uint64_t>(k) + 215);
        for (int s = 0; s < 14; ++s) {
            image.fillCircle(x + random.range(30, 98), random.range(116, 164), random.range(0.4f, 1.1f), rgb(0.9f, 0.9f, 1.0f, 0.9f));
        }
    }
    // Strip light near the top, its glow washing down the wall; dark kick plate at the bottom.
    for (int y = 0; y < 256; ++y) {
        // Brightness peaks at 1.2 in row 40 and falls to about 0.65 near the floor. The strip
        // light and kick plate are painted after this pass, so they keep their own colours.
        float glow = 0.65f + 0.55f * std::exp(-std::pow((y - 40.0f) / 50.0f, 2.0f));
        for (int x = 0; x < 512; ++x) {
            image.at(x, y) = scaled(image.at(x, y), glow);
        }
    }
    image.fillRect(0, 32, 512, 44, rgb(0.95f, 0.97f, 1.0f));
    image.fillRect(0, 220, 512, 256, rgb(0.1f, 0.1f, 0.11f, 0.85f));
    for (int k = 0; k < 16; ++k) {
        image.drawLine(k * 32.0f, 256, k * 32.0f + 18, 222, 6, rgb(0.9f, 0.7f, 0.1f, 0.6f));
    }
    return image;
}

Image stationCeiling() {
    Image image(256, 256);
    metalPlate(image, 0, 0, 256, 256, rgb(0.2f, 0.21f, 0.23f), 0.1f, 221);
    image.fillRoundedRect(64, 40, 192, 88, 6, rgb(0.6f, 0.62f, 0.65f));
    image.fillRoundedRect(70, 46, 186, 82, 4, rgb(1.0f, 0.98f, 0.92f));
    // The glow is added after the lamp and reaches well past it, so the ceiling around the fitting
    // brightens too.
    image.addGlow(128, 64, 110, rgb(0.25f, 0.25f, 0.22f));
    for (int k = 0; k <= 4; ++k) {
        image.drawLine(0, k * 64.0f, 256, k * 64.0f, 3, rgb(0.08f, 0.08f, 0.09f));
    }
    return image;
}

Image stationGirder() {
    Image image(128, 128);
    metalPlate(image, 0, 0, 128, 128, rgb(0.45f, 0.42f, 0.35f), 0.15f, 231);
    for (int k = 0; k < 4; ++k) {
        image.drawLine(0, k * 32.0f + 16, 128, k * 32.0f + 16, 1.5f, rgb(0.15f, 0.14f, 0.12f, 0.8f));
        image.fillCircle(16, k * 32.0f + 8, 2.5f, rgb(0.7f, 0.68f, 0.6f));
        image.fillCircle(112, k * 32.0f + 8, 2.5f, rgb(0.7f, 0.68f, 0.6f));
    }
    return image;
}

Image hazardStripes() {
    Image image(256, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            // The sum x + y gives diagonal stripes that repeat every 32 pixels. Both sides of the
            // picture are multiples of 32, so the stripes continue unbroken when it is repeated.
            bool yellow = static_cast<int>(std::floor((x + y) / 16.0f)) % 2 == 0;
            image.at(x, y) = yellow ? rgb(0.95f, 0.75f, 0.1f) : rgb(0.08f, 0.08f, 0.08f);
        }
    }
    for (int k = 0; k < 8; ++k) {
        image.addGlow(16 + k * 32.0f, 32, 10, rgb(1.0f, 0.3f, 0.1f));
        image.fillCircle(16 + k * 32.0f, 32, 4, rgb(1.0f, 0.5f, 0.3f));
    }
    return image;
}

Image marker(bool lead) {
    const int size = lead ? 64 : 128;
    Image image(size, size);
    if (lead) {
        const Colour c = rgb(1.0f, 0.8f, 0.2f, 0.95f);
        image.strokeCircle(32, 32, 22, 4, c);
        image.drawLine(32, 2, 32, 18, 4, c);
        image.drawLine(32, 46, 32, 62, 4, c);
        image.drawLine(2, 32, 18, 32, 4, c);
        image.drawLine(46, 32, 62, 32, 4, c);
        image.fillCircle(32, 32, 3, c);
    } else {
        const Colour c = rgb(0.35f, 1.0f, 0.45f, 0.95f);
        const float e = 6, l = 34;
        // Each entry is a corner, 6 pixels in from the picture's edges, with the signs that point
        // its two arms inwards. The arms are 34 long, so the top left bracket runs from 6 to 40.
        for (auto [x, y, sx, sy] : {std::tuple{e, e, 1.0f, 1.0f}, std::tuple{128 - e, e, -1.0f, 1.0f},
                                    std::tuple{e, 128 - e, 1.0f, -1.0f}, std::tuple{128 - e, 128 - e, -1.0f, -1.0f}}) {
            image.drawLine(x, y, x + sx * l, y, 5, c);
            image.drawLine(x, y, x, y + sy * l, 5, c);
        }
    }
    return image;
}

Image shade(float centre, float edge) {
    Image image(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            float dx = (x + 0.5f - 32) / 32, dy = (y + 0.5f - 32) / 32;
            // Dividing by the square root of 2 puts r = 1 at the corners. With r squared, the
            // middle of a side is halfway between the two alphas: shade(0.45, 0.65) gives 0.55
            // there.
            float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / 1.41421356f);
            image.at(x, y) = rgb(0, 0, 0, centre + (edge - centre) * r * r);
        }
    }
    return image;
}

}  // namespace

void TextureSet::generate(AssetStore& out) {
    jpeg(out, "shiphull.jpg", shipHull());
    jpeg(out, "marshull.jpg", marsHull());
    jpeg(out, "marsglow.jpg", marsGlow());
    jpeg(out, "flare.jpg", radialGlow(64, rgb(1.0f, 1.0f, 1.0f), rgb(0.3f, 0.55f, 1.0f), 2.0f));
    jpeg(out, "flare2.jpg", radialGlow(64, rgb(1.0f, 0.95f, 0.7f), rgb(1.0f, 0.3f, 0.05f), 2.0f));
    png(out, "target.png", marker(false));
    png(out, "lead.png", marker(true));
    // The first number seeds the rock and the last is its count of pits, so the four differ in
    // surface as well as in colour.
    jpeg(out, "rock1.jpg", rock(301, rgb(0.62f, 0.58f, 0.53f), rgb(0.2f, 0.18f, 0.16f), 14));
    jpeg(out, "rock2.jpg", rock(302, rgb(0.6f, 0.48f, 0.36f), rgb(0.22f, 0.15f, 0.1f), 8));
    jpeg(out, "rock3.jpg", rock(303, rgb(0.55f, 0.55f, 0.57f), rgb(0.12f, 0.12f, 0.14f), 22));
    jpeg(out, "rock4.jpg", rock(304, rgb(0.62f, 0.42f, 0.35f), rgb(0.18f, 0.1f, 0.09f), 10));
    jpeg(out, "satbody.jpg", goldFoil());
    jpeg(out, "satpanel.jpg", solarPanel());
    jpeg(out, "satdish.jpg", plainWhite());
    jpeg(out, "debris.jpg", scorchedMetal());

    // One painter makes the six faces and the reflection map. The names follow the face numbers
    // passed to paintFace, so their order must not change.
    SkyPainter sky;
    const char* const skyNames[6] = {"skyright.jpg", "skyleft.jpg", "skytop.jpg", "skybottom.jpg", "skyfront.jpg", "skyback.jpg"};
    for (int face = 0; face < 6; ++face) {
        jpeg(out, skyNames[face], sky.paintFace(face, 512), 92);
    }
    // The mirror hull can fill the screen: the reflection's highlights and horizon stay sharp.
    out.add("cubemap.dds", sky.cubeMapDds(256));

    jpeg(out, "laser.jpg", laserBolt(rgb(1.0f, 0.95f, 0.95f), rgb(1.0f, 0.15f, 0.25f)));
    jpeg(out, "marslaser.jpg", laserBolt(rgb(0.95f, 1.0f, 0.9f), rgb(0.2f, 1.0f, 0.2f)));
    std::vector<std::vector<uint8_t>> frames = explosionFrames();
    for (size_t i = 0; i < frames.size(); ++i) {
        // File numbers start at 1 while the list starts at 0. The encoded bytes are moved out, so
        // frames holds nothing useful after the loop.
        out.add("explosion" + std::to_string(i + 1) + ".jpg", std::move(frames[i]));
    }
    jpeg(out, "shockwave.jpg", shockwave());
    png(out, "smoke.png", smokePuff());

    png(out, "radar.png", radarDisc());
    png(out, "radardot0.png", radarDot(rgb(0.9f, 0.85f, 0.75f)));
    png(out, "radardot1.png", radarDot(rgb(0.3f, 0.8f, 1.0f)));
    png(out, "radardot2.png", radarDot(rgb(1.0f, 0.25f, 0.2f)));
    png(out, "radardot3.png", radarDot(rgb(1.0f, 0.9f, 0.2f)));
    png(out, "shiph.png", healthOutline());
    png(out, "health-full.png", healthBar(rgb(0.25f, 1.0f, 0.35f)));
    png(out, "health-lose.png", healthBar(rgb(1.0f, 0.3f, 0.15f)));

    cockpitPanels(out);
    jpeg(out, "cockpitframe.jpg", cockpitFrame());
    out.add("cockpitsight.jpg", gunSightFile());
    jpeg(out, "cockpitgauges.jpg", gauges());
    jpeg(out, "cockpitscreens.jpg", displays());
    jpeg(out, "cockpitspeed.jpg", speedBar());
    png(out, "black.png", shade(0.45f, 0.65f));
    png(out, "black2.png", shade(0.62f, 0.82f));

    jpeg(out, "stationfloor.jpg", stationFloor());
    jpeg(out, "stationwall.jpg", stationWall());
    jpeg(out, "stationceiling.jpg", stationCeiling());
    jpeg(out, "stationframe.jpg", stationGirder());
    jpeg(out, "stationdoor.jpg", hazardStripes());
}

// Gives the encoded sight picture without a store; generate calls it too, so both ways yield the
// same file.
std::vector<uint8_t> TextureSet::gunSightFile() { return gunSight().encodeJpeg(90); }

}  // namespace zarnith::assetgen
