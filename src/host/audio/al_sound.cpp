/*
 * Makes sound buffers on the shared output: the description decides between a primary buffer,
 * whose format sets the mixing rate, and an AlSoundBuffer that is created or duplicated. The
 * caller's pointer is nulled before the work, so it stays null when a later step fails.
 */
#include "host/audio/al_sound.h"

#include "host/audio/al_sound_buffer.h"
#include "host/audio/primary_sound_buffer.h"
#include "host/audio/sound_format.h"

#include <new>

namespace zarnith {

HRESULT AlSound::SetCooperativeLevel(HWND, DWORD level) {
    return level == DSSCL_NORMAL || level == DSSCL_PRIORITY ? S_OK : E_INVALIDARG;
}

HRESULT AlSound::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) {
    if (buffer == nullptr || outer != nullptr) return E_INVALIDARG;
    *buffer = nullptr;
    const HRESULT hr = checkBufferDesc(desc);
    if (FAILED(hr)) return hr;
    if (isPrimaryDesc(desc)) {
        // The callback captures its own copy of the pointer instead of this, so the output stays
        // open for the primary buffer even after the device object is gone.
        std::shared_ptr<AlOutput> output = output_;
        auto* primary = new (std::nothrow)
            PrimarySoundBuffer([output](const WAVEFORMATEX& format) { return output->setMixingRate(format.nSamplesPerSec); });
        if (primary == nullptr) return E_OUTOFMEMORY;
        *buffer = primary;
        return S_OK;
    }
    AlSoundBuffer* made = nullptr;
    const HRESULT madeResult = AlSoundBuffer::create(output_, *desc, &made);
    if (FAILED(madeResult)) return madeResult;
    *buffer = made;
    return S_OK;
}

HRESULT AlSound::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) {
    if (duplicate == nullptr) return E_INVALIDARG;
    *duplicate = nullptr;
    // The cast gives null for a null original and for a primary buffer. Comparing outputs then
    // turns away buffers that live in another context.
    auto* source = dynamic_cast<AlSoundBuffer*>(original);
    if (source == nullptr || source->output() != output_) return E_INVALIDARG;
    AlSoundBuffer* made = nullptr;
    const HRESULT hr = source->duplicate(&made);
    if (FAILED(hr)) return hr;
    *duplicate = made;
    return S_OK;
}

}  // namespace zarnith
