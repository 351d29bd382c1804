// What the game does with its sound cues, in the form every caller shares: a cue that was
// never loaded (null) is skipped by each operation and never counts as playing. Volume and
// frequency go to the cue's first buffer, the one engine and ambience levels follow.
#pragma once

#include "shell/sound_cue.h"

namespace zarnith {

// Starts the cue once from its current position (flags: 0 or DSBPLAY_LOOPING).
void playCue(SoundCue* cue, DWORD flags = 0);
void loopCue(SoundCue* cue);
// Stops where it is, without rewinding.
void stopCue(SoundCue* cue);
// Back to the start, then played; a buffer still sounding goes on sounding.
void restartCue(SoundCue* cue);
// Stopped, back to the start and played: the sound starts over even while it plays.
void replayCue(SoundCue* cue);
bool cuePlaying(SoundCue* cue);
// Hundredths of a decibel, -10000 (silent) to 0.
void setCueVolume(SoundCue* cue, LONG volume);
void setCueFrequency(SoundCue* cue, DWORD frequency);

}  // namespace zarnith
