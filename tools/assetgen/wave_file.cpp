/*
 * Builds a whole WAVE file in memory by appending a 44-byte header and then the samples to one
 * byte vector, through helpers that give the same byte order on every host.
 */
#include "assetgen/wave_file.h"

#include <cmath>

namespace zarnith::assetgen {

namespace {

// Low byte first, as RIFF requires: 0x1234 becomes 34 12. Bits above the low 16 are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

}  // namespace

std::vector<uint8_t> WaveFile::encode(const std::vector<float>& samples, int channels, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    const uint32_t blockAlign = static_cast<uint32_t>(channels * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // Counts what follows this field: the header less its first 8 bytes, plus the data. Four
    // samples make 8 data bytes, so 44 here in a 52-byte file.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<uint32_t>(channels));
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate) * blockAlign);
    put16(out, blockAlign);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : samples) {
        // Clamping before scaling keeps a loud sample from wrapping round in 16 bits: 1.5 is
        // written as 32767, and -1.5 as -32767, not -32768.
        float clamped = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
        auto value = static_cast<int16_t>(std::lround(clamped * 32767.0f));
        put16(out, static_cast<uint16_t>(value));
    }
    return out;
}

}  // namespace zarnith::assetgen
