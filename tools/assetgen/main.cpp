// zarnith-assetgen OUTDIR: writes the game's free data set into OUTDIR.
// zarnith-assetgen --icons OUTDIR: writes the icon in every icon-theme size into
// OUTDIR/NxN/apps/zarnith.png, the layout of the desktop's hicolor theme.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "assetgen/asset_store.h"
#include "assetgen/data_set.h"
#include "assetgen/icon_painter.h"
#include "assetgen/text_painter.h"

namespace {

// Returns the process exit code: 0 once the whole list is written, 1 at the first failure, which
// ends the loop. Sizes finished before that failure stay in place. The font is opened once and the
// same painter serves each size.
int writeThemeIcons(const std::string& folder) {
    using zarnith::assetgen::IconPainter;
    zarnith::assetgen::TextPainter text;
    std::string error;
    if (!text.open(ZARNITH_FONT_DIR, error)) {
        std::fprintf(stderr, "zarnith-assetgen: %s\n", error.c_str());
        return 1;
    }
    for (int size : IconPainter::themeSizes()) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(folder) / name / "apps";
        std::error_code failure;
        // The result is kept, not tested here: without the folder the open below fails too, so one
        // test after the close covers both.
        std::filesystem::create_directories(dir, failure);
        const std::vector<uint8_t> bytes = IconPainter::paint(text, size).encodePng(true);
        const std::filesystem::path file = dir / "zarnith.png";
        // The temporary file shares the final file's folder, so the rename stays within one file
        // system, and a failed write leaves an earlier zarnith.png as it was.
        const std::filesystem::path partial = dir / "zarnith.png.tmp-assetgen";
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a disk that fills up at the last moment sets
        // the stream's error state before the test below.
        out.close();
        if (failure || !out) {
            std::fprintf(stderr, "zarnith-assetgen: cannot write %s\n", partial.c_str());
            return 1;
        }
        std::filesystem::rename(partial, file, failure);
        if (failure) {
            std::fprintf(stderr, "zarnith-assetgen: cannot write %s: %s\n", file.c_str(), failure.message().c_str());
            return 1;
        }
    }
    std::printf("zarnith-assetgen: %zu icons written in %s\n", IconPainter::themeSizes().size(), folder.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using zarnith::assetgen::AssetStore;
    using zarnith::assetgen::DataSet;
    // The count is tested first, so argv[1] is read only when it exists.
    if (argc == 3 && std::string(argv[1]) == "--icons") return writeThemeIcons(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarnith-assetgen OUTDIR\n       zarnith-assetgen --icons OUTDIR\n");
        return 2;
    }
    AssetStore store;
    std::string error;
    if (!DataSet::generate(store, ZARNITH_FONT_DIR, error)) {
        std::fprintf(stderr, "zarnith-assetgen: %s\n", error.c_str());
        return 1;
    }
    AssetStore::Summary summary;
    // OUTDIR is first used here, after generate has succeeded, so a failed generate ends the run
    // before the store learns where to write.
    if (!store.commit(argv[1], summary, error)) {
        std::fprintf(stderr, "zarnith-assetgen: %s\n", error.c_str());
        return 1;
    }
    // Kept files are only reported; the run still ends with 0.
    for (const std::string& name : summary.keptNames) {
        std::printf("zarnith-assetgen: kept %s (not ours: a replacement from the player)\n", name.c_str());
    }
    std::printf("zarnith-assetgen: %d files written, %d unchanged, %d kept in %s\n", summary.written,
                summary.unchanged, summary.kept, argv[1]);
    return 0;
}
