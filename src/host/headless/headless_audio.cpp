/*
 * Hands out the headless sound device, the music loader and the music performance. The constructor
 * makes one state object holding the clock's address, and the sound device and the performance
 * receive shared ownership of it, so musicPlaying reads the same state they work with. The clock
 * itself is not owned and must outlive every use of that state.
 */
#include "host/headless/headless_audio.h"

#include "host/audio/wave_segment_loader.h"
#include "host/headless/headless_music_performance.h"
#include "host/headless/headless_sound.h"

#include <new>

namespace zarnith {

HeadlessAudio::HeadlessAudio(const HeadlessWindowSystem& clock) : state_(std::make_shared<HeadlessAudioState>()) {
    state_->clock = &clock;
}

HRESULT HeadlessAudio::createSound(IDirectSound8** sound) {
    if (sound == nullptr) return E_INVALIDARG;
    *sound = nullptr;
    if (!available_) return DSERR_NODRIVER;
    *sound = new (std::nothrow) HeadlessSound(state_);
    return *sound != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT HeadlessAudio::createMusicObject(const GUID& classId, void** object) {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    if (!available_) return E_NOINTERFACE;
    if (classId == CLSID_DirectMusicLoader) {
        auto* loader = new (std::nothrow) WaveSegmentLoader();
        if (loader == nullptr) return E_OUTOFMEMORY;
        *object = static_cast<IDirectMusicLoader8*>(loader);
        return S_OK;
    }
    if (classId == CLSID_DirectMusicPerformance) {
        auto* performance = new (std::nothrow) HeadlessMusicPerformance(state_);
        if (performance == nullptr) return E_OUTOFMEMORY;
        *object = static_cast<IDirectMusicPerformance8*>(performance);
        return S_OK;
    }
    return E_NOINTERFACE;
}

bool HeadlessAudio::musicPlaying() const {
    // The end is exclusive: started at tick 100 with a length of 50, music plays at tick 149 but
    // not at 150.
    return state_->musicStarted && state_->now() - state_->musicStartTicks < state_->musicTicks;
}

}  // namespace zarnith
