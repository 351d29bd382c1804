// A music segment made of one wave file, played once through per start.
#pragma once

#include "host/audio/wave_file.h"
#include "platform/music.h"

namespace zarnith {

class WaveSegment : public IDirectMusicSegment8 {
public:
    explicit WaveSegment(WaveData wave) : wave_(std::move(wave)) {}

    // Hands the segment to a performance of the hosts; E_INVALIDARG for any other.
    HRESULT Download(IDirectMusicPerformance8* performance) override;

    const WaveData& wave() const { return wave_; }
    // Frees the samples once a performance has its own copy (the format stays); a later
    // download to another performance then finds none and fails.
    void releaseSamples() { std::vector<BYTE>().swap(wave_.samples); }

private:
    WaveData wave_;
};

}  // namespace zarnith
