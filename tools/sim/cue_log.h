// The simulator's record of the sound the game asks for: every cue play, stop and rewind,
// and every volume and frequency change on a cue's first buffer, in call order, for the
// `cues` key of the dump. It listens to the cues (for their file names and operations) and
// to the headless buffers (for the level changes the game makes on buffer 0 directly).
#pragma once

#include "host/headless/headless_audio.h"
#include "host/headless/headless_sound_listener.h"
#include "shell/sound_cue_observer.h"
#include "sim/json_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarnith {

class CueLog : public SoundCueObserver, public HeadlessSoundListener {
public:
    struct Entry {
        std::string file;
        // play, stop, rewind, volume, frequency
        const char* op;
        int64_t value;
    };

    // Starts listening to the cues and to audio's buffers; the destructor stops.
    explicit CueLog(HeadlessAudio& audio);
    ~CueLog() override;
    CueLog(const CueLog&) = delete;
    CueLog& operator=(const CueLog&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    // The entries as the value of the `cues` key: [{file, op, value}...].
    void write(JsonWriter& json) const;

    void cueCreated(SoundCue& cue) override;
    void cueDestroyed(SoundCue& cue) override;
    void cueOperation(SoundCue& cue, SoundCueOperation operation, DWORD value) override;
    void bufferVolumeSet(IDirectSoundBuffer* buffer, LONG volume) override;
    void bufferFrequencySet(IDirectSoundBuffer* buffer, DWORD frequency) override;

private:
    struct FirstBuffer {
        IDirectSoundBuffer* buffer;
        SoundCue* cue;
    };
    void levelSet(IDirectSoundBuffer* buffer, const char* op, int64_t value);

    HeadlessAudio& audio_;
    std::vector<FirstBuffer> firstBuffers_;
    std::vector<Entry> entries_;
};

// The `music` key's value: {playing, starts, stops}.
void writeMusicState(JsonWriter& json, const HeadlessAudio& audio);

}  // namespace zarnith
