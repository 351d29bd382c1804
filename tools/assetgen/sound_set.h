// The seventeen sound effects, 16-bit mono PCM at 22050 Hz, synthesized.
#pragma once

#include "assetgen/asset_store.h"

namespace zarnith::assetgen {

class SoundSet {
public:
    static void generate(AssetStore& store);
};

}  // namespace zarnith::assetgen
