// The desktop's sound and music service: the sound device and the music objects on the
// default OpenAL Soft output, which they share (opened with the first of them, closed with
// the last). Without a playback device both fail and the game runs silent.
#pragma once

#include "host/audio/al_output.h"
#include "platform/music.h"
#include "platform/sound_device.h"

#include <memory>

namespace zarnith {

class AlAudio {
public:
    // An AlSound, or DSERR_NODRIVER when there is no playback device.
    HRESULT createSound(IDirectSound8** sound);
    // A WaveSegmentLoader or an AlMusicPerformance; E_NOINTERFACE for other classes or when
    // there is no playback device.
    HRESULT createMusicObject(const GUID& classId, void** object);

private:
    std::shared_ptr<AlOutput> output();

    std::weak_ptr<AlOutput> output_;
    // The run's log hears once whether there is a playback device.
    bool reported_ = false;
};

}  // namespace zarnith
