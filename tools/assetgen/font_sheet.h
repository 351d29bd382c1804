// font.png and font.dat: a 16 x 16 grid of 24-pixel cells for character codes 0..255 (drawn
// for 32..126) and the advance width of each code.
//
// Besides the usual printable characters, the sheet draws what the menus use as markers:
// ")" a checked box, "(" an empty box, "{" and "}" the arrows around a value that can be changed,
// "<" "=" "?" ">" the slider's left end, track, knob and right end; the knob carries a question
// mark, since "?" also fills the initials of an empty hall-of-fame row. The lower-case cells
// hold the capitals in their highlighted look, because the selected menu item is drawn
// lower-cased.
//
// The figures share one width, and the space has that width too: the hall of fame pads its
// scores with spaces, so right-aligned numbers line up digit under digit. The width is kept as
// narrow as the figures allow, so a space between words is not much wider than a letter's gap.
#pragma once

#include "assetgen/asset_store.h"
#include "assetgen/text_painter.h"

namespace zarnith::assetgen {

class FontSheet {
public:
    static constexpr int CellSize = 24;
    static constexpr int SheetSize = CellSize * 16;
    // Advance of every figure and of the space.
    static constexpr int FigureWidth = 13;

    static void generate(AssetStore& store, TextPainter& text);
};

}  // namespace zarnith::assetgen
