/*
 * Checks FrameTimer by moving the fake clocks by hand between calls and comparing the seconds it
 * reports. The tests cover the performance counter, the stopped state and the millisecond clock
 * used when no counter frequency is available.
 */
#include "shell/frame_timer.h"

#include "shell_fixture.h"
#include "support/case_name.h"

namespace zarnith::fakes {
namespace {

using FrameTimerTest = ShellFixture;

TEST_F(FrameTimerTest, MeasuresCounterTicksBetweenReadings) {
    windows().frequency = 1000;
    windows().counter = 5000;
    FrameTimer timer;
    timer.start();
    windows().counter = 5250;
    EXPECT_DOUBLE_EQ(0.25, timer.elapsed());
    // Each reading starts from the one before: 5260 - 5250 is 10 ticks at 1000 per second, or
    // 0.01, not 0.26 since the start.
    windows().counter = 5260;
    EXPECT_DOUBLE_EQ(0.01, timer.elapsed());
    EXPECT_EQ(0.0, timer.elapsed());
    EXPECT_EQ(1, windows().frequencyQueries);
}

TEST_F(FrameTimerTest, StoppedClockReportsNothingAndStartForgetsTheStop) {
    windows().counter = 1000;
    FrameTimer timer;
    timer.start();
    windows().counter = 1100;
    timer.stop();
    windows().counter = 1600;
    EXPECT_EQ(0.0, timer.elapsed());
    timer.stop();
    windows().counter = 1900;
    EXPECT_EQ(0.0, timer.elapsed());
    timer.start();
    windows().counter = 2000;
    // Counts from the second start at 1900: 100 ticks give 0.1. The 900 ticks since the first
    // start are gone.
    EXPECT_DOUBLE_EQ(0.1, timer.elapsed());
}

TEST_F(FrameTimerTest, TimeBeforeAStopIsNotCarriedPastTheNextStart) {
    windows().counter = 1000;
    FrameTimer timer;
    timer.start();
    windows().counter = 1300;
    timer.stop();
    timer.start();
    windows().counter = 1350;
    // Only the 50 ticks after the restart count; the 300 before the stop would make it 0.35.
    EXPECT_DOUBLE_EQ(0.05, timer.elapsed());
}

struct NoFrequencyCase {
    const char* name;
    bool frequencyWorks;
    int64_t frequency;
};

const NoFrequencyCase noFrequencyCases[] = {{"query fails", false, 1000}, {"zero frequency", true, 0}};

class FrameTimerWithoutFrequency : public FrameTimerTest, public testing::WithParamInterface<NoFrequencyCase> {};

TEST_P(FrameTimerWithoutFrequency, FallsBackToMillisecondClock) {
    const NoFrequencyCase& c = GetParam();
    windows().frequencyWorks = c.frequencyWorks;
    windows().frequency = c.frequency;
    windows().counter = 123456;
    windows().millisecondClock = 2000;
    FrameTimer timer;
    timer.start();
    // The counter jumps too, so a timer still reading it would not report 0.125.
    windows().counter = 999999;
    windows().millisecondClock = 2125;
    EXPECT_DOUBLE_EQ(2.125 - 2.0, timer.elapsed());
    timer.stop();
    windows().millisecondClock = 3000;
    EXPECT_EQ(0.0, timer.elapsed());
    timer.start();
    windows().millisecondClock = 3040;
    // Written as a subtraction to carry the rounding of two readings in seconds; a plain 0.04
    // could differ by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(3.04 - 3.0, timer.elapsed());
    EXPECT_EQ(1, windows().frequencyQueries);
}

INSTANTIATE_TEST_SUITE_P(Counters, FrameTimerWithoutFrequency, testing::ValuesIn(noFrequencyCases), test::CaseName());

}  // namespace
}  // namespace zarnith::fakes
