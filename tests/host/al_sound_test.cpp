// The OpenAL Soft sound device rendered through a loopback device and measured.
#include "host/audio/al_music_performance.h"
#include "host/audio/al_output.h"
#include "host/audio/al_sound.h"
#include "host/audio/wave_segment.h"
#include "host/audio/wave_segment_loader.h"
#include "shell/wave_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/finishes_promptly.h"

namespace zarnith::test {
namespace {

// Plays buffers and music into a loopback output and judges them by the rendered samples: peaks
// for loudness, zero crossings for pitch, silence for a stop. Sound moves on only as render asks
// for frames, so the tests count time in frames, 4410 being a tenth of a second. The fixture holds
// the output, the device on it and the buffers made along the way. Music is given the same output,
// so the same render call picks it up.
constexpr DWORD OutputRate = 44100;

class AlSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        output = AlOutput::openLoopback(OutputRate, 2);
        if (output == nullptr) GTEST_SKIP() << "OpenAL Soft offers no loopback device";
        sound = new AlSound(output);
    }

    // This runs after a skip in SetUp too, when sound is still null. Buffers go before the device
    // that made them, and the output goes last, with the fixture's members.
    void TearDown() override {
        for (IDirectSoundBuffer* buffer : buffers) buffer->Release();
        if (sound != nullptr) sound->Release();
    }

    // A mono 16-bit buffer at rate holding samples.
    IDirectSoundBuffer* makeBuffer(const Bytes& samples, DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY,
                                   DWORD rate = OutputRate) {
        // One 16-bit channel makes a block of 2 bytes, hence rate * 2 bytes a second.
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
        DSBUFFERDESC desc;
        desc.dwFlags = flags;
        desc.dwBufferBytes = static_cast<DWORD>(samples.size());
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(S_OK, sound->CreateSoundBuffer(&desc, &buffer, nullptr));
        // EXPECT_EQ does not leave the function, so a failed creation returns null here for the
        // caller to assert on.
        if (buffer == nullptr) return nullptr;
        void* part = nullptr;
        DWORD bytes = 0;
        // A lock from 0 over the whole length cannot wrap round the end, so the second part is not
        // asked for.
        EXPECT_EQ(S_OK, buffer->Lock(0, desc.dwBufferBytes, &part, &bytes, nullptr, nullptr, 0));
        std::copy(samples.begin(), samples.end(), static_cast<BYTE*>(part));
        EXPECT_EQ(S_OK, buffer->Unlock(part, bytes, nullptr, 0));
        // The list takes over the reference: a test must not release a buffer it got here, as
        // TearDown will.
        buffers.push_back(buffer);
        return buffer;
    }

    // The left channel of frames rendered frames.
    std::vector<float> render(int frames) {
        std::vector<float> mix(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(output->render(mix.data(), frames));
        std::vector<float> left(static_cast<size_t>(frames));
        // The mix is interleaved stereo, so the left sample of frame i is at 2 * i.
        for (int i = 0; i < frames; ++i) left[static_cast<size_t>(i)] = mix[static_cast<size_t>(i) * 2];
        return left;
    }

    // The samples before from are passed over; most tests give 441, which leaves the first 10 ms
    // of a start out of the measurement. With from at or past the end the result is 0.
    static float peak(const std::vector<float>& samples, size_t from) {
        float most = 0.0f;
        for (size_t i = from; i < samples.size(); ++i) most = std::max(most, std::fabs(samples[i]));
        return most;
    }

    // A tone crosses zero upwards once a period, so the count is the number of periods. Where the
    // window cuts the wave can shift it by one, which the callers' tolerances allow for.
    static int upwardCrossings(const std::vector<float>& samples, size_t from) {
        int crossings = 0;
        for (size_t i = from + 1; i < samples.size(); ++i)
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) ++crossings;
        return crossings;
    }

    // Also fails the test if the buffer reports itself lost, since a lost buffer would make the
    // playing bit meaningless.
    bool playing(IDirectSoundBuffer* buffer) {
        DWORD status = 0;
        EXPECT_EQ(S_OK, buffer->GetStatus(&status));
        EXPECT_EQ(0u, status & DSBSTATUS_BUFFERLOST);
        return (status & DSBSTATUS_PLAYING) != 0;
    }

    std::shared_ptr<AlOutput> output;
    AlSound* sound = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
};

// 441 Hz: a period of exactly 100 samples at the output rate.
const Bytes tone = sine16(OutputRate, 441.0, OutputRate);

// Each level is measured as a ratio to the same tone at full volume, so whatever gain the mixer
// applies to both cancels out.
TEST_F(AlSoundTest, MinusSixHundredIsHalfTheAmplitudeAndMinimumIsSilence) {
    struct Case {
        LONG volume;
        float ratio;
    };
    IDirectSoundBuffer* reference = makeBuffer(tone);
    ASSERT_NE(nullptr, reference);
    reference->Play(0, 0, DSBPLAY_LOOPING);
    const float full = peak(render(4410), 441);
    reference->Stop();
    // The ratios below divide by this peak, so a silent reference has to end the test here.
    ASSERT_GT(full, 0.1f);

    // Volumes are hundredths of a decibel, and the amplitude is 10^(volume / 2000): -600 gives
    // 10^-0.3 = 0.501 and -2000 gives 10^-1 = 0.1.
    const Case cases[] = {{-600, 0.501f}, {-2000, 0.1f}, {DSBVOLUME_MIN, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        IDirectSoundBuffer* buffer = makeBuffer(tone);
        ASSERT_EQ(S_OK, buffer->SetVolume(c.volume));
        buffer->Play(0, 0, DSBPLAY_LOOPING);
        const float measured = peak(render(4410), 441);
        buffer->Stop();
        EXPECT_NEAR(c.ratio, measured / full, 0.01f);
    }
}

TEST_F(AlSoundTest, DoublingTheFrequencyHalvesThePeriod) {
    IDirectSoundBuffer* buffer = makeBuffer(tone);
    ASSERT_NE(nullptr, buffer);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    const int base = upwardCrossings(render(8820), 441);
    buffer->Stop();
    // 8379 samples after the first 441: 83 or 84 whole periods of 100.
    EXPECT_NEAR(83.8, base, 1.0);

    ASSERT_EQ(S_OK, buffer->SetFrequency(2 * OutputRate));
    DWORD frequency = 0;
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(2 * OutputRate, frequency);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    const int doubled = upwardCrossings(render(8820), 441);
    // A miscount of one in base is doubled here, so the tolerance is 2. With a period of 50
    // samples, 8379 samples hold 167 or 168 periods; a base of 83 gives 166, which is still within
    // reach of 168.
    EXPECT_NEAR(2.0 * base, doubled, 2.0);
}

TEST_F(AlSoundTest, StopKeepsThePositionAndAOneShotEndsAtTheStart) {
    // A tenth of a second.
    IDirectSoundBuffer* buffer = makeBuffer(sine16(4410, 441.0, OutputRate));
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(S_OK, buffer->Play(0, 0, 0));
    EXPECT_TRUE(playing(buffer));
    // Fewer frames than the 4410 the buffer holds, so the stop falls in the middle of the sound.
    render(2000);
    EXPECT_EQ(S_OK, buffer->Stop());
    EXPECT_FALSE(playing(buffer));
    DWORD stoppedAt = 0;
    buffer->GetCurrentPosition(&stoppedAt, nullptr);
    EXPECT_GT(stoppedAt, 0u);
    // The output keeps rendering while the buffer is stopped, and the position must not move with
    // it.
    render(2000);
    DWORD still = 0;
    buffer->GetCurrentPosition(&still, nullptr);
    EXPECT_EQ(stoppedAt, still);

    // A rewind leaves it stopped, at 0.
    EXPECT_EQ(S_OK, buffer->SetCurrentPosition(0));
    buffer->GetCurrentPosition(&still, nullptr);
    EXPECT_EQ(0u, still);
    EXPECT_FALSE(playing(buffer));

    buffer->Play(0, 0, 0);
    // The 500 frames beyond the buffer's length make sure its end has been passed.
    render(4410 + 500);
    EXPECT_FALSE(playing(buffer));
    // Starts at 1 so that a 0 afterwards must have been written by the call.
    DWORD ended = 1;
    buffer->GetCurrentPosition(&ended, nullptr);
    EXPECT_EQ(0u, ended);

    buffer->Play(0, 0, DSBPLAY_LOOPING);
    // Three times the buffer's length: without looping it would have ended long before.
    render(4410 * 3);
    EXPECT_TRUE(playing(buffer));
}

TEST_F(AlSoundTest, DuplicatesShareTheSamplesAndPlayOnTheirOwn) {
    IDirectSoundBuffer* original = makeBuffer(tone);
    ASSERT_NE(nullptr, original);
    IDirectSoundBuffer* duplicate = nullptr;
    ASSERT_EQ(S_OK, sound->DuplicateSoundBuffer(original, &duplicate));
    // DuplicateSoundBuffer hands over a reference of its own, so the duplicate joins the list
    // TearDown releases.
    buffers.push_back(duplicate);
    duplicate->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_FALSE(playing(original));
    EXPECT_TRUE(playing(duplicate));
    EXPECT_GT(peak(render(4410), 441), 0.1f);

    // A buffer of another device cannot be duplicated here.
    std::shared_ptr<AlOutput> otherOutput = AlOutput::openLoopback(OutputRate, 2);
    ASSERT_NE(nullptr, otherOutput);
    AlSound other(otherOutput);
    IDirectSoundBuffer* refused = nullptr;
    EXPECT_EQ(E_INVALIDARG, other.DuplicateSoundBuffer(original, &refused));
    EXPECT_EQ(nullptr, refused);
    // A second output was opened above. The fixture's own is selected again before the second goes
    // out of scope and TearDown releases the buffers.
    output->select();
}

TEST_F(AlSoundTest, ThePrimaryFormatSetsTheMixingRateAndControlsNeedTheirFlags) {
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(S_OK, sound->CreateSoundBuffer(&desc, &primary, nullptr));
    // Two 16-bit channels make a block of 4 bytes, and 22050 * 4 = 88200 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    EXPECT_EQ(S_OK, primary->SetFormat(&format));
    EXPECT_EQ(22050u, output->mixingRate());
    format.wBitsPerSample = 12;
    EXPECT_EQ(DSERR_BADFORMAT, primary->SetFormat(&format));
    // The primary buffer did not come from makeBuffer, so the test releases it itself.
    primary->Release();

    // Flags of 0 ask for neither volume nor frequency control, so both setters must refuse.
    IDirectSoundBuffer* plain = makeBuffer(tone, 0);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetVolume(-600));
    EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetFrequency(22050));
}

// Once OpenAL has a buffer's samples no copy stays: a new lock starts from silence, and what
// is written then is what plays.
TEST_F(AlSoundTest, ALockAfterTheUploadStartsFromSilence) {
    IDirectSoundBuffer* buffer = makeBuffer(sine16(4410, 441.0, OutputRate));
    ASSERT_NE(nullptr, buffer);
    void* part = nullptr;
    DWORD bytes = 0;
    ASSERT_EQ(S_OK, buffer->Lock(0, 4410 * 2, &part, &bytes, nullptr, nullptr, 0));
    ASSERT_EQ(bytes, 4410u * 2);
    const BYTE* locked = static_cast<const BYTE*>(part);
    EXPECT_TRUE(std::all_of(locked, locked + bytes, [](BYTE b) { return b == 0; }));
    // Twice the first tone's frequency, written over the silence the lock returned.
    const Bytes louder = sine16(4410, 882.0, OutputRate);
    std::copy(louder.begin(), louder.end(), static_cast<BYTE*>(part));
    ASSERT_EQ(S_OK, buffer->Unlock(part, bytes, nullptr, 0));
    ASSERT_EQ(S_OK, buffer->Play(0, 0, 0));
    EXPECT_GT(peak(render(2000), 441), 0.1f);
}

TEST_F(AlSoundTest, MusicPlaysItsWaveOnceThroughTheSameOutput) {
    ScratchFolder folder;
    folder.write("menuloop.wav", pcmWave(1, OutputRate, 16, sine16(4410, 441.0, OutputRate)));
    // Widens the path character by character, which is right only for plain ASCII paths.
    const std::wstring path = std::wstring(folder.path().begin(), folder.path().end()) + L"/menuloop.wav";
    WaveSegmentLoader loader;
    void* object = nullptr;
    ASSERT_EQ(S_OK, loader.LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, path.c_str(),
                                              &object));
    auto* segment = static_cast<IDirectMusicSegment8*>(object);
    auto* performance = new AlMusicPerformance(output);
    ASSERT_EQ(S_OK, performance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_DYNAMIC_MONO, 64, DMUS_AUDIOF_ALL,
                                           nullptr));
    ASSERT_EQ(S_OK, segment->Download(performance));
    // OpenAL has the samples; the segment keeps no copy, and a second performance gets none.
    EXPECT_TRUE(static_cast<WaveSegment*>(segment)->wave().samples.empty());
    auto* other = new AlMusicPerformance(output);
    ASSERT_EQ(S_OK, other->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_DYNAMIC_MONO, 64, DMUS_AUDIOF_ALL, nullptr));
    // The first Download emptied the segment's samples, so there is nothing left to give a second
    // performance.
    EXPECT_EQ(E_FAIL, segment->Download(other));
    other->Release();
    ASSERT_EQ(S_OK, performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(performance->isPlaying());
    EXPECT_GT(peak(render(2000), 441), 0.1f);
    // With the 2000 frames before, 6000 have been rendered, more than the wave's 4410, so a single
    // pass is over.
    render(4000);
    EXPECT_FALSE(performance->isPlaying());

    // Playing again needs no new Download, though the segment itself no longer holds the samples.
    performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(S_OK, performance->Stop(nullptr, nullptr, 0, 0));
    EXPECT_FALSE(performance->isPlaying());
    // Measured from sample 0: the stop must silence the very first frame, with no tail.
    EXPECT_LT(peak(render(1000), 0), 0.001f);
    performance->CloseDown();
    performance->Release();
    segment->Release();
}

TEST(WaveSegmentLoaderTest, MusicThatIsNoFileFailsAtOnce) {
    ScratchFolder folder;
    // A named pipe without a writer: opening it for reading as a plain file waits forever.
    ASSERT_EQ(::mkfifo(folder.path("menuloop.wav").c_str(), 0600), 0);
    for (const std::string& name : {std::string("menuloop.wav"), std::string()}) {
        SCOPED_TRACE(name);
        const std::string path = folder.path(name);
        const std::wstring wide(path.begin(), path.end());
        // True needs both a prompt E_FAIL and an object pointer still null, so a caller has
        // nothing to release after a failed load.
        EXPECT_TRUE(finishesPromptly([&] {
            WaveSegmentLoader loader;
            void* object = nullptr;
            return loader.LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wide.c_str(),
                                             &object) == E_FAIL &&
                   object == nullptr;
        }));
    }
}

}  // namespace
}  // namespace zarnith::test
