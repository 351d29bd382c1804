// Reads a RIFF WAVE file: its format from the "fmt " chunk and its samples from the "data"
// chunk. A reader stays open for the life of its sound cue so lost buffers can be refilled.
#pragma once

#include "platform/multimedia_file.h"
#include "platform/sound_device.h"

namespace zarnith {

class WaveReader {
public:
    WaveReader() = default;
    ~WaveReader();
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    // Opens the file, reads its format and finds its data; dataSize() is the data chunk's size.
    HRESULT open(const char* fileName);
    // Copies up to count bytes of the remaining data; got receives how many.
    HRESULT read(BYTE* destination, DWORD count, DWORD* got);
    // Back to the first byte of the data chunk, with its full size remaining.
    HRESULT seekToData();
    void close();

    // Size of the data chunk; 0 until a successful open.
    DWORD dataSize() const { return dataSize_; }
    // The wave's format (18 bytes plus cbSize extra bytes); null until a format was read.
    WAVEFORMATEX* format() const { return format_; }

private:
    // Checks the "RIFF"/"WAVE" form and reads the format from the "fmt " chunk.
    HRESULT readHeader();
    void discardFormat();

    // Allocated as 18 + cbSize bytes.
    WAVEFORMATEX* format_ = nullptr;
    HMMIO file_ = nullptr;
    // The "data" chunk; its size counts down as bytes are read.
    MMCKINFO dataChunk_;
    // The "RIFF" chunk of form "WAVE".
    MMCKINFO riffChunk_;
    DWORD dataSize_ = 0;
    // Copy of an embedded resource when the sound comes from one.
    BYTE* resourceCopy_ = nullptr;
};

}  // namespace zarnith
