// The sound device, and the factory of sound cues from wave files.
#pragma once

#include "platform/sound_device.h"
#include "shell/sound_cue.h"

namespace zarnith {

class SoundBank {
public:
    SoundBank() = default;
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // Opens the default playback device for the window and sets the mixing format.
    HRESULT initialize(HWND window, DWORD cooperativeLevel, DWORD channels, DWORD samplesPerSecond,
                       DWORD bitsPerSample);
    HRESULT setPrimaryFormat(DWORD channels, DWORD samplesPerSecond, DWORD bitsPerSample);
    // Loads a wave file into a cue of bufferCount buffers; *cue stays null on failure.
    HRESULT createCue(SoundCue** cue, const char* fileName, DWORD creationFlags, GUID algorithm3D,
                      DWORD bufferCount);

    IDirectSound8* soundDevice() const { return soundDevice_; }

private:
    IDirectSound8* soundDevice_ = nullptr;
};

}  // namespace zarnith
