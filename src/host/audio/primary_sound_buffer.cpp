/*
 * Answers status queries with 0 and passes a playable mixing format to the callback; without a
 * callback such a format is simply accepted.
 */
#include "host/audio/primary_sound_buffer.h"

#include "host/audio/sound_format.h"

namespace zarnith {

HRESULT PrimarySoundBuffer::GetStatus(DWORD* status) {
    if (status == nullptr) return E_INVALIDARG;
    *status = 0;
    return S_OK;
}

HRESULT PrimarySoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    const HRESULT hr = checkPlayableFormat(format);
    if (FAILED(hr)) return hr;
    return setFormat_ ? setFormat_(*format) : S_OK;
}

}  // namespace zarnith
