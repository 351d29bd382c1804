// Feeds arbitrary bytes to the DDS reader: an accepted file gives every face and level with
// the bytes its size and format need, and never more data than the file held (x 4/3 for
// 24-bit pixels widened to 32).
#include "host/files/dds_reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zarnith;
    DecodedImage image;
    if (FAILED(DdsReader::read(data, size, image))) {
        if (!image.levels.empty()) std::abort();
        return 0;
    }
    if (image.faceCount != 1 && image.faceCount != 6) std::abort();
    if (image.levels.size() != static_cast<size_t>(image.faceCount) * image.levelCount) std::abort();
    size_t total = 0;
    for (UINT f = 0; f < image.faceCount; ++f) {
        UINT w = image.width, h = image.height;
        for (UINT l = 0; l < image.levelCount; ++l) {
            const ImageLevel& level = image.level(f, l);
            if (level.width != w || level.height != h) std::abort();
            const bool blocks = image.format == D3DFMT_DXT1 || image.format == D3DFMT_DXT3 || image.format == D3DFMT_DXT5;
            const size_t rows = blocks ? (h + 3) / 4 : h;
            if (level.bytes.size() != static_cast<size_t>(level.pitch) * rows) std::abort();
            total += level.bytes.size();
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    if (total > size / 3 * 4 + 4) std::abort();
    return 0;
}
