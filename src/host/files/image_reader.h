// Decodes PNG, JPEG, BMP and TGA pictures (stb_image) into one level of 32-bit pixels.
#pragma once

#include <cstddef>

#include "platform/asset_reader.h"

namespace zarnith {

class ImageReader {
public:
    // Most pixels a picture may declare per byte of its file. Real pictures stay far below
    // (even a one-colour PNG needs a byte per ~350 pixels), so a tiny file that declares a
    // huge picture is refused before the pixels are allocated.
    static constexpr uint64_t MaxPixelsPerFileByte = 1024;

    // One level in blue-green-red-alpha byte order: D3DFMT_A8R8G8B8 when the picture has an
    // alpha channel, D3DFMT_X8R8G8B8 (alpha bytes 0xFF) otherwise. A file that is none of the
    // four kinds, is damaged, or is larger than MaxImageDimension on a side:
    // D3DXERR_INVALIDDATA with image left empty and, when reason is given, a short text
    // saying why.
    static HRESULT read(const BYTE* data, size_t size, DecodedImage& image, const char** reason = nullptr);
};

}  // namespace zarnith
