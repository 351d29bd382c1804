// Writes small PNG, JPEG, BMP and TGA pictures into memory for the reader and loader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarnith::test {

enum class PictureKind { Png, Jpeg, Bmp, Tga };

// rgba holds width x height pixels of channels bytes each (3 or 4).
std::vector<uint8_t> encodePicture(PictureKind kind, int width, int height, int channels,
                                   const std::vector<uint8_t>& pixels);

}  // namespace zarnith::test
