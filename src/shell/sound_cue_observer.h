// An optional process-wide listener to the sound cues: the simulator reports with it every
// play, stop and rewind the game asks for, and learns which buffers belong to which sound.
// Nothing is installed in the game itself.
#pragma once

#include "platform/win_types.h"

namespace zarnith {

class SoundCue;

enum class SoundCueOperation { Play, Stop, Rewind };

class SoundCueObserver {
public:
    virtual ~SoundCueObserver() = default;

    // The cue is complete (its buffers exist) / about to release its buffers.
    virtual void cueCreated(SoundCue& cue) = 0;
    virtual void cueDestroyed(SoundCue& cue) = 0;
    // Called as the operation starts; value is the play flags (0 for stop and rewind).
    virtual void cueOperation(SoundCue& cue, SoundCueOperation operation, DWORD value) = 0;
};

// Null removes the observer.
void setSoundCueObserver(SoundCueObserver* observer);
SoundCueObserver* soundCueObserver();

}  // namespace zarnith
