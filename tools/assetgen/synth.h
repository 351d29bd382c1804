// Sound building blocks for the effects and the music: oscillators, filters, envelopes, and
// level and loop helpers on float sample buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assetgen/seeded_random.h"

namespace zarnith::assetgen {

using Samples = std::vector<float>;

class Synth {
public:
    static constexpr int Rate = 22050;  // the game's mixing rate
    static constexpr float Pi = 3.14159265f;

    // Band-limited-enough shapes of a phase in cycles (any real number).
    static float sine(double phase);
    static float saw(double phase, int harmonics);
    static float square(double phase, int harmonics);
    static float triangle(double phase);

    // Frequency of a note counted in semitones from A4 (440 Hz).
    static float noteFrequency(float semitonesFromA4);

    // Scales so the largest magnitude is peak.
    static void normalise(Samples& s, float peak);
    // Linear fade in and out, in seconds.
    static void fadeEdges(Samples& s, float fadeIn, float fadeOut);
    // A loop through a filter: the loop runs through step (one sample in, one out) twice and
    // the second pass is kept, so the filter's state where the loop starts is the state its
    // end leaves, and the filtered loop joins as seamlessly as its input.
    template <typename Step>
    static Samples filteredLoop(const Samples& loop, Step&& step) {
        Samples out(loop.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < loop.size(); ++i) {
                out[i] = step(loop[i]);
            }
        }
        return out;
    }
    // Uniform white noise in -1..1: a loop of it repeats with no seam of its own.
    static Samples whiteNoise(size_t length, SeededRandom& random);
    static float peak(const Samples& s);
    static float rms(const Samples& s);
};

// One-pole low-pass filter.
class OnePole {
public:
    void setCutoff(float hz);
    float process(float x) {
        state_ += a_ * (x - state_);
        return state_;
    }

private:
    float a_ = 1.0f;
    float state_ = 0.0f;
};

// Chamberlin state-variable filter: low, band and high outputs of one input.
class StateVariable {
public:
    void set(float hz, float q);
    void process(float x);
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;

private:
    float f_ = 0.1f;
    float damping_ = 1.0f;
};

}  // namespace zarnith::assetgen
