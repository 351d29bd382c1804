#include "assetgen/music_composer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assetgen/synth.h"
#include "assetgen/wave_file.h"

namespace zarnith::assetgen {

namespace {

constexpr int Rate = Synth::Rate;
constexpr float Beat = 60.0f / 108.0f;  // 108 beats per minute
constexpr float Bar = Beat * 4.0f;
constexpr int Bars = 32;

struct Stereo {
    Samples left, right;
};

// Adds a voice rendered by wave(t) with an envelope, panned (-1 left .. 1 right).
template <typename Wave>
void addVoice(Stereo& mix, float start, float seconds, float level, float pan, Wave wave) {
    size_t first = static_cast<size_t>(start * Rate);
    size_t count = static_cast<size_t>(seconds * Rate);
    float gl = level * std::sqrt(0.5f * (1.0f - pan));
    float gr = level * std::sqrt(0.5f * (1.0f + pan));
    for (size_t n = 0; n < count && first + n < mix.left.size(); ++n) {
        float v = wave(static_cast<float>(n) / Rate);
        mix.left[first + n] += v * gl;
        mix.right[first + n] += v * gr;
    }
}

float naiveSaw(double phase) { return static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0); }

// Chords of the progression, as semitones from A4: root triads in a mid register.
struct Chord {
    float notes[3];
    float bass;
};
const Chord Am{{-12, -9, -5}, -24};
const Chord F{{-16, -12, -9}, -28};
const Chord C{{-9, -5, -2}, -21};
const Chord G{{-14, -10, -7}, -26};
const Chord Dm{{-19, -16, -12}, -31};
const Chord E{{-17, -13, -10}, -29};
const Chord Progression[8] = {Am, F, C, G, Am, F, Dm, E};

// The lead tune, eight bars of eighth-note steps: semitones from A4, or -99 for a rest; a note
// holds while the next steps are -98.
constexpr float Rest = -99, Hold = -98;
const float Melody[8][8] = {
    {0, Hold, 3, Hold, 7, Hold, 5, 3},       {Hold, Hold, 0, Hold, -4, Hold, Rest, Rest},
    {-2, Hold, 0, 3, Hold, Hold, 2, 0},      {-2, Hold, Hold, Hold, -5, Hold, Rest, Rest},
    {0, Hold, 3, Hold, 7, Hold, 10, Hold},   {8, Hold, 7, 5, Hold, Hold, 3, Hold},
    {5, Hold, 3, 2, Hold, Hold, 0, Hold},    {-1, Hold, Hold, Hold, Hold, Hold, Rest, Rest},
};

void pad(Stereo& mix, float start, const Chord& chord, float level) {
    for (int k = 0; k < 3; ++k) {
        float f = Synth::noteFrequency(chord.notes[k]);
        float pan = (k - 1) * 0.5f;
        OnePole lp;
        lp.setCutoff(1100.0f);
        float length = Bar + 0.6f;
        addVoice(mix, start, length, level, pan, [&, f, length](float t) {
            float env = std::min(1.0f, t / 0.35f) * std::min(1.0f, (length - t) / 0.6f);
            float v = naiveSaw(f * t) + naiveSaw(f * 1.004 * t + 0.3) + 0.5f * naiveSaw(f * 0.5 * t);
            return lp.process(v) * env * 0.3f;
        });
    }
}

void bass(Stereo& mix, float start, const Chord& chord, float level) {
    const float pattern[8] = {0, Rest, 0, 12, Rest, 0, 7, 0};
    for (int step = 0; step < 8; ++step) {
        if (pattern[step] == Rest) {
            continue;
        }
        float f = Synth::noteFrequency(chord.bass + pattern[step]);
        OnePole lp;
        lp.setCutoff(700.0f);
        float length = Beat * 0.5f;
        addVoice(mix, start + step * Beat * 0.5f, length, level, 0.0f, [&, f, length](float t) {
            float env = std::min(1.0f, t / 0.005f) * std::exp(-t * 5.0f) * std::min(1.0f, (length - t) / 0.02f);
            return lp.process(Synth::square(f * t, 9)) * env;
        });
    }
}

void arpeggio(Stereo& mix, float start, const Chord& chord, float level) {
    for (int step = 0; step < 16; ++step) {
        float note = chord.notes[step % 3] + 12.0f + ((step / 3) % 2 == 1 ? 12.0f : 0.0f);
        float f = Synth::noteFrequency(note);
        float pan = (step % 2 == 0) ? -0.6f : 0.6f;
        float length = Beat * 0.5f;
        addVoice(mix, start + step * Beat * 0.25f, length, level * (step % 4 == 0 ? 1.0f : 0.7f), pan, [f, length](float t) {
            float env = std::min(1.0f, t / 0.003f) * std::exp(-t * 10.0f) * std::min(1.0f, (length - t) / 0.02f);
            return (Synth::triangle(f * t) + 0.3f * Synth::sine(2.0 * f * t)) * env;
        });
    }
}

void lead(Stereo& mix, float start, const float (&bar)[8], float level, float octave) {
    for (int step = 0; step < 8; ++step) {
        float note = bar[step];
        if (note == Rest || note == Hold) {
            continue;
        }
        int steps = 1;
        while (step + steps < 8 && bar[step + steps] == Hold) {
            ++steps;
        }
        float f = Synth::noteFrequency(note + octave);
        float length = steps * Beat * 0.5f + 0.15f;
        OnePole lp;
        lp.setCutoff(2600.0f);
        addVoice(mix, start + step * Beat * 0.5f, length, level, 0.15f, [&, f, length](float t) {
            float vibrato = 1.0f + 0.006f * std::sin(2.0f * Synth::Pi * 5.5f * t) * std::min(1.0f, t / 0.3f);
            float env = std::min(1.0f, t / 0.02f) * std::min(1.0f, (length - t) / 0.12f) * (0.8f + 0.2f * std::exp(-t * 4.0f));
            double phase = f * vibrato * t;
            return lp.process(0.6f * Synth::square(phase, 7) + 0.5f * Synth::sine(phase)) * env;
        });
    }
}

void drums(Stereo& mix, float start, bool fill, float level, SeededRandom& random) {
    for (int beat = 0; beat < 4; ++beat) {
        float t0 = start + beat * Beat;
        if (beat == 0 || beat == 2 || (fill && beat == 3)) {
            addVoice(mix, t0, 0.3f, level, 0.0f, [](float t) {
                double phase = 45.0 * t + (120.0 - 45.0) / 18.0 * (1.0 - std::exp(-18.0 * t));
                return Synth::sine(phase) * std::exp(-t * 9.0f);
            });
        }
        if (beat == 1 || beat == 3) {
            std::vector<float> noise(static_cast<size_t>(0.2f * Rate));
            for (float& v : noise) {
                v = random.range(-1, 1);
            }
            addVoice(mix, t0, 0.2f, level * 0.55f, 0.1f, [noise](float t) {
                size_t i = std::min(noise.size() - 1, static_cast<size_t>(t * Rate));
                return (noise[i] * 0.8f + Synth::sine(185.0 * t) * 0.5f) * std::exp(-t * 16.0f);
            });
        }
        for (int half = 0; half < 2; ++half) {
            std::vector<float> noise(static_cast<size_t>(0.05f * Rate));
            float previous = 0.0f;
            for (float& v : noise) {
                float x = random.range(-1, 1);
                v = x - previous;  // a crude high-pass for the hat's hiss
                previous = x;
            }
            addVoice(mix, t0 + half * Beat * 0.5f, 0.05f, level * (half == 0 ? 0.16f : 0.11f), -0.3f, [noise](float t) {
                size_t i = std::min(noise.size() - 1, static_cast<size_t>(t * Rate));
                return noise[i] * std::exp(-t * 70.0f);
            });
        }
    }
}

}  // namespace

void MusicComposer::generate(AssetStore& out) {
    const float tail = 3.0f;
    const size_t length = static_cast<size_t>((Bars * Bar + tail) * Rate);
    Stereo mix{Samples(length, 0.0f), Samples(length, 0.0f)};
    SeededRandom random(2024);
    for (int bar = 0; bar < Bars; ++bar) {
        const Chord& chord = Progression[bar % 8];
        float start = bar * Bar;
        bool intro = bar < 4, breakdown = bar >= 20 && bar < 24, outro = bar >= 30;
        pad(mix, start, chord, intro ? 0.15f + 0.05f * bar : 0.32f);
        if (!intro) {
            bass(mix, start, chord, breakdown ? 0.12f : 0.26f);
            arpeggio(mix, start, chord, breakdown ? 0.05f : 0.09f);
        }
        if ((bar >= 12 && bar < 20) || (bar >= 24 && bar < 32)) {
            drums(mix, start, bar % 4 == 3, outro ? 0.3f : 0.42f, random);
        }
        if (bar >= 12 && bar < 30) {
            const float octave = bar >= 24 ? 12.0f : 0.0f;
            lead(mix, start, Melody[bar % 8], breakdown ? 0.1f : 0.16f, octave);
        }
    }
    // Last chord rings out.
    pad(mix, Bars * Bar, Am, 0.25f);

    // Ping-pong echo, three eighths apart.
    const size_t delay = static_cast<size_t>(Beat * 0.75f * Rate);
    for (size_t i = delay; i < length; ++i) {
        float fromLeft = mix.left[i - delay];
        float fromRight = mix.right[i - delay];
        mix.left[i] += fromRight * 0.28f;
        mix.right[i] += fromLeft * 0.28f;
    }
    // Fade in over the first bar and out over the last two bars and the tail.
    for (size_t i = 0; i < length; ++i) {
        float t = static_cast<float>(i) / Rate;
        float fade = std::min(1.0f, t / Bar) * std::min(1.0f, ((Bars * Bar + tail) - t) / (2 * Bar + tail));
        mix.left[i] *= fade;
        mix.right[i] *= fade;
    }
    float peak = std::max(Synth::peak(mix.left), Synth::peak(mix.right));
    float gain = peak > 0.0f ? 0.8f / peak : 1.0f;
    Samples interleaved(length * 2);
    for (size_t i = 0; i < length; ++i) {
        interleaved[2 * i] = mix.left[i] * gain;
        interleaved[2 * i + 1] = mix.right[i] * gain;
    }
    out.add("menuloop.wav", WaveFile::encode(interleaved, 2, Rate));
}

}  // namespace zarnith::assetgen
