// The headless sound device: it accepts what the OpenAL device accepts and makes
// HeadlessSoundBuffers that play silently by the frame clock.
#pragma once

#include "host/headless/headless_audio_state.h"
#include "platform/sound_device.h"

#include <memory>

namespace zarnith {

class HeadlessSound : public IDirectSound8 {
public:
    explicit HeadlessSound(std::shared_ptr<HeadlessAudioState> state) : state_(std::move(state)) {}

    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;

    HWND window() const { return window_; }
    DWORD level() const { return level_; }
    // The rate the primary buffer's format asked for (0 before).
    DWORD mixingRate() const { return *mixingRate_; }

private:
    std::shared_ptr<HeadlessAudioState> state_;
    HWND window_ = nullptr;
    DWORD level_ = 0;
    std::shared_ptr<DWORD> mixingRate_ = std::make_shared<DWORD>(0);
};

}  // namespace zarnith
