#include "assetgen/sound_set.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "assetgen/synth.h"
#include "assetgen/wave_file.h"

namespace zarnith::assetgen {

namespace {

constexpr int Rate = Synth::Rate;
constexpr float Pi = Synth::Pi;

size_t samples(float seconds) { return static_cast<size_t>(seconds * Rate); }
float timeOf(size_t i) { return static_cast<float>(i) / static_cast<float>(Rate); }

void save(AssetStore& out, const std::string& name, const Samples& s) {
    out.add(name, WaveFile::encode(s, 1, Rate));
}

// Effects peak at these levels so that several playing at once stay clear of clipping.
Samples spring() {
    Samples s(samples(0.9f));
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        float f = 260.0f + 240.0f * t + 160.0f * std::exp(-t * 2.5f) * std::sin(2 * Pi * 13.0f * t);
        phase += f / Rate;
        s[i] = (Synth::sine(phase) + 0.3f * Synth::sine(phase * 2.0) + 0.1f * Synth::sine(phase * 3.0)) * std::exp(-t * 3.0f);
    }
    Synth::fadeEdges(s, 0.004f, 0.05f);
    Synth::normalise(s, 0.6f);
    return s;
}

// The ship's engine. The game plays it at 4000 to 44100 Hz, so the take at 22050 Hz is a hum at
// 220 Hz: a deep 40 Hz throb at rest, a 440 Hz whine at full speed. Every partial is a whole
// multiple of the loop's rate and none beats against another, the flutter fills whole 50 ms
// cycles and the hiss is noise filtered round the loop: the loop joins without a seam and its
// loudness stays even from start to end.
Samples engine() {
    const size_t length = samples(1.0f);
    SeededRandom random(1001);
    StateVariable band;
    band.set(1800.0f, 1.2f);
    Samples hiss = Synth::filteredLoop(Synth::whiteNoise(length, random), [&](float x) {
        band.process(x);
        return band.band;
    });
    double phases[10];
    for (double& p : phases) {
        p = random.uniform();
    }
    Samples s(length);
    for (size_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / Rate;
        float hum = 0.0f;
        for (int k = 1; k <= 9; ++k) {
            hum += Synth::sine(220.0 * k * t + phases[k]) / static_cast<float>(k) * (k == 2 ? 1.3f : 1.0f);
        }
        float turbine = 0.12f * Synth::sine(1540.0 * t + phases[0]);
        float flutter = 1.0f + 0.06f * Synth::sine(20.0 * t);
        s[i] = (hum * 0.5f + turbine) * flutter + hiss[i] * 1.2f;
    }
    Synth::normalise(s, 0.5f);
    return s;
}

// Enemy engines: a throbbing, metallic drone (frequency modulation, whole-hertz rates).
Samples marsEngine() {
    Samples s(samples(1.0f));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double phase = 140.0 * t + 0.4 * std::sin(2.0 * 3.14159265358979 * 70.0 * t);
        float drone = Synth::sine(phase) + 0.5f * Synth::sine(phase * 1.5) + 0.4f * Synth::sine(70.0 * t);
        float throb = 0.55f + 0.45f * Synth::sine(6.0 * t);
        s[i] = drone * throb;
    }
    Synth::normalise(s, 0.45f);
    return s;
}

Samples zap(float from, float to, float seconds, int harmonics, float wobble) {
    Samples s(samples(seconds));
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        float f = to + (from - to) * std::exp(-t * 14.0f);
        f *= 1.0f + wobble * std::sin(2 * Pi * 45.0f * t);
        phase += f / Rate;
        s[i] = (0.6f * Synth::square(phase, harmonics) + 0.4f * Synth::sine(phase)) * std::exp(-t * 9.0f);
    }
    Synth::fadeEdges(s, 0.002f, 0.03f);
    return s;
}

Samples engineStart() {
    Samples s(samples(2.6f));
    SeededRandom random(1003);
    StateVariable whoosh;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        float spool = 1.0f - std::exp(-t * 1.6f);
        float f = 45.0f + 175.0f * spool;
        phase += f / Rate;
        whoosh.set(300.0f + 2500.0f * spool, 2.0f);
        whoosh.process(random.range(-1, 1));
        float tone = Synth::saw(phase, 6) * (0.3f + 0.7f * spool);
        float turbine = Synth::sine(phase * 7.0) * 0.25f * spool * spool;
        s[i] = tone + turbine + whoosh.band * 0.8f * spool;
    }
    Synth::fadeEdges(s, 0.15f, 0.25f);
    Synth::normalise(s, 0.55f);
    return s;
}

// Asteroid rumble: deep noise filtered round its loop, with a slow swell.
Samples rumble() {
    const size_t length = samples(2.0f);
    SeededRandom random(1005);
    OnePole low1, low2;
    low1.setCutoff(90.0f);
    low2.setCutoff(160.0f);
    Samples s = Synth::filteredLoop(Synth::whiteNoise(length, random),
                                    [&](float x) { return low2.process(low1.process(x)); });
    for (size_t i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / Rate;
        s[i] *= 0.75f + 0.25f * Synth::sine(1.5 * t);  // three swells per loop
    }
    Synth::normalise(s, 0.6f);
    return s;
}

Samples explosion(float seconds, float startCutoff, float thumpFrom, float thumpAmount, float decay, uint64_t seed) {
    Samples s(samples(seconds));
    SeededRandom random(seed);
    StateVariable body;
    OnePole smooth;
    smooth.setCutoff(6000.0f);
    double thumpPhase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        body.set(startCutoff * std::exp(-t * 2.2f) + 120.0f, 0.9f);
        body.process(random.range(-1, 1));
        float crackle = random.uniform() < 0.002f * std::exp(-t * 3.0f) ? random.range(-1, 1) * 3.0f : 0.0f;
        float thumpFreq = thumpFrom * std::exp(-t * 3.0f) + 28.0f;
        thumpPhase += thumpFreq / Rate;
        float thump = Synth::sine(thumpPhase) * std::exp(-t * 5.0f) * thumpAmount;
        float env = std::min(1.0f, t * 300.0f) * std::exp(-t * decay);
        s[i] = smooth.process((body.low * 1.6f + crackle) * env + thump);
    }
    // Drive the body into soft saturation: a fuller, louder blast for the same peak.
    Synth::normalise(s, 1.0f);
    for (float& v : s) {
        v = std::tanh(v * 2.5f);
    }
    Synth::fadeEdges(s, 0.001f, 0.2f);
    return s;
}

// Alarm: two tones alternating, each beep ramped, silence at both ends of the loop.
Samples danger() {
    Samples s(samples(1.0f), 0.0f);
    auto beep = [&](float start, float length, float f) {
        for (size_t i = samples(start); i < samples(start + length); ++i) {
            float t = timeOf(i) - start;
            float env = std::min({1.0f, t / 0.01f, (length - t) / 0.01f});
            s[i] += (Synth::square(f * t, 7) * 0.7f + Synth::sine(f * t) * 0.3f) * env;
        }
    };
    beep(0.05f, 0.3f, 880.0f);
    beep(0.55f, 0.3f, 660.0f);
    // A little above the loudness floor the other cues are held to, after quantisation too.
    Synth::normalise(s, 0.32f);
    return s;
}

// Plucked, bright note for the jingles.
void pluck(Samples& s, float start, float length, float semitones, float level) {
    float f = Synth::noteFrequency(semitones);
    for (size_t i = samples(start); i < std::min(s.size(), samples(start + length)); ++i) {
        float t = timeOf(i) - start;
        float env = std::min(1.0f, t / 0.005f) * std::exp(-t * 3.5f) * std::min(1.0f, (length - t) / 0.05f);
        s[i] += (Synth::triangle(f * t) * 0.6f + Synth::sine(2.0 * f * t) * 0.25f + Synth::sine(3.0 * f * t) * 0.1f) * env * level;
    }
}

Samples win() {
    Samples s(samples(1.7f), 0.0f);
    const float notes[] = {3, 7, 10, 15};  // C5 E5 G5 C6
    for (int k = 0; k < 4; ++k) {
        pluck(s, k * 0.11f, 1.6f - k * 0.11f, notes[k], 1.0f);
    }
    pluck(s, 0.5f, 1.2f, 19, 0.7f);  // E6 on top of the chord
    Synth::fadeEdges(s, 0.002f, 0.2f);
    Synth::normalise(s, 0.6f);
    return s;
}

Samples lose() {
    Samples s(samples(2.2f), 0.0f);
    const float notes[] = {-2, -3, -4, -9};  // G4 F#4 F4 C4: falling, the last held
    const float starts[] = {0.0f, 0.35f, 0.7f, 1.05f};
    const float lengths[] = {0.4f, 0.4f, 0.4f, 1.1f};
    for (int k = 0; k < 4; ++k) {
        float f = Synth::noteFrequency(notes[k]);
        OnePole tone;
        for (size_t i = samples(starts[k]); i < samples(starts[k] + lengths[k]); ++i) {
            float t = timeOf(i) - starts[k];
            float vibrato = 1.0f + 0.01f * std::sin(2 * Pi * 5.0f * t) * (k == 3 ? 1.0f : 0.0f);
            tone.setCutoff(400.0f + 1400.0f * std::exp(-t * 3.0f));
            float env = std::min(1.0f, t / 0.02f) * std::min(1.0f, (lengths[k] - t) / 0.08f);
            s[i] += tone.process(Synth::saw(f * vibrato * t, 10)) * env;
        }
    }
    Synth::fadeEdges(s, 0.002f, 0.3f);
    Synth::normalise(s, 0.55f);
    return s;
}

// A clang: inharmonic partials of struck metal over a short burst of noise.
Samples hit() {
    Samples s(samples(0.5f));
    SeededRandom random(1007);
    const float ratios[] = {1.0f, 2.76f, 5.40f, 8.93f};
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        float v = 0.0f;
        for (int k = 0; k < 4; ++k) {
            v += Synth::sine(310.0 * ratios[k] * t) * std::exp(-t * (6.0f + 5.0f * k)) / (1.0f + k * 0.6f);
        }
        v += random.range(-1, 1) * std::exp(-t * 60.0f) * 0.8f;
        s[i] = v;
    }
    Synth::fadeEdges(s, 0.001f, 0.05f);
    Synth::normalise(s, 0.6f);
    return s;
}

// The difficulty and briefing loop: eight seconds of pad and arpeggio. Every note is added at
// its place modulo the loop length, so tails running past the end sound at the start, exactly
// as when the loop repeats: it joins without a seam.
Samples menuLoop2() {
    const size_t length = samples(8.0f);
    Samples s(length, 0.0f);
    auto addNote = [&](float start, float duration, float semitones, float level, bool padVoice) {
        float f = Synth::noteFrequency(semitones);
        size_t first = samples(start);
        size_t count = samples(duration + (padVoice ? 0.8f : 0.4f));
        OnePole soft;
        soft.setCutoff(padVoice ? 900.0f : 2500.0f);
        for (size_t n = 0; n < count; ++n) {
            float t = static_cast<float>(n) / Rate;
            float env;
            if (padVoice) {
                env = std::min(1.0f, t / 0.5f) * (t < duration ? 1.0f : std::exp(-(t - duration) * 5.0f));
            } else {
                env = std::min(1.0f, t / 0.004f) * std::exp(-t * 7.0f);
            }
            double phase = f * t;
            float wave = padVoice ? (Synth::saw(phase, 5) + Synth::saw(phase * 1.006, 5)) * 0.5f
                                  : Synth::triangle(phase) + 0.2f * Synth::sine(phase * 2.0);
            s[(first + n) % length] += soft.process(wave) * env * level;
        }
    };
    // A minor to F major, four seconds each.
    const float chords[2][3] = {{-12, -9, -5}, {-16, -12, -9}};
    for (int c = 0; c < 2; ++c) {
        for (float note : chords[c]) {
            addNote(c * 4.0f, 3.8f, note, 0.25f, true);
        }
        addNote(c * 4.0f, 3.8f, chords[c][0] - 12, 0.35f, true);
        for (int step = 0; step < 16; ++step) {
            float note = chords[c][step % 3] + (step % 6 >= 3 ? 12.0f : 0.0f) + 12.0f;
            addNote(c * 4.0f + step * 0.25f, 0.2f, note, step % 4 == 0 ? 0.5f : 0.35f, false);
        }
    }
    Synth::normalise(s, 0.45f);
    return s;
}

Samples blip(float from, float to, float seconds, float level) {
    Samples s(samples(seconds));
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = timeOf(i);
        float f = from + (to - from) * std::min(1.0f, t / seconds * 1.5f);
        phase += f / Rate;
        float env = std::min(1.0f, t / 0.003f) * std::exp(-t * 18.0f / seconds * 0.1f);
        s[i] = (Synth::sine(phase) * 0.8f + Synth::triangle(phase) * 0.2f) * env;
    }
    Synth::fadeEdges(s, 0.002f, seconds * 0.4f);
    Synth::normalise(s, level);
    return s;
}

// Station control on the radio: a babble of formant-filtered "syllables" band-limited like a
// transmitter, with static and the squelch tones at both ends.
Samples stationOrder() {
    Samples s(samples(3.0f), 0.0f);
    SeededRandom random(1009);
    // Squelch beeps.
    for (float start : {0.05f, 2.75f}) {
        for (size_t i = samples(start); i < samples(start + 0.12f); ++i) {
            float t = timeOf(i) - start;
            s[i] += Synth::sine(1400.0 * t) * 0.4f * std::min({1.0f, t / 0.005f, (0.12f - t) / 0.005f});
        }
    }
    // Voice: glottal pulses through two formant filters that move from vowel to vowel.
    const float formants[][2] = {{730, 1090}, {270, 2290}, {570, 840}, {440, 1020}, {660, 1720}, {300, 870}, {530, 1840}};
    StateVariable f1, f2;
    double phase = 0.0;
    const float voiceStart = 0.3f, voiceEnd = 2.6f;
    float syllableStart = voiceStart;
    float syllableLength = 0.14f;
    int vowel = 0;
    for (size_t i = samples(voiceStart); i < samples(voiceEnd); ++i) {
        float t = timeOf(i);
        if (t > syllableStart + syllableLength) {
            syllableStart = t;
            syllableLength = random.range(0.09f, 0.2f);
            vowel = static_cast<int>(random.below(7));
            if (random.uniform() < 0.15f) {
                syllableStart += 0.1f;  // a short pause between words
            }
        }
        float local = t - syllableStart;
        bool pausing = local < 0.0f;
        float pitch = 118.0f + 18.0f * std::sin(2 * Pi * 0.7f * t) - 10.0f * (t - voiceStart) / (voiceEnd - voiceStart);
        phase += pitch / Rate;
        float pulse = static_cast<float>(std::pow(0.5 + 0.5 * std::cos(2.0 * 3.14159265358979 * phase), 8.0)) - 0.1f;
        f1.set(formants[vowel][0], 8.0f);
        f2.set(formants[vowel][1], 10.0f);
        f1.process(pulse);
        f2.process(pulse);
        float env = pausing ? 0.0f : std::sin(Pi * std::clamp(local / syllableLength, 0.0f, 1.0f));
        float consonant = local >= 0.0f && local < 0.02f ? random.range(-1, 1) * 0.3f : 0.0f;
        s[i] += (f1.band * 1.0f + f2.band * 0.6f) * env * 0.5f + consonant;
    }
    // Radio band and static.
    StateVariable radio;
    radio.set(1500.0f, 0.7f);
    Samples out(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        radio.process(s[i] + random.range(-1, 1) * 0.04f);
        float v = radio.band * 1.5f;
        out[i] = std::tanh(v * 2.0f) * 0.5f;
    }
    Synth::fadeEdges(out, 0.01f, 0.05f);
    Synth::normalise(out, 0.55f);
    return out;
}

}  // namespace

void SoundSet::generate(AssetStore& out) {
    save(out, "spring.wav", spring());
    save(out, "engine.wav", engine());
    save(out, "marsshipengine.wav", marsEngine());
    {
        Samples s = zap(1500.0f, 260.0f, 0.35f, 7, 0.08f);
        Synth::normalise(s, 0.5f);
        save(out, "marsshiplaser.wav", s);
    }
    save(out, "enginestart.wav", engineStart());
    save(out, "rumble.wav", rumble());
    {
        // The loudest effect: it leaves room for the music and the other effects over it.
        Samples s = explosion(2.5f, 5000.0f, 90.0f, 0.9f, 1.8f, 1011);
        Synth::normalise(s, 0.7f);
        save(out, "explosion1.wav", s);
    }
    {
        Samples s = explosion(1.3f, 7000.0f, 140.0f, 0.4f, 3.5f, 1013);
        Synth::normalise(s, 0.65f);
        save(out, "explosion2.wav", s);
    }
    {
        Samples s = zap(2400.0f, 500.0f, 0.28f, 5, 0.0f);
        Synth::normalise(s, 0.45f);
        save(out, "laser.wav", s);
    }
    save(out, "danger.wav", danger());
    save(out, "win.wav", win());
    save(out, "lose.wav", lose());
    save(out, "hit.wav", hit());
    save(out, "menuloop2.wav", menuLoop2());
    save(out, "menuselect.wav", blip(1100.0f, 1300.0f, 0.07f, 0.35f));
    save(out, "menuback.wav", blip(700.0f, 1250.0f, 0.16f, 0.4f));
    save(out, "stationorder.wav", stationOrder());
}

}  // namespace zarnith::assetgen
