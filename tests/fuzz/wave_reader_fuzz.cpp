// Feeds arbitrary bytes to the wave reader as a file on disk. Whatever opens must claim no
// more data than the file holds, read back exactly that many bytes, and read them again the
// same after a seek to the data.
#include "shell/wave_reader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string& scratchFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/zarnith-wave-fuzz-XXXXXX";
        const int handle = mkstemp(pattern);
        if (handle < 0) std::abort();
        close(handle);
        return std::string(pattern);
    }();
    return path;
}

std::vector<uint8_t> readData(zarnith::WaveReader& reader, zarnith::DWORD step) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> piece(step);
    for (;;) {
        zarnith::DWORD got = 0;
        if (zarnith::FAILED(reader.read(piece.data(), step, &got))) std::abort();
        if (got == 0) return all;
        if (got > step) std::abort();
        all.insert(all.end(), piece.begin(), piece.begin() + got);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zarnith;
    std::FILE* out = std::fopen(scratchFile().c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);

    WaveReader reader;
    const HRESULT opened = reader.open(scratchFile().c_str());
    // The reader keeps its own handle; the file's name is not needed after this.
    std::remove(scratchFile().c_str());
    if (FAILED(opened)) {
        if (reader.dataSize() != 0) std::abort();
        return 0;
    }
    if (reader.dataSize() > size || reader.format() == nullptr) std::abort();
    if (reader.format()->wFormatTag != WAVE_FORMAT_PCM && 18u + reader.format()->cbSize > size) std::abort();
    const std::vector<uint8_t> first = readData(reader, 4093);
    if (first.size() != reader.dataSize()) std::abort();
    if (FAILED(reader.seekToData())) std::abort();
    if (readData(reader, 7) != first) std::abort();
    return 0;
}
