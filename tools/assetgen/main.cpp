// zarnith-assetgen OUTDIR: writes the game's free data set into OUTDIR.
#include <cstdio>
#include <string>

#include "assetgen/asset_store.h"
#include "assetgen/data_set.h"

int main(int argc, char** argv) {
    using zarnith::assetgen::AssetStore;
    using zarnith::assetgen::DataSet;
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarnith-assetgen OUTDIR\n");
        return 2;
    }
    AssetStore store;
    std::string error;
    if (!DataSet::generate(store, ZARNITH_FONT_DIR, error)) {
        std::fprintf(stderr, "zarnith-assetgen: %s\n", error.c_str());
        return 1;
    }
    AssetStore::Summary summary;
    if (!store.commit(argv[1], summary, error)) {
        std::fprintf(stderr, "zarnith-assetgen: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& name : summary.keptNames) {
        std::printf("zarnith-assetgen: kept %s (not ours: a replacement from the player)\n", name.c_str());
    }
    std::printf("zarnith-assetgen: %d files written, %d unchanged, %d kept in %s\n", summary.written,
                summary.unchanged, summary.kept, argv[1]);
    return 0;
}
