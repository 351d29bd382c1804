// 16-bit PCM RIFF WAVE encoding of float samples (-1..1, interleaved when stereo).
#pragma once

#include <cstdint>
#include <vector>

namespace zarnith::assetgen {

class WaveFile {
public:
    static std::vector<uint8_t> encode(const std::vector<float>& samples, int channels, int sampleRate);
};

}  // namespace zarnith::assetgen
