// An RGBA picture in floats (straight alpha, 0..1) with the drawing operations the generator
// needs, and its encoding to PNG or JPEG bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarnith::assetgen {

struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

constexpr Colour rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }
Colour mix(const Colour& a, const Colour& b, float t);
Colour scaled(const Colour& c, float s);  // scales r, g, b

class Image {
public:
    Image() = default;
    Image(int width, int height, Colour fill = {0.0f, 0.0f, 0.0f, 0.0f});

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    Colour& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const Colour& at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Bilinear sample at pixel coordinates (centres at +0.5), clamped to the edges.
    Colour sample(float x, float y) const;

    // "Over" compositing of c with extra coverage 0..1; outside pixels are ignored.
    void blend(int x, int y, const Colour& c, float coverage = 1.0f);
    // Adds c's colour times coverage (for glows on opaque pictures); alpha is kept.
    void add(int x, int y, const Colour& c, float coverage = 1.0f);

    void fill(const Colour& c);
    void fillRect(float x0, float y0, float x1, float y1, const Colour& c);
    // Anti-aliased shapes; coordinates in pixels, pixel centres at +0.5.
    void fillCircle(float cx, float cy, float radius, const Colour& c);
    void strokeCircle(float cx, float cy, float radius, float thickness, const Colour& c);
    void drawLine(float x0, float y0, float x1, float y1, float thickness, const Colour& c);
    void fillRoundedRect(float x0, float y0, float x1, float y1, float radius, const Colour& c);
    void strokeRoundedRect(float x0, float y0, float x1, float y1, float radius, float thickness,
                           const Colour& c);
    // Soft additive glow: c × falloff^2 out to radius.
    void addGlow(float cx, float cy, float radius, const Colour& c);
    // Composites src over this picture with its top-left corner at (x, y).
    void draw(const Image& src, int x, int y, float opacity = 1.0f);

    // Box-filtered reduction by an integer factor (for supersampled drawing).
    Image downsampled(int factor) const;
    // Separable box blur of all four channels, repeated passes approximate a gaussian.
    Image blurred(int radius, int passes = 2) const;

    std::vector<uint8_t> encodePng(bool withAlpha = true) const;
    // A PNG or JPEG file decoded as the game's picture reader decodes it; empty when it cannot be.
    static Image decoded(const std::vector<uint8_t>& file);
    std::vector<uint8_t> encodeJpeg(int quality = 92) const;
    // 8-bit RGBA (or RGB) bytes, rounded and clamped.
    std::vector<uint8_t> bytes(int channels) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Colour> pixels_;
};

}  // namespace zarnith::assetgen
