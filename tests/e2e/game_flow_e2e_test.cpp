// Whole stretches of a game played through zarnith-sim scripts, as a player would: the title,
// the menus, a game with its waves, pauses and lost lives, the hall of fame, the credits.
#include "app/game_app.h"
#include "e2e/game_script.h"
#include "e2e/game_run_fixture.h"
#include "e2e/json_reader.h"
#include "e2e/sim_runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zarnith {
namespace {

using test::JsonValue;
using test::newGame;
using test::press;

// Types the invulnerability code during play.
std::string invulnerable() {
    std::string s;
    for (const char* c = GameApp::InvulnerabilityCode; *c != '\0'; ++c) s += press(std::string(1, *c), 11);
    return s;
}

class GameFlowE2e : public test::GameRunE2e {};

TEST_F(GameFlowE2e, IdleChainFromTheTitleRoundTheScreens) {
    const auto r = run("frames 1\nuntil MainMenu 3000\ndump\nuntil HallOfFameScreen 2000\ndump\n"
                       "until CreditsScreen 2000\ndump\nuntil MainMenu 2000\ndump\nquit\n");
    ASSERT_EQ(r.dumps.size(), 4u);
    const char* states[] = {"MainMenu", "HallOfFameScreen", "CreditsScreen", "MainMenu"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(state(r.dumps[i]), states[i]);
    // 45 s of title, then 20 s on each screen, at 50 frames a second.
    EXPECT_NEAR(r.dumps[0]["frame"].asInt(), 2250, 2);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_NEAR(r.dumps[i]["frame"].asInt() - r.dumps[i - 1]["frame"].asInt(), 1000, 2) << states[i];
    EXPECT_EQ(r.dumps[0]["menuItems"].items.size(), 5u);
}

TEST_F(GameFlowE2e, ALongFrameWithEnterHeldGoesFromTitleToBriefing) {
    const auto r = run("frames 2\nhold RETURN\nframes 1 0.2\ndump\nquit\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    const JsonValue& d = r.dumps[0];
    EXPECT_EQ(state(d), "Briefing");
    EXPECT_EQ(d["difficulty"].asFloat(), 0.4f);
    EXPECT_EQ(d["menuCursor"].asInt(), 2);
    EXPECT_TRUE(d["gameInProgress"].flag);
    EXPECT_EQ(d["waveTable"][1]["timeLimit"].asInt(), 150);
}

TEST_F(GameFlowE2e, ANewGameStartsWaveOneWithoutLimitAndEscapeResumesFromTheMenu) {
    const auto r = run(newGame(2) + "dump\nframes 20\n" + press("ESCAPE", 0) +
                       "dump\nhold ESCAPE\nuntil Playing 30\nrelease\ndump\nquit\n");
    ASSERT_EQ(r.dumps.size(), 3u);
    const JsonValue& play = r.dumps[0];
    EXPECT_EQ(state(play), "Playing");
    EXPECT_EQ(play["wave"].asInt(), 1);
    EXPECT_EQ(play["lives"].asInt(), 3);
    EXPECT_EQ(play["score"].asInt(), 0);
    EXPECT_EQ(play["difficulty"].asFloat(), 0.8f);
    EXPECT_EQ(play["waveTimeLeft"].asFloat(), -666.0f);
    EXPECT_EQ(play["waveTable"][7]["timeLimit"].asInt(), 187);
    EXPECT_EQ(play["asteroids"].items.size(), 1u);

    const JsonValue& menu = r.dumps[1];
    EXPECT_EQ(state(menu), "MainMenu");
    ASSERT_EQ(menu["menuItems"].items.size(), 6u);
    EXPECT_EQ(menu["menuItems"][0].text, "RESUME GAME");
    EXPECT_EQ(menu["menuCursor"].asInt(), 0);

    EXPECT_EQ(state(r.dumps[2]), "Playing");
    EXPECT_TRUE(r.dumps[2]["gameInProgress"].flag);
}

TEST_F(GameFlowE2e, PauseFreezesTheWaveTimer) {
    const auto r = run(newGame(2, "set wave 2\n") + "dump\nframes 50\ndump\n" + press("PAUSE", 0) +
                       "dump\nframes 100\ndump\n" + press("PAUSE", 10) + "frames 10\ndump\nquit\n");
    ASSERT_EQ(r.dumps.size(), 5u);
    EXPECT_EQ(r.dumps[0]["wave"].asInt(), 2);
    EXPECT_EQ(r.dumps[0]["waveTimeLeft"].asFloat(), 75.0f);
    EXPECT_NEAR(r.dumps[1]["waveTimeLeft"].asFloat(), 74.0f, 0.001f);
    EXPECT_EQ(state(r.dumps[2]), "Paused");
    EXPECT_EQ(state(r.dumps[3]), "Paused");
    EXPECT_EQ(r.dumps[3]["waveTimeLeft"].asFloat(), r.dumps[2]["waveTimeLeft"].asFloat());
    EXPECT_EQ(r.dumps[3]["ship"]["position"].items[2].text, r.dumps[2]["ship"]["position"].items[2].text);
    EXPECT_EQ(state(r.dumps[4]), "Playing");
    EXPECT_NEAR(r.dumps[4]["waveTimeLeft"].asFloat(), r.dumps[3]["waveTimeLeft"].asFloat() - 0.2f, 0.001f);
}

TEST_F(GameFlowE2e, SwitchingToAnotherWindowPausesPlayUntilThePlayerResumes) {
    const auto r = run(newGame(2, "set wave 2\n") + "frames 20\nmessage WM_ACTIVATEAPP 0\nframes 1\ndump\n" +
                       "frames 100\nmessage WM_ACTIVATEAPP 1\nframes 20\ndump\n" + press("PAUSE", 0) +
                       "frames 5\ndump\nquit\n");
    ASSERT_EQ(r.dumps.size(), 3u);
    EXPECT_EQ(state(r.dumps[0]), "Paused");
    EXPECT_EQ(state(r.dumps[1]), "Paused");
    EXPECT_EQ(r.dumps[1]["waveTimeLeft"].asFloat(), r.dumps[0]["waveTimeLeft"].asFloat());
    EXPECT_EQ(r.dumps[1]["ship"]["position"].items[2].text, r.dumps[0]["ship"]["position"].items[2].text);
    EXPECT_EQ(state(r.dumps[2]), "Playing");
}

TEST_F(GameFlowE2e, LivesRunOutIntoTheHallOfFame) {
    const auto r = run(newGame(3) + invulnerable() +
                       // A destroyed ship: a life gone, the same wave again.
                       "set ship.health 0\nframes 1\ndump\nuntil WaveIntro 400\ndump\nuntil Playing 400\n"
                       // The last life, with a score too low for the table.
                       "set lives 0\nset ship.health 0\nframes 1\ndump\nuntil HallOfFameScreen 400\ndump\n"
                       "quit\n");
    ASSERT_EQ(r.dumps.size(), 4u);
    EXPECT_EQ(state(r.dumps[0]), "LifeLost");
    EXPECT_EQ(r.dumps[0]["lives"].asInt(), 2);
    EXPECT_EQ(r.dumps[0]["failReason"].text, "ShipDestroyed");
    EXPECT_EQ(r.dumps[0]["waveScore"].asInt(), 0);
    EXPECT_EQ(r.dumps[1]["wave"].asInt(), 1);
    // The code lasts until the next new game; losing a life does not end it.
    EXPECT_EQ(r.dumps[1]["cheatProgress"].asInt(), 10);
    EXPECT_EQ(r.dumps[2]["lives"].asInt(), -1);
    EXPECT_EQ(state(r.dumps[3]), "HallOfFameScreen");
    EXPECT_FALSE(r.dumps[3]["gameInProgress"].flag);
    // Six seconds of the lost-life screen at 50 frames a second.
    EXPECT_NEAR(r.dumps[3]["frame"].asInt() - r.dumps[2]["frame"].asInt(), 300, 2);
}

TEST_F(GameFlowE2e, AHighScoreAtTheEndAsksForInitials) {
    const auto r = run(newGame(3) + "set lives 0\nset score 20000\nset ship.health 0\nframes 1\n" +
                       press("RETURN", 5) + "dump\n" + press("A") + press("B") + press("X") + press("BACK") +
                       press("C") + press("RETURN") + "dump\nquit\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(state(r.dumps[0]), "EnterInitials");
    EXPECT_EQ(state(r.dumps[1]), "HallOfFameScreen");
    const JsonValue& table = r.dumps[1]["hallOfFame"];
    // Equal to row 8's default score: placed below it, the old row 9 gone.
    EXPECT_EQ(table[8]["initials"].text, "???");
    EXPECT_EQ(table[8]["score"].asInt(), 20000);
    EXPECT_EQ(table[9]["initials"].text, "ABC");
    EXPECT_EQ(table[9]["score"].asInt(), 20000);
}

TEST_F(GameFlowE2e, TheWaveTimerRunningOutCostsALife) {
    // SUICIDE: wave 2 lasts 42 s.
    const auto r = run(newGame(4, "set wave 2\n") + invulnerable() + "dump\nuntil LifeLost 3000\ndump\nquit\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["waveTable"][1]["timeLimit"].asInt(), 42);
    EXPECT_EQ(r.dumps[1]["failReason"].text, "TimeUp");
    EXPECT_EQ(r.dumps[1]["lives"].asInt(), 2);
    EXPECT_LE(r.dumps[1]["waveTimeLeft"].asFloat(), 0.0f);
    // 42 s of play from the wave start, less the frames spent typing the code.
    EXPECT_NEAR(r.dumps[1]["frame"].asInt() - r.dumps[0]["frame"].asInt(), 2100 - 84, 3);
}

TEST_F(GameFlowE2e, ExitShowsTheCreditsUntilAKeyEndsTheProgram) {
    std::string s = "frames 2\n" + press("RETURN", 0);
    for (int i = 0; i < 4; ++i) s += press("DOWN");
    s += press("RETURN") + "dump\nframes 2000\ndump\n" + press("RETURN") + "dump\n";
    const auto r = run(s);
    ASSERT_EQ(r.dumps.size(), 3u);
    EXPECT_EQ(state(r.dumps[0]), "CreditsScreen");
    EXPECT_TRUE(r.dumps[0]["exitAfterCredits"].flag);
    EXPECT_EQ(state(r.dumps[1]), "CreditsScreen");
    EXPECT_FALSE(r.dumps[1]["quitRequested"].flag);
    EXPECT_TRUE(r.dumps[2]["quitRequested"].flag);
}

TEST_F(GameFlowE2e, CreditsFromTheMenuReturnToIt) {
    std::string s = "frames 2\n" + press("RETURN", 0);
    for (int i = 0; i < 3; ++i) s += press("DOWN");
    s += press("RETURN") + "dump\n" + press("ESCAPE") + "dump\nquit\n";
    const auto r = run(s);
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(state(r.dumps[0]), "CreditsScreen");
    EXPECT_FALSE(r.dumps[0]["exitAfterCredits"].flag);
    EXPECT_EQ(state(r.dumps[1]), "MainMenu");
    EXPECT_EQ(r.dumps[1]["menuCursor"].asInt(), 3);
}


// Ramming every asteroid in turn with an invulnerable ship clears a wave. The script is
// grown a step at a time: each run replays the game so far (it is deterministic), dumps the
// world, and the next run adds a ram at each asteroid's position one frame ahead.
class WholeGameE2e : public GameFlowE2e {
protected:
    static std::string number(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        return text;
    }
    static std::string ramEach(const JsonValue& asteroids) {
        std::string s;
        float ahead = 0.02f;
        for (const JsonValue& a : asteroids.items) {
            std::string at;
            for (size_t i = 0; i < 3; ++i) {
                at += ' ';
                at += number(a["position"][i].asFloat() + a["velocity"][i].asFloat() * ahead);
            }
            s += "set ship.position" + at + "\nset ship.speed 0\nframes 1\n";
            ahead += 0.02f;
        }
        return s;
    }

    struct Visit {
        std::string state;
        long long wave;
        long long lives;
    };
    // Plays on from script until the game is over or won; answers the script that ends on
    // the frame wave 8 is cleared (empty when it never is) and records each state seen.
    std::string playToTheEnd(std::string script, std::vector<Visit>* visits) {
        for (int round = 0; round < 200; ++round) {
            const test::SimResult r = folder_.run(script + "dump\nquit\n");
            if (r.status != 0 || r.dumps.empty()) {
                ADD_FAILURE() << "round " << round << ": " << r.err;
                return {};
            }
            const JsonValue& d = r.dumps.back();
            const std::string now = state(d);
            const long long wave = d["wave"].asInt();
            if (visits->empty() || visits->back().state != now || visits->back().wave != wave)
                visits->push_back({now, wave, d["lives"].asInt()});
            if (now == "WaveCleared" && wave == 8) return script;
            if (now == "Playing") {
                script += d["asteroids"].items.empty() ? "frames 1\n" : ramEach(d["asteroids"]);
            } else if (now == "WaveCleared") {
                script += "frames 101\n";
            } else if (now == "WaveIntro" || now == "Intermission" || now == "LifeLost") {
                script += "until Playing 3000\n";
            } else {
                ADD_FAILURE() << "the game left play in " << now << " at wave " << wave;
                return {};
            }
        }
        ADD_FAILURE() << "no end after 200 rounds";
        return {};
    }
};

TEST_F(WholeGameE2e, FromTheTitleThroughTheIntermissionToVictoryAndTheHallOfFame) {
    std::vector<Visit> visits;
    const std::string cleared = playToTheEnd(newGame(0, "set wave 4\n") + invulnerable(), &visits);
    ASSERT_FALSE(cleared.empty());

    // Waves 4 to 8 played in order, the intermission between 4 and 5.
    std::vector<long long> played;
    bool intermission = false;
    for (const Visit& v : visits) {
        if (v.state == "Playing" && (played.empty() || played.back() != v.wave)) played.push_back(v.wave);
        if (v.state == "Intermission") {
            intermission = true;
            EXPECT_EQ(v.wave, 5);
            EXPECT_EQ(played.back(), 4);
        }
        EXPECT_GE(v.lives, 0) << v.state;
    }
    EXPECT_EQ(played, (std::vector<long long>{4, 5, 6, 7, 8}));
    EXPECT_TRUE(intermission);

    // Ramming scores nothing: the game ends straight in the hall of fame.
    const test::SimResult low = run(cleared + "frames 101\ndump\nquit\n");
    ASSERT_FALSE(low.dumps.empty());
    EXPECT_EQ(state(low.dumps.back()), "HallOfFameScreen");
    EXPECT_EQ(low.dumps.back()["wave"].asInt(), 9);
    EXPECT_FALSE(low.dumps.back()["gameInProgress"].flag);

    // With a score above the table's last row, the initials come first.
    const test::SimResult high = run(cleared + "set score 500000\nframes 101\ndump\n" + press("Z") + press("E") +
                                     press("D") + press("RETURN") + "dump\nquit\n");
    ASSERT_EQ(high.dumps.size(), 2u);
    EXPECT_EQ(state(high.dumps[0]), "EnterInitials");
    EXPECT_EQ(state(high.dumps[1]), "HallOfFameScreen");
    EXPECT_EQ(high.dumps[1]["hallOfFame"][0]["initials"].text, "ZED");
    EXPECT_EQ(high.dumps[1]["hallOfFame"][0]["score"].asInt(), 500000);
    EXPECT_EQ(high.dumps[1]["hallOfFame"][1]["score"].asInt(), 100000);
}

}  // namespace
}  // namespace zarnith
