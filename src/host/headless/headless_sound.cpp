/*
 * Checks what the game asks of the sound device and makes the matching buffer: a primary one that
 * just reports its mixing rate, or a silent one that keeps time on the shared audio state. Both
 * creating methods null the output before their later checks, so a failure there leaves no stale
 * pointer.
 */
#include "host/headless/headless_sound.h"

#include "host/audio/primary_sound_buffer.h"
#include "host/audio/sound_format.h"
#include "host/headless/headless_sound_buffer.h"

#include <new>

namespace zarnith {

HRESULT HeadlessSound::SetCooperativeLevel(HWND window, DWORD level) {
    if (level != DSSCL_NORMAL && level != DSSCL_PRIORITY) return E_INVALIDARG;
    window_ = window;
    level_ = level;
    return S_OK;
}

HRESULT HeadlessSound::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) {
    if (buffer == nullptr || outer != nullptr) return E_INVALIDARG;
    *buffer = nullptr;
    // Must pass before the description is dereferenced below.
    const HRESULT hr = checkBufferDesc(desc);
    if (FAILED(hr)) return hr;
    if (isPrimaryDesc(desc)) {
        // The callback holds the shared rate and not this device, so the primary buffer may
        // outlive the device.
        std::shared_ptr<DWORD> rate = mixingRate_;
        *buffer = new (std::nothrow) PrimarySoundBuffer([rate](const WAVEFORMATEX& format) {
            *rate = format.nSamplesPerSec;
            return S_OK;
        });
    } else {
        *buffer = new (std::nothrow) HeadlessSoundBuffer(state_, *desc);
    }
    return *buffer != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT HeadlessSound::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) {
    if (duplicate == nullptr) return E_INVALIDARG;
    *duplicate = nullptr;
    auto* source = dynamic_cast<HeadlessSoundBuffer*>(original);
    // The cast gives null for a null or primary buffer. The second test turns away a buffer made
    // on another audio state.
    if (source == nullptr || &source->state() != state_.get()) return E_INVALIDARG;
    *duplicate = new (std::nothrow) HeadlessSoundBuffer(*source);
    return *duplicate != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace zarnith
