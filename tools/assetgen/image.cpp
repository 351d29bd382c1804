/*
 * Draws shapes into a float picture and converts it to and from 8-bit file bytes. Circles, lines
 * and rounded rectangles scan a box around the shape, measure a signed distance at each pixel
 * centre, turn it into coverage and hand it to blend, which clips and composites. Glows go through
 * add instead, which can push colours above 1; colours are clamped only when bytes converts them
 * for the encoders. Pixels hold straight alpha, so blend and downsampled weigh colours by alpha
 * and divide it out again.
 */
#include "assetgen/image.h"

#include <algorithm>
#include <cmath>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The decoder the game reads its pictures with, for what the generator needs to know of a file
// it wrote.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zarnith::assetgen {

namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Clamping comes first because added glows can exceed 1 and would wrap around in a byte. Rounds to
// nearest: 0.5 becomes 127.5 and then 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// Distances are negative inside a shape. Coverage falls from 1 to 0 over one pixel centred on the
// edge: -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
float coverageFromDistance(float signedDistance) { return clamp01(0.5f - signedDistance); }

// Write callback for stb_image_write, with the output vector as context. It appends, since the
// encoder may deliver a file in several chunks.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* begin = static_cast<const uint8_t*>(data);
    out->insert(out->end(), begin, begin + size);
}

// Signed distance to a rounded rectangle: the distance to an inner box shrunk by r on each side,
// less r. For the box 0..10 on both axes with r = 2, the point (11, 5) has qx = 3 and qy = -3, so
// the result is 3 - 2 = 1, one pixel outside.
float roundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) * 0.5f;
    float cy = (y0 + y1) * 0.5f;
    // The radius should be at most half the shorter side, or these half extents turn negative.
    float hx = (x1 - x0) * 0.5f - r;
    float hy = (y1 - y0) * 0.5f - r;
    float qx = std::fabs(px - cx) - hx;
    float qy = std::fabs(py - cy) - hy;
    float ox = std::max(qx, 0.0f);
    float oy = std::max(qy, 0.0f);
    // The first term counts outside the inner box, the second inside it; one of them is zero at
    // any point.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

}  // namespace

Colour mix(const Colour& a, const Colour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Colour scaled(const Colour& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

Image::Image(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

Colour Image::sample(float x, float y) const {
    // Pixel centres lie at +0.5, so subtracting it turns a position into an index: x = 2.5 reads
    // column 2 alone, x = 3.0 averages columns 2 and 3. The picture must have at least one pixel,
    // or the clamp range is inverted.
    float fx = std::clamp(x - 0.5f, 0.0f, static_cast<float>(width_ - 1));
    float fy = std::clamp(y - 0.5f, 0.0f, static_cast<float>(height_ - 1));
    int x0 = static_cast<int>(fx);
    int y0 = static_cast<int>(fy);
    int x1 = std::min(x0 + 1, width_ - 1);
    int y1 = std::min(y0 + 1, height_ - 1);
    float tx = fx - static_cast<float>(x0);
    float ty = fy - static_cast<float>(y0);
    Colour top = mix(at(x0, y0), at(x1, y0), tx);
    Colour bottom = mix(at(x0, y1), at(x1, y1), tx);
    return mix(top, bottom, ty);
}

// Straight-alpha "over". Red at alpha 0.5 on blue at alpha 0.5 gives outA = 0.75 and keep = 0.25,
// hence red 0.5 / 0.75 = 0.67 and blue 0.33. Drawing methods rely on the bounds check here and may
// pass coordinates outside the picture.
void Image::blend(int x, int y, const Colour& c, float coverage) {
    if (!contains(x, y)) {
        return;
    }
    float sa = clamp01(c.a * coverage);
    if (sa <= 0.0f) {
        return;
    }
    Colour& d = at(x, y);
    float outA = sa + d.a * (1.0f - sa);
    if (outA <= 0.0f) {
        d = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    float keep = d.a * (1.0f - sa);
    d.r = (c.r * sa + d.r * keep) / outA;
    d.g = (c.g * sa + d.g * keep) / outA;
    d.b = (c.b * sa + d.b * keep) / outA;
    d.a = outA;
}

void Image::add(int x, int y, const Colour& c, float coverage) {
    if (!contains(x, y)) {
        return;
    }
    Colour& d = at(x, y);
    // The sum is left unclamped, so overlapping glows accumulate beyond 1 and saturate on export.
    d.r += c.r * coverage;
    d.g += c.g * coverage;
    d.b += c.b * coverage;
}

void Image::fill(const Colour& c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Image::fillRect(float x0, float y0, float x1, float y1, const Colour& c) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)));
    int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        // Coverage is the pixel's overlap with the rectangle on each axis, multiplied. A bar from
        // 5.5 to 6.5 gives pixels 5 and 6 half coverage each. The clamp turns a negative overlap
        // from swapped corners into nothing drawn.
        float cy = clamp01(std::min(y + 1.0f, y1) - std::max(static_cast<float>(y), y0));
        for (int x = ix0; x < ix1; ++x) {
            float cx = clamp01(std::min(x + 1.0f, x1) - std::max(static_cast<float>(x), x0));
            blend(x, y, c, cx * cy);
        }
    }
}

void Image::fillCircle(float cx, float cy, float radius, const Colour& c) {
    // The extra pixel of margin leaves room for the soft edge, which ends half a pixel beyond the
    // radius.
    int x0 = static_cast<int>(std::floor(cx - radius - 1));
    int x1 = static_cast<int>(std::ceil(cx + radius + 1));
    int y0 = static_cast<int>(std::floor(cy - radius - 1));
    int y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float dx = x + 0.5f - cx;
            float dy = y + 0.5f - cy;
            blend(x, y, c, coverageFromDistance(std::sqrt(dx * dx + dy * dy) - radius));
        }
    }
}

void Image::strokeCircle(float cx, float cy, float radius, float thickness, const Colour& c) {
    float reach = radius + thickness + 1;
    for (int y = static_cast<int>(std::floor(cy - reach)); y <= static_cast<int>(std::ceil(cy + reach)); ++y) {
        for (int x = static_cast<int>(std::floor(cx - reach)); x <= static_cast<int>(std::ceil(cx + reach)); ++x) {
            float dx = x + 0.5f - cx;
            float dy = y + 0.5f - cy;
            // The band is centred on the radius: radius 10 with thickness 2 covers distances 9 to
            // 11.
            float d = std::fabs(std::sqrt(dx * dx + dy * dy) - radius) - thickness * 0.5f;
            blend(x, y, c, coverageFromDistance(d));
        }
    }
}

void Image::drawLine(float x0, float y0, float x1, float y1, float thickness, const Colour& c) {
    float half = thickness * 0.5f;
    int minX = static_cast<int>(std::floor(std::min(x0, x1) - half - 1));
    int maxX = static_cast<int>(std::ceil(std::max(x0, x1) + half + 1));
    int minY = static_cast<int>(std::floor(std::min(y0, y1) - half - 1));
    int maxY = static_cast<int>(std::ceil(std::max(y0, y1) + half + 1));
    float dx = x1 - x0;
    float dy = y1 - y0;
    float lengthSquared = dx * dx + dy * dy;
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            float px = x + 0.5f - x0;
            float py = y + 0.5f - y0;
            // Position of the nearest point along the segment, 0 at the start and 1 at the end.
            // Clamping it rounds the line's ends, and a line of zero length becomes a dot as wide
            // as the thickness.
            float t = lengthSquared > 0.0f ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0f, 1.0f) : 0.0f;
            float ex = px - dx * t;
            float ey = py - dy * t;
            blend(x, y, c, coverageFromDistance(std::sqrt(ex * ex + ey * ey) - half));
        }
    }
}

void Image::fillRoundedRect(float x0, float y0, float x1, float y1, float radius, const Colour& c) {
    // The scan is clipped to the picture before blending, with a pixel of margin for the soft
    // edge.
    for (int y = std::max(0, static_cast<int>(y0) - 1); y <= std::min(height_ - 1, static_cast<int>(y1) + 1); ++y) {
        for (int x = std::max(0, static_cast<int>(x0) - 1); x <= std::min(width_ - 1, static_cast<int>(x1) + 1); ++x) {
            blend(x, y, c, coverageFromDistance(roundedRectDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius)));
        }
    }
}

void Image::strokeRoundedRect(float x0, float y0, float x1, float y1, float radius, float thickness,
                              const Colour& c) {
    int reach = static_cast<int>(thickness) + 2;
    for (int y = std::max(0, static_cast<int>(y0) - reach); y <= std::min(height_ - 1, static_cast<int>(y1) + reach); ++y) {
        for (int x = std::max(0, static_cast<int>(x0) - reach); x <= std::min(width_ - 1, static_cast<int>(x1) + reach); ++x) {
            // Taking the absolute distance centres the stroke on the outline, half its thickness
            // on either side. A fill with the same corners and radius therefore ends in the middle
            // of the stroke.
            float d = std::fabs(roundedRectDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius)) - thickness * 0.5f;
            blend(x, y, c, coverageFromDistance(d));
        }
    }
}

void Image::addGlow(float cx, float cy, float radius, const Colour& c) {
    for (int y = static_cast<int>(std::floor(cy - radius)); y <= static_cast<int>(std::ceil(cy + radius)); ++y) {
        for (int x = static_cast<int>(std::floor(cx - radius)); x <= static_cast<int>(std::ceil(cx + radius)); ++x) {
            float dx = x + 0.5f - cx;
            float dy = y + 0.5f - cy;
            // Falls linearly from 1 at the centre to 0 at the radius, then is squared: halfway out
            // a glow adds a quarter of its colour. Points beyond the radius go negative and must
            // be skipped, as squaring would make them positive.
            float f = 1.0f - std::sqrt(dx * dx + dy * dy) / radius;
            if (f > 0.0f) {
                add(x, y, c, f * f);
            }
        }
    }
}

void Image::draw(const Image& src, int x, int y, float opacity) {
    for (int sy = 0; sy < src.height(); ++sy) {
        for (int sx = 0; sx < src.width(); ++sx) {
            // Opacity multiplies the source pixel's own alpha; parts of src that overhang this
            // picture are dropped by blend.
            blend(x + sx, y + sy, src.at(sx, sy), opacity);
        }
    }
}

Image Image::downsampled(int factor) const {
    // Whole division drops a remainder: 50 columns at factor 4 give 12, and the last two are not
    // read. The factor must be at least 1.
    Image out(width_ / factor, height_ / factor);
    float weight = 1.0f / static_cast<float>(factor * factor);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // Average colour weighted by alpha, so transparent pixels do not darken edges.
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < factor; ++j) {
                for (int i = 0; i < factor; ++i) {
                    const Colour& c = at(x * factor + i, y * factor + j);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            Colour& o = out.at(x, y);
            // Alpha is averaged over the whole block, colour only over its alpha. One opaque white
            // pixel among three transparent ones gives white at alpha 0.25, not dark grey. A fully
            // transparent block keeps the initial zeros, which avoids dividing by zero.
            o.a = a * weight;
            if (a > 0.0f) {
                o.r = r / a;
                o.g = g / a;
                o.b = b / a;
            }
        }
    }
    return out;
}

Image Image::blurred(int radius, int passes) const {
    Image current = *this;
    if (radius <= 0) {
        return current;
    }
    // Each pass blurs rows from current into temp, then columns from temp back into current. The
    // second buffer is needed because writing in place would feed blurred values into the
    // neighbours' sums.
    Image temp(width_, height_);
    // Two passes of radius 1 weigh five neighbours along an axis 1, 2, 3, 2, 1 ninths.
    float norm = 1.0f / static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                Colour sum{0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    // Positions past an edge repeat the edge pixel, so every sum has 2 * radius +
                    // 1 terms and norm stays valid.
                    const Colour& c = current.at(std::clamp(x + k, 0, width_ - 1), y);
                    sum.r += c.r; sum.g += c.g; sum.b += c.b; sum.a += c.a;
                }
                temp.at(x, y) = {sum.r * norm, sum.g * norm, sum.b * norm, sum.a * norm};
            }
        }
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                Colour sum{0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    const Colour& c = temp.at(x, std::clamp(y + k, 0, height_ - 1));
                    sum.r += c.r; sum.g += c.g; sum.b += c.b; sum.a += c.a;
                }
                current.at(x, y) = {sum.r * norm, sum.g * norm, sum.b * norm, sum.a * norm};
            }
        }
    }
    return current;
}

// Rows follow each other from the top without padding, the layout the encoders below expect. Any
// channel count other than 4 writes three bytes per pixel, so pass 3 or 4.
std::vector<uint8_t> Image::bytes(int channels) const {
    std::vector<uint8_t> out;
    out.reserve(pixels_.size() * static_cast<size_t>(channels));
    for (const Colour& c : pixels_) {
        out.push_back(toByte(c.r));
        out.push_back(toByte(c.g));
        out.push_back(toByte(c.b));
        if (channels == 4) {
            out.push_back(toByte(c.a));
        }
    }
    return out;
}

// Without alpha the channel is simply left out: colours are not composited onto a background
// first.
std::vector<uint8_t> Image::encodePng(bool withAlpha) const {
    int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> raw = bytes(channels);
    std::vector<uint8_t> out;
    stbi_write_png_to_func(appendBytes, &out, width_, height_, channels, raw.data(), width_ * channels);
    return out;
}

Image Image::decoded(const std::vector<uint8_t>& file) {
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels makes the buffer RGBA whatever the file holds, with alpha 255 where it
    // has none. The variable channels receives the file's own count and does not describe the
    // buffer.
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) return {};
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const stbi_uc* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            image.at(x, y) = rgb(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
        }
    }
    // The buffer belongs to the caller, so it is released once its pixels are copied.
    stbi_image_free(pixels);
    return image;
}

// JPEG has no alpha, so only the RGB bytes are passed on and transparent pixels appear in their
// stored colour.
std::vector<uint8_t> Image::encodeJpeg(int quality) const {
    std::vector<uint8_t> raw = bytes(3);
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(appendBytes, &out, width_, height_, 3, raw.data(), quality);
    return out;
}

}  // namespace zarnith::assetgen
