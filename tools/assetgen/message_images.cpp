#include "assetgen/message_images.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "assetgen/icon_painter.h"
#include "assetgen/image.h"
#include "assetgen/noise.h"
#include "assetgen/seeded_random.h"

namespace zarnith::assetgen {

namespace {

constexpr float Pi = 3.14159265f;
// Rows from the top of a 32-row banner that hold its line when another picture lies below.
constexpr int RaisedBannerRows = 26;

// The game draws these pictures over the scene, where a glow cut off by a picture's edge
// would show as a faint frame: every picture fades its last few pixels out to nothing.
void png(AssetStore& out, const std::string& name, Image image) {
    const float fade = 4.0f;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const float d = std::min({x + 0.5f, y + 0.5f, image.width() - x - 0.5f, image.height() - y - 0.5f});
            if (d < fade) {
                image.at(x, y).a *= d / fade;
            }
        }
    }
    out.add(name, image.encodePng(true));
}

// The house style of the in-game messages: bright steel to ice blue, dark outline, blue glow.
TextStyle headline() {
    TextStyle s;
    s.top = rgb(1.0f, 1.0f, 1.0f);
    s.bottom = rgb(0.55f, 0.75f, 1.0f);
    s.outline = rgb(0.02f, 0.04f, 0.12f, 0.95f);
    s.outlineWidth = 1.5f;
    s.glow = rgb(0.2f, 0.45f, 1.0f, 0.75f);
    s.glowRadius = 3;
    s.tracking = 2.0f;
    return s;
}

TextStyle warm() {
    TextStyle s = headline();
    s.top = rgb(1.0f, 0.95f, 0.6f);
    s.bottom = rgb(1.0f, 0.5f, 0.1f);
    s.glow = rgb(1.0f, 0.35f, 0.05f, 0.7f);
    return s;
}

TextStyle alarm() {
    TextStyle s = headline();
    s.top = rgb(1.0f, 0.8f, 0.75f);
    s.bottom = rgb(1.0f, 0.2f, 0.15f);
    s.glow = rgb(1.0f, 0.1f, 0.05f, 0.8f);
    return s;
}

// The labels and captions drawn straight over the moving scene: a dark outline and a soft dark
// halo around it, so the letters read over the bright hull and the sun as over black space.
TextStyle label() {
    TextStyle s;
    s.top = rgb(0.85f, 0.95f, 1.0f);
    s.bottom = rgb(0.5f, 0.8f, 1.0f);
    s.outline = rgb(0.0f, 0.01f, 0.04f, 1.0f);
    s.outlineWidth = 1.5f;
    s.glow = rgb(0.0f, 0.0f, 0.02f, 0.8f);
    s.glowRadius = 2;
    s.tracking = 1.0f;
    return s;
}

// True when every solid pixel of image (letters and outlines, not the glow) lies at least margin
// pixels inside the first rows rows.
bool solidInkWithin(const Image& image, int rows, int margin) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.at(x, y).a > 0.6f &&
                (x < margin || x >= image.width() - margin || y < margin || y >= rows - margin)) {
                return false;
            }
        }
    }
    return true;
}

// A single centred line, as large as fits the picture. With inkRows the line and its glow
// keep to that many rows from the top, leaving the rest clear for a picture drawn below.
// Descenders and tails count: the line is set smaller until its letters stay inside.
Image banner(TextPainter& text, int width, int height, const std::string& line, const TextStyle& style,
             FontFace face = FontFace::SansBold, int inkRows = 0) {
    const int rows = inkRows > 0 && inkRows < height ? inkRows : height;
    const int margin = style.glowRadius * 2 + 4;
    int size = text.fitSize(face, line, static_cast<int>(rows * 1.15f), static_cast<float>(width - 2 * margin), style.tracking);
    // Keep the capitals inside the rows with room for the glow.
    while (size > 6 && text.capHeight(face, size) > rows - 2 * (style.glowRadius + 2)) {
        --size;
    }
    for (;; --size) {
        Image image(width, height);
        int cap = text.capHeight(face, size);
        float baseline = (rows + cap) * 0.5f;
        text.draw(image, face, line, size, width * 0.5f, baseline, Align::Centre, style);
        if (size <= 6 || solidInkWithin(image, rows, 3)) {
            return image;
        }
    }
}

Image title(TextPainter& text) {
    Image image(512, 64);
    TextStyle s = headline();
    s.top = rgb(1.0f, 1.0f, 1.0f);
    s.bottom = rgb(1.0f, 0.55f, 0.15f);
    s.glow = rgb(1.0f, 0.4f, 0.1f, 0.8f);
    s.glowRadius = 4;
    s.outlineWidth = 2.0f;
    s.outline = rgb(0.02f, 0.01f, 0.03f, 1.0f);
    s.shadow = rgb(0.0f, 0.0f, 0.0f, 0.85f);
    s.shadowOffset = 2;
    s.tracking = 10.0f;
    text.draw(image, FontFace::SansBold, "ZARNITH", 56, 256, 54, Align::Centre, s);
    // Swooshes either side.
    for (int k = 0; k < 3; ++k) {
        float y = 28.0f + k * 6.0f;
        image.drawLine(20 + k * 10.0f, y, 100, y, 2.0f - k * 0.4f, rgb(1.0f, 0.6f, 0.2f, 0.8f - k * 0.2f));
        image.drawLine(412, y, 492 - k * 10.0f, y, 2.0f - k * 0.4f, rgb(1.0f, 0.6f, 0.2f, 0.8f - k * 0.2f));
    }
    return image;
}

// Small ship glyph for the spare-ship counters, edged dark like the labels' letters.
void shipIcon(Image& image, float x, float y, float size, const Colour& c) {
    const Colour edge = rgb(0.0f, 0.01f, 0.04f, 1.0f);
    for (int pass = 0; pass < 2; ++pass) {
        const Colour& ink = pass == 0 ? edge : c;
        const float width = pass == 0 ? 3.4f : 1.6f, grow = pass == 0 ? 0.9f : 0.0f;
        image.drawLine(x, y - size * 0.5f, x - size * 0.5f, y + size * 0.45f, width, ink);
        image.drawLine(x, y - size * 0.5f, x + size * 0.5f, y + size * 0.45f, width, ink);
        image.drawLine(x - size * 0.5f, y + size * 0.45f, x + size * 0.5f, y + size * 0.45f, width, ink);
        image.fillCircle(x, y + size * 0.1f, size * 0.15f + grow, ink);
    }
}

Image lives(TextPainter& text, int spare) {
    Image image(128, 16);
    TextStyle s = label();
    text.draw(image, FontFace::SansBold, spare == 0 ? "LAST SHIP" : "SHIPS", 12, 4, 12.5f, Align::Left, s);
    for (int k = 0; k < spare; ++k) {
        shipIcon(image, 62.0f + k * 18.0f, 8.0f, 9.5f, rgb(0.6f, 0.9f, 1.0f));
    }
    return image;
}

// A full 640 x 480 page: a framed, darkened panel with a heading, and text set inside the
// frame. The game draws it at 640 x 480 screen units at every resolution.
constexpr float PageLeft = 48.0f, PageRight = 592.0f;  // the frame's inside, less a margin

Image page(TextPainter& text, const std::string& heading) {
    Image image(640, 480);
    image.fillRoundedRect(24, 16, 616, 464, 14, rgb(0.0f, 0.02f, 0.06f, 0.72f));
    image.strokeRoundedRect(24, 16, 616, 464, 14, 2.0f, rgb(0.35f, 0.6f, 1.0f, 0.85f));
    image.strokeRoundedRect(30, 22, 610, 458, 10, 1.0f, rgb(0.35f, 0.6f, 1.0f, 0.35f));
    TextStyle h = headline();
    h.tracking = 4.0f;
    text.draw(image, FontFace::SansBold, heading, 30, 320, 58, Align::Centre, h);
    image.drawLine(120, 70, 520, 70, 1.5f, rgb(0.4f, 0.65f, 1.0f, 0.7f));
    return image;
}

// One line of a page with its baseline at y; a line too long for its place inside the frame is
// set smaller rather than run past the frame.
void pageText(TextPainter& text, Image& image, const std::string& line, FontFace face, int size, const Colour& colour,
              float x, float y, Align align = Align::Left) {
    TextStyle s;
    s.top = colour;
    s.bottom = scaled(colour, 0.85f);
    s.shadow = rgb(0, 0, 0, 0.8f);
    s.shadowOffset = 1;
    float room = PageRight - x;
    if (align == Align::Centre) {
        room = 2.0f * std::min(x - PageLeft, PageRight - x);
    } else if (align == Align::Right) {
        room = x - PageLeft;
    }
    text.draw(image, face, line, text.fitSize(face, line, size, room), x, y, align, s);
}

const Colour PageWhite = rgb(0.95f, 0.97f, 1.0f), PageBlue = rgb(0.6f, 0.85f, 1.0f), PageGold = rgb(1.0f, 0.8f, 0.4f);

Image credits(TextPainter& text) {
    Image image = page(text, "CREDITS");
    float y = 100;
    pageText(text, image, "A space shooter by the Zarnith project contributors", FontFace::SansBold, 15, PageGold, 320, y,
             Align::Centre);
    pageText(text, image, "Design, programming, pictures, sound and music made for this game", FontFace::Sans, 14,
             PageWhite, 320, y += 22, Align::Centre);
    pageText(text, image, "Built with free software", FontFace::SansBold, 15, PageGold, 320, y += 36, Align::Centre);
    const struct {
        const char* name;
        const char* licence;
    } libraries[] = {
        {"SDL2", "zlib licence"},
        {"libepoxy", "MIT licence"},
        {"OpenAL Soft", "GNU LGPL 2.1 or later"},
        {"stb libraries by Sean Barrett", "public domain or MIT licence"},
        {"zlib", "zlib licence"},
        {"FreeType (the lettering)", "FreeType licence"},
        {"DejaVu fonts", "Bitstream Vera licence"},
    };
    y += 6;
    for (const auto& library : libraries) {
        y += 21;
        pageText(text, image, library.name, FontFace::Sans, 14, PageWhite, 300, y, Align::Right);
        pageText(text, image, library.licence, FontFace::Sans, 14, PageBlue, 340, y);
    }
    pageText(text, image, "Zarnith is free software under the MIT licence:", FontFace::SansBold, 14, PageBlue, 320,
             y += 38, Align::Centre);
    pageText(text, image, "play it, share it, change it.", FontFace::Sans, 14, PageBlue, 320, y += 20, Align::Centre);
    pageText(text, image, "Thank you for playing!", FontFace::SerifItalic, 20, PageGold, 320, 442, Align::Centre);
    return image;
}

Image briefing(TextPainter& text) {
    Image image = page(text, "MISSION BRIEFING");
    const char* const story[] = {
        "Break up every asteroid of a wave with your twin lasers",
        "and shoot down all of its fragments. Enemy ships will hunt you.",
        "Keep the satellites intact and beat the clock when a wave is timed.",
        "Clear all eight waves.",
    };
    float y = 98;
    pageText(text, image, "Pilot, the Zarnith belt is yours to clear.", FontFace::SansBold, 15, PageGold, 320, y,
             Align::Centre);
    for (const char* line : story) {
        pageText(text, image, line, FontFace::Sans, 14, PageWhite, 320, y += 21, Align::Centre);
    }
    // The controls as a table: what, on the keyboard, with the mouse.
    const float what = 64, keys = 250, mouse = 420;
    y += 34;
    pageText(text, image, "CONTROLS", FontFace::SansBold, 13, PageGold, what, y);
    pageText(text, image, "KEYBOARD", FontFace::SansBold, 13, PageGold, keys, y);
    pageText(text, image, "MOUSE", FontFace::SansBold, 13, PageGold, mouse, y);
    const struct {
        const char* what;
        const char* keys;
        const char* mouse;
    } controls[] = {
        {"Steer", "arrow keys", "move"},
        {"Roll", "Z, X", ""},
        {"Fire", "Left Ctrl", "left button"},
        {"Thrust", "Left Shift", "right button"},
        {"Brake", "Space", ""},
        {"Fine steering", "Numpad 0", "middle button"},
        {"Cockpit or outside view", "F1", ""},
        {"Pause", "Pause", ""},
        {"Main menu", "Escape", ""},
        {"Self-destruct", "F12", ""},
    };
    y += 4;
    for (const auto& control : controls) {
        y += 19;
        pageText(text, image, control.what, FontFace::Sans, 14, PageWhite, what, y);
        pageText(text, image, control.keys, FontFace::Sans, 14, PageBlue, keys, y);
        if (control.mouse[0] != '\0') {
            pageText(text, image, control.mouse, FontFace::Sans, 14, PageBlue, mouse, y);
        }
    }
    pageText(text, image, "Press ENTER to launch", FontFace::SansBold, 18, PageGold, 320, 442, Align::Centre);
    return image;
}

Image invulnerableBadge(TextPainter& text) {
    Image image(256, 32);
    image.fillRoundedRect(6, 3, 250, 29, 8, rgb(0.15f, 0.05f, 0.3f, 0.6f));
    image.strokeRoundedRect(6, 3, 250, 29, 8, 2, rgb(0.85f, 0.6f, 1.0f, 0.95f));
    TextStyle s = headline();
    s.top = rgb(1.0f, 0.95f, 1.0f);
    s.bottom = rgb(0.85f, 0.6f, 1.0f);
    s.glow = rgb(0.7f, 0.3f, 1.0f, 0.7f);
    s.glowRadius = 2;
    s.tracking = 3.0f;
    text.draw(image, FontFace::SansBold, "INVULNERABLE", 17, 128, 23, Align::Centre, s);
    return image;
}

// The photograph of Zephyra: a snapshot in a white frame, a figure before a ringed planet at dusk.
Image zephyra(TextPainter& text) {
    const int w = 256, h = 384;
    Image image(w, h, rgb(0.94f, 0.93f, 0.9f));
    const int px0 = 16, py0 = 16, px1 = 240, py1 = 300;
    for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1; ++x) {
            float t = static_cast<float>(y - py0) / (py1 - py0);
            Colour sky = t < 0.55f ? mix(rgb(0.12f, 0.08f, 0.3f), rgb(0.85f, 0.35f, 0.4f), t / 0.55f)
                                   : mix(rgb(0.85f, 0.35f, 0.4f), rgb(1.0f, 0.75f, 0.4f), (t - 0.55f) / 0.45f);
            image.at(x, y) = sky;
        }
    }
    SeededRandom random(404);
    for (int k = 0; k < 40; ++k) {
        image.fillCircle(random.range(px0, px1), random.range(py0, py0 + 110), random.range(0.4f, 1.0f), rgb(1, 1, 1, 0.8f));
    }
    // Ringed planet low in the sky.
    image.fillCircle(170, 130, 44, rgb(0.95f, 0.7f, 0.5f));
    image.fillCircle(182, 120, 40, rgb(0.85f, 0.45f, 0.45f, 0.5f));
    for (int k = 0; k < 3; ++k) {
        for (int a = 0; a < 360; ++a) {
            float angle = a * Pi / 180.0f;
            float x = 170 + std::cos(angle) * (72 + k * 4);
            float y = 130 + std::sin(angle) * (14 + k);
            if (std::sin(angle) > 0 || std::fabs(x - 170) > 44) {
                image.fillCircle(x, y, 1.0f, rgb(1.0f, 0.9f, 0.75f, 0.6f));
            }
        }
    }
    // Hills and a figure with her hair in the wind, in silhouette.
    for (int x = px0; x < px1; ++x) {
        float ground = 248 + 12 * std::sin(x * 0.03f) + 6 * std::sin(x * 0.09f + 1.0f);
        image.fillRect(static_cast<float>(x), ground, x + 1.0f, static_cast<float>(py1), rgb(0.08f, 0.05f, 0.1f));
    }
    const Colour figure = rgb(0.06f, 0.04f, 0.08f);
    image.fillCircle(88, 170, 13, figure);
    image.fillRoundedRect(76, 182, 100, 250, 8, figure);
    image.drawLine(80, 190, 62, 228, 6, figure);
    image.drawLine(96, 190, 118, 160, 6, figure);
    for (int k = 0; k < 5; ++k) {
        image.drawLine(96, 164 + k * 3.0f, 122 + k * 2.0f, 170 + k * 5.0f, 2.5f, figure);
    }
    image.drawLine(82, 248, 78, 262, 7, figure);
    image.drawLine(94, 248, 98, 262, 7, figure);
    // Film grain and a worn vignette.
    for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1; ++x) {
            float grain = Noise::perlin({x * 0.7f, y * 0.7f, 1.0f}, 211) * 0.04f;
            float dx = (x - 128) / 128.0f, dy = (y - 158) / 150.0f;
            float vignette = 1.0f - 0.35f * (dx * dx + dy * dy);
            image.at(x, y) = scaled(image.at(x, y), vignette + grain);
        }
    }
    TextStyle ink;
    ink.top = rgb(0.15f, 0.15f, 0.35f);
    ink.bottom = rgb(0.15f, 0.15f, 0.35f);
    text.draw(image, FontFace::SerifItalic, "Zephyra", 40, 128, 350, Align::Centre, ink);
    return image;
}

}  // namespace

void MessageImages::generate(AssetStore& out, TextPainter& text) {
    png(out, "title.png", title(text));
    png(out, "paused.png", banner(text, 256, 32, "PAUSED", headline()));
    png(out, "halloffame.png", banner(text, 256, 32, "HALL OF FAME", warm()));
    png(out, "options.png", banner(text, 256, 32, "OPTIONS", warm()));
    png(out, "credits.png", credits(text));
    // The wave number and "WAVE CLEARED" are shown 16 pixels above the centre of the spare
    // ships and the no-damage line; their lower rows lie under those and stay clear.
    for (int wave = 1; wave <= 8; ++wave) {
        png(out, "wave" + std::to_string(wave) + ".png",
            banner(text, 256, 32, "WAVE " + std::to_string(wave), headline(), FontFace::SansBold, RaisedBannerRows));
    }
    for (int spare = 0; spare <= 3; ++spare) {
        png(out, "lives" + std::to_string(spare) + ".png", lives(text, spare));
    }
    png(out, "gameover.png", banner(text, 256, 32, "GAME OVER", alarm()));
    png(out, "wavecleared.png", banner(text, 256, 32, "WAVE CLEARED", warm(), FontFace::SansBold, RaisedBannerRows));
    png(out, "glimbox.png", invulnerableBadge(text));
    png(out, "spacejunk.png", banner(text, 256, 32, "SHIP DESTROYED", alarm()));
    png(out, "briefing.png", briefing(text));
    {
        // The title flight's caption, shown while the ship's bright hull fills the screen.
        TextStyle s = label();
        s.tracking = 4.0f;
        s.top = rgb(0.92f, 0.95f, 1.0f);
        s.bottom = rgb(0.62f, 0.72f, 0.92f);
        s.outlineWidth = 2.0f;
        s.glowRadius = 3;
        s.glow = rgb(0.0f, 0.0f, 0.02f, 0.9f);
        png(out, "qoxgame.png", banner(text, 512, 32, "A ZARNITH PROJECT GAME", s, FontFace::SansBold));
    }
    {
        // The score digits are printed to the left of this label, which sits at the right edge.
        Image image(128, 16);
        text.draw(image, FontFace::SansBold, "SCORE", 12, 8, 13, Align::Left, label());
        png(out, "score.png", image);
    }
    png(out, "intermission.png", banner(text, 256, 32, "DOCKING BAY", warm()));
    {
        TextStyle s = warm();
        s.glowRadius = 2;
        s.tracking = 1.0f;
        png(out, "nodamage.png", banner(text, 256, 16, "NO DAMAGE  -  SCORE x 1.5", s));
    }
    png(out, "wavefailed.png", banner(text, 256, 32, "WAVE FAILED", alarm()));
    {
        // The timer digits are printed at the screen's left edge, over this picture's left half.
        Image image(256, 16);
        text.draw(image, FontFace::SansBold, "TIME LEFT", 12, 140, 13, Align::Left, label());
        png(out, "timeremaining.png", image);
    }
    out.add("zephyra.jpg", zephyra(text).encodeJpeg(90));
    png(out, "zarnith-icon.png", IconPainter::paint(text, 256));
}

}  // namespace zarnith::assetgen
