/*
 * Holds the checks and conversions for sound formats, volumes and locks, and keeps no state of its
 * own. The lock functions work on memory and a flag that the caller owns, and unlockSamples must
 * follow a successful lockSamples on the same pair.
 */
#include "host/audio/sound_format.h"

#include <algorithm>
#include <cmath>

namespace zarnith {

namespace {
constexpr DWORD BufferDescSize = 36;
}

HRESULT checkPlayableFormat(const WAVEFORMATEX* format) {
    if (format == nullptr) return E_INVALIDARG;
    if (format->wFormatTag != WAVE_FORMAT_PCM) return DSERR_BADFORMAT;
    if (format->nChannels != 1 && format->nChannels != 2) return DSERR_BADFORMAT;
    if (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) return DSERR_BADFORMAT;
    // 16-bit stereo needs 2 * 16 / 8 = 4. This also rules out 0, which later divisions by
    // nBlockAlign depend on.
    if (format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8) return DSERR_BADFORMAT;
    if (format->nSamplesPerSec < DSBFREQUENCY_MIN || format->nSamplesPerSec > DSBFREQUENCY_MAX) return DSERR_BADFORMAT;
    return S_OK;
}

bool isPrimaryDesc(const DSBUFFERDESC* desc) {
    return desc != nullptr && (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
}

HRESULT checkBufferDesc(const DSBUFFERDESC* desc) {
    if (desc == nullptr || desc->dwSize != BufferDescSize) return E_INVALIDARG;
    if (isPrimaryDesc(desc)) return desc->dwBufferBytes == 0 && desc->lpwfxFormat == nullptr ? S_OK : E_INVALIDARG;
    const HRESULT hr = checkPlayableFormat(desc->lpwfxFormat);
    if (FAILED(hr)) return hr;
    if (desc->dwBufferBytes < desc->lpwfxFormat->nBlockAlign || desc->dwBufferBytes < DSBSIZE_MIN ||
        desc->dwBufferBytes > DSBSIZE_MAX)
        return E_INVALIDARG;
    return S_OK;
}

float gainFromVolume(LONG volume) {
    // The formula would still give 0.00001 at -10000, so the lowest volume is made truly silent
    // here. Between the limits, -2000 gives 0.1.
    if (volume <= DSBVOLUME_MIN) return 0.0f;
    if (volume >= DSBVOLUME_MAX) return 1.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

bool validVolume(LONG volume) { return volume >= DSBVOLUME_MIN && volume <= DSBVOLUME_MAX; }

bool validFrequency(DWORD frequency) {
    return frequency == DSBFREQUENCY_ORIGINAL || (frequency >= DSBFREQUENCY_MIN && frequency <= DSBFREQUENCY_MAX);
}

HRESULT lockSamples(std::vector<BYTE>& memory, bool& locked, DWORD offset, DWORD bytes, void** part1, DWORD* bytes1,
                    void** part2, DWORD* bytes2, DWORD flags) {
    const auto size = static_cast<DWORD>(memory.size());
    if (part1 == nullptr || bytes1 == nullptr || flags != 0) return E_INVALIDARG;
    // Empty memory is refused here too, since no offset lies below a size of 0.
    if (offset >= size || bytes == 0 || bytes > size) return E_INVALIDARG;
    if (locked) return DSERR_INVALIDCALL;
    // With 1000 bytes, offset 900 and 300 wanted, the first part has 100 bytes and the second the
    // 200 from the start. A caller that passes no part2 gets just the first 100.
    const DWORD first = std::min(bytes, size - offset);
    *part1 = memory.data() + offset;
    *bytes1 = first;
    if (part2 != nullptr) *part2 = first < bytes ? memory.data() : nullptr;
    if (bytes2 != nullptr) *bytes2 = first < bytes && part2 != nullptr ? bytes - first : 0;
    locked = true;
    return S_OK;
}

// A null first part ends the lock without a range check. A part outside memory is refused and the
// lock stays, so the caller can try again.
HRESULT unlockSamples(const std::vector<BYTE>& memory, bool& locked, const void* part1, DWORD bytes1) {
    if (!locked) return DSERR_INVALIDCALL;
    const BYTE* begin = memory.data();
    const auto* first = static_cast<const BYTE*>(part1);
    if (first != nullptr && (first < begin || first + bytes1 > begin + memory.size())) return E_INVALIDARG;
    locked = false;
    return S_OK;
}

}  // namespace zarnith
