#include "assetgen/music_composer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "assetgen/synth.h"
#include "assetgen/wave_file.h"

namespace zarnith::assetgen {

namespace {

constexpr int Rate = Synth::Rate;
constexpr float Beat = 60.0f / 108.0f;  // 108 beats per minute
constexpr float Bar = Beat * 4.0f;
constexpr float Step = Beat * 0.5f;     // the tunes move in eighth notes

// Adds a voice rendered by wave(t) from start for seconds.
template <typename Wave>
void addVoice(Samples& mix, float start, float seconds, float level, Wave wave) {
    size_t first = static_cast<size_t>(start * Rate);
    size_t count = static_cast<size_t>(seconds * Rate);
    for (size_t n = 0; n < count && first + n < mix.size(); ++n) {
        mix[first + n] += wave(static_cast<float>(n) / Rate) * level;
    }
}

float naiveSaw(double phase) { return static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0); }

// A chord as semitones from A4: a triad in a middle register and its bass note.
struct Chord {
    float notes[3];
    float bass;
};

Chord transposed(const Chord& c, float by) {
    return {{c.notes[0] + by, c.notes[1] + by, c.notes[2] + by}, c.bass + by};
}

const Chord Am{{-12, -9, -5}, -24};
const Chord F{{-16, -12, -9}, -28};
const Chord C{{-9, -5, -2}, -21};
const Chord G{{-14, -10, -7}, -26};
const Chord Dm{{-19, -16, -12}, -31};
const Chord E{{-17, -13, -10}, -29};
const Chord Em{{-17, -14, -10}, -29};

// Eight-bar progressions.
const Chord Verse[8] = {Am, F, C, G, Am, F, Dm, E};
const Chord Chorus[8] = {F, G, Em, Am, Dm, G, C, E};
const Chord Calm[8] = {Am, Em, F, C, Dm, Am, F, E};
const Chord Rise[8] = {F, G, Am, E, F, G, Am, E};

// A bar of a tune: eight eighth-note steps, each a note (semitones from A4), a rest, or a hold
// of the note before.
constexpr float Rest = -99, Hold = -98;
using TuneBar = std::array<float, 8>;

// The theme, over the verse's eight bars.
const TuneBar Theme[8] = {
    TuneBar{0, Hold, 3, Hold, 7, Hold, 5, 3},       TuneBar{Hold, Hold, 0, Hold, -4, Hold, Rest, Rest},
    TuneBar{-2, Hold, 0, 3, Hold, Hold, 2, 0},      TuneBar{-2, Hold, Hold, Hold, -5, Hold, Rest, Rest},
    TuneBar{0, Hold, 3, Hold, 7, Hold, 10, Hold},   TuneBar{8, Hold, 7, 5, Hold, Hold, 3, Hold},
    TuneBar{5, Hold, 3, 2, Hold, Hold, 0, Hold},    TuneBar{-1, Hold, Hold, Hold, Hold, Hold, Rest, Rest},
};

// A new tune over a progression: mostly steps along the scale, chord notes on the strong
// beats, a long note to end every phrase of four bars.
std::vector<TuneBar> composeTune(const Chord* progression, int bars, float key, SeededRandom& random) {
    // A natural minor from E4 to C6, as semitones from A4.
    const float scale[] = {-5, -4, -2, 0, 2, 3, 5, 7, 8, 10, 12, 14, 15};
    const int scaleSize = static_cast<int>(sizeof scale / sizeof scale[0]);
    static const int rhythms[][8] = {
        {1, 0, 1, 0, 1, 0, 1, 1}, {1, 0, 0, 1, 0, 0, 1, 0}, {1, 1, 1, 0, 1, 0, 0, 0},
        {1, 0, 1, 1, 0, 1, 1, 0}, {1, 0, 0, 0, 1, 0, 1, 0}, {-1, -1, 1, 0, 1, 1, 1, 0},
    };
    const int rhythmCount = static_cast<int>(sizeof rhythms / sizeof rhythms[0]);
    auto nearestChordNote = [&](int index, const Chord& chord) {
        int best = index;
        float bestDistance = 1e9f;
        for (int i = 0; i < scaleSize; ++i) {
            for (float n : chord.notes) {
                float pitchClass = std::fmod(scale[i] - n + 120.0f, 12.0f);
                float distance = static_cast<float>(std::abs(i - index));
                if (pitchClass < 0.01f && distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
        }
        return best;
    };
    std::vector<TuneBar> tune;
    int at = 7;
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& chord = progression[bar % 8];
        TuneBar out;
        out.fill(Hold);
        const bool phraseEnd = bar % 4 == 3;
        const int* rhythm = rhythms[random.below(static_cast<uint32_t>(rhythmCount))];
        static const int ending[8] = {1, 0, 0, 0, 0, 0, -1, -1};
        if (phraseEnd) {
            rhythm = ending;
        }
        for (int step = 0; step < 8; ++step) {
            if (rhythm[step] < 0) {
                out[static_cast<size_t>(step)] = Rest;
                continue;
            }
            if (rhythm[step] == 0) {
                continue;
            }
            int move = static_cast<int>(random.below(5)) - 2;
            if (random.uniform() < 0.15f) {
                move *= 2;
            }
            at = std::clamp(at + move, 1, scaleSize - 2);
            if (step % 4 == 0 || phraseEnd) {
                at = nearestChordNote(at, chord);
            }
            float note = scale[at];
            // The leading note rises to A over the E chord.
            if (chord.bass == E.bass && std::fmod(note + 120.0f, 12.0f) == 10.0f) {
                note += 1.0f;
            }
            out[static_cast<size_t>(step)] = note + key;
        }
        tune.push_back(out);
    }
    return tune;
}

void pad(Samples& mix, float start, const Chord& chord, float level, float cutoff) {
    for (float note : chord.notes) {
        float f = Synth::noteFrequency(note);
        OnePole lp;
        lp.setCutoff(cutoff);
        float length = Bar + 0.6f;
        addVoice(mix, start, length, level, [&, f, length](float t) {
            float env = std::min(1.0f, t / 0.35f) * std::min(1.0f, (length - t) / 0.6f);
            float v = naiveSaw(f * t) + naiveSaw(f * 1.004 * t + 0.3) + 0.5f * naiveSaw(f * 0.5 * t);
            return lp.process(v) * env * 0.3f;
        });
    }
}

// Slow bowed chords an octave above the pad, swelling through the bar.
void strings(Samples& mix, float start, const Chord& chord, float level) {
    for (int k = 0; k < 3; ++k) {
        float f = Synth::noteFrequency(chord.notes[k] + 12.0f);
        OnePole lp;
        lp.setCutoff(1800.0f);
        float length = Bar + 0.8f;
        addVoice(mix, start, length, level, [&, f, length, k](float t) {
            float env = std::min(1.0f, t / 0.9f) * std::min(1.0f, (length - t) / 0.8f);
            float vibrato = 1.0f + 0.004f * std::sin(2.0f * Synth::Pi * (4.8f + 0.3f * k) * t);
            double phase = f * vibrato * t;
            return lp.process(naiveSaw(phase) + naiveSaw(phase * 1.003 + 0.5)) * env * 0.25f;
        });
    }
}

void bass(Samples& mix, float start, const Chord& chord, float level, bool walking) {
    static const float steady[8] = {0, Rest, 0, 12, Rest, 0, 7, 0};
    static const float walk[8] = {0, Hold, 7, Rest, 12, 10, 7, 3};
    const float* pattern = walking ? walk : steady;
    for (int step = 0; step < 8; ++step) {
        if (pattern[step] == Rest || pattern[step] == Hold) {
            continue;
        }
        int steps = 1;
        while (step + steps < 8 && pattern[step + steps] == Hold) {
            ++steps;
        }
        float f = Synth::noteFrequency(chord.bass + pattern[step]);
        OnePole lp;
        lp.setCutoff(700.0f);
        float length = Step * static_cast<float>(steps);
        addVoice(mix, start + step * Step, length, level, [&, f, length](float t) {
            float env = std::min(1.0f, t / 0.005f) * std::exp(-t * 5.0f) * std::min(1.0f, (length - t) / 0.02f);
            return lp.process(Synth::square(f * t, 9)) * env;
        });
    }
}

void arpeggio(Samples& mix, float start, const Chord& chord, float level, bool descending) {
    for (int step = 0; step < 16; ++step) {
        int k = descending ? 2 - step % 3 : step % 3;
        float note = chord.notes[k] + 12.0f + ((step / 3) % 2 == 1 ? 12.0f : 0.0f);
        float f = Synth::noteFrequency(note);
        float length = Step;
        addVoice(mix, start + step * Beat * 0.25f, length, level * (step % 4 == 0 ? 1.0f : 0.7f), [f, length](float t) {
            float env = std::min(1.0f, t / 0.003f) * std::exp(-t * 10.0f) * std::min(1.0f, (length - t) / 0.02f);
            return (Synth::triangle(f * t) + 0.3f * Synth::sine(2.0 * f * t)) * env;
        });
    }
}

enum class LeadVoice { Square, Bell };

void lead(Samples& mix, float start, const TuneBar& bar, float level, float octave, LeadVoice voice) {
    for (int step = 0; step < 8; ++step) {
        float note = bar[static_cast<size_t>(step)];
        if (note == Rest || note == Hold) {
            continue;
        }
        int steps = 1;
        while (step + steps < 8 && bar[static_cast<size_t>(step + steps)] == Hold) {
            ++steps;
        }
        float f = Synth::noteFrequency(note + octave);
        float length = steps * Step + 0.15f;
        OnePole lp;
        lp.setCutoff(2600.0f);
        if (voice == LeadVoice::Square) {
            addVoice(mix, start + step * Step, length, level, [&, f, length](float t) {
                float vibrato = 1.0f + 0.006f * std::sin(2.0f * Synth::Pi * 5.5f * t) * std::min(1.0f, t / 0.3f);
                float env = std::min(1.0f, t / 0.02f) * std::min(1.0f, (length - t) / 0.12f) * (0.8f + 0.2f * std::exp(-t * 4.0f));
                double phase = f * vibrato * t;
                return lp.process(0.6f * Synth::square(phase, 7) + 0.5f * Synth::sine(phase)) * env;
            });
        } else {
            // A struck bell: a sine whose brightness (frequency modulation) dies faster than it.
            float ring = length + 0.8f;
            addVoice(mix, start + step * Step, ring, level, [f, ring](float t) {
                float env = std::min(1.0f, t / 0.004f) * std::exp(-t * 2.2f) * std::min(1.0f, (ring - t) / 0.1f);
                double modulator = 1.3 * std::exp(-t * 6.0) * std::sin(2.0 * 3.14159265358979 * 3.5 * f * t);
                return Synth::sine(f * t + modulator / (2.0 * 3.14159265358979)) * env;
            });
        }
    }
}

enum class Drums { None, Full, HalfTime };

void drums(Samples& mix, float start, Drums kind, bool fill, float level, SeededRandom& random) {
    if (kind == Drums::None) {
        return;
    }
    auto kick = [&](float at) {
        addVoice(mix, at, 0.3f, level, [](float t) {
            double phase = 45.0 * t + (120.0 - 45.0) / 18.0 * (1.0 - std::exp(-18.0 * t));
            return Synth::sine(phase) * std::exp(-t * 9.0f);
        });
    };
    auto snare = [&](float at, float gain) {
        std::vector<float> noise(static_cast<size_t>(0.2f * Rate));
        for (float& v : noise) {
            v = random.range(-1, 1);
        }
        addVoice(mix, at, 0.2f, level * 0.55f * gain, [noise](float t) {
            size_t i = std::min(noise.size() - 1, static_cast<size_t>(t * Rate));
            return (noise[i] * 0.8f + Synth::sine(185.0 * t) * 0.5f) * std::exp(-t * 16.0f);
        });
    };
    for (int beat = 0; beat < 4; ++beat) {
        float t0 = start + beat * Beat;
        bool kickHere = kind == Drums::Full ? (beat == 0 || beat == 2) : beat == 0;
        bool snareHere = kind == Drums::Full ? (beat == 1 || beat == 3) : beat == 2;
        if (kickHere) {
            kick(t0);
        }
        if (snareHere) {
            snare(t0, 1.0f);
        }
        if (fill && beat == 3) {
            for (int k = 1; k < 4; ++k) {
                snare(t0 + k * Beat * 0.25f, 0.5f + 0.15f * k);
            }
        }
        for (int half = 0; half < 2; ++half) {
            std::vector<float> noise(static_cast<size_t>(0.05f * Rate));
            float previous = 0.0f;
            for (float& v : noise) {
                float x = random.range(-1, 1);
                v = x - previous;  // a crude high-pass for the hat's hiss
                previous = x;
            }
            addVoice(mix, t0 + half * Step, 0.05f, level * (half == 0 ? 0.16f : 0.11f), [noise](float t) {
                size_t i = std::min(noise.size() - 1, static_cast<size_t>(t * Rate));
                return noise[i] * std::exp(-t * 70.0f);
            });
        }
    }
}

// One section of the piece: its chords and which instruments play how loud.
struct Section {
    int bars;
    const Chord* progression;  // eight bars, repeated
    float key;                 // semitones added to the chords
    float padLevel, bassLevel, arpeggioLevel, stringLevel, drumLevel;
    enum Tune { NoTune, ThemeTune, NewTune } tune;
    LeadVoice voice;
    float leadLevel;
    float octave;              // the lead's octave, 12 for one up
    Drums drumKind;
    bool walkingBass, descendingArpeggio;
};

const Section Sections[] = {
    // intro: the pad alone, growing
    {8, Verse, 0, 0.3f, 0, 0, 0, 0, Section::NoTune, LeadVoice::Square, 0, 0, Drums::None, false, false},
    // the theme over bass and arpeggio
    {16, Verse, 0, 0.32f, 0.26f, 0.09f, 0, 0, Section::ThemeTune, LeadVoice::Square, 0.16f, 0, Drums::None, false, false},
    // chorus: the drums come in with a second tune
    {16, Chorus, 0, 0.3f, 0.26f, 0.08f, 0, 0.42f, Section::NewTune, LeadVoice::Square, 0.15f, 0, Drums::Full, false, false},
    // interlude: strings and bells, half-time
    {8, Calm, 0, 0.24f, 0.12f, 0.05f, 0.2f, 0.3f, Section::NewTune, LeadVoice::Bell, 0.2f, 12, Drums::HalfTime, false, true},
    // the theme again with strings
    {16, Verse, 0, 0.3f, 0.26f, 0.09f, 0.14f, 0.4f, Section::ThemeTune, LeadVoice::Square, 0.16f, 0, Drums::Full, false, false},
    // D minor: walking bass, a bell tune
    {16, Verse, 5, 0.28f, 0.24f, 0.07f, 0.1f, 0.38f, Section::NewTune, LeadVoice::Bell, 0.2f, 0, Drums::Full, true, true},
    // rising bridge back home
    {4, Rise, 0, 0.3f, 0.26f, 0.11f, 0.16f, 0.42f, Section::NoTune, LeadVoice::Square, 0, 0, Drums::Full, true, false},
    // the theme an octave up over everything
    {16, Verse, 0, 0.3f, 0.26f, 0.09f, 0.16f, 0.42f, Section::ThemeTune, LeadVoice::Square, 0.15f, 12, Drums::Full, false, false},
    // outro: the pad and the arpeggio fade away
    {8, Verse, 0, 0.28f, 0.12f, 0.06f, 0.1f, 0, Section::NoTune, LeadVoice::Square, 0, 0, Drums::None, false, true},
};

}  // namespace

void MusicComposer::generate(AssetStore& out) {
    int totalBars = 0;
    for (const Section& section : Sections) {
        totalBars += section.bars;
    }
    const float tail = 3.0f;
    const float seconds = totalBars * Bar + tail;
    const size_t length = static_cast<size_t>(seconds * Rate);
    Samples mix(length, 0.0f);
    SeededRandom random(2024);

    int bar = 0;
    for (const Section& section : Sections) {
        std::vector<TuneBar> tune;
        if (section.tune == Section::NewTune) {
            tune = composeTune(section.progression, section.bars, section.key, random);
        }
        for (int k = 0; k < section.bars; ++k, ++bar) {
            const Chord chord = transposed(section.progression[k % 8], section.key);
            const float start = bar * Bar;
            // The intro's pad grows and opens up from a dark start.
            const bool intro = bar < 8;
            const float grow = static_cast<float>(bar);
            pad(mix, start, chord, intro ? section.padLevel * (0.5f + 0.0625f * grow) : section.padLevel,
                intro ? 500.0f + 75.0f * grow : 1100.0f);
            if (section.bassLevel > 0.0f) {
                bass(mix, start, chord, section.bassLevel, section.walkingBass);
            }
            if (section.arpeggioLevel > 0.0f) {
                arpeggio(mix, start, chord, section.arpeggioLevel, section.descendingArpeggio && k % 2 == 1);
            }
            if (section.stringLevel > 0.0f) {
                strings(mix, start, chord, section.stringLevel);
            }
            drums(mix, start, section.drumKind, k % 4 == 3, section.drumLevel, random);
            if (section.tune == Section::ThemeTune) {
                // The second half of the theme climbs an octave in its last statement.
                const float octave = section.octave > 0.0f && k < 8 ? 0.0f : section.octave;
                lead(mix, start, Theme[k % 8], section.leadLevel, octave, section.voice);
            } else if (section.tune == Section::NewTune) {
                lead(mix, start, tune[static_cast<size_t>(k)], section.leadLevel, section.octave, section.voice);
            }
        }
    }
    // The last chord rings out.
    pad(mix, totalBars * Bar, Am, 0.22f, 900.0f);

    // An echo three eighths behind, fed back a little.
    const size_t delay = static_cast<size_t>(Beat * 0.75f * Rate);
    for (size_t i = delay; i < length; ++i) {
        mix[i] += mix[i - delay] * 0.3f;
    }
    // Fade in over the first bar and out over the last two bars and the tail.
    for (size_t i = 0; i < length; ++i) {
        float t = static_cast<float>(i) / Rate;
        mix[i] *= std::min(1.0f, t / Bar) * std::min(1.0f, (seconds - t) / (2 * Bar + tail));
    }
    // The sound effects of the title demonstration play over the music: it peaks low enough
    // that together they stay clear of clipping, at about the loudness the effects expect.
    Synth::normalise(mix, 0.68f);
    out.add("menuloop.wav", WaveFile::encode(mix, 1, Rate));
}

}  // namespace zarnith::assetgen
