/*
 * Hands out the sound device and the music objects, giving those that play sound a share of one
 * OpenAL output. The output is held here only through a weak pointer, so the objects made from it
 * decide how long it stays open. Both creators null the caller's pointer before the work and turn
 * a failed open or allocation into an error code.
 */
#include "host/audio/al_audio.h"

#include "host/audio/al_music_performance.h"
#include "host/audio/al_sound.h"
#include "host/audio/wave_segment_loader.h"
#include "host/run_log.h"

#include <new>

namespace zarnith {

std::shared_ptr<AlOutput> AlAudio::output() {
    std::shared_ptr<AlOutput> shared = output_.lock();
    if (shared == nullptr) {
        // Reached on first use and after the last owner has let go. A failed open leaves output_
        // empty, so the next call tries again, while reported_ keeps the log to one line.
        shared = AlOutput::openDefault();
        output_ = shared;
        if (!reported_) {
            reported_ = true;
            if (shared == nullptr)
                logWarning("no sound device: playing silent");
            else
                logInfo("sound device: %s", shared->deviceName());
        }
    }
    return shared;
}

HRESULT AlAudio::createSound(IDirectSound8** sound) {
    if (sound == nullptr) return E_INVALIDARG;
    *sound = nullptr;
    std::shared_ptr<AlOutput> shared = output();
    if (shared == nullptr) return DSERR_NODRIVER;
    *sound = new (std::nothrow) AlSound(std::move(shared));
    return *sound != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT AlAudio::createMusicObject(const GUID& classId, void** object) {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    // The loader needs no output, so it can be made without a playback device.
    if (classId == CLSID_DirectMusicLoader) {
        auto* loader = new (std::nothrow) WaveSegmentLoader();
        if (loader == nullptr) return E_OUTOFMEMORY;
        *object = static_cast<IDirectMusicLoader8*>(loader);
        return S_OK;
    }
    if (classId == CLSID_DirectMusicPerformance) {
        std::shared_ptr<AlOutput> shared = output();
        if (shared == nullptr) return E_NOINTERFACE;
        auto* performance = new (std::nothrow) AlMusicPerformance(std::move(shared));
        if (performance == nullptr) return E_OUTOFMEMORY;
        *object = static_cast<IDirectMusicPerformance8*>(performance);
        return S_OK;
    }
    return E_NOINTERFACE;
}

}  // namespace zarnith
