// The game's meshes, built from code and written as text .x files.
#pragma once

#include "assetgen/asset_store.h"

namespace zarnith::assetgen {

class MeshSet {
public:
    static void generate(AssetStore& store);
};

}  // namespace zarnith::assetgen
