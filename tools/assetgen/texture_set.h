// Pictures without text: the textures the meshes name, the sky, the effects (flares, lasers,
// explosion frames, shockwave, smoke), the HUD pieces and the reflection cube map.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/asset_store.h"

namespace zarnith::assetgen {

class TextureSet {
public:
    static void generate(AssetStore& store);
    // The cockpit's overlay picture as written: the gun sight on its left half, faint glints on
    // the glass on its right half (the cockpit mesh covers only what of it shows).
    static std::vector<uint8_t> gunSightFile();
};

}  // namespace zarnith::assetgen
