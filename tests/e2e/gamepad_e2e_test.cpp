// A whole game played with the pad alone through zarnith-sim's pad directives: the menus,
// steering, firing, pause, lost lives, the initials and the hall of fame; a pad removed and
// plugged in again during play.
#include "e2e/game_run_fixture.h"
#include "e2e/json_reader.h"
#include "e2e/sim_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnith {
namespace {

using test::JsonValue;

// Settle so the state's key delay has passed, then one frame with the button down.
std::string button(const std::string& name, int settle = 12) {
    return "frames " + std::to_string(settle) + "\npad button " + name + "\nframes 1\npad release\n";
}

// Every number of a value, for comparing two of them.
std::string joined(const JsonValue& v) {
    std::string all = v.text;
    for (const JsonValue& item : v.items) all += joined(item) + ",";
    return all;
}

class GamepadE2e : public test::GameRunE2e {};

TEST_F(GamepadE2e, AWholeGameFromTheTitleToTheHallOfFame) {
    std::string s = "pad connect\nframes 2\n";
    s += button("a", 0);   // title -> main menu
    s += button("a");      // NEW GAME
    s += button("dpdown");  // HARD
    s += button("a");      // the difficulty: briefing
    s += button("a");      // the briefing: wave introduction
    s += "until Playing 400\ndump\n";
    // Steer with the stick, thrust and fire.
    s += "pad axis leftx 1\npad axis lefty -0.6\npad axis lefttrigger 1\npad axis righttrigger 1\nframes 30\ndump\n";
    s += "pad release\nframes 12\n";
    s += button("start") + "dump\n" + button("start") + "dump\n";
    // Two lives lost by self-destruct, then the last with a score worth the table.
    s += button("rightstick") + "until WaveIntro 400\nuntil Playing 400\n";
    s += button("rightstick") + "until WaveIntro 400\nuntil Playing 400\n";
    s += "set score 50000\n" + button("rightstick") + "until WaveIntro 400\nuntil Playing 400\n";
    s += button("rightstick") + "until EnterInitials 400\ndump\n";
    // Each letter is picked from A: Z (one up), A, then B typed and deleted, then Y (two up).
    s += button("dpup") + button("a") + button("a") + button("dpdown") + button("a") + button("b");
    s += button("dpup") + button("dpup") + button("a") + "dump\n";
    s += button("start") + "dump\nquit\n";

    const auto r = run(s);
    ASSERT_EQ(r.dumps.size(), 7u);
    EXPECT_EQ(state(r.dumps[0]), "Playing");
    // Steered, thrust and fired.
    EXPECT_NE(joined(r.dumps[1]["ship"]["orientation"]), joined(r.dumps[0]["ship"]["orientation"]));
    EXPECT_GT(r.dumps[1]["ship"]["thrust"].asFloat(), r.dumps[0]["ship"]["thrust"].asFloat());
    EXPECT_GT(r.dumps[1]["shotsSinceScore"].asInt(), 0);
    EXPECT_EQ(state(r.dumps[2]), "Paused");
    EXPECT_EQ(state(r.dumps[3]), "Playing");
    EXPECT_EQ(state(r.dumps[4]), "EnterInitials");
    EXPECT_EQ(std::string(r.dumps[5]["initials"].text), "ZAY");
    EXPECT_EQ(state(r.dumps[6]), "HallOfFameScreen");
    // Equal to row 5's default score: placed below it.
    EXPECT_EQ(r.dumps[6]["hallOfFame"][6]["initials"].text, "ZAY");
    EXPECT_EQ(r.dumps[6]["hallOfFame"][6]["score"].asInt(), 50000);
}

TEST_F(GamepadE2e, ARemovedPadStopsActingAndOneConnectedAgainDrives) {
    std::string s = "pad connect\nframes 2\n" + button("a", 0) + button("a") + button("a") + button("a");
    s += "until Playing 400\nframes 12\n";
    s += "pad axis righttrigger 1\npad remove\nframes 20\ndump\n";
    s += "pad connect\npad axis righttrigger 1\nframes 20\ndump\nquit\n";
    const auto r = run(s);
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["shotsSinceScore"].asInt(), 0);
    EXPECT_GT(r.dumps[1]["shotsSinceScore"].asInt(), 0);
}

TEST_F(GamepadE2e, BadPadDirectivesStopTheScriptBeforeItRuns) {
    for (const char* line : {"pad", "pad button", "pad button z", "pad axis leftx 2", "pad axis lefttrigger -0.5",
                             "pad axis nosuch 0", "pad connect now", "pad jump"}) {
        SCOPED_TRACE(line);
        const test::SimResult r = folder_.run(std::string(line) + "\nquit\n");
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace zarnith
