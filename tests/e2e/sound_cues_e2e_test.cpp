// The game's sound steps as the simulator reports them, on the generated data set.
#include "e2e/sim_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnith {
namespace {

// Runs scripts through the simulator and checks the sound steps that its dumps report. The fixture
// skips every test when laser.wav is not in the data folder, and otherwise supplies the script
// that leads into play. That script ends in a dump of its own, so a test's own dumps count from 1.
// The cues are filtered by file name in their logged order, which the checks on what follows what
// rely on.
struct Cue {
    std::string file;
    std::string op;
    double value;
};

std::vector<Cue> cuesOf(const test::JsonValue& dump, const std::string& file) {
    std::vector<Cue> found;
    for (const test::JsonValue& cue : dump["cues"].items) {
        // std::stod throws on text that is no number, so a matching cue needs a numeric value
        // whatever its op, stop and rewind included.
        if (cue["file"].text == file) found.push_back({cue["file"].text, cue["op"].text, std::stod(cue["value"].text)});
    }
    return found;
}

class SoundCuesE2e : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::string(ZARNITH_BINARY_DIR) + "/data";
        if (!std::filesystem::exists(data_ / "laser.wav")) GTEST_SKIP() << "no data set generated in " << data_;
    }
    // From the title straight into the first wave's play, with the cue log emptied there.
    std::string intoPlay() const {
        // Enter on the title, NEW GAME, a difficulty and the briefing, each pressed once.
        std::string script = "data " + data_.string() + "\nframes 150\n";
        for (int press = 0; press < 4; ++press) script += "hold RETURN\nframes 1\nrelease\nframes 10\n";
        return script + "until Playing 2000\nframes 2\ndump\n";
    }
    std::filesystem::path data_;
};

TEST_F(SoundCuesE2e, EveryShotCutsTheLaserSoundAndStartsItAgain) {
    test::SimFolder folder;
    const test::SimResult r = folder.run(intoPlay() + "hold LCONTROL\nframes 1\nrelease\ndump\nframes 10\nhold LCONTROL\nframes 1\nrelease\ndump\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 3u);
    for (size_t shot = 1; shot <= 2; ++shot) {
        const std::vector<Cue> laser = cuesOf(r.dumps[shot], "laser.wav");
        // Exactly three cues for both shots: the second dump must not repeat the first shot's
        // cues.
        ASSERT_EQ(laser.size(), 3u) << "shot " << shot;
        EXPECT_EQ(laser[0].op, "stop");
        EXPECT_EQ(laser[1].op, "rewind");
        EXPECT_EQ(laser[2].op, "play");
        EXPECT_EQ(laser[2].value, 0.0) << "played once, not looping";
    }
    // Unlike the cues, this count runs on across dumps.
    EXPECT_EQ(r.dumps[2]["shotsSinceScore"].asInt(), 2);
}

TEST_F(SoundCuesE2e, EngineFrequencyFollowsTheShipsSpeed) {
    test::SimFolder folder;
    const test::SimResult r = folder.run(intoPlay() + "set ship.speed 0\nframes 1\ndump\nset ship.speed 0.5\nframes 1\ndump\nset ship.speed 2\nframes 1\ndump\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 4u);
    auto lastFrequency = [](const test::JsonValue& dump) {
        // A dump without a frequency cue gives -1, which fails each check below.
        double last = -1.0;
        for (const Cue& cue : cuesOf(dump, "engine.wav"))
            if (cue.op == "frequency") last = cue.value;
        return last;
    };
    EXPECT_EQ(lastFrequency(r.dumps[1]), 4000.0) << "standing still: the lowest pitch";
    const double cruising = lastFrequency(r.dumps[2]);
    // At speed 0.5, 4000 + 44100 x speed is 26050. The bounds are 21640 and 26051, so a speed just
    // above 0.4 still passes.
    EXPECT_GT(cruising, 4000.0 + 44100.0 * 0.4);
    EXPECT_LT(cruising, 4000.0 + 44100.0 * 0.5 + 1.0);
    // The same sum at speed 2 would be 92200, so 44100 shows the upper limit at work.
    EXPECT_EQ(lastFrequency(r.dumps[3]), 44100.0) << "fast: held at the highest pitch";
}

}  // namespace
}  // namespace zarnith
