// The game's icon at any size: the window icon in the data folder and the desktop's icon theme
// sizes are the same picture.
#pragma once

#include <vector>

#include "assetgen/image.h"
#include "assetgen/text_painter.h"

namespace zarnith::assetgen {

class IconPainter {
public:
    // The sizes the desktop's icon theme gets, in pixels.
    static const std::vector<int>& themeSizes();

    // The icon at size x size pixels. The design is laid out on 256 pixels; smaller icons are
    // drawn larger and reduced so their edges and the letter stay smooth.
    static Image paint(TextPainter& text, int size);
};

}  // namespace zarnith::assetgen
