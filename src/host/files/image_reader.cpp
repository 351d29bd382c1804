#include "host/files/image_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/files/jpeg_table_check.h"

// Every block the decoder allocates starts zeroed: a damaged JPEG whose scans leave blocks
// undecoded (the decoder keeps going with what it has) or a progressive one whose scans
// never reach some coefficients then shows black there instead of whatever the heap held.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 16384
// The JPEG bit reader of the packaged stb_image (2.27) can be asked for more bits after a
// damaged scan has taken more than it held, its count of held bits then below zero; the
// refill shifts by 32 or more there (undefined, though what it shifts is always zero, the
// scan's data having ended). Every call of the refill goes through refillJpegBits, which
// first takes a negative count as none: the state the shift leaves on any machine, without
// the undefined shift. The renaming is done by pasting the first word of the refill's
// argument: its definition, stbi__grow_buffer_unsafe(stbi__jpeg *j), becomes
// stbi__grow_buffer_raw(stbi__jpeg *j) after a declaration of refillJpegBits, and its calls,
// stbi__grow_buffer_unsafe(j) or (z), become refillJpegBits(j) or (z). A later stb_image
// calling it otherwise fails to compile here rather than going unguarded.
#define stbi__grow_buffer_unsafe(argument) ZARNITH_REFILL_##argument)
#define ZARNITH_REFILL_stbi__jpeg refillJpegBits(stbi__jpeg*); static void stbi__grow_buffer_raw(stbi__jpeg
#define ZARNITH_REFILL_j refillJpegBits(j
#define ZARNITH_REFILL_z refillJpegBits(z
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
#undef stbi__grow_buffer_unsafe
#undef ZARNITH_REFILL_stbi__jpeg
#undef ZARNITH_REFILL_j
#undef ZARNITH_REFILL_z

static void refillJpegBits(stbi__jpeg* j) {
    if (j->code_bits < 0) j->code_bits = 0;
    stbi__grow_buffer_raw(j);
}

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

}  // namespace

HRESULT ImageReader::read(const BYTE* data, size_t size, DecodedImage& image, const char** reason) {
    image = DecodedImage{};
    const char* unused = nullptr;
    const char*& why = reason != nullptr ? *reason : unused;
    why = nullptr;
    if (data == nullptr || size == 0) {
        why = "the file is empty";
        return D3DXERR_INVALIDDATA;
    }
    if (size > static_cast<size_t>(INT_MAX)) {
        why = "the file is too large";
        return D3DXERR_INVALIDDATA;
    }
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    if ((why = JpegTableCheck::problem(data, size)) != nullptr) return D3DXERR_INVALIDDATA;
    // The decoder's own reason of a failure below, not one left from an earlier picture.
    stbi__g_failure_reason = nullptr;
    if (!pngChunksFit(data, size)) {
        why = "a PNG chunk runs past the end of the file";
        return D3DXERR_INVALIDDATA;
    }
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
        why = stbi_failure_reason();
        return D3DXERR_INVALIDDATA;
    }
    if (width <= 0 || height <= 0 || static_cast<UINT>(width) > MaxImageDimension ||
        static_cast<UINT>(height) > MaxImageDimension) {
        why = "the picture is larger than 16384 pixels on a side";
        return D3DXERR_INVALIDDATA;
    }
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > static_cast<uint64_t>(size) * MaxPixelsPerFileByte) {
        why = "the file is far too small for the size it declares";
        return D3DXERR_INVALIDDATA;
    }

    int decodedWidth = 0;
    int decodedHeight = 0;
    int fileChannels = 0;
    stbi_uc* rgba = stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &fileChannels, 4);
    if (rgba == nullptr) {
        why = stbi_failure_reason();
        return D3DXERR_INVALIDDATA;
    }
    if (decodedWidth != width || decodedHeight != height) {
        stbi_image_free(rgba);
        why = "the picture's size changes between its header and its pixels";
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
