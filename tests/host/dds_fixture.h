// Writes small DDS files for the reader and loader tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace zarnith::test {

struct DdsPixelFormat {
    uint32_t flags = 0x40;  // RGB
    uint32_t fourCC = 0;
    uint32_t bits = 32;
    uint32_t red = 0x00FF0000, green = 0x0000FF00, blue = 0x000000FF, alpha = 0;
};

inline DdsPixelFormat ddsFourCC(const char* code) {
    DdsPixelFormat f;
    f.flags = 0x4;
    std::memcpy(&f.fourCC, code, 4);
    f.bits = 0;
    f.red = f.green = f.blue = 0;
    return f;
}

// A header for width x height with levels mip levels (0: no count given), a cube map of all
// six faces when cube, followed by payload.
inline std::vector<uint8_t> ddsFile(uint32_t width, uint32_t height, uint32_t levels, const DdsPixelFormat& format,
                                    bool cube, const std::vector<uint8_t>& payload, uint32_t cubeFaces = 0xFC00) {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(0x20534444);
    put(124);
    put(0x1 | 0x2 | 0x4 | 0x1000 | (levels > 0 ? 0x20000u : 0u));
    put(height);
    put(width);
    put(0);
    put(0);
    put(levels);
    for (int i = 0; i < 11; ++i) put(0);
    put(32);
    put(format.flags);
    put(format.fourCC);
    put(format.bits);
    put(format.red);
    put(format.green);
    put(format.blue);
    put(format.alpha);
    put(0x1000 | (levels > 1 ? 0x400008u : 0u) | (cube ? 0x8u : 0u));
    put(cube ? 0x200 | cubeFaces : 0);
    put(0);
    put(0);
    put(0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace zarnith::test
