/*
 * Encodes raw pixels as a picture held in memory, by giving stb_image_write a callback that
 * appends its output to a vector. The library is compiled in here with static functions, so its
 * symbols cannot clash with another copy.
 */
#include "host/image_fixture.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zarnith::test {

namespace {
// The encoder may deliver one picture in several pieces, so each call appends and the order of
// calls is the order of bytes.
void collect(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<uint8_t> encodePicture(PictureKind kind, int width, int height, int channels,
                                   const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    switch (kind) {
        case PictureKind::Png:
            // PNG also takes the row length in bytes: 3 pixels of 4 channels make 12, with no
            // padding.
            stbi_write_png_to_func(collect, &out, width, height, channels, pixels.data(), width * channels);
            break;
        case PictureKind::Jpeg:
            stbi_write_jpg_to_func(collect, &out, width, height, channels, pixels.data(), 100);
            break;
        case PictureKind::Bmp:
            stbi_write_bmp_to_func(collect, &out, width, height, channels, pixels.data());
            break;
        case PictureKind::Tga:
            stbi_write_tga_to_func(collect, &out, width, height, channels, pixels.data());
            break;
    }
    return out;
}

}  // namespace zarnith::test
