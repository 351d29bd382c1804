// The flow's state steps: the title, re-entry, play, pause, lost lives, cleared waves, the
// end of a game, the idle chain and the way out.
#include "app/game_fixture.h"
#include "support/case_name.h"

#include <cstring>
#include <string>

namespace zarnith {
namespace {

using test::FakeCueBuffer;

// Drives a created game frame by frame and checks which state follows from time, keys, damage or a
// cleared wave. Tests usually reach play through startPlaying, then set timers, health or scores
// directly and run a frame to let the game react. Keys stay down until they are released, and key
// and state timers are often set to 1.0 so that the delay between key presses has already passed.
// The cue buffers and the host's audio counters show what the sound was told to do.
class GameFlowTest : public test::GameFixture {
protected:
    void clearAsteroids() {
        // With no asteroid left alive the next frame of play ends the wave, so tests that want
        // play to continue use keepOneAsteroid instead.
        for (Asteroid& a : app->asteroids->slots) a.alive = 0;
    }
    // Keeps one far asteroid so the wave goes on.
    void keepOneAsteroid() {
        clearAsteroids();
        // The slot is reset first, so nothing from the asteroid that was there carries over, and
        // the new one is placed 250 units from the origin.
        app->asteroids->slots[0] = Asteroid{};
        app->asteroids->slots[0].alive = 1;
        app->asteroids->slots[0].position = Vec3{0.0f, 250.0f, 0.0f};
    }
    void noEnemies() {
        for (EnemyShip& e : app->enemies->ships) e.alive = 0;
        // Satellites are switched off along with the ships, so neither can interfere with what a
        // test measures.
        for (BYTE& s : app->satellites->alive) s = 0;
    }
    // The key stays down through every following frame until letGo, which is how the tests for
    // held keys work.
    void hold(BYTE key) { input().press(key); }
    void letGo() { input().releaseAll(); }
};

TEST_F(GameFlowTest, TheTitleLastsFortyFiveSecondsOrUntilEnter) {
    // 45 s at 0.25 s a frame is exactly 180 frames.
    app->stateTimer = 0.0f;
    int frames = 0;
    // The limit of 400 frames ends the loop if the title never gives way, so the test fails
    // instead of hanging.
    while (app->gameState == GameState::Attract && frames < 400) {
        frame(0.25f);
        ++frames;
    }
    EXPECT_EQ(frames, 180);
    EXPECT_EQ(app->gameState, GameState::MainMenu);
    EXPECT_EQ(app->menuItemCount, 5);  // built in the same frame by the nested run
    EXPECT_EQ(app->stateTimer, 0.0f);

    // Rebuilds the game by hand so that the second half starts from a fresh title. The framework's
    // own TearDown later closes this second game.
    TearDown();
    SetUp();
    hold(DIK_RETURN);
    frame();
    EXPECT_EQ(app->gameState, GameState::MainMenu);
    EXPECT_EQ(app->menuCursor, 0);
}

TEST_F(GameFlowTest, ALongFrameWithEnterHeldChoosesInTheNewMenusAtOnce) {
    const float before = app->totalTime;
    hold(DIK_RETURN);
    // A frame of 0.2 s is long enough for the held Enter to count again in each menu just entered,
    // so one call passes through three states. With the usual 0.02 s the game would stop at the
    // main menu.
    frame(0.2f);
    // Title -> main menu (NEW GAME) -> difficulty menu (cursor 0, VERY EASY) -> briefing.
    EXPECT_EQ(app->gameState, GameState::Briefing);
    EXPECT_EQ(app->difficulty, 0.4f);
    EXPECT_EQ(app->menuCursor, 2);
    EXPECT_EQ(app->gameInProgress, 1);
    // Each nested run reads the controls and adds the frame time again.
    float expected = before;
    // The time is added three times instead of multiplied, because float rounding could make the
    // two results differ and the comparison is exact.
    for (int i = 0; i < 3; ++i) expected += 0.2f;
    EXPECT_EQ(app->totalTime, expected);
}

TEST_F(GameFlowTest, EscapeFromPlayOffersResumeAndEscapeAgainResumes) {
    startPlaying();
    keepOneAsteroid();
    // Puts the key timer past its delay, so Escape works in the very next frame.
    app->keyTimer = 1.0f;
    hold(DIK_ESCAPE);
    frame();
    EXPECT_EQ(app->gameState, GameState::MainMenu);
    // A game in progress adds the resume entry to the usual five.
    EXPECT_EQ(app->menuItemCount, 6);
    EXPECT_EQ(std::string(app->menuItems[app->menuCursor]), "RESUME GAME");
    // Still held: once 0.2 s have passed in the menu the game resumes.
    EXPECT_TRUE(runUntil(GameState::Playing, 20));
    EXPECT_EQ(app->gameInProgress, 1);
    EXPECT_EQ(app->keyTimer, 0.0f);
}

TEST_F(GameFlowTest, ResumeGameRestartsThePlayLoops) {
    startPlaying();
    keepOneAsteroid();
    // The cues are given after play has begun, and they start out silent, so a loop found playing
    // later was started by resuming.
    FakeCueBuffer* engine = giveCue(&GameApp::engineCue);
    FakeCueBuffer* rumble = giveCue(&GameApp::rumbleCue);
    FakeCueBuffer* enemy = giveCue(&GameApp::marsShipEngineCue);
    app->gameState = GameState::MainMenu;
    // While a game is in progress the first entry is the one that resumes it.
    app->menuCursor = 0;
    app->stateTimer = 1.0f;
    hold(DIK_RETURN);
    frame();
    letGo();
    EXPECT_EQ(app->gameState, GameState::Playing);
    EXPECT_TRUE(engine->playing && engine->looping);
    EXPECT_TRUE(rumble->playing && rumble->looping);
    EXPECT_TRUE(enemy->playing && enemy->looping);
    // This is the lowest DirectSound volume: the rumble loop runs but cannot be heard.
    EXPECT_EQ(rumble->volume, -10000);
}

TEST_F(GameFlowTest, PauseFreezesTheWaveTimer) {
    startPlaying(2);
    keepOneAsteroid();
    noEnemies();
    EXPECT_EQ(app->waveTimeLeft, 60.0f);
    // Lets 0.4 s of play pass, so the timer is visibly running before it is frozen.
    for (int i = 0; i < 20; ++i) frame();
    const float running = app->waveTimeLeft;
    EXPECT_LT(running, 60.0f);

    hold(DIK_PAUSE);
    frame();
    letGo();
    ASSERT_EQ(app->gameState, GameState::Paused);
    const float paused = app->waveTimeLeft;
    // The ship's position is watched along with the timer, since a pause has to stop the world as
    // well as the clock.
    const Vec3 at = app->ship->getPosition();
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(app->waveTimeLeft, paused);
    EXPECT_EQ(app->ship->getPosition().z, at.z);

    hold(DIK_RETURN);
    frame();
    letGo();
    EXPECT_EQ(app->gameState, GameState::Playing);
    // The frame that resumes only changes the state, so another one is run before the timer is
    // compared.
    frame();
    EXPECT_LT(app->waveTimeLeft, paused);
}

// What play looks like right after it was left for the Paused state.
struct PauseOutcome {
    GameState state;
    float keyTimer;
    bool engine, rumble, enemy, danger;
    int menuBackPlays;
    // Counted across the trigger alone, so music started on the way into play does not matter.
    uint32_t musicStarts, musicStops;
};

// Lets two ways of leaving play be compared by bringing the game to the same point and then
// recording the same facts.
class FocusPauseTest : public GameFlowTest {
protected:
    // The messages the host posted, handled as the shell's loop would.
    void dispatchMessages() {
        // A change of focus reaches the game as posted messages, so it has no effect until they
        // are taken from the queue and dispatched here.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) DispatchMessageA(&msg);
    }
    // Play with every play loop sounding, then the player leaves it by trigger.
    template <typename Trigger>
    PauseOutcome leavePlay(Trigger trigger) {
        startPlaying(2);
        keepOneAsteroid();
        noEnemies();
        FakeCueBuffer* loops[4] = {giveCue(&GameApp::engineCue), giveCue(&GameApp::rumbleCue),
                                   giveCue(&GameApp::marsShipEngineCue), giveCue(&GameApp::dangerCue)};
        // The flags are set directly instead of calling Play, so the loops count as sounding
        // without adding to the call counts.
        for (FakeCueBuffer* loop : loops) loop->playing = loop->looping = true;
        FakeCueBuffer* menuBack = giveCue(&GameApp::menuBackCue);
        for (int i = 0; i < 20; ++i) frame();
        // The counters are read just before the trigger and subtracted afterwards, which leaves
        // the changes that the trigger caused.
        const uint32_t starts = host.audio().musicStarts();
        const uint32_t stops = host.audio().musicStops();
        trigger();
        return PauseOutcome{app->gameState,
                            app->keyTimer,
                            loops[0]->playing,
                            loops[1]->playing,
                            loops[2]->playing,
                            loops[3]->playing,
                            menuBack->plays,
                            host.audio().musicStarts() - starts,
                            host.audio().musicStops() - stops};
    }
};

TEST_F(FocusPauseTest, LosingTheFocusInPlayPausesExactlyAsThePauseKeyDoes) {
    const PauseOutcome byKey = leavePlay([&] {
        hold(DIK_PAUSE);
        frame();
        letGo();
    });
    // The second run needs a fresh game. The first outcome holds plain copies, so it stays valid
    // when that game and its cue buffers are destroyed.
    TearDown();
    SetUp();
    const PauseOutcome byFocus = leavePlay([&] {
        host.setFocus(false);
        dispatchMessages();
        // Dispatching the message is not enough: the pause is carried out by the next frame of
        // play.
        frame();
    });
    for (const PauseOutcome* outcome : {&byKey, &byFocus}) {
        EXPECT_EQ(outcome->state, GameState::Paused);
        EXPECT_EQ(outcome->keyTimer, 0.0f);
        EXPECT_FALSE(outcome->engine || outcome->rumble || outcome->enemy || outcome->danger);
        EXPECT_EQ(outcome->menuBackPlays, 1);
    }
    EXPECT_EQ(byFocus.musicStarts, byKey.musicStarts);
    EXPECT_EQ(byFocus.musicStops, byKey.musicStops);

    // Nothing moves while the player is away; back with the focus, the game stays paused
    // until the player resumes it.
    const float timeLeft = app->waveTimeLeft;
    const Vec3 at = app->ship->getPosition();
    // The game runs on for 0.6 s without the focus and again with it, to show that regaining the
    // focus does not resume play.
    for (int i = 0; i < 30; ++i) frame();
    host.setFocus(true);
    dispatchMessages();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(app->gameState, GameState::Paused);
    EXPECT_EQ(app->waveTimeLeft, timeLeft);
    EXPECT_EQ(app->ship->getPosition().z, at.z);
    hold(DIK_PAUSE);
    frame();
    letGo();
    EXPECT_EQ(app->gameState, GameState::Playing);
}

TEST_F(FocusPauseTest, AWaveThatStartsWhileThePlayerIsAwayPausesBeforeTheWorldMoves) {
    startPlaying(2);
    app->gameState = GameState::WaveIntro;
    // 4.9 s plus the 0.2 s frame carries the intro past its end, so play begins while the focus is
    // already lost.
    app->stateTimer = 4.9f;
    host.setFocus(false);
    dispatchMessages();
    frame(0.2f);
    ASSERT_EQ(app->gameState, GameState::Playing);
    const float timeLeft = app->waveTimeLeft;
    const Vec3 at = app->ship->getPosition();
    // The frame that entered play did not pause. This one must do so before it moves anything,
    // hence the exact comparisons of time and position.
    frame();
    EXPECT_EQ(app->gameState, GameState::Paused);
    EXPECT_EQ(app->waveTimeLeft, timeLeft);
    EXPECT_EQ(app->ship->getPosition().z, at.z);
}

TEST_F(FocusPauseTest, OutsidePlayLosingTheFocusChangesNothing) {
    const GameState states[] = {GameState::Attract, GameState::MainMenu, GameState::OptionsMenu,
                                GameState::Briefing, GameState::Paused, GameState::LifeLost,
                                GameState::HallOfFameScreen};
    for (const GameState state : states) {
        app->gameState = state;
        app->stateTimer = 0.0f;
        host.setFocus(false);
        dispatchMessages();
        frame();
        EXPECT_EQ(app->gameState, state) << static_cast<int>(state);
        // Starting from 0, one frame leaves exactly Dt in the timer. Paused is the exception, as
        // its timer does not run.
        EXPECT_EQ(app->stateTimer, state == GameState::Paused ? 0.0f : Dt) << static_cast<int>(state);
        // The focus is given back and the message handled, so the next state in the list sees a
        // real loss again.
        host.setFocus(true);
        dispatchMessages();
    }
}

TEST_F(GameFlowTest, AWaveWithoutLimitKeepsItsMarkerExactly) {
    startPlaying(1);
    keepOneAsteroid();
    for (int i = 0; i < 10; ++i) frame();
    uint32_t bits = 0;
    // Comparing the bits is stricter than comparing the values: it shows that the countdown never
    // touched the marker, whatever kind of number it is.
    std::memcpy(&bits, &app->waveTimeLeft, sizeof bits);
    uint32_t marker = 0;
    std::memcpy(&marker, &NoTimeLimit, sizeof marker);
    EXPECT_EQ(bits, marker);
}

struct LifeLossCase {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; they reach the game
    // and the keys through their arguments.
    void (*cause)(GameApp&, InputState&);
    FailReason reason;
    bool forfeits;
};

// Each cause takes effect in the next frame. The time-up case leaves 0.01 s, less than the 0.02 s
// that a frame lasts, so the time runs out within it.
const LifeLossCase lifeLossCases[] = {
    {"destroyed", [](GameApp& a, InputState&) { a.ship->health = 0.0f; }, FailReason::ShipDestroyed, true},
    {"self-destruct",
     [](GameApp& a, InputState& in) {
         a.keyTimer = 1.0f;
         in.press(DIK_F12);
     },
     FailReason::ShipDestroyed, true},
    {"time up", [](GameApp& a, InputState&) { a.waveTimeLeft = 0.01f; }, FailReason::TimeUp, true},
};

class LifeLoss : public GameFlowTest, public testing::WithParamInterface<LifeLossCase> {};

TEST_P(LifeLoss, EachWayOfLosingALife) {
    const LifeLossCase& c = GetParam();
    // Wave 2 has a time limit, which the time-up case needs; wave 1 has none.
    startPlaying(2);
    keepOneAsteroid();
    noEnemies();
    app->waveScore = 1234;
    c.cause(*app, input());
    frame();
    // Released before the wait, so that the self-destruct key is no longer down when the wave
    // returns.
    letGo();
    EXPECT_EQ(app->gameState, GameState::LifeLost);
    EXPECT_EQ(app->failReason, c.reason);
    EXPECT_EQ(app->lives, 2);
    EXPECT_EQ(app->waveScore, c.forfeits ? 0 : 1234);
    // The same wave again after six seconds.
    EXPECT_TRUE(runUntil(GameState::WaveIntro, 400));
    EXPECT_EQ(app->wave, 2u);
    EXPECT_EQ(app->lives, 2);
}

INSTANTIATE_TEST_SUITE_P(Causes, LifeLoss, testing::ValuesIn(lifeLossCases), test::CaseName());

struct LastLifeCase {
    const char* name;
    uint32_t score;
    GameState next;
};

// The tenth row of the default table holds 10000.
const LastLifeCase lastLifeCases[] = {
    {"equal to the tenth row: the hall of fame", 10000, GameState::HallOfFameScreen},
    {"above it: the initials", 10001, GameState::EnterInitials},
};

class LastLife : public GameFlowTest, public testing::WithParamInterface<LastLifeCase> {};

TEST_P(LastLife, EndsInTheHallOfFameOrTheInitials) {
    const LastLifeCase& c = GetParam();
    startPlaying(3);
    keepOneAsteroid();
    // Set after startPlaying, which gives three lives. The game goes on at 0 and ends when the
    // count falls to -1, so this is the last ship.
    app->lives = 0;
    app->score = c.score;
    app->ship->health = 0.0f;
    frame();
    ASSERT_EQ(app->gameState, GameState::LifeLost);
    EXPECT_EQ(app->lives, -1);
    // Enter cuts short the wait after a lost life.
    hold(DIK_RETURN);
    frame();
    letGo();
    EXPECT_EQ(app->gameState, c.next) << c.score;
    EXPECT_EQ(app->gameInProgress, 0);
    EXPECT_EQ(app->initialsLength, 0u);
    EXPECT_EQ(app->menuCursor, 0);
}

INSTANTIATE_TEST_SUITE_P(Scores, LastLife, testing::ValuesIn(lastLifeCases), test::CaseName());

struct WaveBankCase {
    const char* name;
    float health;
    int32_t waveScore;
    uint32_t banked;
};

// 1001 and half again is 1501.5, and the fraction is dropped to bank 1501. The second row shows
// that even 0.999 of full health loses the bonus.
const WaveBankCase waveBankCases[] = {
    {"clean: half again", 1.0f, 1001, 1501},
    {"damaged: as scored", 0.999f, 1001, 1001},
};

class ClearedWaveBank : public GameFlowTest, public testing::WithParamInterface<WaveBankCase> {};

TEST_P(ClearedWaveBank, ACleanWaveBanksHalfAgainAndADamagedOneDoesNot) {
    const WaveBankCase& c = GetParam();
    startPlaying(1);
    noEnemies();
    clearAsteroids();
    // A score already on the board shows that banking adds to it: the undamaged case ends at 100 +
    // 1501 = 1601.
    app->score = 100;
    app->waveScore = c.waveScore;
    app->ship->health = c.health;
    // The ship's own update must not change the health it is given.
    frame();
    ASSERT_EQ(app->gameState, GameState::WaveCleared);
    EXPECT_EQ(app->score, 100 + c.banked) << c.health;
    EXPECT_EQ(app->waveScore, 0);
    EXPECT_TRUE(runUntil(GameState::WaveIntro, 200));
    EXPECT_EQ(app->wave, 2u);
}

INSTANTIATE_TEST_SUITE_P(Health, ClearedWaveBank, testing::ValuesIn(waveBankCases), test::CaseName());

TEST_F(GameFlowTest, TheLastAsteroidGoneAsTheShipDiesCostsALife) {
    startPlaying(1);
    noEnemies();
    clearAsteroids();
    // Both endings are due in the same frame, and the lost ship must win: the wave is not counted
    // as cleared and a life goes.
    app->ship->health = 0.0f;
    frame();
    EXPECT_EQ(app->gameState, GameState::LifeLost);
    EXPECT_EQ(app->lives, 2);
}

TEST_F(GameFlowTest, WaveFourLeadsThroughTheIntermissionToWaveFive) {
    startPlaying(4);
    noEnemies();
    clearAsteroids();
    frame();
    ASSERT_EQ(app->gameState, GameState::WaveCleared);
    hold(DIK_RETURN);
    frame();
    letGo();
    ASSERT_EQ(app->gameState, GameState::Intermission);
    // The wave number has already advanced when the intermission begins, so the flight belongs to
    // the coming wave.
    EXPECT_EQ(app->wave, 5u);
    EXPECT_EQ(app->ship->getPosition().z, 40.0f);
    EXPECT_EQ(app->ship->speed, 0.0f);
    // Enter does nothing during the first five seconds; without it the flight lasts 25 s.
    hold(DIK_RETURN);
    // Twenty frames of 0.2 s are 4 s, still inside the first five in which Enter is ignored.
    for (int i = 0; i < 20; ++i) frame(0.2f);
    EXPECT_EQ(app->gameState, GameState::Intermission);
    letGo();
    // Counting goes on from the 20 frames already run. The remaining 21 s take about 84 frames of
    // 0.25 s, some 104 in all, so a flight cut short would stay below the 100 checked later.
    int frames = 20;
    while (app->gameState == GameState::Intermission && frames < 1000) {
        frame(0.25f);
        ++frames;
    }
    EXPECT_EQ(app->gameState, GameState::WaveIntro);
    EXPECT_GE(frames, 100);
    ASSERT_TRUE(runUntil(GameState::Playing, 400));
    int satellites = 0;
    for (BYTE s : app->satellites->alive) satellites += s != 0;
    // Wave 5 brings satellites in place of enemy ships, so both counts are checked.
    EXPECT_EQ(satellites, 8);
    int enemies = 0;
    for (const EnemyShip& e : app->enemies->ships) enemies += e.alive != 0;
    EXPECT_EQ(enemies, 0);
}

struct GameWonCase {
    const char* name;
    uint32_t score;
    GameState next;
};

// One score is below the last default row of 10000, the other above the best of 100000.
const GameWonCase gameWonCases[] = {
    {"a low score: the hall of fame", 5000, GameState::HallOfFameScreen},
    {"a high score: the initials", 250000, GameState::EnterInitials},
};

class GameWon : public GameFlowTest, public testing::WithParamInterface<GameWonCase> {};

TEST_P(GameWon, ClearingWaveEightWinsTheGame) {
    const GameWonCase& c = GetParam();
    startPlaying(8);
    noEnemies();
    clearAsteroids();
    app->score = c.score;
    // Nothing is left to bank, so the score that decides the next screen is exactly the one in the
    // case.
    app->waveScore = 0;
    frame();
    ASSERT_EQ(app->gameState, GameState::WaveCleared);
    EXPECT_TRUE(runUntil(c.next, 200)) << c.score;
    // The number runs on to 9 although the table ends with wave 8, which is why the lookup at the
    // end must answer with the last row.
    EXPECT_EQ(app->wave, 9u);
    EXPECT_EQ(app->gameInProgress, 0);
    // Nothing after the eighth wave reads past the table.
    EXPECT_EQ(&app->waveSpecOf(app->wave), &app->waveTable[7]);
}

INSTANTIATE_TEST_SUITE_P(Scores, GameWon, testing::ValuesIn(gameWonCases), test::CaseName());

TEST_F(GameFlowTest, TypedInitialsEnterTheHallOfFame) {
    app->gameState = GameState::EnterInitials;
    app->score = 150000;
    app->initialsLength = 0;
    app->stateTimer = 0.0f;
    // The letters arrive as key presses through the host, so this also covers the way from the
    // keyboard to the typed text.
    for (BYTE key : {DIK_J, DIK_O, DIK_E}) {
        for (int i = 0; i < 10; ++i) frame();  // past the delay
        hold(key);
        frame();
        letGo();
    }
    EXPECT_EQ(app->initialsLength, 3u);
    // The last letter restarted the delay, so Enter needs the same 0.2 s wait.
    for (int i = 0; i < 10; ++i) frame();
    hold(DIK_RETURN);
    frame();
    letGo();
    EXPECT_EQ(app->gameState, GameState::HallOfFameScreen);
    EXPECT_STREQ(app->hallOfFame[0].initials, "JOE");
    EXPECT_EQ(app->hallOfFame[0].score, 150000u);
}

TEST_F(GameFlowTest, TheInvulnerabilityCode) {
    startPlaying();
    keepOneAsteroid();
    noEnemies();
    const char* code = GameApp::InvulnerabilityCode;
    ASSERT_EQ(std::strlen(code), 7u);
    // DirectInput key codes follow the keyboard layout and not the alphabet, so they are looked up
    // by the letter's distance from A. The code must therefore consist of capital letters.
    const BYTE letterKeys[26] = {DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I,
                                 DIK_J, DIK_K, DIK_L, DIK_M, DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R,
                                 DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
    auto type = [&](char letter) {
        // Skips the delay between keys, so each letter takes a single frame.
        app->keyTimer = 1.0f;
        hold(letterKeys[letter - 'A']);
        frame();
        letGo();
    };
    // A wrong letter midway starts the code again.
    type(code[0]);
    type(code[1]);
    EXPECT_EQ(app->cheatProgress, 2);
    type(code[1] == 'Q' ? 'W' : 'Q');
    EXPECT_EQ(app->cheatProgress, 0);

    // Lowered first, so that the repair to full health on completing the code can be seen.
    app->ship->health = 0.5f;
    for (int i = 0; i < 7; ++i) type(code[i]);
    // The progress does not stay at the 7 letters typed but moves to 10, which marks the code as
    // entered. Another letter no longer sends it back to 0.
    EXPECT_EQ(app->cheatProgress, 10);
    EXPECT_EQ(app->ship->health, 1.0f);
    type('Q');
    EXPECT_EQ(app->cheatProgress, 10);
}

TEST_F(GameFlowTest, ViewKeySwitchesBetweenCockpitAndOutside) {
    startPlaying();
    keepOneAsteroid();
    EXPECT_EQ(app->viewMode, 1u);
    app->keyTimer = 1.0f;
    hold(DIK_F1);
    frame();
    EXPECT_EQ(app->viewMode, 0u);
    frame();  // still held, within 0.2 s
    EXPECT_EQ(app->viewMode, 0u);
    // The key was never released, so the second switch shows that a held key repeats once the
    // delay has passed.
    app->keyTimer = 1.0f;
    frame();
    EXPECT_EQ(app->viewMode, 1u);
}

TEST_F(GameFlowTest, IdleChainGoesRoundTheScreens) {
    app->gameState = GameState::MainMenu;
    app->stateTimer = 0.0f;
    const GameState chain[] = {GameState::HallOfFameScreen, GameState::CreditsScreen, GameState::MainMenu};
    for (GameState next : chain) {
        int frames = 0;
        const GameState from = app->gameState;
        while (app->gameState == from && frames < 2000) {
            frame(0.25f);
            ++frames;
        }
        EXPECT_EQ(app->gameState, next);
        // Twenty seconds at 0.25 s a frame are 80 frames; two more are allowed around each change
        // of screen.
        EXPECT_GE(frames, 80) << gameStateName(next);
        EXPECT_LE(frames, 82) << gameStateName(next);
    }
}

TEST_F(GameFlowTest, ExitShowsTheCreditsWithoutTimeOutThenQuits) {
    app->gameState = GameState::MainMenu;
    // Without a game in progress the menu has five entries, and the last of them leads to the
    // exit.
    app->menuCursor = 4;
    app->stateTimer = 1.0f;
    hold(DIK_RETURN);
    frame();
    letGo();
    ASSERT_EQ(app->gameState, GameState::CreditsScreen);
    EXPECT_EQ(app->exitAfterCredits, 1);
    // This is 50 s, far more than the 20 s or so after which the credits give way in the idle
    // chain.
    for (int i = 0; i < 200; ++i) frame(0.25f);
    EXPECT_EQ(app->gameState, GameState::CreditsScreen);
    EXPECT_EQ(app->quitRequested, 0);
    hold(DIK_ESCAPE);
    frame();
    letGo();
    EXPECT_EQ(app->quitRequested, 1);
    // Once quitting has been requested, rendering answers with a failure code.
    EXPECT_EQ(app->frameRender(), E_FAIL);
}

struct MenuScreenReturnCase {
    const char* name;
    int32_t cursor;
    GameState screen;
};

const MenuScreenReturnCase menuScreenReturnCases[] = {
    {"hall of fame", 3, GameState::HallOfFameScreen},
    {"credits", 4, GameState::CreditsScreen},
};

class MenuScreenReturn : public GameFlowTest, public testing::WithParamInterface<MenuScreenReturnCase> {};

TEST_P(MenuScreenReturn, ScreensLeftFromTheMenuReturnToTheChosenItem) {
    const MenuScreenReturnCase& c = GetParam();
    // A game in progress puts the resume entry at the top, so here the credits stand at 4, where
    // the exit is otherwise.
    app->gameInProgress = 1;
    app->gameState = GameState::MainMenu;
    app->menuCursor = c.cursor;
    app->stateTimer = 1.0f;
    hold(DIK_RETURN);
    frame();
    letGo();
    ASSERT_EQ(app->gameState, c.screen);
    // Steps past the key delay, so that Enter leaves the screen in the next frame.
    app->stateTimer = 1.0f;
    hold(DIK_RETURN);
    frame();
    letGo();
    EXPECT_EQ(app->gameState, GameState::MainMenu);
    EXPECT_EQ(app->menuCursor, c.cursor);
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuScreenReturn, testing::ValuesIn(menuScreenReturnCases), test::CaseName());

TEST_F(GameFlowTest, AStateWithoutBehaviourDoesNothing) {
    // These numbers have no step of their own. The frame must still succeed and leave both the
    // state and its timer alone, so not even the frame time is added.
    for (uint32_t value : {13u, 15u, 1000u}) {
        app->gameState = static_cast<GameState>(value);
        app->stateTimer = 1.0f;
        hold(DIK_RETURN);
        EXPECT_EQ(frame(), S_OK);
        letGo();
        EXPECT_EQ(static_cast<uint32_t>(app->gameState), value);
        EXPECT_EQ(app->stateTimer, 1.0f);
    }
}

}  // namespace
}  // namespace zarnith
