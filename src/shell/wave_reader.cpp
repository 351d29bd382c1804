#include "shell/wave_reader.h"

namespace zarnith {

WaveReader::~WaveReader() {
    close();
    discardFormat();
}

void WaveReader::discardFormat() {
    delete[] reinterpret_cast<BYTE*>(format_);
    format_ = nullptr;
}

HRESULT WaveReader::open(const char* fileName) {
    if (fileName == nullptr) return E_INVALIDARG;
    close();
    discardFormat();
    dataSize_ = 0;
    // The program carries no embedded wave resources, and wave files are read through the
    // RIFF chunk reader, which this build does not have yet: no file can be opened.
    return E_FAIL;
}

HRESULT WaveReader::read(BYTE* destination, DWORD, DWORD* got) {
    if (!fileOpen_) return CO_E_NOTINITIALIZED;
    if (destination == nullptr || got == nullptr) return E_INVALIDARG;
    *got = 0;
    return E_FAIL;
}

HRESULT WaveReader::seekToData() {
    if (!fileOpen_) return CO_E_NOTINITIALIZED;
    return E_FAIL;
}

void WaveReader::close() {
    fileOpen_ = false;
    delete[] resourceCopy_;
    resourceCopy_ = nullptr;
}

}  // namespace zarnith
