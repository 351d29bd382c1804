// Sound mixing on OpenAL Soft, rendered through a loopback device at the game's mixing format
// (22050 Hz stereo):
//   BM_MixEveryCue     every buffer of the game's seventeen cues (5 each) playing at once;
//                      core_share = seconds of one core spent per second of sound.
//   BM_PlayToFirstSample  a buffer started between two render calls of the default period
//                      (1024 frames); latency_samples = frames of the next render call before
//                      its first sound.
#include "host/audio/al_output.h"
#include "host/audio/al_sound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace zarnith;

// This is the output rate, the rate of the test samples and, in samples, the length of each test
// sound, so every sound lasts one second at its own pitch.
constexpr DWORD MixRate = 22050;
constexpr int PeriodFrames = 1024;
constexpr int CueCount = 17;
constexpr int BuffersPerCue = 5;

// Returns null if the buffer cannot be created; otherwise the caller owns one reference and must
// Release it. The samples are copied in, so the vector may go afterwards.
IDirectSoundBuffer* makeBuffer(AlSound& sound, const std::vector<int16_t>& samples) {
    // 16-bit mono: 2 bytes a frame, hence 44100 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, MixRate, MixRate * 2, 2, 16, 0};
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    desc.dwBufferBytes = static_cast<DWORD>(samples.size() * 2);
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(sound.CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
    void* part = nullptr;
    DWORD bytes = 0;
    // Locking the whole buffer from offset 0 cannot wrap, so no second part is requested.
    buffer->Lock(0, desc.dwBufferBytes, &part, &bytes, nullptr, nullptr, 0);
    std::memcpy(part, samples.data(), bytes);
    buffer->Unlock(part, bytes, nullptr, 0);
    return buffer;
}

// One second of a sine peaking at 3000. A whole number of hertz gives whole cycles, so the sound
// loops without a jump.
std::vector<int16_t> tone(double frequency) {
    std::vector<int16_t> samples(MixRate);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(std::lround(3000.0 * std::sin(2.0 * 3.14159265358979 * frequency * i / MixRate)));
    return samples;
}

void BM_MixEveryCue(benchmark::State& state) {
    std::shared_ptr<AlOutput> output = AlOutput::openLoopback(MixRate, 2);
    if (output == nullptr) {
        state.SkipWithError("no loopback device");
        return;
    }
    auto* sound = new AlSound(output);
    std::vector<IDirectSoundBuffer*> buffers;
    // Cue 0 is a 200 Hz tone and cue 16 a 792 Hz one. A failure at any point leaves fewer than 85
    // buffers, which the count check after the loop catches.
    for (int cue = 0; cue < CueCount; ++cue) {
        const std::vector<int16_t> samples = tone(200.0 + 37.0 * cue);
        IDirectSoundBuffer* first = makeBuffer(*sound, samples);
        if (first == nullptr) break;
        buffers.push_back(first);
        for (int copy = 1; copy < BuffersPerCue; ++copy) {
            IDirectSoundBuffer* duplicate = nullptr;
            if (FAILED(sound->DuplicateSoundBuffer(first, &duplicate))) break;
            buffers.push_back(duplicate);
        }
    }
    // There is no return here: after SkipWithError the timed loop runs no iterations, and the
    // buffers that were made still reach the releases at the end.
    if (buffers.size() != CueCount * BuffersPerCue) state.SkipWithError("not every buffer could be made");
    // Different pitches and levels, as the game's engine and ambience change them.
    for (size_t i = 0; i < buffers.size(); ++i) {
        // Rates run from 11025 to 30025 Hz and repeat every 20 buffers, so most voices need
        // resampling.
        buffers[i]->SetFrequency(static_cast<DWORD>(11025 + 1000 * (i % 20)));
        // Volume is in hundredths of a decibel: 0 down to -9 dB.
        buffers[i]->SetVolume(-static_cast<LONG>(100 * (i % 10)));
        // Doubling turns a sample index into a byte offset that stays even and inside the 44100
        // bytes. Buffer 23 starts at sample 22931 % 22050 = 881, byte 1762.
        buffers[i]->SetCurrentPosition(static_cast<DWORD>(2 * (i * 997 % MixRate)));
        // Looping keeps every voice sounding however many iterations the benchmark chooses.
        buffers[i]->Play(0, 0, DSBPLAY_LOOPING);
    }
    std::vector<float> mix(PeriodFrames * 2);
    for (auto _ : state) {
        output->render(mix.data(), PeriodFrames);
        benchmark::DoNotOptimize(mix.data());
    }
    // Each iteration yields 1024 / 22050, about 0.046 s of sound.
    const double soundSeconds = static_cast<double>(state.iterations()) * PeriodFrames / MixRate;
    state.counters["voices"] = static_cast<double>(buffers.size());
    // The rate is sound seconds per CPU second; inverting it gives CPU seconds per second of
    // sound.
    state.counters["core_share"] = benchmark::Counter(soundSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (IDirectSoundBuffer* buffer : buffers) buffer->Release();
    sound->Release();
}
BENCHMARK(BM_MixEveryCue)->Unit(benchmark::kMicrosecond);

void BM_PlayToFirstSample(benchmark::State& state) {
    std::shared_ptr<AlOutput> output = AlOutput::openLoopback(MixRate, 2);
    if (output == nullptr) {
        state.SkipWithError("no loopback device");
        return;
    }
    auto* sound = new AlSound(output);
    // A constant level, so that the very first frame of the sound is not a zero crossing.
    IDirectSoundBuffer* buffer = makeBuffer(*sound, std::vector<int16_t>(MixRate, 8000));
    std::vector<float> mix(PeriodFrames * 2);
    double totalLatency = 0.0;
    double worst = 0.0;
    for (auto _ : state) {
        // Stopping, rewinding and rendering one period flushes the previous iteration's sound, so
        // what is heard next comes from the new Play.
        buffer->Stop();
        buffer->SetCurrentPosition(0);
        output->render(mix.data(), PeriodFrames);
        buffer->Play(0, 0, 0);
        int latency = -1;
        // The search covers at most 8 periods, 8192 frames, well within the 22050-frame sound.
        for (int block = 0; block < 8 && latency < 0; ++block) {
            output->render(mix.data(), PeriodFrames);
            // Frames are interleaved stereo, and only the left sample is tested.
            for (int i = 0; i < PeriodFrames; ++i)
                if (std::fabs(mix[static_cast<size_t>(i) * 2]) > 1.0e-4f) {
                    // Frames of earlier silent blocks count too: block 1, frame 10 gives 1034.
                    latency = block * PeriodFrames + i;
                    break;
                }
        }
        totalLatency += latency;
        if (latency > worst) worst = latency;
    }
    state.counters["latency_samples"] = totalLatency / static_cast<double>(state.iterations());
    state.counters["worst_latency_samples"] = worst;
    state.counters["period_samples"] = PeriodFrames;
    buffer->Release();
    sound->Release();
}
BENCHMARK(BM_PlayToFirstSample)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
