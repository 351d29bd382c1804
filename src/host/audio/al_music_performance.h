// The music performance on OpenAL Soft: wave segments downloaded to it play once through on
// a source of its own, in the same output as the sound effects.
#pragma once

#include "host/audio/al_output.h"
#include "host/audio/segment_player.h"
#include "platform/music.h"

#include <memory>
#include <vector>

namespace zarnith {

class AlMusicPerformance : public IDirectMusicPerformance8, public SegmentPlayer {
public:
    explicit AlMusicPerformance(std::shared_ptr<AlOutput> output) : output_(std::move(output)) {}
    ~AlMusicPerformance() override;

    // Makes the performance's voice; the parameters of the call are accepted as given.
    HRESULT InitAudio(void** music, void** sound, HWND window, DWORD defaultPathType, DWORD channelCount,
                      DWORD flags, void* params) override;
    // Stops what plays and plays the segment once from its start; E_FAIL for a segment not
    // downloaded here or before InitAudio.
    HRESULT PlaySegmentEx(IDirectMusicSegment8* segment, const wchar_t* name, void* transition, DWORD flags,
                          int64_t startTime, void** segmentState, void* from, void* audioPath) override;
    HRESULT Stop(IDirectMusicSegment8* segment, void* segmentState, int64_t time, DWORD flags) override;
    // Frees the voice and the downloaded segments; the performance then refuses to play.
    HRESULT CloseDown() override;

    // Copies the segment's samples into an AL buffer and frees the segment's own.
    HRESULT downloadSegment(WaveSegment& segment) override;

    // The voice's AL source (0 before InitAudio and after CloseDown).
    ALuint source() const { return source_; }
    bool isPlaying();

private:
    struct Downloaded {
        IDirectMusicSegment8* segment;
        ALuint buffer;
    };

    std::shared_ptr<AlOutput> output_;
    ALuint source_ = 0;
    std::vector<Downloaded> downloaded_;
};

}  // namespace zarnith
