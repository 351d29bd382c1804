// The primary buffer of a sound device: it only carries the mixing format.
#pragma once

#include "platform/sound_device.h"

#include <functional>

namespace zarnith {

class PrimarySoundBuffer : public IDirectSoundBuffer {
public:
    // setFormat applies a checked format to the device's mix.
    explicit PrimarySoundBuffer(std::function<HRESULT(const WAVEFORMATEX&)> setFormat)
        : setFormat_(std::move(setFormat)) {}

    HRESULT GetStatus(DWORD* status) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    // Nothing else applies to the mix itself: DSERR_INVALIDCALL.
    HRESULT Play(DWORD, DWORD, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Stop() override { return DSERR_INVALIDCALL; }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT GetCurrentPosition(DWORD*, DWORD*) override { return DSERR_INVALIDCALL; }
    HRESULT SetVolume(LONG) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT GetVolume(LONG*) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT GetFrequency(DWORD*) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Restore() override { return S_OK; }

private:
    std::function<HRESULT(const WAVEFORMATEX&)> setFormat_;
};

}  // namespace zarnith
