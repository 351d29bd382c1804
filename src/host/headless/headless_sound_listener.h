// Hears the level changes the game makes on the headless host's sound buffers, in call order
// (before the buffer checks them), so that a report can list them with the cue operations.
#pragma once

#include "platform/sound_device.h"

namespace zarnith {

class HeadlessSoundListener {
public:
    virtual ~HeadlessSoundListener() = default;
    virtual void bufferVolumeSet(IDirectSoundBuffer* buffer, LONG volume) = 0;
    virtual void bufferFrequencySet(IDirectSoundBuffer* buffer, DWORD frequency) = 0;
};

}  // namespace zarnith
