// What the headless sound device, its buffers and the music share with the host: the frame
// clock they play by, the listener to report to, and the music's counters.
#pragma once

#include "host/headless/headless_sound_listener.h"
#include "host/headless/headless_window_system.h"

#include <cstdint>

namespace zarnith {

struct HeadlessAudioState {
    const HeadlessWindowSystem* clock = nullptr;
    HeadlessSoundListener* listener = nullptr;
    uint32_t musicStarts = 0;
    uint32_t musicStops = 0;
    // While the music plays: the tick it started at and how many ticks it lasts.
    bool musicStarted = false;
    int64_t musicStartTicks = 0;
    int64_t musicTicks = 0;

    int64_t now() const { return clock != nullptr ? clock->ticks() : 0; }
};

// Whole frames that pass at rate (frames per second) in ticks of the headless clock, without
// overflow for any run length.
inline int64_t framesInTicks(int64_t ticks, DWORD rate) {
    if (ticks <= 0) return 0;
    constexpr int64_t perSecond = HeadlessWindowSystem::CounterFrequency;
    const int64_t seconds = ticks / perSecond;
    const int64_t rest = ticks % perSecond;
    return seconds * rate + rest * static_cast<int64_t>(rate) / perSecond;
}

}  // namespace zarnith
