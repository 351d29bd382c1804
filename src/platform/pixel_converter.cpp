/*
 * Translates texture levels between their stored pixel formats and one common form, a tightly
 * packed array of A8R8G8B8 words, and scales images in that form. Decoding accepts DXT blocks and
 * the plain formats, while encoding writes the plain ones only. Both take their row layout from
 * pitchOf and rowsOf, and a size of 0 from bytesPerPixel is what marks a format as not plain.
 * Scaling never sees a stored format, so a level is decoded, resized or halved, then encoded. No
 * state is kept between calls: results go into the caller's vectors and levels.
 */
#include "platform/pixel_converter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zarnith {

namespace {

// Each argument must already be within 0..255, since a larger one would spill into the channel
// above it.
uint32_t argbOf(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Widens an n-bit channel to 8 bits by repeating its high bits.
uint32_t widen(uint32_t value, unsigned bits) {
    // Callers shift a channel down but leave the higher channels in place; this mask removes them.
    value &= (1u << bits) - 1;
    uint32_t wide = value << (8 - bits);
    // The repeated bits make full scale reach 255 and zero stay 0. For 5 bits, 22 becomes 176,
    // then 176 | 176 >> 5 = 181; 31 becomes 248 | 7 = 255.
    for (unsigned filled = bits; filled < 8; filled += bits) wide |= wide >> filled;
    return wide & 0xFF;
}

uint32_t from565(uint16_t c) { return argbOf(0xFF, widen(c >> 11, 5), widen(c >> 5, 6), widen(c, 5)); }

// Pixels are stored low byte first, and assembling them by hand gives the same value on any host
// byte order.
uint16_t read16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The four colours of a DXT colour block; three and transparent black when the first
// colour is not above the second and the block may have that (DXT1 only).
void blockColours(const BYTE* block, bool allowTransparent, uint32_t colours[4]) {
    const uint16_t c0 = read16(block);
    const uint16_t c1 = read16(block + 2);
    const uint32_t a = from565(c0);
    const uint32_t b = from565(c1);
    colours[0] = a;
    colours[1] = b;
    // Blends the two end colours channel by channel, dropping fractions, with alpha fixed at 255.
    // The weights must add up to total to keep each channel within 8 bits: for 255 and 0, mix(2,
    // 1, 3) gives 170 and mix(1, 2, 3) gives 85.
    auto mix = [&](unsigned wa, unsigned wb, unsigned total) {
        uint32_t out = 0xFF000000u;
        for (unsigned shift = 0; shift < 24; shift += 8) {
            const uint32_t ca = (a >> shift) & 0xFF;
            const uint32_t cb = (b >> shift) & 0xFF;
            out |= ((ca * wa + cb * wb) / total) << shift;
        }
        return out;
    };
    // The order of the raw 16-bit words, not of the widened colours, selects the mode. DXT3 and
    // DXT5 carry alpha separately, so they use four colours whatever the order.
    if (c0 > c1 || !allowTransparent) {
        colours[2] = mix(2, 1, 3);
        colours[3] = mix(1, 2, 3);
    } else {
        colours[2] = mix(1, 1, 2);
        colours[3] = 0;
    }
}

void decodeBlock(const BYTE* block, D3DFORMAT format, uint32_t pixels[16]) {
    // DXT3 and DXT5 blocks put 8 bytes of alpha before the colour part; a DXT1 block is the colour
    // part alone.
    const BYTE* colourBlock = format == D3DFMT_DXT1 ? block : block + 8;
    uint32_t colours[4];
    blockColours(colourBlock, format == D3DFMT_DXT1, colours);
    const uint32_t bits = static_cast<uint32_t>(colourBlock[4]) | static_cast<uint32_t>(colourBlock[5]) << 8 |
                          static_cast<uint32_t>(colourBlock[6]) << 16 | static_cast<uint32_t>(colourBlock[7]) << 24;
    // Two bits per pixel pick the colour, starting from the lowest bits and going row by row from
    // the top left.
    for (unsigned i = 0; i < 16; ++i) pixels[i] = colours[(bits >> (2 * i)) & 3];
    if (format == D3DFMT_DXT3) {
        for (unsigned i = 0; i < 16; ++i) {
            // Two pixels share a byte, the low half first: 0xF0 gives alpha 0 to the even pixel
            // and 255 to the odd one.
            const uint32_t alpha = widen(block[i / 2] >> (4 * (i % 2)), 4);
            pixels[i] = (pixels[i] & 0x00FFFFFF) | alpha << 24;
        }
    } else if (format == D3DFMT_DXT5) {
        const uint32_t a0 = block[0];
        const uint32_t a1 = block[1];
        uint32_t alphas[8] = {a0, a1};
        // The order of the end alphas selects the table. With 255 and 0 there are six steps
        // between them, the first being 6 * 255 / 7 = 218. With 0 and 255 there are four steps,
        // the first being 51, and the last two entries are fixed at 0 and 255.
        if (a0 > a1) {
            for (unsigned k = 1; k < 7; ++k) alphas[k + 1] = ((7 - k) * a0 + k * a1) / 7;
        } else {
            for (unsigned k = 1; k < 5; ++k) alphas[k + 1] = ((5 - k) * a0 + k * a1) / 5;
            alphas[6] = 0;
            alphas[7] = 255;
        }
        // Sixteen 3-bit indices fill 48 bits and cross byte borders (pixel 2 uses bits 6 to 8), so
        // the six bytes are joined into one integer before any index is taken.
        uint64_t indices = 0;
        for (unsigned k = 0; k < 6; ++k) indices |= static_cast<uint64_t>(block[2 + k]) << (8 * k);
        for (unsigned i = 0; i < 16; ++i)
            pixels[i] = (pixels[i] & 0x00FFFFFF) | alphas[(indices >> (3 * i)) & 7] << 24;
    }
}

// The 0 for other formats is relied on by canEncode and canDecode. A format added here also needs
// its case in the pixel loops of both decode and encode, or they fail after their output has been
// sized.
UINT bytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
            return 2;
        case D3DFMT_A8:
        case D3DFMT_L8:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

bool PixelConverter::isBlockCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

bool PixelConverter::canEncode(D3DFORMAT format) { return bytesPerPixel(format) != 0; }

bool PixelConverter::canDecode(D3DFORMAT format) { return canEncode(format) || isBlockCompressed(format); }

UINT PixelConverter::pitchOf(D3DFORMAT format, UINT width) {
    // Partial blocks are stored whole, so the width rounds up: 5 pixels of DXT1 take 2 blocks, 16
    // bytes.
    if (isBlockCompressed(format)) return (width + 3) / 4 * (format == D3DFMT_DXT1 ? 8 : 16);
    return width * bytesPerPixel(format);
}

// Counts the rows that one pitch steps over, which are rows of blocks for DXT: a height of 5 gives
// 2.
UINT PixelConverter::rowsOf(D3DFORMAT format, UINT height) {
    return isBlockCompressed(format) ? (height + 3) / 4 : height;
}

// The pitch may exceed the packed width, and the gap is skipped. When a check fails, argb keeps
// its old contents.
bool PixelConverter::decode(const ImageLevel& level, D3DFORMAT format, std::vector<uint32_t>& argb) {
    if (!canDecode(format) || level.width == 0 || level.height == 0 || level.pitch < pitchOf(format, level.width))
        return false;
    // The last row must be present at full pitch too, padding included.
    if (level.bytes.size() < static_cast<size_t>(level.pitch) * rowsOf(format, level.height)) return false;
    const UINT width = level.width;
    const UINT height = level.height;
    argb.assign(static_cast<size_t>(width) * height, 0);
    if (isBlockCompressed(format)) {
        const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        uint32_t pixels[16];
        for (UINT by = 0; by < rowsOf(format, height); ++by) {
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
                decodeBlock(level.bytes.data() + static_cast<size_t>(by) * level.pitch + bx * blockBytes, format,
                            pixels);
                for (UINT i = 0; i < 16; ++i) {
                    const UINT x = bx * 4 + i % 4;
                    const UINT y = by * 4 + i / 4;
                    // Blocks on the right and bottom edges can reach past the image. At width 6
                    // the second block covers x 4 to 7, and columns 6 and 7 are dropped.
                    if (x < width && y < height) argb[static_cast<size_t>(y) * width + x] = pixels[i];
                }
            }
        }
        return true;
    }
    // 32-bit rows are already the colour words on a little-endian machine: copied whole.
    if constexpr (std::endian::native == std::endian::little) {
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
            // The unused byte of an X8R8G8B8 pixel may hold anything, so alpha is forced to 255
            // instead of being copied.
            const uint32_t opaque = format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
            for (UINT y = 0; y < height; ++y) {
                uint32_t* out = argb.data() + static_cast<size_t>(y) * width;
                std::memcpy(out, level.bytes.data() + static_cast<size_t>(y) * level.pitch, static_cast<size_t>(width) * 4);
                if (opaque != 0)
                    for (UINT x = 0; x < width; ++x) out[x] |= opaque;
            }
            return true;
        }
    }
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = level.bytes.data() + static_cast<size_t>(y) * level.pitch;
        uint32_t* out = argb.data() + static_cast<size_t>(y) * width;
        for (UINT x = 0; x < width; ++x) {
            uint32_t c = 0;
            switch (format) {
                case D3DFMT_A8R8G8B8:
                case D3DFMT_X8R8G8B8: {
                    const BYTE* p = row + x * 4;
                    // In memory the bytes run blue, green, red, alpha. This case serves hosts that
                    // are not little-endian; the others have returned above.
                    c = argbOf(format == D3DFMT_A8R8G8B8 ? p[3] : 0xFF, p[2], p[1], p[0]);
                    break;
                }
                case D3DFMT_R5G6B5:
                    c = from565(read16(row + x * 2));
                    break;
                case D3DFMT_X1R5G5B5:
                case D3DFMT_A1R5G5B5: {
                    const uint16_t v = read16(row + x * 2);
                    // A single alpha bit becomes 0 or 255, and the X format ignores that bit and
                    // is opaque.
                    const uint32_t a = format == D3DFMT_X1R5G5B5 || (v & 0x8000) != 0 ? 0xFF : 0;
                    c = argbOf(a, widen(v >> 10, 5), widen(v >> 5, 5), widen(v, 5));
                    break;
                }
                case D3DFMT_A4R4G4B4: {
                    const uint16_t v = read16(row + x * 2);
                    c = argbOf(widen(v >> 12, 4), widen(v >> 8, 4), widen(v >> 4, 4), widen(v, 4));
                    break;
                }
                case D3DFMT_A8:
                    // Alpha-only pixels decode to black, so their colour is lost if they are
                    // encoded to a format without alpha.
                    c = argbOf(row[x], 0, 0, 0);
                    break;
                case D3DFMT_L8:
                    c = argbOf(0xFF, row[x], row[x], row[x]);
                    break;
                default:
                    return false;
            }
            out[x] = c;
        }
    }
    return true;
}

// Writes packed rows without padding. A rejected call leaves level untouched; a width or height of
// 0 is accepted and yields an empty level.
bool PixelConverter::encode(const std::vector<uint32_t>& argb, UINT width, UINT height, D3DFORMAT format,
                            ImageLevel& level) {
    if (!canEncode(format) || argb.size() < static_cast<size_t>(width) * height) return false;
    level.width = width;
    level.height = height;
    level.pitch = pitchOf(format, width);
    level.bytes.assign(static_cast<size_t>(level.pitch) * height, 0);
    if constexpr (std::endian::native == std::endian::little) {
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
            const uint32_t opaque = format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
            for (UINT y = 0; y < height; ++y) {
                BYTE* row = level.bytes.data() + static_cast<size_t>(y) * level.pitch;
                const uint32_t* in = argb.data() + static_cast<size_t>(y) * width;
                if (opaque == 0) {
                    std::memcpy(row, in, static_cast<size_t>(width) * 4);
                    continue;
                }
                for (UINT x = 0; x < width; ++x) {
                    const uint32_t c = in[x] | opaque;
                    // Copying through memcpy avoids treating the byte storage as an array of
                    // words.
                    std::memcpy(row + static_cast<size_t>(x) * 4, &c, 4);
                }
            }
            return true;
        }
    }
    for (UINT y = 0; y < height; ++y) {
        BYTE* row = level.bytes.data() + static_cast<size_t>(y) * level.pitch;
        const uint32_t* in = argb.data() + static_cast<size_t>(y) * width;
        for (UINT x = 0; x < width; ++x) {
            const uint32_t c = in[x];
            const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            uint16_t v = 0;
            switch (format) {
                case D3DFMT_A8R8G8B8:
                case D3DFMT_X8R8G8B8: {
                    BYTE* p = row + x * 4;
                    p[0] = static_cast<BYTE>(b);
                    p[1] = static_cast<BYTE>(g);
                    p[2] = static_cast<BYTE>(r);
                    p[3] = static_cast<BYTE>(format == D3DFMT_A8R8G8B8 ? a : 0xFF);
                    // Formats that are not 16 bits wide store their own bytes and skip the shared
                    // two-byte store after the switch, which would write over them.
                    continue;
                }
                case D3DFMT_R5G6B5:
                    // Keeping the high bits exactly undoes widen: 22 was widened to 181, and 181
                    // >> 3 is 22 again. Decoding and encoding the same 16-bit format therefore
                    // does not drift.
                    v = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
                    break;
                case D3DFMT_X1R5G5B5:
                case D3DFMT_A1R5G5B5: {
                    // Alpha is cut at the midpoint: 127 clears the bit and 128 sets it.
                    const uint32_t top = format == D3DFMT_X1R5G5B5 || a >= 0x80 ? 0x8000 : 0;
                    v = static_cast<uint16_t>(top | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
                    break;
                }
                case D3DFMT_A4R4G4B4:
                    v = static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
                    break;
                case D3DFMT_A8:
                    row[x] = static_cast<BYTE>(a);
                    continue;
                case D3DFMT_L8:
                    // The weights add up to 256, so a grey pixel keeps its exact value and white
                    // stays 255. Pure red gives 255 * 77 >> 8 = 76.
                    row[x] = static_cast<BYTE>((r * 77 + g * 150 + b * 29) >> 8);
                    continue;
                default:
                    return false;
            }
            // Low byte first, the order read16 expects.
            row[x * 2] = static_cast<BYTE>(v & 0xFF);
            row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
        }
    }
    return true;
}

// Box filter: each target pixel is the plain mean of the source pixels it covers, and enlarging
// repeats pixels. The caller must pass a source with both sides at least 1 and all its pixels
// present, and a separate target, which is cleared before the source is read.
void PixelConverter::resize(const std::vector<uint32_t>& source, UINT sourceWidth, UINT sourceHeight,
                            std::vector<uint32_t>& target, UINT width, UINT height) {
    target.assign(static_cast<size_t>(width) * height, 0);
    for (UINT y = 0; y < height; ++y) {
        // The product is formed in 64 bits so that it cannot wrap. Going from 5 rows to 2, the
        // groups are rows 0 to 1 and rows 2 to 4, with no row skipped or shared.
        const UINT y0 = static_cast<UINT>(static_cast<uint64_t>(y) * sourceHeight / height);
        // When enlarging, both ends can round to the same row. Taking at least one keeps count
        // above 0 for the division below; y0 is always less than sourceHeight, so the extra row
        // exists.
        const UINT y1 = std::max(y0 + 1, static_cast<UINT>(static_cast<uint64_t>(y + 1) * sourceHeight / height));
        for (UINT x = 0; x < width; ++x) {
            const UINT x0 = static_cast<UINT>(static_cast<uint64_t>(x) * sourceWidth / width);
            const UINT x1 = std::max(x0 + 1, static_cast<UINT>(static_cast<uint64_t>(x + 1) * sourceWidth / width));
            uint64_t sums[4] = {0, 0, 0, 0};
            for (UINT sy = y0; sy < y1; ++sy) {
                for (UINT sx = x0; sx < x1; ++sx) {
                    const uint32_t c = source[static_cast<size_t>(sy) * sourceWidth + sx];
                    for (unsigned k = 0; k < 4; ++k) sums[k] += (c >> (8 * k)) & 0xFF;
                }
            }
            const uint64_t count = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
            uint32_t out = 0;
            // Adding half the count rounds to nearest, halves upwards: 1 and 2 average to (3 + 1)
            // / 2 = 2. Alpha is averaged like the colours and does not weight them.
            for (unsigned k = 0; k < 4; ++k) out |= static_cast<uint32_t>((sums[k] + count / 2) / count) << (8 * k);
            target[static_cast<size_t>(y) * width + x] = out;
        }
    }
}

namespace {

// Average of a 2x2, 2x1, 1x2 or 1x1 group of A8R8G8B8 pixels (count = 1 << shift), rounded
// as the general resize rounds, two channels at a time in 16-bit lanes.
uint32_t averageGroup(uint32_t a, uint32_t b, uint32_t c, uint32_t d, unsigned shift) {
    constexpr uint32_t Lanes = 0x00FF00FFu;
    // Adds half the group size to both lanes: 2 for four pixels, 1 for two. The single-pixel case
    // is separate because shifting by shift - 1 would wrap to an invalid count.
    const uint32_t half = shift == 0 ? 0 : (0x00010001u << (shift - 1));
    // Each lane has 8 spare bits, and four channels plus rounding reach at most 4 * 255 + 2 =
    // 1022, so nothing carries into the lane above.
    const uint32_t low = (a & Lanes) + (b & Lanes) + (c & Lanes) + (d & Lanes) + half;
    const uint32_t high = ((a >> 8) & Lanes) + ((b >> 8) & Lanes) + ((c >> 8) & Lanes) + ((d >> 8) & Lanes) + half;
    // The shift moves low bits of the upper lane into the lower one, and the mask clears them.
    // Channels 10, 20, 30 and 42 give (102 + 2) >> 2 = 26.
    return ((low >> shift) & Lanes) | (((high >> shift) & Lanes) << 8);
}

}  // namespace

// Produces the next smaller mip level, where a side of 1 stays 1. The target must not be the
// source vector, because it is resized before the pixels are read.
void PixelConverter::halve(const std::vector<uint32_t>& source, UINT width, UINT height,
                           std::vector<uint32_t>& target) {
    const UINT halfWidth = width > 1 ? width / 2 : 1;
    const UINT halfHeight = height > 1 ? height / 2 : 1;
    // An odd edge above 1 spreads its pixels over uneven groups: the general resize does it.
    if ((width > 1 && width % 2 != 0) || (height > 1 && height % 2 != 0)) {
        resize(source, width, height, target, halfWidth, halfHeight);
        return;
    }
    // Each target pixel is the mean of a group of stepX x stepY source pixels; a missing
    // column or row of the group repeats the one there is and counts nothing extra.
    const UINT stepX = width > 1 ? 2 : 1;
    const UINT stepY = height > 1 ? 2 : 1;
    // The base-2 logarithm of the group size: 2 for 2x2, 1 for a pair, 0 for a single pixel.
    const unsigned shift = (stepX - 1) + (stepY - 1);
    // Old contents need no clearing, as the loops write every target pixel.
    target.resize(static_cast<size_t>(halfWidth) * halfHeight);
    for (UINT y = 0; y < halfHeight; ++y) {
        const uint32_t* top = source.data() + static_cast<size_t>(y) * stepY * width;
        // With a single source row this equals top, so no row past the end is addressed.
        const uint32_t* bottom = top + (stepY - 1) * static_cast<size_t>(width);
        uint32_t* out = target.data() + static_cast<size_t>(y) * halfWidth;
        for (UINT x = 0; x < halfWidth; ++x) {
            const UINT left = x * stepX;
            const UINT right = left + stepX - 1;
            // Pairs pass zeros for the two unused pixels, which leaves the sum alone while a shift
            // of 1 divides by two. A 1x1 source is copied as it is.
            if (shift == 2)
                out[x] = averageGroup(top[left], top[right], bottom[left], bottom[right], 2);
            else if (stepX == 2)
                out[x] = averageGroup(top[left], top[right], 0, 0, 1);
            else if (stepY == 2)
                out[x] = averageGroup(top[left], bottom[left], 0, 0, 1);
            else
                out[x] = top[left];
        }
    }
}

}  // namespace zarnith
