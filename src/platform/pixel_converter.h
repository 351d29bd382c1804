// Pixel work of the texture loaders: decoding any texture format into 32-bit colours,
// encoding them back, resizing and the box filter of the mip chain.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/asset_reader.h"

namespace zarnith {

class PixelConverter {
public:
    // Formats a level can be decoded from; encode() takes the same without the DXT ones.
    static bool canDecode(D3DFORMAT format);
    static bool canEncode(D3DFORMAT format);
    static bool isBlockCompressed(D3DFORMAT format);
    // Bytes of one row of pixels (of 4 x 4 blocks for DXT formats) and the number of rows.
    static UINT pitchOf(D3DFORMAT format, UINT width);
    static UINT rowsOf(D3DFORMAT format, UINT height);
    // Levels of a full mip chain of width x height, down to 1 x 1 (inline: the file readers
    // that use it link on their own in the fuzz targets).
    static UINT fullChain(UINT width, UINT height) {
        UINT levels = 1;
        while (width > 1 || height > 1) {
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
            ++levels;
        }
        return levels;
    }

    // level (in format) as width x height colours 0xAARRGGBB; false for a format that
    // canDecode() refuses or a level whose bytes are short of its size.
    static bool decode(const ImageLevel& level, D3DFORMAT format, std::vector<uint32_t>& argb);
    // Colours into a level of format (rows of pitchOf bytes).
    static bool encode(const std::vector<uint32_t>& argb, UINT width, UINT height, D3DFORMAT format,
                       ImageLevel& level);
    // Each target pixel is the average of the source pixels its area covers.
    static void resize(const std::vector<uint32_t>& source, UINT sourceWidth, UINT sourceHeight,
                       std::vector<uint32_t>& target, UINT width, UINT height);
    // The next level of a chain: each pixel the average of a 2 x 2 square (a 2 x 1 or 1 x 2
    // one where a side is already 1).
    static void halve(const std::vector<uint32_t>& source, UINT width, UINT height, std::vector<uint32_t>& target);
};

}  // namespace zarnith
