/*
 * Runs the cue functions against a SoundCue whose single buffer is a fake. playingCue builds the
 * cue and presets the shared record, the operation runs, and the test then reads from that record
 * which calls reached the buffer. The record is null until playingCue has run.
 */
#include "shell/cue_controls.h"

#include "shell_fixture.h"
#include "support/case_name.h"

namespace zarnith::fakes {
namespace {

constexpr DWORD CueBytes = 64;

class CueControlsTest : public ShellFixture {
protected:
    // A one-buffer cue that is playing half-way through.
    SoundCue& playingCue() {
        record = std::make_shared<BufferRecord>();
        record->memory.resize(CueBytes);
        IDirectSoundBuffer* buffers[] = {new FakeSoundBuffer(record)};
        cue = std::make_unique<SoundCue>(buffers, CueBytes, 1, new WaveReader);
        // State is written straight to the record instead of through Play, so the play count stays
        // untouched and a later count of 1 comes from the operation alone.
        record->status = DSBSTATUS_PLAYING;
        record->position = 32;
        return *cue;
    }

    std::shared_ptr<BufferRecord> record;
    std::unique_ptr<SoundCue> cue;
};

TEST_F(CueControlsTest, AMissingCueIsSkippedByEveryOperation) {
    playCue(nullptr);
    loopCue(nullptr);
    stopCue(nullptr);
    restartCue(nullptr);
    replayCue(nullptr);
    setCueVolume(nullptr, -100);
    setCueFrequency(nullptr, 8000);
    EXPECT_FALSE(cuePlaying(nullptr));
}

struct StartOverCase {
    const char* name;
    void (*operation)(SoundCue*);
    // Expected number of Stop calls on the buffer; the other expectations are the same for both
    // rows.
    int stops;
};

const StartOverCase startOverCases[] = {
    {"replay stops first", replayCue, 1},
    {"restart does not", restartCue, 0},
};

class StartOver : public CueControlsTest, public testing::WithParamInterface<StartOverCase> {};

TEST_P(StartOver, ReplayStopsBeforeStartingOverButRestartDoesNot) {
    const StartOverCase& c = GetParam();
    SoundCue& sound = playingCue();
    c.operation(&sound);
    EXPECT_EQ(c.stops, record->stops);
    EXPECT_EQ(0u, record->position);
    EXPECT_EQ(1, record->plays);
    EXPECT_EQ(0u, record->lastPlayFlags);
}

INSTANTIATE_TEST_SUITE_P(Operations, StartOver, testing::ValuesIn(startOverCases), test::CaseName());

TEST_F(CueControlsTest, LoopPlaysLoopingAndStopKeepsThePosition) {
    SoundCue& sound = playingCue();
    EXPECT_TRUE(cuePlaying(&sound));
    stopCue(&sound);
    EXPECT_FALSE(cuePlaying(&sound));
    // Stopping leaves the position at 32, so the loop below continues from there instead of from
    // 0.
    EXPECT_EQ(32u, record->position);
    loopCue(&sound);
    EXPECT_EQ(1, record->plays);
    EXPECT_EQ(DSBPLAY_LOOPING, record->lastPlayFlags);
    EXPECT_EQ(32u, record->position);
}

}  // namespace
}  // namespace zarnith::fakes
