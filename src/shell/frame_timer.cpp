/*
 * Measures time by subtracting the last reading from the current one. Whichever of start, stop or
 * elapsed runs first picks the clock, and that choice holds for the timer's life. A nonzero stop
 * time freezes the readings until start clears it.
 */
#include "shell/frame_timer.h"

#include "platform/windowing.h"

namespace zarnith {

void FrameTimer::ensureFrequency() {
    if (frequencyKnown_) return;
    frequencyKnown_ = true;
    int64_t frequency = 0;
    // A zero frequency would make every reading infinite: it counts as no counter.
    if (QueryPerformanceFrequency(&frequency) && frequency > 0) {
        frequency_ = static_cast<double>(frequency);
        useFallback_ = false;
    } else {
        useFallback_ = true;
    }
}

int64_t FrameTimer::counter() {
    int64_t count = 0;
    QueryPerformanceCounter(&count);
    return count;
}

int64_t FrameTimer::now() { return stopTime_ != 0 ? stopTime_ : counter(); }

double FrameTimer::fallbackNow() {
    return fallbackStopTime_ != 0.0 ? fallbackStopTime_ : static_cast<double>(timeGetTime()) * 0.001;
}

void FrameTimer::start() {
    ensureFrequency();
    if (useFallback_) {
        fallbackStopTime_ = 0.0;
        fallbackLastElapsed_ = static_cast<double>(timeGetTime()) * 0.001;
        return;
    }
    stopTime_ = 0;
    lastElapsed_ = counter();
}

void FrameTimer::stop() {
    ensureFrequency();
    if (useFallback_) {
        const double time = fallbackNow();
        fallbackStopTime_ = time;
        fallbackLastElapsed_ = time;
        return;
    }
    const int64_t time = now();
    stopTime_ = time;
    // Both fields get the same reading, so elapsed gives 0 from here on. A second stop changes
    // nothing, as now returns the stored stop time.
    lastElapsed_ = time;
}

double FrameTimer::elapsed() {
    ensureFrequency();
    if (useFallback_) {
        const double time = fallbackNow();
        const double seconds = time - fallbackLastElapsed_;
        fallbackLastElapsed_ = time;
        return seconds;
    }
    const int64_t time = now();
    // With 10,000,000 counts a second, a difference of 166,667 gives about 0.0167 seconds.
    const double seconds = static_cast<double>(time - lastElapsed_) / frequency_;
    lastElapsed_ = time;
    return seconds;
}

}  // namespace zarnith
