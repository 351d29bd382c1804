#include "assetgen/font_sheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assetgen/image.h"

namespace zarnith::assetgen {

namespace {

constexpr int Cell = FontSheet::CellSize;
constexpr int Baseline = 18;
constexpr int GlyphSize = 18;

TextStyle normalStyle() {
    TextStyle s;
    s.top = rgb(1.0f, 1.0f, 1.0f);
    s.bottom = rgb(0.62f, 0.8f, 1.0f);
    s.outline = rgb(0.0f, 0.03f, 0.12f, 0.9f);
    s.outlineWidth = 1.0f;
    return s;
}

TextStyle highlightStyle() {
    TextStyle s;
    s.top = rgb(1.0f, 1.0f, 0.7f);
    s.bottom = rgb(1.0f, 0.62f, 0.1f);
    s.outline = rgb(0.35f, 0.08f, 0.0f, 0.95f);
    s.outlineWidth = 1.0f;
    s.glow = rgb(1.0f, 0.45f, 0.0f, 0.8f);
    s.glowRadius = 1;
    return s;
}

// Markers share one look: light blue lines with a dark edge.
const Colour MarkerColour = rgb(0.75f, 0.9f, 1.0f);
const Colour MarkerEdge = rgb(0.0f, 0.03f, 0.12f, 0.9f);

constexpr int KnobWidth = 15;

int drawKnob(Image& cell, TextPainter& text) {
    const float mid = Baseline - 6.5f;
    const float centre = KnobWidth * 0.5f, radius = KnobWidth * 0.5f;
    cell.fillCircle(centre, mid, radius, MarkerEdge);
    cell.fillCircle(centre, mid, radius - 1.0f, rgb(1.0f, 0.75f, 0.2f));
    cell.fillCircle(centre - 1.5f, mid - 2.5f, 3.0f, rgb(1.0f, 0.92f, 0.6f, 0.7f));
    TextStyle ink;
    ink.top = ink.bottom = rgb(0.12f, 0.05f, 0.0f);
    text.draw(cell, FontFace::SansBold, "?", 12, centre, mid + 4.5f, Align::Centre, ink);
    return KnobWidth;
}

int drawMarker(Image& cell, char c, TextPainter& text) {
    const float mid = Baseline - 6.5f;  // vertical centre of a capital
    switch (c) {
        case ')':  // checked box
        case '(': {  // empty box
            cell.fillRoundedRect(2, mid - 7, 17, mid + 7, 2, MarkerEdge);
            cell.strokeRoundedRect(3, mid - 6, 16, mid + 6, 2, 1.6f, MarkerColour);
            if (c == ')') {
                cell.drawLine(5.5f, mid, 8.5f, mid + 3.5f, 2.2f, rgb(0.4f, 1.0f, 0.5f));
                cell.drawLine(8.5f, mid + 3.5f, 14.0f, mid - 4.0f, 2.2f, rgb(0.4f, 1.0f, 0.5f));
            }
            return 20;
        }
        case '{':  // arrow pointing left, before a value
        case '}': {  // arrow pointing right, after it
            bool left = c == '{';
            float tip = left ? 2.5f : 12.5f, back = left ? 12.5f : 2.5f;
            for (int pass = 0; pass < 2; ++pass) {
                Colour colour = pass == 0 ? MarkerEdge : rgb(1.0f, 0.75f, 0.2f);
                float grow = pass == 0 ? 1.2f : 0.0f;
                for (float t = 0; t <= 1.0f; t += 0.05f) {
                    float x = back + (tip - back) * t;
                    float half = 6.0f * (1.0f - t) + grow;
                    cell.drawLine(x, mid - half, x, mid + half, 1.4f + grow, colour);
                }
            }
            return 16;
        }
        case '<':  // slider: rounded left end of the track
        case '>': {
            bool left = c == '<';
            float x0 = left ? 3.0f : 0.0f, x1 = left ? 10.0f : 7.0f;
            cell.fillRoundedRect(x0 - 1, mid - 4, x1 + 1, mid + 4, 4, MarkerEdge);
            cell.fillRoundedRect(x0, mid - 3, x1, mid + 3, 3, MarkerColour);
            // The track continues to the cell edge that joins the next character.
            if (left) {
                cell.fillRect(6, mid - 2, 12, mid + 2, MarkerColour);
            } else {
                cell.fillRect(0, mid - 2, 4, mid + 2, MarkerColour);
            }
            return left ? 12 : 10;
        }
        case '=':  // track: a bar across the full advance, so steps join
            cell.fillRect(0, mid - 3, 12, mid + 3, MarkerEdge);
            cell.fillRect(0, mid - 2, 12, mid + 2, scaled(MarkerColour, 0.6f));
            cell.fillRect(5.5f, mid - 4, 6.5f, mid + 4, scaled(MarkerColour, 0.8f));
            return 12;
        case '?':  // the slider's knob, which also stands for an unknown letter: a round
                   // button carrying a question mark, as wide as the cell so the track joins it
            return drawKnob(cell, text);
        default:
            return 0;
    }
}

}  // namespace

void FontSheet::generate(AssetStore& out, TextPainter& text) {
    Image sheet(SheetSize, SheetSize);
    std::vector<uint8_t> widths(256, 0);
    for (int code = 32; code < 127; ++code) {
        char c = static_cast<char>(code);
        Image cell(Cell, Cell);
        int width = drawMarker(cell, c, text);
        if (width == 0) {
            bool highlighted = c >= 'a' && c <= 'z';
            char shown = highlighted ? static_cast<char>(c - 'a' + 'A') : c;
            if (shown == ' ') {
                width = FontSheet::FigureWidth;
            } else if (shown >= '0' && shown <= '9') {
                // Figures share one width, centred in it, so padded numbers line up.
                text.draw(cell, FontFace::SansBold, std::string(1, shown), GlyphSize, FontSheet::FigureWidth * 0.5f,
                          Baseline, Align::Centre, normalStyle());
                width = FontSheet::FigureWidth;
            } else {
                TextStyle style = highlighted ? highlightStyle() : normalStyle();
                text.draw(cell, FontFace::SansBold, std::string(1, shown), GlyphSize, 1.0f, Baseline, Align::Left, style);
                float advance = std::round(text.glyph(FontFace::SansBold, shown, GlyphSize).advance);
                width = std::min(Cell, static_cast<int>(advance) + 2);
            }
        }
        widths[static_cast<size_t>(code)] = static_cast<uint8_t>(width);
        // A glyph owns only the left width pixels of its cell: glows and outlines stop there.
        for (int y = 0; y < Cell; ++y) {
            for (int x = width; x < Cell; ++x) {
                cell.at(x, y) = {0.0f, 0.0f, 0.0f, 0.0f};
            }
        }
        int cx = (code % 16) * Cell;
        int cy = (code / 16) * Cell;
        // Keep ink off the cell's last row and column so filtering never borrows from a neighbour.
        for (int y = 0; y < Cell - 1; ++y) {
            for (int x = 0; x < Cell - 1; ++x) {
                sheet.at(cx + x, cy + y) = cell.at(x, y);
            }
        }
    }
    out.add("font.png", sheet.encodePng(true));
    out.add("font.dat", widths);
}

}  // namespace zarnith::assetgen
