/*
 * Rasterises single lines of text glyph by glyph and composites them onto a picture. open must
 * succeed before text is measured or drawn, because glyph loads from the faces it opened and the
 * other methods rest on glyph. draw first gathers the whole line in a padded coverage mask, then
 * blends glow, shadow, outline and fill from that one mask, each over the one before. The size set
 * on a face is shared state, so glyph sets it again on each call.
 */
#include "assetgen/text_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace zarnith::assetgen {

namespace {

// Debian keeps the condensed and italic faces apart from the core ones.
struct FontFile {
    const char* name;
    const char* package;
};
// The order must match the FontFace enum, whose values index this table and the opened faces.
const FontFile FontFiles[] = {
    {"DejaVuSans.ttf", "fonts-dejavu-core"},
    {"DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVuSansCondensed-Bold.ttf", "fonts-dejavu-extra"},
    {"DejaVuSerif.ttf", "fonts-dejavu-core"},
    {"DejaVuSerif-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVuSerif-Italic.ttf", "fonts-dejavu-extra"},
    {"DejaVuSansMono.ttf", "fonts-dejavu-core"},
    {"DejaVuSansMono-Bold.ttf", "fonts-dejavu-core"},
};
constexpr int FaceCount = 8;

// Max filter of the alpha channel over a disc of the given radius.
Image dilate(const Image& mask, float radius) {
    Image out(mask.width(), mask.height());
    int r = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            float best = 0.0f;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    int sx = x + dx;
                    int sy = y + dy;
                    if (!mask.contains(sx, sy)) {
                        continue;
                    }
                    float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // The disc's rim is softened over one pixel: with radius 2, a neighbour 2
                    // pixels away counts half and one at 2.24 about a quarter.
                    float weight = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
                    best = std::max(best, mask.at(sx, sy).a * weight);
                }
            }
            out.at(x, y) = {1.0f, 1.0f, 1.0f, best};
        }
    }
    return out;
}

}  // namespace

struct TextPainter::Fonts {
    FT_Library library = nullptr;
    FT_Face faces[FaceCount] = {};
};

TextPainter::TextPainter() : fonts_(std::make_unique<Fonts>()) {}

TextPainter::~TextPainter() {
    // Faces go before the library, which would otherwise free them first. Null entries are faces
    // that open did not reach.
    for (FT_Face& face : fonts_->faces) {
        if (face) {
            FT_Done_Face(face);
        }
    }
    if (fonts_->library) {
        FT_Done_FreeType(fonts_->library);
    }
}

bool TextPainter::open(const std::string& fontDir, std::string& error) {
    if (FT_Init_FreeType(&fonts_->library) != 0) {
        error = "FreeType could not start";
        return false;
    }
    for (int i = 0; i < FaceCount; ++i) {
        std::string path = fontDir + "/" + FontFiles[i].name;
        if (FT_New_Face(fonts_->library, path.c_str(), 0, &fonts_->faces[i]) != 0) {
            error = "cannot load the font " + path + " (Debian package " + FontFiles[i].package + ")";
            // Faces loaded before the failure stay in fonts_ and are released by the destructor.
            return false;
        }
    }
    return true;
}

TextPainter::Glyph TextPainter::glyph(FontFace face, char c, int pixelSize) {
    Glyph g;
    FT_Face f = fonts_->faces[static_cast<int>(face)];
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize));
    // The cast keeps bytes above 127 from turning into negative character codes. A glyph that
    // fails to load returns with zero advance, so it takes no room in the line.
    if (FT_Load_Char(f, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) {
        return g;
    }
    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    g.coverage = Image(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        for (unsigned x = 0; x < bitmap.width; ++x) {
            float a = bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x] / 255.0f;
            g.coverage.at(static_cast<int>(x), static_cast<int>(y)) = {1.0f, 1.0f, 1.0f, a};
        }
    }
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // FreeType gives the advance in 1/64 pixel: 640 means 10 pixels.
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    return g;
}

float TextPainter::measure(FontFace face, const std::string& text, int pixelSize, float tracking) {
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        // Advances are rounded one by one, as draw does with its pen, so the measured width agrees
        // with the drawn line. Tracking is left out after the last letter.
        width += std::round(glyph(face, text[i], pixelSize).advance) + (i + 1 < text.size() ? tracking : 0.0f);
    }
    return width;
}

int TextPainter::capHeight(FontFace face, int pixelSize) { return glyph(face, 'H', pixelSize).top; }

int TextPainter::fitSize(FontFace face, const std::string& text, int maxSize, float maxWidth, float tracking) {
    int size = maxSize;
    // The search stops at 6 pixels even if the text is still too wide.
    while (size > 6 && measure(face, text, size, tracking) > maxWidth) {
        --size;
    }
    return size;
}

void TextPainter::draw(Image& target, FontFace face, const std::string& text, int pixelSize, float x, float y,
                       Align align, const TextStyle& style) {
    const float width = measure(face, text, pixelSize, style.tracking);
    const int cap = capHeight(face, pixelSize);
    // Margin for the effects around the letters: an outline of 1.5, glow radius 4 and shadow
    // offset 2 give 2 + 8 + 2 + 2 = 14 pixels.
    const int pad = static_cast<int>(std::ceil(style.outlineWidth)) + style.glowRadius * 2 + style.shadowOffset + 2;
    const int ascent = pixelSize + pad;
    const int descent = pixelSize / 2 + pad;
    Image mask(static_cast<int>(std::ceil(width)) + 2 * pad + pixelSize, ascent + descent);
    float pen = static_cast<float>(pad);
    for (char c : text) {
        Glyph g = glyph(face, c, pixelSize);
        int ox = static_cast<int>(std::round(pen)) + g.left;
        int oy = ascent - g.top;
        for (int gy = 0; gy < g.coverage.height(); ++gy) {
            for (int gx = 0; gx < g.coverage.width(); ++gx) {
                if (mask.contains(ox + gx, oy + gy)) {
                    Colour& m = mask.at(ox + gx, oy + gy);
                    // Where neighbouring glyphs overlap, their coverage adds up but is held at
                    // full.
                    m = {1.0f, 1.0f, 1.0f, std::min(1.0f, m.a + g.coverage.at(gx, gy).a)};
                }
            }
        }
        pen += std::round(g.advance) + style.tracking;
    }

    float left = x;
    if (align == Align::Centre) {
        left = x - width * 0.5f;
    } else if (align == Align::Right) {
        left = x - width;
    }
    const int originX = static_cast<int>(std::round(left)) - pad;
    // Row ascent of the mask is the baseline, so this puts it on the target's row y.
    const int originY = static_cast<int>(std::round(y)) - ascent;

    auto composite = [&](const Image& layer, const Colour& colour, int dx, int dy) {
        for (int my = 0; my < layer.height(); ++my) {
            for (int mx = 0; mx < layer.width(); ++mx) {
                float a = layer.at(mx, my).a;
                if (a > 0.0f) {
                    target.blend(originX + mx + dx, originY + my + dy, colour, a);
                }
            }
        }
    };
    if (style.glow.a > 0.0f && style.glowRadius > 0) {
        // The glow starts from the outlined shape, otherwise a wide outline would hide much of it;
        // the shadow does the same.
        Image spread = style.outlineWidth > 0.0f ? dilate(mask, style.outlineWidth) : mask;
        composite(spread.blurred(style.glowRadius, 3), style.glow, 0, 0);
    }
    if (style.shadow.a > 0.0f && style.shadowOffset > 0) {
        Image spread = style.outlineWidth > 0.0f ? dilate(mask, style.outlineWidth) : mask;
        composite(spread.blurred(1, 1), style.shadow, style.shadowOffset, style.shadowOffset);
    }
    if (style.outline.a > 0.0f && style.outlineWidth > 0.0f) {
        composite(dilate(mask, style.outlineWidth), style.outline, 0, 0);
    }
    // Fill with a vertical gradient from the cap height down to the baseline.
    for (int my = 0; my < mask.height(); ++my) {
        // Rows above the cap height keep the top colour and descenders the bottom one. With ascent
        // 40 and cap 20, row 30 is halfway. The max avoids a division by zero when the cap height
        // is 0.
        float t = std::clamp(static_cast<float>(my - (ascent - cap)) / static_cast<float>(std::max(cap, 1)), 0.0f, 1.0f);
        Colour fill = mix(style.top, style.bottom, t);
        for (int mx = 0; mx < mask.width(); ++mx) {
            float a = mask.at(mx, my).a;
            if (a > 0.0f) {
                target.blend(originX + mx, originY + my, fill, a);
            }
        }
    }
}

}  // namespace zarnith::assetgen
