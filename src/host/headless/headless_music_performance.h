// The headless music performance: nothing is heard, but it counts every start and stop and
// knows whether the tune still plays by the frame clock (a start plays it once through).
#pragma once

#include "host/audio/segment_player.h"
#include "host/headless/headless_audio_state.h"
#include "platform/music.h"

#include <memory>
#include <vector>

namespace zarnith {

class HeadlessMusicPerformance : public IDirectMusicPerformance8, public SegmentPlayer {
public:
    explicit HeadlessMusicPerformance(std::shared_ptr<HeadlessAudioState> state) : state_(std::move(state)) {}
    ~HeadlessMusicPerformance() override;

    HRESULT InitAudio(void** music, void** sound, HWND window, DWORD defaultPathType, DWORD channelCount,
                      DWORD flags, void* params) override;
    // E_FAIL before InitAudio or for a segment not downloaded here.
    HRESULT PlaySegmentEx(IDirectMusicSegment8* segment, const wchar_t* name, void* transition, DWORD flags,
                          int64_t startTime, void** segmentState, void* from, void* audioPath) override;
    HRESULT Stop(IDirectMusicSegment8* segment, void* segmentState, int64_t time, DWORD flags) override;
    HRESULT CloseDown() override;

    HRESULT downloadSegment(WaveSegment& segment) override;

private:
    std::shared_ptr<HeadlessAudioState> state_;
    bool initialised_ = false;
    std::vector<WaveSegment*> downloaded_;
};

}  // namespace zarnith
