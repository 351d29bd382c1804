// One sound loaded once into a static buffer plus duplicates sharing its samples, so the
// same sound can play several times at once.
#pragma once

#include "platform/sound_device.h"
#include "shell/wave_reader.h"

namespace zarnith {

class SoundCue {
public:
    // Retries of Restore after failures other than a still-lost buffer before giving up.
    static constexpr int MaxRestoreRetries = 100;
    // Wait between tries while the buffer stays lost.
    static constexpr DWORD RestoreWaitMilliseconds = 10;

    // Takes over the buffers (buffer 0 holds the samples, the others duplicate it) and the
    // opened reader; fills buffer 0 and rewinds every buffer. fileName names the sound in
    // reports (may be null).
    SoundCue(IDirectSoundBuffer* const* buffers, DWORD bufferSize, DWORD bufferCount, WaveReader* source,
             const char* fileName = nullptr);
    virtual ~SoundCue();
    SoundCue(const SoundCue&) = delete;
    SoundCue& operator=(const SoundCue&) = delete;

    // Starts the sound on an idle buffer, or on a random one when all are busy.
    HRESULT play(DWORD priority, DWORD flags);
    // Stops every buffer where it is, without rewinding.
    HRESULT stop();
    // Every buffer back to the start, without stopping.
    HRESULT rewind();
    bool isPlaying();
    // Null when there is no such buffer.
    IDirectSoundBuffer* buffer(DWORD index);

    // Loads the wave's samples into b, padding with silence after short data.
    HRESULT fillBuffer(IDirectSoundBuffer* b);
    // Brings back a lost buffer; S_FALSE when it was not lost. restored may be null.
    HRESULT restoreBuffer(IDirectSoundBuffer* b, bool* restored);
    // The first idle buffer, else a random one (one draw of the game's generator).
    IDirectSoundBuffer* freeBuffer();

    DWORD bufferSize() const { return bufferSize_; }
    DWORD bufferCount() const { return bufferCount_; }
    WaveReader* source() const { return source_; }
    // The wave file the cue was made from ("" when not known).
    const char* fileName() const { return fileName_; }
    // Longer names are cut to this many characters in reports.
    static constexpr size_t MaxFileNameLength = 63;

private:
    HRESULT rewindAll();

    DWORD bufferSize_ = 0;
    WaveReader* source_ = nullptr;
    DWORD bufferCount_ = 0;
    IDirectSoundBuffer** buffers_ = nullptr;
    char fileName_[MaxFileNameLength + 1] = {};
};

}  // namespace zarnith
