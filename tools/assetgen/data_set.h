// The whole data set: every generator in turn, then a check that every name the game opens
// and every texture a mesh names was made.
#pragma once

#include <string>
#include <vector>

#include "assetgen/asset_store.h"

namespace zarnith::assetgen {

class DataSet {
public:
    // Fills store; false with a message when the fonts cannot be loaded or a file is missing.
    static bool generate(AssetStore& store, const std::string& fontDir, std::string& error);
    // Every file name of the data manifest (data_manifest.h).
    static std::vector<std::string> expectedNames();
};

}  // namespace zarnith::assetgen
