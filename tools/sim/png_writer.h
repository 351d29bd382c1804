// Screenshots as PNG files (8-bit RGB), written with stb_image_write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarnith {

// The PNG file of a width x height image given as top-down rows of R, G, B bytes; empty when
// it cannot be encoded.
std::vector<uint8_t> encodePng(uint32_t width, uint32_t height, const uint8_t* rgb);

// encodePng written to path; false with a message in *error when it cannot be written.
bool writePng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgb, std::string* error);

}  // namespace zarnith
