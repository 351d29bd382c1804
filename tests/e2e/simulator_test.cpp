// Runs the built zarnith-sim on scripts, as a user would, and reads back what it prints.
#include "e2e/json_reader.h"
#include "e2e/sim_runner.h"
#include "sim/sim_script.h"
#include "sim/simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::JsonReader;
using test::JsonValue;
using test::readFile;
using test::writeFile;

// Compared with the keys of a dump as a whole vector, so order counts as well as content: a key
// added, removed or moved in the dump needs the same change here.
const std::vector<std::string> dumpKeys = {
    "frame",          "gameState",       "stateTimer",     "keyTimer",       "totalTime",
    "wave",           "lives",           "score",          "waveScore",      "shotsSinceScore",
    "difficulty",     "waveTimeLeft",    "asteroidLeft",   "failReason",     "cheatProgress",
    "viewMode",       "gameInProgress",  "exitAfterCredits", "quitRequested", "menuItems",
    "menuItemCount",  "menuCursor",      "optionsCursor",  "optionsModeIndex", "initials",
    "initialsLength", "settings",        "hallOfFame",     "waveTable",      "ship",
    "asteroids",      "bolts",           "enemies",        "satellites",     "explosions",
    "smoke",          "debris",          "rngState",       "cues",           "music",
};

// GoogleTest builds a new fixture for each test, so each has its own folder_. Runs within one test
// share it, which is how a settings file saved by one run reaches the next.
class SimulatorRun : public ::testing::Test {
protected:
    using Result = test::SimResult;

    void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
    Result run(const std::string& script, bool viaStdin = false, const std::string& environment = "") {
        return folder_.run(script, viaStdin, environment);
    }

    test::SimFolder folder_;
    // Has to stay below folder_: members are initialised in order of declaration, and this
    // reference is bound from folder_.path().
    const fs::path& dir_ = folder_.path();
};

TEST_F(SimulatorRun, OneFrameDumpHoldsEveryKeyInOrder) {
    const Result r = run("frames 1\ndump\nquit\n", true);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 1u) << r.out;
    // A dump is one line of output, and this is the only newline: frames and quit print nothing.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    const JsonValue& d = r.dumps[0];
    EXPECT_EQ(d.keys(), dumpKeys);

    EXPECT_EQ(d["frame"].asInt(), 1);
    EXPECT_EQ(d["gameState"].text, "Attract");
    // One frame at the default time of 0.02. The comparison is exact, so the dump has to print
    // floats with enough digits to read back as the same value.
    EXPECT_EQ(d["totalTime"].asFloat(), 0.02f);
    EXPECT_EQ(d["wave"].asInt(), 1);
    EXPECT_EQ(d["lives"].asInt(), 3);
    EXPECT_EQ(d["viewMode"].asInt(), 1);
    EXPECT_EQ(d["failReason"].type, JsonValue::Type::String);
    EXPECT_EQ(d["asteroidLeft"].type, JsonValue::Type::Bool);
    EXPECT_EQ(d["menuItems"].type, JsonValue::Type::Array);
    EXPECT_EQ(d["initials"].type, JsonValue::Type::String);

    EXPECT_EQ(d["settings"].keys(), (std::vector<std::string>{"windowed", "width", "height", "format", "invertPitch",
                                                              "headlightOn", "reflectionsOn", "zephyraOn",
                                                              "sensitivity"}));
    // A first start: full screen, 640 x 480 in D3DFMT_R5G6B5 wanted, options on, sensitivity 5.
    EXPECT_FALSE(d["settings"]["windowed"].flag);
    EXPECT_EQ(d["settings"]["width"].asInt(), 640);
    EXPECT_EQ(d["settings"]["height"].asInt(), 480);
    EXPECT_EQ(d["settings"]["format"].asInt(), 23);
    EXPECT_TRUE(d["settings"]["invertPitch"].flag);
    EXPECT_EQ(d["settings"]["sensitivity"].asInt(), 5);

    ASSERT_EQ(d["hallOfFame"].items.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(d["hallOfFame"][i].keys(), (std::vector<std::string>{"initials", "score"}));
        EXPECT_EQ(d["hallOfFame"][i]["initials"].text, "???");
        EXPECT_EQ(d["hallOfFame"][i]["score"].asInt(), static_cast<long long>(100000 - 10000 * i));
    }
    ASSERT_EQ(d["waveTable"].items.size(), 8u);
    EXPECT_EQ(d["waveTable"][7].keys(),
              (std::vector<std::string>{"asteroidCount", "enemyCount", "satelliteCount", "timeLimit"}));

    EXPECT_EQ(d["ship"].keys(), (std::vector<std::string>{"position", "orientation", "health", "speed", "thrust",
                                                          "rollRate", "pitchRate", "yawRate", "clock"}));
    EXPECT_EQ(d["ship"]["position"].items.size(), 3u);
    EXPECT_EQ(d["ship"]["orientation"].items.size(), 4u);
    ASSERT_EQ(d["debris"].items.size(), 16u);
    for (const JsonValue& piece : d["debris"].items) EXPECT_EQ(piece.items.size(), 3u);
    for (const char* table : {"asteroids", "bolts", "enemies", "satellites", "explosions", "smoke"})
        EXPECT_EQ(d[table].type, JsonValue::Type::Array) << table;
    EXPECT_EQ(d["rngState"].type, JsonValue::Type::Number);
    EXPECT_EQ(d["cues"].type, JsonValue::Type::Array);
    EXPECT_EQ(d["music"].keys(), (std::vector<std::string>{"playing", "starts", "stops"}));
}

// Frames of zero length leave both the counter and the clock alone: the counter is 0 after frames
// 3 0, 2 after two real frames and 5 after three more.
TEST_F(SimulatorRun, FramesLastExactlyTheirFrameTimeAndZeroLengthFramesAreSkipped) {
    const Result r = run("frames 3 0\ndump\nframes 2\ndump\nframes 3 0.0166\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 3u);
    EXPECT_EQ(r.dumps[0]["frame"].asInt(), 0);
    EXPECT_EQ(r.dumps[0]["totalTime"].asFloat(), 0.0f);
    EXPECT_EQ(r.dumps[1]["frame"].asInt(), 2);
    EXPECT_EQ(r.dumps[1]["totalTime"].asFloat(), 0.02f + 0.02f);
    EXPECT_EQ(r.dumps[2]["frame"].asInt(), 5);
    // Added frame by frame in float because each addition rounds; adding 3 x 0.0166 at once could
    // differ in the last bit and fail the exact comparison.
    float total = 0.02f + 0.02f;
    for (int i = 0; i < 3; ++i) total += 0.0166f;
    EXPECT_EQ(r.dumps[2]["totalTime"].asFloat(), total);
}

// The whole output of both runs must match byte for byte, rngState included, so nothing in a dump
// may depend on real time or on what an earlier run left behind. Keys, mouse motion and two frame
// lengths bring input and timing into the comparison.
TEST_F(SimulatorRun, SameScriptSameOutput) {
    const std::string script = "frames 40\ndump\nhold RETURN LCONTROL\nmouse 5 -3\nframes 30 0.03\ndump\n"
                               "release\nframes 10\ndump\nquit\n";
    const Result first = run(script);
    const Result second = run(script);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(first.dumps.size(), 3u);
    EXPECT_EQ(first.out, second.out);
}

TEST_F(SimulatorRun, SetChangesTheGameBetweenFrames) {
    // No frame runs between the set lines and the dump, so the values come back as given, before
    // the game can change them.
    const Result r = run(
        "frames 1\nset ship.position 1.5 -2 300\nset ship.health 0.25\nset ship.speed -0.125\n"
        "set lives -1\nset score 4294967295\nset wave 6\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 1u);
    const JsonValue& d = r.dumps[0];
    EXPECT_EQ(d["ship"]["position"][0].asFloat(), 1.5f);
    EXPECT_EQ(d["ship"]["position"][1].asFloat(), -2.0f);
    EXPECT_EQ(d["ship"]["position"][2].asFloat(), 300.0f);
    EXPECT_EQ(d["ship"]["health"].asFloat(), 0.25f);
    EXPECT_EQ(d["ship"]["speed"].asFloat(), -0.125f);
    EXPECT_EQ(d["lives"].asInt(), -1);
    // Compared as text to pin the printed form: the largest unsigned 32-bit value would read -1 if
    // it were printed as a signed one.
    EXPECT_EQ(d["score"].text, "4294967295");
    EXPECT_EQ(d["wave"].asInt(), 6);
}

TEST_F(SimulatorRun, UntilStopsAtTheStateOrFailsAfterMaxFrames) {
    // The state is tested before any frame runs: the game starts in Attract, so until is satisfied
    // with the counter still at 0.
    const Result reached = run("until Attract\ndump\n");
    ASSERT_EQ(reached.status, 0) << reached.err;
    ASSERT_EQ(reached.dumps.size(), 1u);
    EXPECT_EQ(reached.dumps[0]["frame"].asInt(), 0);

    // A missed until ends the script with status 2, so the dump after it does not run.
    const Result missed = run("frames 1\nuntil Playing 5\ndump\n");
    EXPECT_EQ(missed.status, 2);
    EXPECT_EQ(missed.err, "line 2: until Playing: not reached within 5 frames\n");
    EXPECT_TRUE(missed.dumps.empty());
}

TEST_F(SimulatorRun, TransitionsListTheStatesEnteredSinceTheLastList) {
    const Result r = run(
        "frames 1\ntransitions\ntransitions\n"
        "hold RETURN\nframes 3\nrelease\nframes 30\nhold RETURN\nframes 3\nrelease\nframes 5\ntransitions\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 3u) << r.out;
    struct Entered {
        int frame;
        const char* from;
        const char* to;
    };
    // Each list holds only what came after the one before. RETURN goes down after one frame and
    // the menu is entered in frame 2; the second press comes after 1 + 3 + 30 = 34 frames and acts
    // in frame 35. Holding the key for three frames causes one change, not three.
    const std::vector<std::vector<Entered>> expected = {
        {{0, "Attract", "Attract"}},  // the game's start enters the attract state
        {},                           // nothing since the previous list
        {{2, "Attract", "MainMenu"}, {35, "MainMenu", "DifficultyMenu"}},
    };
    const int frames[] = {1, 1, 42};
    for (size_t list = 0; list < expected.size(); ++list) {
        const JsonValue& d = r.dumps[list];
        EXPECT_EQ(d.keys(), (std::vector<std::string>{"frame", "transitions"}));
        EXPECT_EQ(d["frame"].asInt(), frames[list]);
        ASSERT_EQ(d["transitions"].items.size(), expected[list].size()) << r.out;
        for (size_t i = 0; i < expected[list].size(); ++i) {
            const JsonValue& t = d["transitions"][i];
            EXPECT_EQ(t["frame"].asInt(), expected[list][i].frame) << r.out;
            EXPECT_EQ(t["from"].text, expected[list][i].from) << r.out;
            EXPECT_EQ(t["to"].text, expected[list][i].to) << r.out;
        }
    }
}

TEST_F(SimulatorRun, SettingsFileIsSavedAtQuitAndReadByTheNextRun) {
    // Relative to where the simulator starts, although the game runs in its own directory.
    const Result first = run("settings saved.reg\nsize 800 600\nframes 2\nquit\n");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string saved = readFile(dir_ / "saved.reg");
    EXPECT_NE(saved.find("[HKEY_CURRENT_USER\\Software\\Zarnith]"), std::string::npos) << saved;
    // Registry files write dwords in hexadecimal: 800 is 0x320 and 600 is 0x258.
    EXPECT_NE(saved.find("\"Width\"=dword:00000320"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Height\"=dword:00000258"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Name9\"=\"???\""), std::string::npos) << saved;

    // There is no size line this time, so 800 x 600 has to come from the file. With no frames
    // either, the settings must be loaded before the first frame.
    const Result second = run("settings saved.reg\ndump\nquit\n");
    ASSERT_EQ(second.status, 0) << second.err;
    ASSERT_EQ(second.dumps.size(), 1u);
    EXPECT_EQ(second.dumps[0]["settings"]["width"].asInt(), 800);
    EXPECT_EQ(second.dumps[0]["settings"]["height"].asInt(), 600);
}

TEST_F(SimulatorRun, StoredSettingsAreReadAndKeptThroughARun) {
    // Only some values are given, to show that the others keep their defaults: nothing here sets
    // zephyraOn, and it stays on. The score 0x0001e240 is 123456.
    writeFile(dir_ / "player.reg",
              "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
              "\"Windowed\"=dword:00000001\n\"SteeringSensitivity\"=dword:00000007\n"
              "\"Headlight\"=dword:00000000\n\"Name0\"=\"ZAR\"\n\"Score0\"=dword:0001e240\n");
    const Result r = run("settings player.reg\nframes 1\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 1u);
    const JsonValue& settings = r.dumps[0]["settings"];
    EXPECT_TRUE(settings["windowed"].flag);
    EXPECT_EQ(settings["sensitivity"].asInt(), 7);
    EXPECT_FALSE(settings["headlightOn"].flag);
    EXPECT_TRUE(settings["zephyraOn"].flag);
    EXPECT_EQ(r.dumps[0]["hallOfFame"][0]["initials"].text, "ZAR");
    EXPECT_EQ(r.dumps[0]["hallOfFame"][0]["score"].asInt(), 123456);

    // The end of the script closes the game as quit does: everything is written back.
    const std::string saved = readFile(dir_ / "player.reg");
    EXPECT_NE(saved.find("\"Windowed\"=dword:00000001"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"SteeringSensitivity\"=dword:00000007"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Name0\"=\"ZAR\""), std::string::npos) << saved;
}

TEST_F(SimulatorRun, WindowMessagesStopAndStartFrames) {
    // Minimised: no frame runs, though time passes; the move loop pauses the clock itself.
    const Result r = run(
        "message WM_SIZE SIZE_MINIMIZED\nframes 5\ndump\n"
        "message WM_SIZE SIZE_RESTORED\nframes 1\ndump\n"
        "message WM_ENTERSIZEMOVE\nframes 4\ndump\n"
        "message WM_EXITSIZEMOVE\nframes 1\ndump\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 4u);
    EXPECT_EQ(r.dumps[0]["frame"].asInt(), 0);
    EXPECT_EQ(r.dumps[1]["frame"].asInt(), 1);
    // The first frame after restoring takes up the minimised time as well: 5 + 1 steps of 0.02
    // make 0.12. The product is formed in double and rounded to float once, which adding 0.02f six
    // times need not match.
    EXPECT_EQ(r.dumps[1]["totalTime"].asFloat(), static_cast<float>(6.0 * static_cast<double>(0.02f)));
    EXPECT_EQ(r.dumps[2]["frame"].asInt(), 1);
    EXPECT_EQ(r.dumps[3]["frame"].asInt(), 2);
    // Time spent in the move loop is dropped, unlike minimised time: after four paused steps the
    // next frame adds just its own 0.02.
    EXPECT_EQ(r.dumps[3]["totalTime"].asFloat(), r.dumps[1]["totalTime"].asFloat() + 0.02f);
}

TEST_F(SimulatorRun, AfterTheWindowClosesTheScriptSeesTheFinalState) {
    // Closing the window is no script error by itself. The three frames after it do not run, so
    // the counter stays at 2, and dump still works. until Attract passes because the game ended in
    // that state; until Playing fails with a message of its own, different from the one for
    // running out of frames.
    const Result r = run("frames 2\nmessage WM_CLOSE\nframes 3\ndump\nuntil Attract\nuntil Playing\n");
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0]["frame"].asInt(), 2);
    EXPECT_EQ(r.err, "line 6: until Playing: the game ended before reaching it\n");
}

TEST_F(SimulatorRun, RunsInAFreshDirectoryThatIsRemovedAfterwards) {
    const Result r = run("frames 1\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // is_empty throws if the folder does not exist, so tmp itself must outlast the run while
    // anything the run made in it must not.
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));

    fs::create_directory(dir_ / "assets");
    const Result given = run("data assets\nframes 1\ndump\n");
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));

    const Result missing = run("# no such folder\ndata nowhere\nframes 1\n");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err.rfind("line 2: data: cannot enter 'nowhere': ", 0), 0u) << missing.err;
    EXPECT_TRUE(missing.dumps.empty());
}

TEST_F(SimulatorRun, ScriptErrorsStopBeforeTheGameStarts) {
    // Each script follows a settings line, so a game that started would write the file.
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"frames 1\njump\n", 3, "unknown directive 'jump'"},
        {"hold ENTER\n", 2, "unknown key 'ENTER'"},
        {"frames 1\nsize 800 600\n", 3, "size must come before every other directive (before the first frame)"},
        {"shot frame.png\n", 2, "shot needs device gl"},
        {"until Playing 10 -1\n", 2, "frame time '-1' out of range (0 to 3600 seconds)"},
    };
    for (const Case& c : cases) {
        const Result r = run(std::string("settings untouched.reg\n") + c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.err, "line " + std::to_string(c.line) + ": " + c.message + "\n") << c.script;
        EXPECT_TRUE(r.out.empty()) << c.script;
        EXPECT_FALSE(fs::exists(dir_ / "untouched.reg")) << c.script;
    }
}

TEST_F(SimulatorRun, OpenGlDeviceWithoutADisplayFailsToStart) {
    // Both display variables are removed and SDL is tied to its X11 driver, so it cannot turn to
    // Wayland or to a driver that needs no display, and a desktop gives the same result as a
    // server.
    const Result r = run("device gl\nframes 1\nquit\n", false, "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11");
    // Status 1 means that the simulator could not start, as against 2 for a script that is wrong
    // or fails while running.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("zarnith-sim: device gl needs a display"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST(Simulator, RunsInProcessAndCountsFrames) {
    SimScript script;
    // Of the nine frames asked for only four run: the two of zero length are skipped, and the
    // three inside the move loop are paused.
    ASSERT_TRUE(parseSimScript("frames 4\nframes 2 0\nmessage WM_ENTERSIZEMOVE\nframes 3\ndump\nquit\n", &script).ok);
    std::ostringstream out;
    std::ostringstream err;
    Simulator simulator(script, out, err);
    EXPECT_EQ(simulator.run(), Simulator::Done) << err.str();
    EXPECT_EQ(simulator.framesRun(), 4u);
    JsonValue dump;
    ASSERT_TRUE(JsonReader::parse(out.str(), &dump)) << out.str();
    EXPECT_EQ(dump["frame"].asInt(), 4);
    EXPECT_EQ(dump["totalTime"].asFloat(), 0.02f + 0.02f + 0.02f + 0.02f);
}

TEST(Simulator, ObserverSeesEachDirectiveOnceBeforeItRuns) {
    SimScript script;
    ASSERT_TRUE(parseSimScript("frames 3\nframes 2\ndump\nframes 1\nquit\n", &script).ok);
    std::ostringstream out;
    std::ostringstream err;
    Simulator simulator(script, out, err);
    std::vector<std::pair<size_t, uint64_t>> seen;  // directive index, frames run before it
    simulator.observeDirectives([&](size_t index, GameApp&) { seen.emplace_back(index, simulator.framesRun()); });
    EXPECT_EQ(simulator.run(), Simulator::Done) << err.str();
    // The call comes before the directive, so each pair holds the frames of those ahead of it: 3
    // after the first, 3 + 2 = 5 after the second, still 5 after the dump, then 6 at quit.
    // Directives that run no frames are reported too.
    const std::vector<std::pair<size_t, uint64_t>> expected = {{0, 0}, {1, 3}, {2, 5}, {3, 5}, {4, 6}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace zarnith
