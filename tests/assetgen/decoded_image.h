// Test helper: decodes a PNG or JPEG file with stb_image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarnith::test {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    bool ok() const { return width > 0 && height > 0; }
};

DecodedImage decodeImageFile(const std::string& path);

}  // namespace zarnith::test
