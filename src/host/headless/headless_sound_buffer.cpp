/*
 * Works out a silent buffer's position from the clock instead of moving it along. An anchor pairs
 * a frame with the tick it was reached at, and currentFrame adds the frames elapsed since.
 * Whatever changes the playing state, the position or the rate calls rebase first, so that time
 * already passed is counted under the old settings. Samples, format and lock flag sit in memory
 * shared with duplicates, while position, volume and frequency belong to each buffer.
 */
#include "host/headless/headless_sound_buffer.h"

#include "host/audio/sound_format.h"

#include <algorithm>

namespace zarnith {

HeadlessSoundBuffer::HeadlessSoundBuffer(std::shared_ptr<HeadlessAudioState> state, const DSBUFFERDESC& desc)
    : state_(std::move(state)), memory_(std::make_shared<Memory>()) {
    memory_->format = *desc.lpwfxFormat;
    memory_->format.cbSize = 0;
    memory_->flags = desc.dwFlags;
    // Fills the buffer with silence: 8-bit samples are unsigned with their middle at 128, wider
    // ones are signed around 0.
    memory_->bytes.assign(desc.dwBufferBytes, memory_->format.wBitsPerSample == 8 ? 128 : 0);
    frequency_ = memory_->format.nSamplesPerSec;
}

HeadlessSoundBuffer::HeadlessSoundBuffer(const HeadlessSoundBuffer& original)
    : IDirectSoundBuffer(),
      state_(original.state_),
      memory_(original.memory_),
      volume_(original.volume_),
      frequency_(original.frequency_) {}

DWORD HeadlessSoundBuffer::frameCount() const {
    return static_cast<DWORD>(memory_->bytes.size() / memory_->format.nBlockAlign);
}

int64_t HeadlessSoundBuffer::currentFrame() {
    if (!playing_) return anchorFrame_;
    const int64_t frames = frameCount();
    const int64_t frame = anchorFrame_ + framesInTicks(state_->now() - anchorTicks_, frequency_);
    // With the anchor at 100 and 11025 frames elapsed, frame is 11125; a loop of 10000 frames
    // reports 1125, and a one-shot of that length has ended.
    if (looping_) return frame % frames;
    if (frame >= frames) {
        // Played to its end: stopped, and back at the start.
        playing_ = false;
        anchorFrame_ = 0;
        anchorTicks_ = state_->now();
        return 0;
    }
    return frame;
}

void HeadlessSoundBuffer::rebase() {
    // The frame has to be read before anchorTicks_ changes, because it is computed from the old
    // one.
    anchorFrame_ = currentFrame();
    anchorTicks_ = state_->now();
}

HRESULT HeadlessSoundBuffer::GetStatus(DWORD* status) {
    if (status == nullptr) return E_INVALIDARG;
    // Called for its side effect: a one-shot that has run out clears playing_ before it is read
    // below.
    currentFrame();
    *status = playing_ ? DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0) : 0;
    return S_OK;
}

HRESULT HeadlessSoundBuffer::Play(DWORD reserved, DWORD, DWORD flags) {
    if (reserved != 0) return E_INVALIDARG;
    // Runs while looping_ still has its old value, so the elapsed time is wrapped or ended by the
    // old mode. A buffer still playing goes on from where it is; a one-shot that ran out starts at
    // 0.
    rebase();
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    playing_ = true;
    return S_OK;
}

HRESULT HeadlessSoundBuffer::Stop() {
    // Must come before playing_ is cleared, or the frames played since the anchor would be lost.
    // The position is kept, so a later Play resumes there.
    rebase();
    playing_ = false;
    return S_OK;
}

HRESULT HeadlessSoundBuffer::SetCurrentPosition(DWORD position) {
    if (position >= memory_->bytes.size()) return E_INVALIDARG;
    rebase();
    // Rounds down to a whole frame: with 4-byte frames, byte 7 becomes frame 1 and reads back as
    // byte 4. The rebase above makes the clock count from now.
    anchorFrame_ = position / memory_->format.nBlockAlign;
    return S_OK;
}

HRESULT HeadlessSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
    if (play == nullptr && write == nullptr) return E_INVALIDARG;
    // Positions go out in bytes. Nothing is mixed ahead, so the write position equals the play
    // position.
    const auto position = static_cast<DWORD>(currentFrame() * memory_->format.nBlockAlign);
    if (play != nullptr) *play = position;
    if (write != nullptr) *write = position;
    return S_OK;
}

HRESULT HeadlessSoundBuffer::SetVolume(LONG volume) {
    if (state_->listener != nullptr) state_->listener->bufferVolumeSet(this, volume);
    if ((memory_->flags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
    if (!validVolume(volume)) return E_INVALIDARG;
    volume_ = volume;
    return S_OK;
}

HRESULT HeadlessSoundBuffer::GetVolume(LONG* volume) {
    if (volume == nullptr) return E_INVALIDARG;
    if ((memory_->flags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
    *volume = volume_;
    return S_OK;
}

HRESULT HeadlessSoundBuffer::SetFrequency(DWORD frequency) {
    if (state_->listener != nullptr) state_->listener->bufferFrequencySet(this, frequency);
    if ((memory_->flags & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
    if (!validFrequency(frequency)) return E_INVALIDARG;
    // The frames played so far were played at the old rate.
    rebase();
    // DSBFREQUENCY_ORIGINAL is resolved here, so GetFrequency reports the format's real rate.
    frequency_ = frequency == DSBFREQUENCY_ORIGINAL ? memory_->format.nSamplesPerSec : frequency;
    return S_OK;
}

HRESULT HeadlessSoundBuffer::GetFrequency(DWORD* frequency) {
    if (frequency == nullptr) return E_INVALIDARG;
    if ((memory_->flags & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
    *frequency = frequency_;
    return S_OK;
}

HRESULT HeadlessSoundBuffer::SetFormat(const WAVEFORMATEX*) { return DSERR_INVALIDCALL; }

HRESULT HeadlessSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                                  DWORD* bytes2, DWORD flags) {
    // The lock flag is in the shared memory, so a lock taken through one buffer also counts for
    // its duplicates.
    return lockSamples(memory_->bytes, memory_->locked, offset, bytes, part1, bytes1, part2, bytes2, flags);
}

HRESULT HeadlessSoundBuffer::Unlock(void* part1, DWORD bytes1, void*, DWORD) {
    return unlockSamples(memory_->bytes, memory_->locked, part1, bytes1);
}

}  // namespace zarnith
