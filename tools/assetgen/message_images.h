// Pictures with text: the 28 message-board images, the photograph of Zephyra and the icon.
#pragma once

#include "assetgen/asset_store.h"
#include "assetgen/text_painter.h"

namespace zarnith::assetgen {

class MessageImages {
public:
    static void generate(AssetStore& store, TextPainter& text);
};

}  // namespace zarnith::assetgen
