#include "assetgen/message_images.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "assetgen/image.h"
#include "assetgen/noise.h"
#include "assetgen/seeded_random.h"

namespace zarnith::assetgen {

namespace {

constexpr float Pi = 3.14159265f;
// Rows from the top of a 32-row banner that hold its line when another picture lies below.
constexpr int RaisedBannerRows = 26;

void png(AssetStore& out, const std::string& name, const Image& image) { out.add(name, image.encodePng(true)); }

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

TextStyle label() {
    TextStyle s;
    s.top = rgb(0.85f, 0.95f, 1.0f);
    s.bottom = rgb(0.5f, 0.8f, 1.0f);
    s.outline = rgb(0.0f, 0.02f, 0.08f, 0.9f);
    s.outlineWidth = 1.0f;
    s.tracking = 1.0f;
    return s;
}

// A single centred line, as large as fits the picture. With inkRows the line and its glow
// keep to that many rows from the top, leaving the rest clear for a picture drawn below.
Image banner(TextPainter& text, int width, int height, const std::string& line, const TextStyle& style,
             FontFace face = FontFace::SansBold, int inkRows = 0) {
    Image image(width, height);
    const int rows = inkRows > 0 && inkRows < height ? inkRows : height;
    const int margin = style.glowRadius * 2 + 4;
    int size = text.fitSize(face, line, static_cast<int>(rows * 1.15f), static_cast<float>(width - 2 * margin), style.tracking);
    // Keep the capitals inside the rows with room for the glow.
    while (size > 6 && text.capHeight(face, size) > rows - 2 * (style.glowRadius + 2)) {
        --size;
    }
    int cap = text.capHeight(face, size);
    float baseline = (rows + cap) * 0.5f;
    text.draw(image, face, line, size, width * 0.5f, baseline, Align::Centre, style);
    return image;
}

Image title(TextPainter& text) {
    Image image(512, 64);
    TextStyle s = headline();
    s.top = rgb(1.0f, 1.0f, 1.0f);
    s.bottom = rgb(1.0f, 0.55f, 0.15f);
    s.glow = rgb(1.0f, 0.4f, 0.1f, 0.8f);
    s.glowRadius = 4;
    s.outlineWidth = 2.0f;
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

// Small ship glyph for the spare-ship counters.
void shipIcon(Image& image, float x, float y, float size, const Colour& c) {
    image.drawLine(x, y - size * 0.5f, x - size * 0.5f, y + size * 0.45f, 1.6f, c);
    image.drawLine(x, y - size * 0.5f, x + size * 0.5f, y + size * 0.45f, 1.6f, c);
    image.drawLine(x - size * 0.5f, y + size * 0.45f, x + size * 0.5f, y + size * 0.45f, 1.6f, c);
    image.fillCircle(x, y + size * 0.1f, size * 0.15f, c);
}

Image lives(TextPainter& text, int spare) {
    Image image(128, 16);
    TextStyle s = label();
    text.draw(image, FontFace::SansBold, spare == 0 ? "LAST SHIP" : "SHIPS", 12, 4, 12.5f, Align::Left, s);
    for (int k = 0; k < spare; ++k) {
        shipIcon(image, 62.0f + k * 18.0f, 8.0f, 11.0f, rgb(0.6f, 0.9f, 1.0f));
    }
    return image;
}

// A full 640 x 480 page: a framed, darkened panel with a heading and lines of text.
struct PageLine {
    std::string text;
    FontFace face;
    int size;
    Colour colour;
    Align align;
    float x;  // for left-aligned lines, from the panel's left edge
};

Image page(TextPainter& text, const std::string& heading, const std::vector<PageLine>& lines, float lineGap) {
    Image image(640, 480);
    image.fillRoundedRect(24, 16, 616, 464, 14, rgb(0.0f, 0.02f, 0.06f, 0.72f));
    image.strokeRoundedRect(24, 16, 616, 464, 14, 2.0f, rgb(0.35f, 0.6f, 1.0f, 0.85f));
    image.strokeRoundedRect(30, 22, 610, 458, 10, 1.0f, rgb(0.35f, 0.6f, 1.0f, 0.35f));
    TextStyle h = headline();
    h.tracking = 4.0f;
    text.draw(image, FontFace::SansBold, heading, 30, 320, 58, Align::Centre, h);
    image.drawLine(120, 70, 520, 70, 1.5f, rgb(0.4f, 0.65f, 1.0f, 0.7f));
    float y = 98;
    for (const PageLine& line : lines) {
        if (!line.text.empty()) {
            TextStyle s;
            s.top = line.colour;
            s.bottom = scaled(line.colour, 0.85f);
            s.shadow = rgb(0, 0, 0, 0.8f);
            s.shadowOffset = 1;
            float x = line.align == Align::Centre ? 320.0f : 48.0f + line.x;
            text.draw(image, line.face, line.text, line.size, x, y, line.align, s);
        }
        y += lineGap;
    }
    return image;
}

Image credits(TextPainter& text) {
    const Colour white = rgb(0.95f, 0.97f, 1.0f), blue = rgb(0.55f, 0.8f, 1.0f), gold = rgb(1.0f, 0.8f, 0.4f);
    std::vector<PageLine> lines = {
        {"Made by the Zarnith project contributors:", FontFace::SansBold, 15, gold, Align::Centre, 0},
        {"design, code, and the whole data set generated from code", FontFace::Sans, 14, white, Align::Centre, 0},
        {"", FontFace::Sans, 14, white, Align::Left, 0},
        {"Built with free software", FontFace::SansBold, 15, gold, Align::Centre, 0},
        {"SDL2 - zlib licence", FontFace::Sans, 14, white, Align::Left, 40},
        {"libepoxy - MIT licence", FontFace::Sans, 14, white, Align::Left, 40},
        {"OpenAL Soft - GNU LGPL 2.1 or later", FontFace::Sans, 14, white, Align::Left, 40},
        {"stb libraries by Sean Barrett - public domain or MIT licence", FontFace::Sans, 14, white, Align::Left, 40},
        {"zlib - zlib licence", FontFace::Sans, 14, white, Align::Left, 40},
        {"FreeType - FreeType licence (FTL)", FontFace::Sans, 14, white, Align::Left, 40},
        {"DejaVu fonts - Bitstream Vera and DejaVu font licence", FontFace::Sans, 14, white, Align::Left, 40},
        {"GoogleTest, Google Benchmark - BSD 3-clause, Apache 2.0", FontFace::Sans, 14, white, Align::Left, 40},
        {"", FontFace::Sans, 14, white, Align::Left, 0},
        {"Every mesh, picture, sound and tune: tools/assetgen", FontFace::SansBold, 14, blue, Align::Centre, 0},
        {"Thank you for playing!", FontFace::SerifItalic, 18, gold, Align::Centre, 0},
    };
    return page(text, "CREDITS", lines, 22.0f);
}

Image briefing(TextPainter& text) {
    const Colour white = rgb(0.95f, 0.97f, 1.0f), gold = rgb(1.0f, 0.8f, 0.4f), blue = rgb(0.6f, 0.85f, 1.0f);
    std::vector<PageLine> lines = {
        {"Pilot, the Zarnith belt is yours to clear.", FontFace::SansBold, 15, gold, Align::Centre, 0},
        {"Break up every asteroid of a wave with your twin lasers", FontFace::Sans, 14, white, Align::Centre, 0},
        {"and shoot down all of its fragments. Enemy ships will hunt you.", FontFace::Sans, 14, white, Align::Centre, 0},
        {"Keep the satellites intact and beat the clock when a wave is timed.", FontFace::Sans, 14, white, Align::Centre, 0},
        {"Clear all eight waves.", FontFace::Sans, 14, white, Align::Centre, 0},
        {"", FontFace::Sans, 14, white, Align::Left, 0},
        {"Steer: arrow keys or mouse          Roll: Z, X", FontFace::Sans, 14, blue, Align::Left, 30},
        {"Fire: Left Ctrl or left button      Thrust: Left Shift or right button", FontFace::Sans, 14, blue, Align::Left, 30},
        {"Brake: Space                        Fine steering: Numpad 0 or middle button", FontFace::Sans, 14, blue, Align::Left, 30},
        {"Cockpit or outside view: F1         Pause: Pause", FontFace::Sans, 14, blue, Align::Left, 30},
        {"Main menu: Escape                   Self-destruct: F12", FontFace::Sans, 14, blue, Align::Left, 30},
        {"", FontFace::Sans, 14, white, Align::Left, 0},
        {"", FontFace::Sans, 14, white, Align::Left, 0},
        {"Press ENTER to launch", FontFace::SansBold, 18, gold, Align::Centre, 0},
    };
    Image image = page(text, "MISSION BRIEFING", {}, 22.0f);
    // The control lines are two columns; draw them as columns rather than padded text.
    float y = 98;
    for (const PageLine& line : lines) {
        if (!line.text.empty()) {
            TextStyle s;
            s.top = line.colour;
            s.bottom = scaled(line.colour, 0.85f);
            s.shadow = rgb(0, 0, 0, 0.8f);
            s.shadowOffset = 1;
            size_t split = line.text.find("   ");
            if (line.align == Align::Left && split != std::string::npos) {
                std::string left = line.text.substr(0, split);
                std::string right = line.text.substr(line.text.find_first_not_of(' ', split));
                text.draw(image, line.face, left, line.size, 60, y, Align::Left, s);
                text.draw(image, line.face, right, line.size, 330, y, Align::Left, s);
            } else {
                text.draw(image, line.face, line.text, line.size, 320, y, line.align, s);
            }
        }
        y += 24.0f;
    }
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

Image icon(TextPainter& text) {
    const int size = 256;
    Image image(size, size);
    image.fillRoundedRect(8, 8, 248, 248, 44, rgb(0.02f, 0.03f, 0.1f));
    SeededRandom random(505);
    for (int k = 0; k < 60; ++k) {
        image.fillCircle(random.range(24, 232), random.range(24, 232), random.range(0.5f, 1.6f), rgb(1, 1, 1, 0.9f));
    }
    image.fillCircle(176, 84, 46, rgb(0.95f, 0.6f, 0.3f));
    image.fillCircle(192, 72, 42, rgb(0.6f, 0.25f, 0.35f, 0.55f));
    TextStyle s = headline();
    s.top = rgb(1.0f, 1.0f, 1.0f);
    s.bottom = rgb(1.0f, 0.55f, 0.15f);
    s.glow = rgb(1.0f, 0.4f, 0.1f, 0.9f);
    s.glowRadius = 6;
    s.outlineWidth = 3.0f;
    text.draw(image, FontFace::SansBold, "Z", 190, 120, 200, Align::Centre, s);
    image.strokeRoundedRect(8, 8, 248, 248, 44, 4, rgb(0.4f, 0.65f, 1.0f));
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
        TextStyle s = label();
        s.tracking = 4.0f;
        s.top = rgb(0.8f, 0.85f, 0.95f);
        s.bottom = rgb(0.55f, 0.65f, 0.85f);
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
    png(out, "zarnith-icon.png", icon(text));
}

}  // namespace zarnith::assetgen
