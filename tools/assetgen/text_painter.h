// Draws text with FreeType and the DejaVu fonts: single lines with fill gradients, outlines,
// drop shadows and glows, for the message pictures and the font sheet.
#pragma once

#include <memory>
#include <string>

#include "assetgen/image.h"

namespace zarnith::assetgen {

enum class FontFace { Sans, SansBold, SansCondensedBold, Serif, SerifBold, SerifItalic, Mono, MonoBold };

enum class Align { Left, Centre, Right };

struct TextStyle {
    Colour top = rgb(1, 1, 1);         // fill colour at the cap height
    Colour bottom = rgb(1, 1, 1);      // fill colour at the baseline
    Colour outline = rgb(0, 0, 0, 0);  // alpha 0: no outline
    float outlineWidth = 0.0f;
    Colour glow = rgb(0, 0, 0, 0);     // alpha 0: no glow
    int glowRadius = 0;
    Colour shadow = rgb(0, 0, 0, 0);   // alpha 0: no shadow
    int shadowOffset = 0;
    float tracking = 0.0f;             // extra pixels between letters
};

class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Loads the fonts from fontDir; false with a message when FreeType or a font fails.
    bool open(const std::string& fontDir, std::string& error);

    // Width in pixels of text at pixelSize.
    float measure(FontFace face, const std::string& text, int pixelSize, float tracking = 0.0f);
    // Height of a capital letter above the baseline.
    int capHeight(FontFace face, int pixelSize);
    // Draws one line with its baseline at y; x is its left end, centre or right end.
    void draw(Image& target, FontFace face, const std::string& text, int pixelSize, float x, float y,
              Align align, const TextStyle& style);
    // The largest size up to maxSize at which text fits into maxWidth.
    int fitSize(FontFace face, const std::string& text, int maxSize, float maxWidth, float tracking = 0.0f);

    // Coverage of one glyph: an image whose alpha is the coverage, placed with its origin on the
    // pen position (left bearing and top given in pixels); advance in pixels.
    struct Glyph {
        Image coverage;
        int left = 0;
        int top = 0;
        float advance = 0.0f;
    };
    Glyph glyph(FontFace face, char c, int pixelSize);

private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
};

}  // namespace zarnith::assetgen
