// Pictures without text: the textures the meshes name, the sky, the effects (flares, lasers,
// explosion frames, shockwave, smoke), the HUD pieces and the reflection cube map.
#pragma once

#include "assetgen/asset_store.h"

namespace zarnith::assetgen {

class TextureSet {
public:
    static void generate(AssetStore& store);
};

}  // namespace zarnith::assetgen
