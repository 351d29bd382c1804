/*
 * Turns phases counted in cycles into waveform values, and shapes whole sample buffers by gain,
 * fades and noise. The saw and square shapes are sums of sine partials, so a caller keeps one
 * running phase and hands it to whichever shape it needs. The two filters carry state from sample
 * to sample: set their coefficients first, then feed samples in time order.
 */
#include "assetgen/synth.h"

#include <algorithm>
#include <cmath>

namespace zarnith::assetgen {

// The whole cycles are dropped in double precision, the rest is a single-precision sine: as
// exact as the samples need and quick enough for the many voices of the music.
float Synth::sine(double phase) {
    const float cycle = static_cast<float>(phase - std::floor(phase));
    return std::sin(2.0f * Pi * cycle);
}

float Synth::saw(double phase, int harmonics) {
    float sum = 0.0f;
    for (int k = 1; k <= harmonics; ++k) {
        sum += sine(phase * k) / static_cast<float>(k);
    }
    return sum * 0.6f;
}

float Synth::square(double phase, int harmonics) {
    float sum = 0.0f;
    for (int k = 1; k <= harmonics; k += 2) {
        sum += sine(phase * k) / static_cast<float>(k);
    }
    return sum * 0.8f;
}

float Synth::triangle(double phase) {
    double f = phase - std::floor(phase);
    return static_cast<float>(f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
}

float Synth::noteFrequency(float semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

float Synth::peak(const Samples& s) {
    float p = 0.0f;
    for (float v : s) {
        p = std::max(p, std::fabs(v));
    }
    return p;
}

float Synth::rms(const Samples& s) {
    double sum = 0.0;
    for (float v : s) {
        sum += static_cast<double>(v) * v;
    }
    return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

void Synth::normalise(Samples& s, float target) {
    float p = peak(s);
    // A silent buffer is left as it is, since its peak of zero would be the divisor.
    if (p > 0.0f) {
        for (float& v : s) {
            v *= target / p;
        }
    }
}

void Synth::fadeEdges(Samples& s, float fadeIn, float fadeOut) {
    // A fade is cut to the buffer's length; one of zero samples skips its loop and so its
    // division.
    size_t in = std::min(s.size(), static_cast<size_t>(fadeIn * Rate));
    size_t out = std::min(s.size(), static_cast<size_t>(fadeOut * Rate));
    for (size_t i = 0; i < in; ++i) {
        s[i] *= static_cast<float>(i) / static_cast<float>(in);
    }
    for (size_t i = 0; i < out; ++i) {
        s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
    }
}

Samples Synth::whiteNoise(size_t length, SeededRandom& random) {
    Samples s(length);
    for (float& v : s) {
        v = random.range(-1, 1);
    }
    return s;
}

void OnePole::setCutoff(float hz) {
    a_ = 1.0f - std::exp(-2.0f * Synth::Pi * hz / static_cast<float>(Synth::Rate));
}

void StateVariable::set(float hz, float q) {
    // The cutoff stops at 0.16 of the rate, 3528 Hz, which keeps f_ below 1.
    f_ = 2.0f * std::sin(Synth::Pi * std::min(hz, Synth::Rate * 0.16f) / static_cast<float>(Synth::Rate));
    damping_ = 1.0f / std::max(q, 0.5f);
}

void StateVariable::process(float x) {
    // The order matters: low takes the previous sample's band, high needs the new low, and band
    // needs the new high.
    low += f_ * band;
    high = x - low - damping_ * band;
    band += f_ * high;
}

}  // namespace zarnith::assetgen
