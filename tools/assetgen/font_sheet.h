// font.png and font.dat: a 16 x 16 grid of 24-pixel cells for character codes 0..255 (drawn
// for 32..126) and the advance width of each code.
//
// Besides the usual printable characters, the sheet draws what the menus use as markers:
// ")" a checked box, "(" an empty box, "{" and "}" the arrows around a value that can be changed,
// "<" "=" "?" ">" the slider's left end, track, knob and right end. The lower-case cells hold
// the capitals in their highlighted look, because the selected menu item is drawn lower-cased.
#pragma once

#include "assetgen/asset_store.h"
#include "assetgen/text_painter.h"

namespace zarnith::assetgen {

class FontSheet {
public:
    static constexpr int CellSize = 24;
    static constexpr int SheetSize = CellSize * 16;

    static void generate(AssetStore& store, TextPainter& text);
};

}  // namespace zarnith::assetgen
