// Sound and music for the headless host: a silent sound device whose buffers keep time by
// the injected frame clock, the wave-file music loader, and a performance that counts its
// starts and stops. A host wires it as
//     createSound(sound)            -> audio.createSound(sound)
//     createMusicObject(id, object) -> audio.createMusicObject(id, object)
#pragma once

#include "host/headless/headless_audio_state.h"
#include "host/headless/headless_window_system.h"
#include "platform/music.h"
#include "platform/sound_device.h"

#include <cstdint>
#include <memory>

namespace zarnith {

class HeadlessAudio {
public:
    explicit HeadlessAudio(const HeadlessWindowSystem& clock);

    // A HeadlessSound, or DSERR_NODRIVER while the device is made unavailable.
    HRESULT createSound(IDirectSound8** sound);
    // A WaveSegmentLoader or a HeadlessMusicPerformance; E_NOINTERFACE for other classes or
    // while the device is unavailable.
    HRESULT createMusicObject(const GUID& classId, void** object);

    // As on a machine without sound: every creation fails from now on.
    void setDeviceAvailable(bool available) { available_ = available; }
    void setListener(HeadlessSoundListener* listener) { state_->listener = listener; }

    uint32_t musicStarts() const { return state_->musicStarts; }
    uint32_t musicStops() const { return state_->musicStops; }
    // Started, not stopped, and not yet played through by the clock.
    bool musicPlaying() const;

private:
    std::shared_ptr<HeadlessAudioState> state_;
    bool available_ = true;
};

}  // namespace zarnith
