// A silent sound buffer that keeps time: while it plays, its position moves with the headless
// frame clock at the buffer's frequency, so a one-shot ends and a loop wraps exactly when a
// device would have played that many frames. It answers every call as the OpenAL buffer does
// (same checks, same codes); duplicates share its memory.
#pragma once

#include "host/headless/headless_audio_state.h"
#include "platform/sound_device.h"

#include <memory>
#include <vector>

namespace zarnith {

class HeadlessSoundBuffer : public IDirectSoundBuffer {
public:
    // For a checked description (see checkBufferDesc).
    HeadlessSoundBuffer(std::shared_ptr<HeadlessAudioState> state, const DSBUFFERDESC& desc);
    // A duplicate: the same memory, stopped at 0, with the original's volume and frequency.
    explicit HeadlessSoundBuffer(const HeadlessSoundBuffer& original);

    HRESULT GetStatus(DWORD* status) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT GetFrequency(DWORD* frequency) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
    HRESULT Restore() override { return S_OK; }

    const HeadlessAudioState& state() const { return *state_; }
    const WAVEFORMATEX& format() const { return memory_->format; }
    const std::vector<BYTE>& memory() const { return memory_->bytes; }
    bool shares(const HeadlessSoundBuffer& other) const { return memory_ == other.memory_; }

private:
    struct Memory {
        WAVEFORMATEX format;
        DWORD flags = 0;
        std::vector<BYTE> bytes;
        bool locked = false;
    };

    // The position by the clock, in frames; a one-shot that has reached its end stops at 0.
    // Queries do not move the anchor, so no fraction of a frame is ever lost between them.
    int64_t currentFrame();
    // Anchors the position at now, before a change of state or rate.
    void rebase();
    DWORD frameCount() const;

    std::shared_ptr<HeadlessAudioState> state_;
    std::shared_ptr<Memory> memory_;
    bool playing_ = false;
    bool looping_ = false;
    // The position, in frames, at anchorTicks_; while playing it moves on from there.
    int64_t anchorFrame_ = 0;
    int64_t anchorTicks_ = 0;
    LONG volume_ = DSBVOLUME_MAX;
    DWORD frequency_ = 0;
};

}  // namespace zarnith
