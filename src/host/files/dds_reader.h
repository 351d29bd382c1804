// Our own reader of DirectDraw Surface files: 2D textures and full cube maps, uncompressed
// 32-, 24- and 16-bit pixels and DXT1/3/5 blocks, with their mip levels. Every size and
// offset is checked against the file length before anything is allocated.
#pragma once

#include <cstddef>

#include "platform/asset_reader.h"

namespace zarnith {

class DdsReader {
public:
    // True when the bytes start with the "DDS " magic.
    static bool recognises(const BYTE* data, size_t size);

    // Decodes a whole file. 24-bit pixels are stored as D3DFMT_X8R8G8B8 and 32-bit pixels in
    // blue-green-red-alpha byte order (D3DFMT_A8R8G8B8, or D3DFMT_X8R8G8B8 without alpha);
    // 16-bit and DXT data keep their format. A truncated file, an unknown pixel format, a
    // volume texture, a cube map with missing faces, a size of 0 or above MaxImageDimension,
    // or more levels than the size allows: D3DXERR_INVALIDDATA with image left empty.
    static HRESULT read(const BYTE* data, size_t size, DecodedImage& image);
};

}  // namespace zarnith
