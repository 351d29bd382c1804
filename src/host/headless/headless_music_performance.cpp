/*
 * Keeps the books for music that is not heard. InitAudio must come first, then a segment is
 * downloaded, and only then can it be played; starts, stops and the tune's length go into the
 * shared audio state, where the clock decides whether it still plays.
 */
#include "host/headless/headless_music_performance.h"

#include "host/audio/wave_segment.h"

#include <cmath>

namespace zarnith {

HeadlessMusicPerformance::~HeadlessMusicPerformance() { CloseDown(); }

HRESULT HeadlessMusicPerformance::InitAudio(void** music, void** sound, HWND, DWORD, DWORD, DWORD, void*) {
    if (music != nullptr) *music = nullptr;
    if (sound != nullptr) *sound = nullptr;
    initialised_ = true;
    return S_OK;
}

HRESULT HeadlessMusicPerformance::downloadSegment(WaveSegment& segment) {
    if (!initialised_) return E_FAIL;
    // A segment is listed once, so it holds one reference however often it is downloaded.
    for (WaveSegment* known : downloaded_)
        if (known == &segment) return S_OK;
    segment.AddRef();
    downloaded_.push_back(&segment);
    return S_OK;
}

HRESULT HeadlessMusicPerformance::PlaySegmentEx(IDirectMusicSegment8* segment, const wchar_t*, void*, DWORD,
                                                int64_t, void** segmentState, void*, void*) {
    if (segmentState != nullptr) *segmentState = nullptr;
    if (!initialised_ || segment == nullptr) return E_FAIL;
    for (WaveSegment* known : downloaded_) {
        if (known != segment) continue;
        HeadlessAudioState& state = *state_;
        ++state.musicStarts;
        state.musicStarted = true;
        // Starting again while a tune plays overwrites the start time, so the tune counts from its
        // beginning.
        state.musicStartTicks = state.now();
        // Rounded up so that a part of a tick is not cut off the end. A wave of 1.5 seconds lasts
        // 1.5 * 2^40 = 1649267441664 ticks.
        state.musicTicks = static_cast<int64_t>(
            std::ceil(known->wave().duration() * static_cast<double>(HeadlessWindowSystem::CounterFrequency)));
        return S_OK;
    }
    return E_FAIL;
}

HRESULT HeadlessMusicPerformance::Stop(IDirectMusicSegment8*, void*, int64_t, DWORD) {
    if (!initialised_) return S_OK;
    ++state_->musicStops;
    state_->musicStarted = false;
    return S_OK;
}

HRESULT HeadlessMusicPerformance::CloseDown() {
    if (initialised_) state_->musicStarted = false;
    initialised_ = false;
    // Gives back the references taken by downloadSegment. The list is then emptied, so the
    // destructor can close down again without releasing twice.
    for (WaveSegment* segment : downloaded_) segment->Release();
    downloaded_.clear();
    return S_OK;
}

}  // namespace zarnith
