// The sound device on OpenAL Soft. The primary buffer's format sets the mixing rate; every
// secondary buffer is a static AlSoundBuffer.
#pragma once

#include "host/audio/al_output.h"
#include "platform/sound_device.h"

#include <memory>

namespace zarnith {

class AlSound : public IDirectSound8 {
public:
    explicit AlSound(std::shared_ptr<AlOutput> output) : output_(std::move(output)) {}

    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) override;
    // Only buffers of this device can be duplicated (E_INVALIDARG otherwise).
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;

    const std::shared_ptr<AlOutput>& output() const { return output_; }

private:
    std::shared_ptr<AlOutput> output_;
};

}  // namespace zarnith
