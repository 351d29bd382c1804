/*
 * Tests SoundCue over hand-made fake buffers whose records count plays, stops, locks and restores.
 * The fixture builds the cue and keeps the records, which outlive the buffers; a test sets a
 * status or position in them, calls the cue, and reads them back. The WaveReader handed over has
 * no file open, so a fill finds no samples to copy. Random choices are checked through the
 * generator's state, and waits through the fake window system.
 */
#include "shell/sound_cue.h"

#include "shell_fixture.h"
#include "support/case_name.h"

namespace zarnith::fakes {
namespace {

constexpr DWORD CueBytes = 64;

class SoundCueTest : public ShellFixture {
protected:
    // A cue over n fake buffers; buffer 0 has the memory the samples go to.
    SoundCue& makeCue(DWORD n, std::vector<bool> present = {}) {
        std::vector<IDirectSoundBuffer*> buffers;
        for (DWORD i = 0; i < n; ++i) {
            auto record = std::make_shared<BufferRecord>();
            // Any start other than 0 will do: it makes the rewind done by the constructor visible.
            record->position = 77;
            // Only buffer 0 is ever locked and filled, so the others need no memory.
            if (i == 0) record->memory.resize(CueBytes);
            records.push_back(record);
            // A missing buffer still gets a record, so that records and buffers keep the same
            // indexes.
            const bool made = present.empty() || present[i];
            buffers.push_back(made ? new FakeSoundBuffer(record) : nullptr);
        }
        // The pointer array ends with this call, so the cue has to keep its own copy of it. The
        // buffers and the reader pass to the cue; nothing here deletes them.
        cue = std::make_unique<SoundCue>(buffers.data(), CueBytes, n, new WaveReader);
        return *cue;
    }

    std::vector<std::shared_ptr<BufferRecord>> records;
    std::unique_ptr<SoundCue> cue;
};

TEST_F(SoundCueTest, ConstructionFillsBufferZeroAndRewindsEveryBuffer) {
    makeCue(5);
    for (DWORD i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0u, records[i]->position);
        EXPECT_EQ(i == 0 ? 1 : 0, records[i]->locks);
        // A fill that cannot read still gives the buffer back.
        EXPECT_EQ(records[i]->locks, records[i]->unlocks);
    }
    cue.reset();
    for (const auto& record : records) EXPECT_FALSE(record->alive);
}

TEST_F(SoundCueTest, PlaysStartOnIdleBuffersInOrderThenOnARandomBusyOne) {
    // Foresees the sixth play by making its draw in advance, then puts the generator back so the
    // cue draws the same number.
    Random::reset();
    const int expectedSixth = Random::next() % 5;
    const uint32_t afterOneDraw = Random::state();
    Random::reset();

    SoundCue& sound = makeCue(5);
    for (DWORD i = 0; i < 5; ++i) {
        EXPECT_EQ(S_OK, sound.play(0, DSBPLAY_LOOPING));
        EXPECT_EQ(1, records[i]->plays);
        EXPECT_EQ(DSBPLAY_LOOPING, records[i]->lastPlayFlags);
    }
    // The first five plays found idle buffers and left the generator untouched.
    EXPECT_EQ(Random::InitialState, Random::state());

    EXPECT_EQ(S_OK, sound.play(0, 0));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i == expectedSixth ? 2 : 1, records[i]->plays);
    EXPECT_EQ(afterOneDraw, Random::state());
}

TEST_F(SoundCueTest, MissingBuffersAreSkipped) {
    SoundCue& sound = makeCue(3, {false, true, true});
    // With buffer 0 missing and buffer 1 busy, play has to reach buffer 2.
    records[1]->status = DSBSTATUS_PLAYING;
    EXPECT_EQ(S_OK, sound.play(0, 0));
    EXPECT_EQ(1, records[2]->plays);
    EXPECT_EQ(nullptr, sound.buffer(0));
    EXPECT_EQ(S_OK, sound.stop());
    EXPECT_EQ(0, records[0]->stops);
}

TEST_F(SoundCueTest, StopKeepsPositionsAndRewindKeepsPlaying) {
    SoundCue& sound = makeCue(5);
    for (const auto& record : records) {
        record->status = DSBSTATUS_PLAYING;
        record->position = 500;
    }
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_EQ(S_OK, sound.stop());
    EXPECT_FALSE(sound.isPlaying());
    for (const auto& record : records) {
        EXPECT_EQ(1, record->stops);
        EXPECT_EQ(500u, record->position);
    }

    // Stop cleared the playing status, so it is set again to show that rewind leaves it alone.
    for (const auto& record : records) record->status = DSBSTATUS_PLAYING;
    EXPECT_EQ(S_OK, sound.rewind());
    EXPECT_TRUE(sound.isPlaying());
    for (const auto& record : records) {
        EXPECT_EQ(0u, record->position);
        EXPECT_EQ(DSBSTATUS_PLAYING, record->status);
    }
}

TEST_F(SoundCueTest, BufferAccessIsBoundedByTheCount) {
    SoundCue& sound = makeCue(5);
    for (DWORD i = 0; i < 5; ++i) EXPECT_NE(nullptr, sound.buffer(i));
    EXPECT_NE(sound.buffer(0), sound.buffer(1));
    EXPECT_EQ(nullptr, sound.buffer(5));
    EXPECT_FALSE(sound.isPlaying());
    // One playing buffer, wherever it is in the row, is enough for the whole cue to count as
    // playing.
    records[3]->status = DSBSTATUS_PLAYING;
    EXPECT_TRUE(sound.isPlaying());
}

TEST_F(SoundCueTest, CueWithoutBuffersRefusesEverything) {
    // The count says five but there is no array, so each method must test for the array before it
    // trusts the count.
    SoundCue sound(nullptr, CueBytes, 5, new WaveReader);
    EXPECT_EQ(CO_E_NOTINITIALIZED, sound.play(0, 0));
    EXPECT_EQ(CO_E_NOTINITIALIZED, sound.stop());
    EXPECT_EQ(CO_E_NOTINITIALIZED, sound.rewind());
    EXPECT_EQ(CO_E_NOTINITIALIZED, sound.fillBuffer(nullptr));
    EXPECT_EQ(CO_E_NOTINITIALIZED, sound.restoreBuffer(nullptr, nullptr));
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(nullptr, sound.buffer(0));
    EXPECT_EQ(nullptr, sound.freeBuffer());
}

struct RestoreCase {
    const char* name;
    DWORD status;
    HRESULT statusResult;
    // Answers of Restore in order; once they run out, steady is the answer to every further call.
    std::deque<HRESULT> script;
    HRESULT steady;
    HRESULT expected;
    bool restored;
    int restores;
    int sleeps;
};

// Only DSERR_BUFFERLOST leads to a sleep; other failures are retried at once. In the waiting case
// two lost answers cost two sleeps and the third call succeeds. In the last case one lost answer
// is followed by 101 failures, a first one and 100 retries, making 102 calls, and the last failure
// is returned.
const RestoreCase restoreCases[] = {
    {"not lost", 0, S_OK, {}, S_OK, S_FALSE, false, 0, 0},
    {"status fails", DSBSTATUS_BUFFERLOST, DSERR_INVALIDCALL, {}, S_OK, DSERR_INVALIDCALL, false, 0, 0},
    {"restored at once", DSBSTATUS_BUFFERLOST, S_OK, {}, S_OK, S_OK, true, 1, 0},
    {"waits while still lost",
     DSBSTATUS_BUFFERLOST,
     S_OK,
     {DSERR_BUFFERLOST, DSERR_BUFFERLOST},
     S_OK,
     S_OK,
     true,
     3,
     2},
    {"retries other failures", DSBSTATUS_BUFFERLOST, S_OK, {E_FAIL, E_FAIL, E_FAIL}, S_OK, S_OK, true, 4, 0},
    {"gives up after 100 retries",
     DSBSTATUS_BUFFERLOST,
     S_OK,
     {DSERR_BUFFERLOST},
     E_OUTOFMEMORY,
     E_OUTOFMEMORY,
     false,
     102,
     1},
};

class SoundCueRestore : public SoundCueTest, public testing::WithParamInterface<RestoreCase> {};

TEST_P(SoundCueRestore, BringsBackALostBuffer) {
    const RestoreCase& c = GetParam();
    SoundCue& sound = makeCue(1);
    BufferRecord& record = *records[0];
    // Set after the cue is built, so that the fill and rewind in its constructor meet a healthy
    // buffer.
    record.status = c.status;
    record.statusResult = c.statusResult;
    record.restoreScript = c.script;
    record.restoreResult = c.steady;

    // Starts as the opposite of the expected answer, so restoreBuffer must write it in every case,
    // even when it fails.
    bool restored = !c.restored;
    EXPECT_EQ(c.expected, sound.restoreBuffer(sound.buffer(0), &restored));
    EXPECT_EQ(c.restored, restored);
    EXPECT_EQ(c.restores, record.restores);
    EXPECT_EQ(c.sleeps, windows().sleeps);
    // Each wait is 10 ms; the fake adds them up.
    EXPECT_EQ(static_cast<DWORD>(c.sleeps) * 10u, windows().slept);
}

INSTANTIATE_TEST_SUITE_P(Buffers, SoundCueRestore, testing::ValuesIn(restoreCases), test::CaseName());

TEST_F(SoundCueTest, PlayOnALostBufferRestoresAndRefillsItFirst) {
    SoundCue& sound = makeCue(2);
    records[0]->status = DSBSTATUS_BUFFERLOST;
    // A mark on the other buffer: it would be lost if the failed play rewound the cue.
    records[1]->position = 300;

    // Refilling needs the wave data; a reader that has none makes the play fail.
    EXPECT_EQ(CO_E_NOTINITIALIZED, sound.play(0, 0));
    EXPECT_EQ(1, records[0]->restores);
    // One lock from construction and one from the refill; both are given back although no samples
    // could be read.
    EXPECT_EQ(2, records[0]->locks);
    EXPECT_EQ(2, records[0]->unlocks);
    EXPECT_EQ(0, records[0]->plays);
    EXPECT_EQ(300u, records[1]->position);
}

}  // namespace
}  // namespace zarnith::fakes
