/*
 * Turns RGB rows into PNG bytes in memory and then, if wanted, stores them in a file. The encoder
 * hands its output to a callback that appends to a vector, and an empty vector is the one sign of
 * failure, which writePng tests before it touches the disk.
 */
#include "sim/png_writer.h"

#include <climits>
#include <cstdio>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zarnith {

namespace {

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> encodePng(uint32_t width, uint32_t height, const uint8_t* rgb) {
    std::vector<uint8_t> png;
    // The width limit keeps the row length of width * 3 bytes within int, the type the encoder
    // takes for its sizes.
    if (width == 0 || height == 0 || rgb == nullptr || width > INT_MAX / 3 || height > INT_MAX) return png;
    const int stride = static_cast<int>(width * 3);
    if (stbi_write_png_to_func(appendBytes, &png, static_cast<int>(width), static_cast<int>(height), 3, rgb,
                               stride) == 0) {
        png.clear();
    }
    return png;
}

bool writePng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgb, std::string* error) {
    const std::vector<uint8_t> png = encodePng(width, height, rgb);
    if (png.empty()) {
        if (error != nullptr) *error = "cannot encode a " + std::to_string(width) + "x" + std::to_string(height) + " image";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Buffered data may reach the disk only at close, so a failing fclose counts as a failed
    // write.
    if (file != nullptr && std::fclose(file) != 0) written = false;
    if (!written) {
        if (error != nullptr) *error = "cannot write '" + path + "'";
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace zarnith
