/*
 * Merges two streams of sound events into one list in call order. Cue operations arrive with the
 * cue, but level changes arrive with a bare buffer pointer, so a table pairs each known cue with
 * its buffer 0 to find the file name. Creation adds a pair and destruction removes it. Clearing
 * the entries leaves the table alone, so live cues still match afterwards.
 */
#include "sim/cue_log.h"

#include "shell/sound_cue.h"

#include <algorithm>

namespace zarnith {

CueLog::CueLog(HeadlessAudio& audio) : audio_(audio) {
    setSoundCueObserver(this);
    audio_.setListener(this);
}

CueLog::~CueLog() {
    // Another observer may have taken the slot since construction, and it then stays in place.
    if (soundCueObserver() == this) setSoundCueObserver(nullptr);
    audio_.setListener(nullptr);
}

void CueLog::write(JsonWriter& json) const {
    json.beginArray();
    for (const Entry& entry : entries_) {
        json.beginObject();
        json.key("file");
        json.value(entry.file.c_str());
        json.key("op");
        json.value(entry.op);
        json.key("value");
        json.value(entry.value);
        json.endObject();
    }
    json.endArray();
}

void CueLog::cueCreated(SoundCue& cue) {
    // A cue without a buffer 0 gets no pair, though its operations are still logged.
    if (IDirectSoundBuffer* first = cue.buffer(0)) firstBuffers_.push_back({first, &cue});
}

void CueLog::cueDestroyed(SoundCue& cue) {
    // levelSet dereferences the cue pointer, so the pair must go when the cue does.
    firstBuffers_.erase(std::remove_if(firstBuffers_.begin(), firstBuffers_.end(),
                                       [&cue](const FirstBuffer& known) { return known.cue == &cue; }),
                        firstBuffers_.end());
}

void CueLog::cueOperation(SoundCue& cue, SoundCueOperation operation, DWORD value) {
    const char* op = operation == SoundCueOperation::Play ? "play" : operation == SoundCueOperation::Stop ? "stop"
                                                                                                          : "rewind";
    // Stop and rewind log 0 whatever value came in. The entry holds its own string for the file
    // name.
    entries_.push_back({cue.fileName(), op, operation == SoundCueOperation::Play ? static_cast<int64_t>(value) : 0});
}

void CueLog::levelSet(IDirectSoundBuffer* buffer, const char* op, int64_t value) {
    // Only a cue's first buffer takes level changes; other buffers are not the game's.
    for (const FirstBuffer& known : firstBuffers_) {
        if (known.buffer != buffer) continue;
        // The op pointer is stored as is, so it must outlive the log; the callers pass string
        // literals.
        entries_.push_back({known.cue->fileName(), op, value});
        return;
    }
}

void CueLog::bufferVolumeSet(IDirectSoundBuffer* buffer, LONG volume) { levelSet(buffer, "volume", volume); }

void CueLog::bufferFrequencySet(IDirectSoundBuffer* buffer, DWORD frequency) {
    levelSet(buffer, "frequency", frequency);
}

void writeMusicState(JsonWriter& json, const HeadlessAudio& audio) {
    json.beginObject();
    json.key("playing");
    json.value(audio.musicPlaying());
    json.key("starts");
    json.value(audio.musicStarts());
    json.key("stops");
    json.value(audio.musicStops());
    json.endObject();
}

}  // namespace zarnith
