// Feeds arbitrary bytes to the picture reader: an accepted picture is one level of exactly
// width x height 32-bit pixels within the size limits.
#include "host/files/image_reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zarnith;
    DecodedImage image;
    if (FAILED(ImageReader::read(data, size, image))) {
        if (!image.levels.empty()) std::abort();
        return 0;
    }
    if (image.levelCount != 1 || image.faceCount != 1 || image.levels.size() != 1) std::abort();
    if (image.width == 0 || image.height == 0 || image.width > MaxImageDimension || image.height > MaxImageDimension)
        std::abort();
    if (image.format != D3DFMT_A8R8G8B8 && image.format != D3DFMT_X8R8G8B8) std::abort();
    const ImageLevel& level = image.levels[0];
    if (level.pitch != image.width * 4 || level.bytes.size() != static_cast<size_t>(level.pitch) * image.height)
        std::abort();
    return 0;
}
