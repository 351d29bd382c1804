/*
 * Paints the icon from layers laid out in 256-pixel design units: dark panel, stars, two discs,
 * letter and frame. Later layers cover earlier ones, so their order matters. Sizes up to 128 are
 * painted at a whole multiple and averaged down to the exact size.
 */
#include "assetgen/icon_painter.h"

#include <algorithm>
#include <cmath>

#include "assetgen/seeded_random.h"

namespace zarnith::assetgen {

namespace {

constexpr int DesignSize = 256;

Image paintAt(TextPainter& text, int size) {
    const float k = static_cast<float>(size) / DesignSize;
    Image image(size, size);
    image.fillRoundedRect(8 * k, 8 * k, 248 * k, 248 * k, 44 * k, rgb(0.02f, 0.03f, 0.1f));
    SeededRandom random(505);
    for (int star = 0; star < 60; ++star) {
        const float x = random.range(24, 232);
        const float y = random.range(24, 232);
        const float radius = random.range(0.5f, 1.6f);
        // The floor of half a pixel keeps the smallest stars visible when k is below 1.
        image.fillCircle(x * k, y * k, std::max(radius * k, 0.5f), rgb(1, 1, 1, 0.9f));
    }
    image.fillCircle(176 * k, 84 * k, 46 * k, rgb(0.95f, 0.6f, 0.3f));
    image.fillCircle(192 * k, 72 * k, 42 * k, rgb(0.6f, 0.25f, 0.35f, 0.55f));
    TextStyle s;
    s.top = rgb(1.0f, 1.0f, 1.0f);
    s.bottom = rgb(1.0f, 0.55f, 0.15f);
    s.outline = rgb(0.02f, 0.04f, 0.12f, 0.95f);
    s.outlineWidth = 3.0f * k;
    s.glow = rgb(1.0f, 0.4f, 0.1f, 0.9f);
    s.glowRadius = std::max(1, static_cast<int>(std::lround(6 * k)));
    s.tracking = 2.0f * k;
    text.draw(image, FontFace::SansBold, "Z", static_cast<int>(std::lround(190 * k)), 120 * k, 200 * k, Align::Centre,
              s);
    image.strokeRoundedRect(8 * k, 8 * k, 248 * k, 248 * k, 44 * k, 4 * k, rgb(0.4f, 0.65f, 1.0f));
    return image;
}

}  // namespace

const std::vector<int>& IconPainter::themeSizes() {
    static const std::vector<int> sizes{16, 32, 48, 64, 128, 256, 512};
    return sizes;
}

Image IconPainter::paint(TextPainter& text, int size) {
    // Whole division keeps the reduction exact: size 48 gives factor 5, a 240-pixel painting and
    // 48 pixels again. From 129 up the factor is 1. The size must be positive.
    const int factor = std::max(1, DesignSize / size);
    Image large = paintAt(text, size * factor);
    return factor == 1 ? large : large.downsampled(factor);
}

}  // namespace zarnith::assetgen
