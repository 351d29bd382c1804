#include "host/audio/sound_format.h"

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
    if (volume <= DSBVOLUME_MIN) return 0.0f;
    if (volume >= DSBVOLUME_MAX) return 1.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

bool validVolume(LONG volume) { return volume >= DSBVOLUME_MIN && volume <= DSBVOLUME_MAX; }

bool validFrequency(DWORD frequency) {
    return frequency == DSBFREQUENCY_ORIGINAL || (frequency >= DSBFREQUENCY_MIN && frequency <= DSBFREQUENCY_MAX);
}

}  // namespace zarnith
