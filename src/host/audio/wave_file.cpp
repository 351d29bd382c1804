/*
 * Reads a RIFF WAVE file into a format and its sample bytes, and turns wide paths into the UTF-8
 * that loadWaveFile can be given. The format is checked before the samples are read, because the
 * frame count divides by its block size. A file that opens but fails to read is closed, reported
 * with a reason and left without samples.
 */
#include "host/audio/wave_file.h"

#include "host/audio/sound_format.h"
#include "platform/data_file.h"
#include "platform/multimedia_file.h"

namespace zarnith {

namespace {

// Wave files store the low byte first: 0x44 0xAC gives 0xAC44, or 44100. Combining bytes works the
// same on any host byte order.
WORD word(const BYTE* bytes) { return static_cast<WORD>(bytes[0] | (bytes[1] << 8)); }

DWORD dword(const BYTE* bytes) {
    // Widened before shifting, since a high byte of 0x80 or more would not fit a signed int.
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
           (static_cast<DWORD>(bytes[3]) << 24);
}

HRESULT readWave(HMMIO file, WaveData& wave) {
    MMCKINFO riff;
    if (mmioDescend(file, &riff, nullptr, 0) != MMSYSERR_NOERROR) return E_FAIL;
    if (riff.ckid != FOURCC_RIFF || riff.fccType != mmioFOURCC('W', 'A', 'V', 'E')) return E_FAIL;

    MMCKINFO chunk;
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // A longer format chunk is accepted, but only its first 16 bytes are read.
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < 16) return E_FAIL;
    BYTE fields[16];
    if (mmioRead(file, reinterpret_cast<char*>(fields), 16) != 16) return E_FAIL;
    wave.format = WAVEFORMATEX{};
    wave.format.wFormatTag = word(fields);
    wave.format.nChannels = word(fields + 2);
    wave.format.nSamplesPerSec = dword(fields + 4);
    wave.format.nAvgBytesPerSec = dword(fields + 8);
    wave.format.nBlockAlign = word(fields + 12);
    wave.format.wBitsPerSample = word(fields + 14);
    HRESULT hr = checkPlayableFormat(&wave.format);
    if (FAILED(hr)) return hr;

    // Returns to the first chunk, just past the four-byte WAVE type, so the data chunk is found
    // even when it stands before the format.
    if (mmioSeek(file, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET) == -1) return E_FAIL;
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
    // The chunk reader has checked the size against the file: this much is really there.
    const DWORD frames = chunk.cksize / wave.format.nBlockAlign;
    // An incomplete last frame is dropped: 1003 bytes in 4-byte blocks make 250 frames. Less than
    // one frame counts as malformed.
    if (frames == 0) return E_FAIL;
    wave.samples.resize(static_cast<size_t>(frames) * wave.format.nBlockAlign);
    const LONG size = static_cast<LONG>(wave.samples.size());
    if (mmioRead(file, reinterpret_cast<char*>(wave.samples.data()), size) != size) return E_FAIL;
    return S_OK;
}

}  // namespace

double WaveData::duration() const {
    if (format.nBlockAlign == 0 || format.nSamplesPerSec == 0) return 0.0;
    // The inner division counts whole frames: 88200 bytes in 4-byte blocks are 22050 frames, or
    // 0.5 seconds at 44100 Hz.
    return static_cast<double>(samples.size() / format.nBlockAlign) / format.nSamplesPerSec;
}

HRESULT loadWaveFile(const char* path, WaveData& wave) {
    if (path == nullptr) return E_INVALIDARG;
    // A file that cannot be opened has been told about by the opening.
    HMMIO file = mmioOpenA(path, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (file == nullptr) return E_FAIL;
    const HRESULT hr = readWave(file, wave);
    // Closed before the result is examined, so success and failure both release the file.
    mmioClose(file, 0);
    if (FAILED(hr)) {
        // A short read leaves the vector already resized, so it is emptied.
        wave.samples.clear();
        reportRefusedDataFile(path, hr == DSERR_BADFORMAT ? "its sound format is not one the game can play"
                                                          : "it is not a RIFF WAVE file with its format and samples");
    }
    return hr;
}

// Takes each wide character as one code point; maxLength counts these, not the bytes produced. A
// null path gives an empty string.
std::string widePathToUtf8(const wchar_t* path, size_t maxLength) {
    std::string text;
    if (path == nullptr) return text;
    for (size_t i = 0; i < maxLength && path[i] != L'\0'; ++i) {
        auto c = static_cast<uint32_t>(path[i]);
        // Surrogates and values beyond Unicode have no UTF-8 form, so each becomes the replacement
        // character U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

}  // namespace zarnith
