// The frame clock: seconds between frames from the performance counter, with the
// millisecond clock as fallback when the counter is unavailable.
#pragma once

#include <cstdint>

namespace zarnith {

class FrameTimer {
public:
    void start();
    void stop();
    // Seconds since the previous call (or since start); 0 while stopped.
    double elapsed();

private:
    void ensureFrequency();
    int64_t counter();
    // The current reading: the stop time while stopped.
    int64_t now();
    // The same readings on the millisecond clock, in seconds.
    double fallbackNow();

    bool frequencyKnown_ = false;
    bool useFallback_ = false;
    double frequency_ = 1.0;
    int64_t stopTime_ = 0;
    int64_t lastElapsed_ = 0;
    // State of the fallback clock, in seconds.
    double fallbackStopTime_ = 0.0;
    double fallbackLastElapsed_ = 0.0;
};

}  // namespace zarnith
