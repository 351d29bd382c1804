#include "host/files/image_reader.h"

#include <climits>
#include <cstring>
#include <new>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zarnith {

static_assert(STBI_MAX_DIMENSIONS == MaxImageDimension);

namespace {

// The PNG decoder of the packaged stb_image adds a chunk's declared length to its read
// pointer before comparing it with the end, which overflows for lengths near 2^31 (undefined
// behaviour). Every chunk up to IEND must fit in the file, as the format requires anyway.
bool pngChunksFit(const BYTE* data, size_t size) {
    static const BYTE signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return true;
    size_t at = 8;
    while (size - at >= 8) {
        const uint32_t length = static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
                                static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
        // Length, type, data and CRC.
        if (size - at < 12 || length > size - at - 12) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

// The JPEG decoder of the packaged stb_image trusts the code counts of a Huffman table
// (more than 256 codes run past its tables). It finds markers after skipping stray bytes,
// so every place a table could start is checked the way the decoder reads it: the tables of
// the segment one after another, each with at most 256 codes. In a real JPEG the byte pair
// FF C4 only ever starts such a segment (coded data stuffs every FF with 00).
bool jpegTablesFit(const BYTE* data, size_t size) {
    for (size_t at = 0; at + 4 <= size; ++at) {
        if (data[at] != 0xFF || data[at + 1] != 0xC4) continue;
        long left = (static_cast<long>(data[at + 2]) << 8 | data[at + 3]) - 2;
        size_t table = at + 4;
        // Past the end of the file the decoder reads zeros.
        while (left > 0 && table + 1 < size) {
            long codes = 0;
            for (size_t i = 1; i <= 16 && table + i < size; ++i) codes += data[table + i];
            if (codes > 256) return false;
            left -= 17 + codes;
            table += 17 + static_cast<size_t>(codes);
        }
    }
    return true;
}

}  // namespace

HRESULT ImageReader::read(const BYTE* data, size_t size, DecodedImage& image) {
    image = DecodedImage{};
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) return D3DXERR_INVALIDDATA;
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    // Only what starts like a JPEG (FF, then the start-of-image marker) reaches that decoder.
    if (data[0] == 0xFF && !jpegTablesFit(data, size)) return D3DXERR_INVALIDDATA;
    if (!pngChunksFit(data, size)) return D3DXERR_INVALIDDATA;
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) return D3DXERR_INVALIDDATA;
    if (width <= 0 || height <= 0 || static_cast<UINT>(width) > MaxImageDimension ||
        static_cast<UINT>(height) > MaxImageDimension)
        return D3DXERR_INVALIDDATA;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > static_cast<uint64_t>(size) * MaxPixelsPerFileByte) return D3DXERR_INVALIDDATA;

    int decodedWidth = 0;
    int decodedHeight = 0;
    int fileChannels = 0;
    stbi_uc* rgba = stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &fileChannels, 4);
    if (rgba == nullptr) return D3DXERR_INVALIDDATA;
    if (decodedWidth != width || decodedHeight != height) {
        stbi_image_free(rgba);
        return D3DXERR_INVALIDDATA;
    }
    const bool alpha = fileChannels == 2 || fileChannels == 4;

    DecodedImage decoded;
    decoded.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    decoded.width = static_cast<UINT>(width);
    decoded.height = static_cast<UINT>(height);
    decoded.levelCount = 1;
    decoded.faceCount = 1;
    try {
        decoded.levels.resize(1);
        ImageLevel& level = decoded.levels[0];
        level.width = decoded.width;
        level.height = decoded.height;
        level.pitch = decoded.width * 4;
        level.bytes.resize(static_cast<size_t>(pixels) * 4);
    } catch (const std::bad_alloc&) {
        stbi_image_free(rgba);
        return E_OUTOFMEMORY;
    }
    BYTE* out = decoded.levels[0].bytes.data();
    for (uint64_t i = 0; i < pixels; ++i, out += 4) {
        const stbi_uc* in = rgba + i * 4;
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = alpha ? in[3] : 0xFF;
    }
    stbi_image_free(rgba);
    image = std::move(decoded);
    return S_OK;
}

}  // namespace zarnith
