// Sound cues with real wave files on the headless device, whose buffers play by the clock.
#include "audio_host.h"
#include "host/headless/headless_sound_buffer.h"
#include "platform/random.h"
#include "shell/sound_bank.h"
#include "shell/sound_cue_observer.h"
#include "wave_bytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace zarnith::test {
namespace {

constexpr uint32_t Rate = 22050;
// At 22050 frames a second this is 441 frames, or 882 bytes of 16-bit mono.
constexpr float FrameTime = 0.02f;

class HeadlessCueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Random::reset();
        ASSERT_EQ(S_OK, bank.initialize(nullptr, DSSCL_PRIORITY, 2, 22050, 16));
    }

    // A cue of five buffers over a 16-bit mono wave of frames frames.
    SoundCue* makeCue(uint32_t frames, DWORD flags = 0) {
        // Two bytes for each 16-bit mono frame. The samples are kept so that a test can compare
        // them with the buffer's memory.
        samples = pattern(frames * 2);
        const std::string file = folder.write("sound.wav", pcmWave(1, Rate, 16, samples));
        SoundCue* made = nullptr;
        EXPECT_EQ(S_OK, bank.createCue(&made, file.c_str(), flags, GUID_NULL, 5));
        // A second call in the same test writes over the same file and deletes the earlier cue
        // only after the new one is made. A failed creation leaves null here, which is why callers
        // check cue before using it.
        cue.reset(made);
        return made;
    }

    DWORD position(DWORD index) {
        // Starts at a value no buffer here can reach, so a query that writes nothing is not
        // mistaken for position 0.
        DWORD play = 0xFFFFFFFF;
        EXPECT_EQ(S_OK, cue->buffer(index)->GetCurrentPosition(&play, nullptr));
        return play;
    }

    bool playing(DWORD index) {
        DWORD status = 0;
        EXPECT_EQ(S_OK, cue->buffer(index)->GetStatus(&status));
        return (status & DSBSTATUS_PLAYING) != 0;
    }

    // Bytes a 16-bit mono buffer moves in the given ticks at rate.
    static DWORD bytesIn(int64_t ticks, uint32_t rate = Rate) { return 2 * static_cast<DWORD>(framesInTicks(ticks, rate)); }

    AudioHost host;
    ScratchFolder folder;
    SoundBank bank;
    // Declared after the host and the bank, so it is destroyed before them and its buffers go
    // while the device still exists.
    std::unique_ptr<SoundCue> cue;
    Bytes samples;
};

TEST_F(HeadlessCueTest, FillsBufferZeroWithTheWaveThatItsDuplicatesShare) {
    makeCue(1000);
    ASSERT_NE(nullptr, cue);
    // The sound interface shows neither the stored bytes nor the sharing, so the test looks at the
    // headless class itself.
    auto* first = dynamic_cast<HeadlessSoundBuffer*>(cue->buffer(0));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(samples, first->memory());
    EXPECT_EQ(2000u, cue->bufferSize());
    for (DWORD i = 1; i < 5; ++i) {
        auto* duplicate = dynamic_cast<HeadlessSoundBuffer*>(cue->buffer(i));
        ASSERT_NE(nullptr, duplicate);
        EXPECT_TRUE(duplicate->shares(*first));
        EXPECT_NE(cue->buffer(i), cue->buffer(0));
    }
    EXPECT_EQ(nullptr, cue->buffer(5));
    EXPECT_STREQ(folder.path("sound.wav").c_str(), cue->fileName());
}

TEST_F(HeadlessCueTest, FivePlaysOverlapThenASixthTakesARandomBusyBuffer) {
    makeCue(Rate);
    ASSERT_NE(nullptr, cue);
    // Ticks that one advance by FrameTime has to add for the positions below to match. The float
    // is widened before the product, so its single-precision value is what gets rounded.
    const int64_t step = static_cast<int64_t>(std::llround(static_cast<double>(FrameTime) *
                                                           HeadlessWindowSystem::CounterFrequency));
    for (DWORD i = 0; i < 5; ++i) {
        EXPECT_EQ(S_OK, cue->play(0, 0));
        // Advancing after every play staggers the buffers: at the end buffer 0 has run for five
        // steps and buffer 4 for one.
        host.clock.advance(FrameTime);
    }
    // An idle buffer was found each time, so no random number was drawn.
    EXPECT_EQ(Random::InitialState, Random::state());
    for (DWORD i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(playing(i));
        // Started one frame after the one before it.
        EXPECT_EQ(bytesIn((5 - i) * step), position(i));
    }

    // Makes the draw that the sixth play will make, then resets the generator so that play gets
    // the same number. The clock stands still from here, so the position may not change at all.
    Random::reset();
    const int chosen = Random::next() % 5;
    const uint32_t afterOneDraw = Random::state();
    Random::reset();
    const DWORD before = position(static_cast<DWORD>(chosen));
    EXPECT_EQ(S_OK, cue->play(0, 0));
    EXPECT_EQ(afterOneDraw, Random::state());
    // A buffer that is already playing goes on where it is.
    EXPECT_TRUE(playing(static_cast<DWORD>(chosen)));
    EXPECT_EQ(before, position(static_cast<DWORD>(chosen)));
}

TEST_F(HeadlessCueTest, StopKeepsPositionsAndRewindKeepsPlaying) {
    makeCue(Rate);
    ASSERT_NE(nullptr, cue);
    cue->play(0, 0);
    // Buffer 0 is busy, so this play takes buffer 1.
    cue->play(0, DSBPLAY_LOOPING);
    host.clock.advance(0.1f);
    EXPECT_EQ(S_OK, cue->stop());
    EXPECT_FALSE(cue->isPlaying());
    const DWORD stoppedAt = position(0);
    EXPECT_GT(stoppedAt, 0u);
    // Time goes on, but stopped buffers must not move with it.
    host.clock.advance(0.3f);
    EXPECT_EQ(stoppedAt, position(0));
    EXPECT_EQ(stoppedAt, position(1));

    // Played again, a stopped buffer goes on from where it stopped.
    cue->play(0, 0);
    // Both buffers were idle, so that play took buffer 0 again; buffer 1 stays stopped for the
    // rest of the test.
    host.clock.advance(0.1f);
    EXPECT_GT(position(0), stoppedAt);

    EXPECT_EQ(S_OK, cue->rewind());
    EXPECT_TRUE(playing(0));
    EXPECT_FALSE(playing(1));
    EXPECT_EQ(0u, position(0));
    EXPECT_EQ(0u, position(1));
    host.clock.advance(0.05f);
    EXPECT_GT(position(0), 0u);
    EXPECT_EQ(0u, position(1));
}

TEST_F(HeadlessCueTest, AOneShotEndsAfterItsFramesAndALoopWraps) {
    // 0.1 s: five frames of 0.02 s (each a little under 0.02 s in single precision) are not
    // quite enough, the sixth is.
    makeCue(2205);
    ASSERT_NE(nullptr, cue);
    cue->play(0, 0);
    for (int frame = 0; frame < 5; ++frame) host.clock.advance(FrameTime);
    EXPECT_TRUE(cue->isPlaying());
    host.clock.advance(FrameTime);
    EXPECT_FALSE(cue->isPlaying());
    // A one-shot that runs out reports position 0, unlike a stopped buffer, which keeps its place.
    EXPECT_EQ(0u, position(0));

    makeCue(1000);
    ASSERT_NE(nullptr, cue);
    cue->play(0, DSBPLAY_LOOPING);
    // One second of ticks: 22 full loops of 1000 frames and 50 frames more, at two bytes each.
    host.clock.advanceTicks(HeadlessWindowSystem::CounterFrequency);
    EXPECT_TRUE(cue->isPlaying());
    // 22050 frames into a loop of 1000.
    EXPECT_EQ(2u * 50u, position(0));
    DWORD status = 0;
    cue->buffer(0)->GetStatus(&status);
    EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status);
}

TEST_F(HeadlessCueTest, FrequencyMovesThePositionFasterAndNeedsItsControl) {
    makeCue(Rate, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY);
    ASSERT_NE(nullptr, cue);
    IDirectSoundBuffer* first = cue->buffer(0);
    EXPECT_EQ(S_OK, first->SetFrequency(44100));
    EXPECT_EQ(S_OK, first->SetVolume(-600));
    cue->play(0, 0);
    // A tenth of a second at 44100 is about 4410 frames or 8820 bytes, twice what the wave's own
    // rate would give.
    const int64_t tenth = HeadlessWindowSystem::CounterFrequency / 10;
    host.clock.advanceTicks(tenth);
    EXPECT_EQ(bytesIn(tenth, 44100), position(0));
    LONG volume = 0;
    EXPECT_EQ(S_OK, first->GetVolume(&volume));
    EXPECT_EQ(-600, volume);
    // Both values lie one step outside what DirectSound accepts: volume goes down to -10000 and
    // frequency down to 100.
    EXPECT_EQ(E_INVALIDARG, first->SetVolume(-10001));
    EXPECT_EQ(E_INVALIDARG, first->SetFrequency(99));
    // This constant asks for the rate of the wave itself, not for a frequency of that number.
    EXPECT_EQ(S_OK, first->SetFrequency(DSBFREQUENCY_ORIGINAL));
    DWORD frequency = 0;
    first->GetFrequency(&frequency);
    EXPECT_EQ(Rate, frequency);

    // The same wave without the control flags: both setters must refuse values that were accepted
    // above.
    makeCue(Rate, 0);
    ASSERT_NE(nullptr, cue);
    EXPECT_EQ(DSERR_CONTROLUNAVAIL, cue->buffer(0)->SetVolume(-600));
    EXPECT_EQ(DSERR_CONTROLUNAVAIL, cue->buffer(0)->SetFrequency(44100));
}

TEST_F(HeadlessCueTest, CreateCueLeavesTheCueEmptyForFilesItCannotPlay) {
    // Format tag 2 is ADPCM with 4 bits a sample. The 16-bit zero appended next is the extra-size
    // field that follows the basic fields in formats other than PCM.
    Bytes adpcm = formatFields(2, 1, 22050, 4);
    put16(adpcm, 0);
    struct Case {
        const char* name;
        Bytes file;
        HRESULT expected;
    };
    // Files whose wave data cannot be read give E_FAIL; files that read well but hold a format the
    // device refuses give DSERR_BADFORMAT. The 4 GB case declares 0xFFFFFFFF bytes with only 64
    // present, so the declared size must not be believed.
    const Case cases[] = {
        {"not a wave", pattern(100), E_FAIL},
        {"data declaring 4 GB", riffWave({chunk("fmt ", formatFields(1, 1, 22050, 16)),
                                          chunk("data", pattern(64), 0xFFFFFFFF)}),
         E_FAIL},
        {"empty data", pcmWave(1, 22050, 16, {}), E_FAIL},
        {"a format no device plays", riffWave({chunk("fmt ", adpcm), chunk("data", pattern(64))}), DSERR_BADFORMAT},
        {"24-bit samples", pcmWave(1, 22050, 24, pattern(60)), DSERR_BADFORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundCue* made = reinterpret_cast<SoundCue*>(static_cast<uintptr_t>(0x10));
        // The temporary path string lives until the end of the full expression, so its c_str()
        // stays valid during the call. One bank serves all cases, so a failure must not spoil it
        // for the next.
        EXPECT_EQ(c.expected, bank.createCue(&made, folder.write("bad.wav", c.file).c_str(), 0, GUID_NULL, 5));
        EXPECT_EQ(nullptr, made);
    }
}

TEST_F(HeadlessCueTest, WithoutADeviceTheBankStaysSilent) {
    // The fixture's bank already has its device from SetUp, so a second bank is needed to meet the
    // missing one. The wave written below is playable, which leaves the device as the only cause
    // of failure.
    host.audio.setDeviceAvailable(false);
    SoundBank silent;
    EXPECT_EQ(DSERR_NODRIVER, silent.initialize(nullptr, DSSCL_PRIORITY, 2, 22050, 16));
    SoundCue* made = nullptr;
    EXPECT_EQ(CO_E_NOTINITIALIZED,
              silent.createCue(&made, folder.write("ok.wav", pcmWave(1, Rate, 16, pattern(100))).c_str(), 0,
                               GUID_NULL, 5));
    EXPECT_EQ(nullptr, made);
}

struct RecordingObserver : SoundCueObserver {
    void cueCreated(SoundCue& cue) override { events.push_back(std::string("created ") + cue.fileName()); }
    void cueDestroyed(SoundCue& cue) override { events.push_back(std::string("destroyed ") + cue.fileName()); }
    void cueOperation(SoundCue& cue, SoundCueOperation operation, DWORD value) override {
        // Indexed by the enumerator's value, so the order must stay that of SoundCueOperation.
        const char* names[] = {"play", "stop", "rewind"};
        events.push_back(std::string(names[static_cast<int>(operation)]) + " " + std::to_string(value) + " " +
                         cue.fileName());
    }
    std::vector<std::string> events;
};

TEST_F(HeadlessCueTest, AnObserverHearsEveryOperationInOrder) {
    RecordingObserver observer;
    // The observer is a local, so the pointer is cleared before the test returns. The cue is
    // deleted before that, or its destruction would go unheard.
    setSoundCueObserver(&observer);
    const std::string file = folder.write("laser.wav", pcmWave(1, Rate, 16, pattern(100)));
    SoundCue* made = nullptr;
    ASSERT_EQ(S_OK, bank.createCue(&made, file.c_str(), 0, GUID_NULL, 5));
    made->stop();
    made->rewind();
    made->play(0, DSBPLAY_LOOPING);
    // Queries change nothing and must add no event: neither this call nor the next appears in the
    // expected list.
    made->isPlaying();
    made->buffer(0);
    delete made;
    setSoundCueObserver(nullptr);
    // Stop and rewind report 0, and play reports its flags, where DSBPLAY_LOOPING is 1. Stop is
    // reported even though nothing was playing.
    const std::vector<std::string> expected = {"created " + file, "stop 0 " + file, "rewind 0 " + file,
                                               "play 1 " + file, "destroyed " + file};
    EXPECT_EQ(expected, observer.events);
}

}  // namespace
}  // namespace zarnith::test
