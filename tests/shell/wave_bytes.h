// Wave files made by the tests: RIFF chunks put together byte by byte, so that any field can
// be wrong on purpose, and a scratch folder to write them into.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnith::test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void put32(Bytes& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

inline void putId(Bytes& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

// A chunk with a declared size (by default the real one) and the pad byte after odd data.
inline Bytes chunk(const char* id, const Bytes& data, int64_t declared = -1, bool pad = true) {
    Bytes out;
    putId(out, id);
    put32(out, declared < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(declared));
    out.insert(out.end(), data.begin(), data.end());
    if (pad && data.size() % 2 == 1) out.push_back(0);
    return out;
}

// The 16 bytes of a format: tag, channels, rate, bytes per second, block, bits.
inline Bytes formatFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes out;
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    put16(out, tag);
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * block);
    put16(out, block);
    put16(out, bits);
    return out;
}

// "RIFF" <size> "WAVE" followed by the chunks; declared < 0 gives the real size.
inline Bytes riffWave(const std::vector<Bytes>& chunks, int64_t declared = -1) {
    Bytes body;
    putId(body, "WAVE");
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes out;
    putId(out, "RIFF");
    put32(out, declared < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(declared));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A counting pattern, so that any byte read from the wrong place shows.
inline Bytes pattern(size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
    return out;
}

// frames of a 16-bit mono sine at frequency (Hz) sampled at rate, of peak amplitude.
inline Bytes sine16(uint32_t frames, double frequency, uint32_t rate, double amplitude = 16000.0) {
    Bytes out;
    for (uint32_t i = 0; i < frames; ++i) {
        const double sample = amplitude * std::sin(2.0 * 3.14159265358979323846 * frequency * i / rate);
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(sample))));
    }
    return out;
}

inline Bytes pcmWave(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& samples) {
    return riffWave({chunk("fmt ", formatFields(1, channels, rate, bits)), chunk("data", samples)});
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarnith-wave-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes bytes to name inside the folder and gives its full path.
    std::string write(const std::string& name, const Bytes& bytes) const {
        const std::string file = path(name);
        if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        return file;
    }
    std::string path(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace zarnith::test
