/*
 * Passes play, stop and level requests on to a SoundCue; looping is playCue with the looping flag.
 */
#include "shell/cue_controls.h"

namespace zarnith {

void playCue(SoundCue* cue, DWORD flags) {
    if (cue != nullptr) cue->play(0, flags);
}

void loopCue(SoundCue* cue) { playCue(cue, DSBPLAY_LOOPING); }

void stopCue(SoundCue* cue) {
    if (cue != nullptr) cue->stop();
}

void restartCue(SoundCue* cue) {
    if (cue == nullptr) return;
    cue->rewind();
    cue->play(0, 0);
}

void replayCue(SoundCue* cue) {
    if (cue == nullptr) return;
    // This stop is the difference from restartCue, which rewinds and plays without it.
    cue->stop();
    cue->rewind();
    cue->play(0, 0);
}

bool cuePlaying(SoundCue* cue) { return cue != nullptr && cue->isPlaying(); }

void setCueVolume(SoundCue* cue, LONG volume) {
    if (cue == nullptr) return;
    // A cue without a first buffer is skipped like a null cue.
    if (IDirectSoundBuffer* buffer = cue->buffer(0)) buffer->SetVolume(volume);
}

void setCueFrequency(SoundCue* cue, DWORD frequency) {
    if (cue == nullptr) return;
    if (IDirectSoundBuffer* buffer = cue->buffer(0)) buffer->SetFrequency(frequency);
}

}  // namespace zarnith
