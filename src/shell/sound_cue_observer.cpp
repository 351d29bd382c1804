/*
 * Holds the one observer pointer, null until set; a new one replaces it without deleting.
 */
#include "shell/sound_cue_observer.h"

namespace zarnith {

namespace {
SoundCueObserver* installedObserver = nullptr;
}

void setSoundCueObserver(SoundCueObserver* observer) { installedObserver = observer; }

SoundCueObserver* soundCueObserver() { return installedObserver; }

}  // namespace zarnith
