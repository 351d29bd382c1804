/*
 * Turns a wide path into a loaded WaveSegment: the path becomes UTF-8, the file is read, and the
 * samples move into the new segment.
 */
#include "host/audio/wave_segment_loader.h"

#include "host/audio/wave_segment.h"

#include <new>

namespace zarnith {

HRESULT WaveSegmentLoader::LoadObjectFromFile(const GUID& classId, const GUID& interfaceId, const wchar_t* path,
                                              void** object) {
    if (object == nullptr || path == nullptr) return E_INVALIDARG;
    *object = nullptr;
    if (!(classId == CLSID_DirectMusicSegment) || !(interfaceId == IID_IDirectMusicSegment8)) return E_NOINTERFACE;
    WaveData wave;
    // At most MAX_PATH characters of the path are used. The temporary string lives until
    // loadWaveFile returns.
    const HRESULT hr = loadWaveFile(widePathToUtf8(path, MAX_PATH).c_str(), wave);
    if (FAILED(hr)) return hr;
    auto* segment = new (std::nothrow) WaveSegment(std::move(wave));
    if (segment == nullptr) return E_OUTOFMEMORY;
    *object = static_cast<IDirectMusicSegment8*>(segment);
    return S_OK;
}

}  // namespace zarnith
