/*
 * Decodes a DDS file held in memory into one ImageLevel per face and mip level. read checks the
 * header, lets describe turn the pixel format into a Layout, measures the whole file with
 * fileBytesOf, and only then allocates and copies through decodeLevel. The copying makes no bounds
 * checks of its own and relies on that measuring. A new pixel layout therefore has to be taught to
 * describe, the size sums and decodeLevel alike.
 */
#include "host/files/dds_reader.h"

#include "platform/pixel_converter.h"

#include <cstring>
#include <new>

namespace zarnith {

namespace {

constexpr uint32_t Magic = 0x20534444;  // "DDS "
constexpr uint32_t HeaderSize = 124;
constexpr uint32_t PixelFormatSize = 32;
// The pixels follow the magic and the header, at byte 128.
constexpr size_t DataOffset = 4 + HeaderSize;

constexpr uint32_t FlagMipMapCount = 0x20000;
constexpr uint32_t FlagDepth = 0x800000;
constexpr uint32_t PixelAlphaPixels = 0x1;
constexpr uint32_t PixelFourCC = 0x4;
constexpr uint32_t PixelRgb = 0x40;
constexpr uint32_t CapsMipMap = 0x400000;
constexpr uint32_t Caps2CubeMap = 0x200;
constexpr uint32_t Caps2AllFaces = 0xFC00;
constexpr uint32_t Caps2Volume = 0x200000;

// Puts a little-endian word together byte by byte, so neither alignment nor the byte order of the
// machine matters. Four bytes must be readable at p: 44 44 53 20 gives 0x20534444.
uint32_t word32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// How the pixels of a file are laid out and what they become in memory.
struct Layout {
    D3DFORMAT format = D3DFMT_UNKNOWN;  // what the decoded levels hold
    UINT fileBytesPerPixel = 0;         // 0 for block formats
    UINT blockBytes = 0;                // bytes of one 4 x 4 block, 0 for pixel formats
    // Byte of each channel inside a 24- or 32-bit file pixel (alpha: -1 when absent).
    int red = -1, green = -1, blue = -1, alpha = -1;
};

// The byte a mask selects, or -1 when it is not one whole byte inside the pixel.
int byteOfMask(uint32_t mask, UINT bytes) {
    // In a 4-byte pixel the mask 0x00FF0000 gives 2. In a 3-byte pixel 0xFF000000 gives -1, as
    // does a mask of 0 or one that straddles two bytes.
    for (UINT i = 0; i < bytes; ++i)
        if (mask == 0xFFu << (8 * i)) return static_cast<int>(i);
    return -1;
}

// pf must point at the full 32-byte pixel format. When the answer is false, layout may be partly
// filled and must not be used.
bool describe(const BYTE* pf, Layout& layout) {
    const uint32_t flags = word32(pf + 4);
    const uint32_t fourCC = word32(pf + 8);
    const uint32_t bits = word32(pf + 12);
    const uint32_t red = word32(pf + 16);
    const uint32_t green = word32(pf + 20);
    const uint32_t blue = word32(pf + 24);
    const uint32_t alphaMask = word32(pf + 28);
    // Both the flag and a mask are needed; otherwise the file counts as having no alpha, even if
    // one of them is there.
    const bool alpha = (flags & PixelAlphaPixels) != 0 && alphaMask != 0;

    // A four-character code decides alone; the bit count and masks are then ignored.
    if ((flags & PixelFourCC) != 0) {
        switch (fourCC) {
            case D3DFMT_DXT1:
                layout.format = D3DFMT_DXT1;
                layout.blockBytes = 8;
                return true;
            case D3DFMT_DXT3:
            case D3DFMT_DXT5:
                layout.format = static_cast<D3DFORMAT>(fourCC);
                layout.blockBytes = 16;
                return true;
            default:
                return false;
        }
    }
    if ((flags & PixelRgb) == 0) return false;
    if (bits == 32 || bits == 24) {
        const UINT bytes = bits / 8;
        layout.fileBytesPerPixel = bytes;
        layout.red = byteOfMask(red, bytes);
        layout.green = byteOfMask(green, bytes);
        layout.blue = byteOfMask(blue, bytes);
        layout.alpha = alpha ? byteOfMask(alphaMask, bytes) : -1;
        if (layout.red < 0 || layout.green < 0 || layout.blue < 0 || (alpha && layout.alpha < 0)) return false;
        if (layout.red == layout.green || layout.red == layout.blue || layout.green == layout.blue) return false;
        // An absent alpha is -1 here and cannot equal a colour, as the colours were found to be 0
        // or more above.
        if (layout.alpha == layout.red || layout.alpha == layout.green || layout.alpha == layout.blue) return false;
        layout.format = layout.alpha >= 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        return true;
    }
    if (bits != 16) return false;
    layout.fileBytesPerPixel = 2;
    // 16-bit pixels are copied unchanged, so the masks must match a memory format exactly. An
    // alpha mask without its flag is taken as 0, which turns a 1-5-5-5 file into D3DFMT_X1R5G5B5.
    const uint32_t a = alpha ? alphaMask : 0;
    if (red == 0xF800 && green == 0x07E0 && blue == 0x001F && a == 0)
        layout.format = D3DFMT_R5G6B5;
    else if (red == 0x7C00 && green == 0x03E0 && blue == 0x001F && a == 0)
        layout.format = D3DFMT_X1R5G5B5;
    else if (red == 0x7C00 && green == 0x03E0 && blue == 0x001F && a == 0x8000)
        layout.format = D3DFMT_A1R5G5B5;
    else if (red == 0x0F00 && green == 0x00F0 && blue == 0x000F && a == 0xF000)
        layout.format = D3DFMT_A4R4G4B4;
    else
        return false;
    return true;
}

// Bytes one level takes in the file.
uint64_t fileBytesOf(const Layout& layout, UINT width, UINT height) {
    // Partly covered blocks are stored whole: a 5 x 5 DXT1 level takes 2 x 2 blocks of 8 bytes, 32
    // in all, and a 1 x 1 level still takes 8.
    if (layout.blockBytes != 0)
        return static_cast<uint64_t>((width + 3) / 4) * ((height + 3) / 4) * layout.blockBytes;
    return static_cast<uint64_t>(width) * height * layout.fileBytesPerPixel;
}

// Copies one level out of the file into memory rows.
void decodeLevel(const Layout& layout, const BYTE* source, ImageLevel& level) {
    // These formats are the same in the file and in memory, so the size the caller gave
    // level.bytes is also the number of bytes to read.
    if (layout.blockBytes != 0 || layout.fileBytesPerPixel == 2) {
        std::memcpy(level.bytes.data(), source, level.bytes.size());
        return;
    }
    const UINT in = layout.fileBytesPerPixel;
    BYTE* out = level.bytes.data();
    const size_t pixels = static_cast<size_t>(level.width) * level.height;
    // The source moves by 3 or 4 bytes but the output by 4, so 24-bit pixels widen on the way.
    // Without alpha the fourth byte becomes 0xFF, which is opaque.
    for (size_t i = 0; i < pixels; ++i, source += in, out += 4) {
        out[0] = source[layout.blue];
        out[1] = source[layout.green];
        out[2] = source[layout.red];
        out[3] = layout.alpha >= 0 ? source[layout.alpha] : 0xFF;
    }
}

}  // namespace

bool DdsReader::recognises(const BYTE* data, size_t size) {
    return data != nullptr && size >= 4 && word32(data) == Magic;
}

HRESULT DdsReader::read(const BYTE* data, size_t size, DecodedImage& image) {
    image = DecodedImage{};
    // The full 128 bytes must be there before any header word is read. This also keeps size -
    // DataOffset below from wrapping around.
    if (!recognises(data, size) || size < DataOffset) return D3DXERR_INVALIDDATA;
    const BYTE* header = data + 4;
    const uint32_t flags = word32(header + 4);
    const uint32_t height = word32(header + 8);
    const uint32_t width = word32(header + 12);
    const uint32_t depth = word32(header + 20);
    const uint32_t mipCount = word32(header + 24);
    // The 32 bytes of the pixel format span 72 to 103, counted from the end of the magic like the
    // other offsets here.
    const BYTE* pixelFormat = header + 72;
    const uint32_t caps = word32(header + 104);
    const uint32_t caps2 = word32(header + 108);
    if (word32(header) != HeaderSize || word32(pixelFormat) != PixelFormatSize) return D3DXERR_INVALIDDATA;
    // A depth of 0 or 1 passes even with the depth flag set, since that is still a flat image.
    if ((caps2 & Caps2Volume) != 0 || ((flags & FlagDepth) != 0 && depth > 1)) return D3DXERR_INVALIDDATA;
    if (width == 0 || height == 0 || width > MaxImageDimension || height > MaxImageDimension)
        return D3DXERR_INVALIDDATA;

    Layout layout;
    if (!describe(pixelFormat, layout)) return D3DXERR_INVALIDDATA;

    UINT faces = 1;
    if ((caps2 & Caps2CubeMap) != 0) {
        // Only whole cube maps with square faces make a cube texture.
        if ((caps2 & Caps2AllFaces) != Caps2AllFaces || width != height) return D3DXERR_INVALIDDATA;
        faces = 6;
    }
    UINT levels = 1;
    // Either sign of mip levels is enough, but a count of 0 or 1 means just the main image.
    if (((flags & FlagMipMapCount) != 0 || (caps & CapsMipMap) != 0) && mipCount > 1) levels = mipCount;
    // Also bounds the loops below, which would otherwise run as often as the file's count says.
    if (levels > PixelConverter::fullChain(width, height)) return D3DXERR_INVALIDDATA;

    // The whole file is measured before anything is allocated.
    uint64_t needed = 0;
    // Kept apart from needed because 24-bit pixels grow: a 4 x 4 image with 3 levels has 16 + 4 +
    // 1 = 21 pixels, 63 bytes in the file and 84 in memory.
    uint64_t decodedBytes = 0;
    for (UINT l = 0, w = width, h = height; l < levels; ++l) {
        needed += fileBytesOf(layout, w, h);
        decodedBytes += layout.blockBytes != 0 || layout.fileBytesPerPixel == 2 ? fileBytesOf(layout, w, h)
                                                                               : static_cast<uint64_t>(w) * h * 4;
        // Sides halve rounding down and stop at 1: 5 x 2, then 2 x 1, then 1 x 1. The decoding
        // loop must step the same way, or its offsets leave the measured range.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    needed *= faces;
    // Extra bytes after the last level are accepted.
    if (needed > size - DataOffset) return D3DXERR_INVALIDDATA;
    if (decodedBytes * faces > SIZE_MAX / 2) return E_OUTOFMEMORY;

    DecodedImage decoded;
    decoded.format = layout.format;
    decoded.width = width;
    decoded.height = height;
    decoded.levelCount = levels;
    decoded.faceCount = faces;
    try {
        decoded.levels.resize(static_cast<size_t>(faces) * levels);
        const BYTE* source = data + DataOffset;
        for (UINT f = 0; f < faces; ++f) {
            for (UINT l = 0, w = width, h = height; l < levels; ++l) {
                // The file stores the whole mip chain of one face before the next face, and levels
                // keeps that order: with 4 levels, face 2 at level 1 is entry 9.
                ImageLevel& level = decoded.levels[static_cast<size_t>(f) * levels + l];
                level.width = w;
                level.height = h;
                if (layout.blockBytes != 0)
                    level.pitch = (w + 3) / 4 * layout.blockBytes;
                else
                    level.pitch = w * (layout.fileBytesPerPixel == 2 ? 2 : 4);
                // For block formats a row is a row of blocks: a 10 x 6 DXT5 level has a pitch of 3
                // x 16 = 48 and 2 rows, 96 bytes, the same as fileBytesOf gives.
                const size_t rows = layout.blockBytes != 0 ? (h + 3) / 4 : h;
                level.bytes.resize(static_cast<size_t>(level.pitch) * rows);
                decodeLevel(layout, source, level);
                // Moves by the size in the file and not by level.bytes.size(), which is larger for
                // 24-bit pixels.
                source += fileBytesOf(layout, w, h);
                w = w > 1 ? w / 2 : 1;
                h = h > 1 ? h / 2 : 1;
            }
        }
    } catch (const std::bad_alloc&) {
        // Only the local decoded was being filled, so image is still the empty one set at the
        // start.
        return E_OUTOFMEMORY;
    }
    image = std::move(decoded);
    return S_OK;
}

}  // namespace zarnith
