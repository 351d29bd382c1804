// While the Open Asset Import Library is still at hand: every mesh of the generated data set
// reads to the same mesh through the game's own .x reader and the library's.
#include <gtest/gtest.h>

#include <string>

#include "assetgen/asset_store.h"
#include "assetgen/data_set.h"
#include "host/assimp_reference_reader.h"

namespace zarnith::assetgen {
namespace {

TEST(XReaderComparison, EveryMeshOfTheDataSetReadsAsTheLibraryReadIt) {
    AssetStore store;
    std::string error;
    ASSERT_TRUE(DataSet::generate(store, ZARNITH_FONT_DIR, error)) << error;
    int meshes = 0;
    for (const auto& [name, bytes] : store.files()) {
        if (name.size() < 2 || name.compare(name.size() - 2, 2, ".x") != 0) continue;
        expectSameThroughBothReaders(bytes, name.c_str());
        ++meshes;
    }
    EXPECT_EQ(meshes, 22);
}

}  // namespace
}  // namespace zarnith::assetgen
