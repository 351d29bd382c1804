// The rules of a game: the wave table, the points, the world update's damage effects and
// sound levels, the steering during play.
#include "app/game_fixture.h"
#include "support/case_name.h"

#include <cmath>

namespace zarnith {
namespace {

using test::FakeCueBuffer;

// Checks the game rules by setting up a small, known world and running either updateWorld() alone
// or a whole frame. Tests usually call startPlaying(), then emptyWorld() and stillShip(), and add
// only the objects they need; the order matters, because clearing the world first would let the
// start of a game fill it again. Scores, health, effects and the state of fake sound buffers are
// then read back. The wave table and points tests skip the world and call the app's functions
// directly.
class WorldUpdateTest : public test::GameFixture {
protected:
    // No asteroid, ship or bolt anywhere: only what a test puts in.
    void emptyWorld() {
        // Only the flags are cleared and the other fields keep old values, so tests assign a fresh
        // object before they set a slot alive.
        for (Asteroid& a : app->asteroids->slots) a.alive = 0;
        for (EnemyShip& e : app->enemies->ships) e.alive = 0;
        for (LaserBolt& b : app->lasers->bolts) b.alive = 0;
        for (Explosion& x : app->explosions->explosions) x.active = 0;
        for (SmokePuff& p : app->smoke->puffs) p.alive = 0;
        for (BYTE& s : app->satellites->alive) s = 0;
    }
    // Position and health are not touched; a test that depends on them sets or reads them itself.
    void stillShip() {
        app->ship->speed = 0.0f;
        app->ship->thrust = 0.0f;
        app->ship->yawRate = app->ship->pitchRate = app->ship->rollRate = 0.0f;
    }
    // The size class tells the effects apart: the tests below look for 4 after a destroyed enemy
    // ship and for 20 as the sparks of a damaged one.
    int activeExplosions(int32_t sizeClass) const {
        int n = 0;
        for (const Explosion& x : app->explosions->explosions) n += x.active != 0 && x.sizeClass == sizeClass;
        return n;
    }
    int aliveSmoke() const {
        int n = 0;
        for (const SmokePuff& p : app->smoke->puffs) n += p.alive != 0;
        return n;
    }
};

// The limits are 60, 75, 90 and 150 divided by the factor, with the fraction dropped. At 0.8, wave
// 6 gets 75 / 0.8 = 93.75, so 93. A smaller factor therefore means more time.
struct WaveLimitsCase {
    const char* name;
    float difficulty;
    uint32_t limits[4];  // waves 2, 6, 7, 8
};

const WaveLimitsCase waveLimitsCases[] = {
    {"0.4", 0.4f, {150, 187, 225, 375}}, {"0.6", 0.6f, {100, 125, 150, 250}}, {"0.8", 0.8f, {75, 93, 112, 187}},
    {"1", 1.0f, {60, 75, 90, 150}},      {"1.4", 1.4f, {42, 53, 64, 107}},
};

class WaveTable : public WorldUpdateTest, public testing::WithParamInterface<WaveLimitsCase> {};

TEST_P(WaveTable, AtEveryDifficulty) {
    const WaveLimitsCase& c = GetParam();
    // The object counts do not depend on the difficulty, so one list serves each case. The time
    // limits are compared with the separate array below.
    const WaveSpec counts[WaveCount] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 2, 0},
                                        {4, 0, 8, 0}, {3, 4, 0, 0}, {4, 6, 2, 0}, {8, 2, 0, 0}};
    app->difficulty = c.difficulty;
    app->buildWaveTable();
    // Spreads the four values of the case over waves 2, 6, 7 and 8, which are indices 1, 5, 6 and
    // 7. The other waves must have 0.
    const uint32_t limits[WaveCount] = {0, c.limits[0], 0, 0, 0, c.limits[1], c.limits[2], c.limits[3]};
    for (int w = 0; w < WaveCount; ++w) {
        EXPECT_EQ(app->waveTable[w].asteroidCount, counts[w].asteroidCount) << w + 1;
        EXPECT_EQ(app->waveTable[w].enemyCount, counts[w].enemyCount) << w + 1;
        EXPECT_EQ(app->waveTable[w].satelliteCount, counts[w].satelliteCount) << w + 1;
        EXPECT_EQ(app->waveTable[w].timeLimit, limits[w]) << c.difficulty << " wave " << w + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Difficulties, WaveTable, testing::ValuesIn(waveLimitsCases), test::CaseName());

// Neither the factor nor the table is set here; both are checked as the fixture leaves them.
TEST_F(WorldUpdateTest, TheTitleBuildsTheTableAtFactorOne) {
    EXPECT_EQ(app->difficulty, 1.0f);
    EXPECT_EQ(app->waveTable[1].timeLimit, 60u);
    EXPECT_EQ(app->waveTable[7].timeLimit, 150u);
}

// Wave numbers start at 1 and the table index at 0. Number 0 must give the first entry rather than
// wrap below zero, and anything above 8 gives the last. Comparing addresses proves that it is the
// table's own entry and not an equal copy.
TEST_F(WorldUpdateTest, WaveNumbersOffTheTableUseTheNearestWave) {
    app->buildWaveTable();
    EXPECT_EQ(&app->waveSpecOf(0), &app->waveTable[0]);
    EXPECT_EQ(&app->waveSpecOf(9), &app->waveTable[7]);
    EXPECT_EQ(&app->waveSpecOf(UINT32_MAX), &app->waveTable[7]);
}

struct PointsCase {
    const char* name;
    uint32_t base;
    uint32_t shots;
    float difficulty;
    int32_t points;
};

// The base is divided by the shots in whole numbers, then scaled and cut to a whole number: 500 /
// 2 = 250, x 0.6 = 150. The 1.4 case depends on the float type: 1.4f is slightly below 1.4, so the
// product is about 6999.9999, which single precision rounds to 7000 while a wider type would be
// cut to 6999.
const PointsCase pointsCases[] = {
    {"an enemy ship after three shots", 5000, 3, 1.0f, 1666},
    {"no shot since the last scoring hit counts as one", 5000, 0, 1.0f, 5000},
    {"exact in single precision", 5000, 1, 1.4f, 7000},
    {"a whole asteroid: (5000 - 1000) div 3 = 1333, x 0.8", 4000, 3, 0.8f, 1066},
    {"a bolt on an enemy ship", 500, 2, 0.6f, 150},
    {"a class-3 fragment: 285 x 0.4 = 114.0000...", 2000, 7, 0.4f, 114},
};

class AwardedPoints : public WorldUpdateTest, public testing::WithParamInterface<PointsCase> {};

TEST_P(AwardedPoints, DivideByShotsAndScaleByDifficulty) {
    const PointsCase& c = GetParam();
    app->difficulty = c.difficulty;
    // A score other than 0 shows that the points are added to it and do not replace it.
    app->waveScore = 10;
    app->shotsSinceScore = c.shots;
    EXPECT_EQ(app->awardPoints(c.base), c.points) << c.base << "/" << c.shots;
    EXPECT_EQ(app->waveScore, 10 + c.points);
    // The hit uses up the shot count, so the next award is divided only by shots fired after this
    // one.
    EXPECT_EQ(app->shotsSinceScore, 0u);
}

INSTANTIATE_TEST_SUITE_P(Hits, AwardedPoints, testing::ValuesIn(pointsCases), test::CaseName());

struct DestroyedEnemyCase {
    const char* name;
    int32_t cheat;
    bool hurt;
};

const DestroyedEnemyCase destroyedEnemyCases[] = {
    {"the blast hurts", 0, true},
    {"not with the cheat on", 10, false},
};

class DestroyedEnemy : public WorldUpdateTest, public testing::WithParamInterface<DestroyedEnemyCase> {};

TEST_P(DestroyedEnemy, ScoresExplodesAndHurtsANearbyPlayer) {
    const DestroyedEnemyCase& c = GetParam();
    startPlaying();
    emptyWorld();
    stillShip();
    FakeCueBuffer* hit = giveCue(&GameApp::hitCue);
    FakeCueBuffer* boom = giveCue(&GameApp::explosion1Cue);
    app->cheatProgress = c.cheat;
    app->ship->health = 1.0f;
    const Vec3 at = app->ship->getPosition();
    // The slot is arbitrary. Alive with health 0 is the condition the update has to notice and
    // turn into a destroyed ship.
    EnemyShip& enemy = app->enemies->ships[3];
    enemy = EnemyShip{};
    enemy.alive = 1;
    enemy.health = 0.0f;
    // Ten units away is close enough for the blast to reach the player.
    enemy.position = Vec3{at.x + 10.0f, at.y, at.z};
    app->waveScore = 0;
    app->shotsSinceScore = 3;

    app->updateWorld();
    EXPECT_EQ(enemy.alive, 0);
    // 5000 / 3 = 1666 at factor 1. The points count with the cheat on as well; only the damage and
    // its sound are held back.
    EXPECT_EQ(app->waveScore, 1666);
    EXPECT_EQ(app->shotsSinceScore, 0u);
    EXPECT_EQ(activeExplosions(4), 1);
    EXPECT_EQ(boom->plays, 1);
    if (c.hurt) {
        EXPECT_LT(app->ship->health, 0.95f);
        EXPECT_EQ(hit->plays, 1);
    } else {
        EXPECT_EQ(app->ship->health, 1.0f);
        EXPECT_EQ(hit->plays, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cheats, DestroyedEnemy, testing::ValuesIn(destroyedEnemyCases), test::CaseName());

struct DamageEffectsCase {
    const char* name;
    float health;
    bool smoke;
    bool sparks;
};

// The values bracket the thresholds without naming them: smoke begins somewhere between 0.6 and
// 0.3, sparks between 0.3 and 0.1.
const DamageEffectsCase damageEffectsCases[] = {
    {"0.6: neither", 0.6f, false, false},
    {"0.3: smoke", 0.3f, true, false},
    {"0.1: smoke and sparks", 0.1f, true, true},
};

class DamagedShip : public WorldUpdateTest, public testing::WithParamInterface<DamageEffectsCase> {};

TEST_P(DamagedShip, SmokesAndSparksOnlyBelowItsThresholds) {
    const DamageEffectsCase& c = GetParam();
    startPlaying();
    emptyWorld();
    stillShip();
    bool sawSmoke = false;
    bool sawSparks = false;
    // The effects need not show in each update, so one sighting in 300 is enough. Where an effect
    // is not expected, none of the 300 may show it.
    for (int i = 0; i < 300; ++i) {
        // Set again on each pass, so that no change during an update can carry the health across a
        // threshold.
        app->ship->health = c.health;
        app->updateWorld();
        sawSmoke = sawSmoke || aliveSmoke() > 0;
        sawSparks = sawSparks || activeExplosions(20) > 0;
    }
    EXPECT_EQ(sawSmoke, c.smoke) << c.health;
    EXPECT_EQ(sawSparks, c.sparks) << c.health;
}

INSTANTIATE_TEST_SUITE_P(Health, DamagedShip, testing::ValuesIn(damageEffectsCases), test::CaseName());

// The warning belongs to health above 0 and below 0.2, both ends excluded, and only to the Playing
// state. wasPlaying is the state of the sound before the update, so the cases cover starting,
// keeping on, stopping and staying off.
struct DangerWarningCase {
    const char* name;
    GameState state;
    float health;
    bool wasPlaying;
    bool playing;
};

const DangerWarningCase dangerWarningCases[] = {
    {"starts at 0.1", GameState::Playing, 0.1f, false, true},
    {"keeps on at 0.19", GameState::Playing, 0.19f, true, true},
    {"stops at 0.2", GameState::Playing, 0.2f, true, false},
    {"stops at 0.5", GameState::Playing, 0.5f, true, false},
    {"stops at 0", GameState::Playing, 0.0f, true, false},
    {"stays off below 0", GameState::Playing, -0.5f, false, false},
    {"not once the wave is cleared", GameState::WaveCleared, 0.1f, false, false},
    {"not once the life is lost", GameState::LifeLost, 0.1f, false, false},
};

class DangerWarning : public WorldUpdateTest, public testing::WithParamInterface<DangerWarningCase> {};

TEST_P(DangerWarning, LoopsOnlyInItsBandDuringPlay) {
    const DangerWarningCase& c = GetParam();
    startPlaying();
    emptyWorld();
    stillShip();
    FakeCueBuffer* danger = giveCue(&GameApp::dangerCue);
    // Both flags are set together, so a sound already running looks like one that was started as a
    // loop.
    danger->playing = c.wasPlaying;
    danger->looping = c.wasPlaying;
    app->gameState = c.state;
    app->ship->health = c.health;
    app->updateWorld();
    EXPECT_EQ(danger->playing, c.playing) << c.health;
    if (c.playing) {
        // A warning that plays just once would end while the ship is still in danger.
        EXPECT_TRUE(danger->looping);
    }
}

INSTANTIATE_TEST_SUITE_P(States, DangerWarning, testing::ValuesIn(dangerWarningCases), test::CaseName());

TEST_F(WorldUpdateTest, EnginePitchAndDistanceLevels) {
    startPlaying();
    emptyWorld();
    FakeCueBuffer* engine = giveCue(&GameApp::engineCue);
    FakeCueBuffer* rumble = giveCue(&GameApp::rumbleCue);
    FakeCueBuffer* enemyEngine = giveCue(&GameApp::marsShipEngineCue);

    // Nothing near: both distance levels are silent.
    stillShip();
    app->updateWorld();
    // DirectSound volumes are hundredths of a decibel of attenuation, and -10000 is its minimum,
    // which is silence.
    EXPECT_EQ(rumble->volume, -10000);
    EXPECT_EQ(enemyEngine->volume, -10000);
    EXPECT_EQ(engine->frequency, 4000u);

    // The speeds in turn on the running game, between the frames before and after them.
    struct SpeedCase {
        float speed;
        DWORD frequency;
    };
    // The frequency stays between 4000 and 44100. A speed of 1.0e30 shows that the limit applies
    // before the conversion to an integer, where a value that large would have no defined result.
    for (const SpeedCase c : {SpeedCase{-1.0f, 4000}, SpeedCase{3.0f, 44100}, SpeedCase{1.0e30f, 44100}}) {
        stillShip();
        app->ship->speed = c.speed;
        app->updateWorld();
        EXPECT_EQ(engine->frequency, c.frequency) << c.speed;
    }

    // A still asteroid 100 units away and a still enemy ship 50 units away.
    stillShip();
    // The last speed may have carried the ship so far out that adding 100 to a coordinate would be
    // lost in float rounding. Back at the origin the distances are exact.
    app->ship->setPosition(0.0f, 0.0f, 0.0f);
    const Vec3 at = app->ship->getPosition();
    Asteroid& rock = app->asteroids->slots[0];
    rock = Asteroid{};
    rock.alive = 1;
    rock.position = Vec3{at.x, at.y, at.z + 100.0f};
    EnemyShip& enemy = app->enemies->ships[0];
    enemy = EnemyShip{};
    enemy.alive = 1;
    enemy.position = Vec3{at.x, at.y + 50.0f, at.z};
    app->updateWorld();
    // The nearer enemy ship is still the quieter of the two, so each sound has its own falloff
    // with distance. The tolerances leave room for small differences in the computed level.
    EXPECT_NEAR(rumble->volume, -1000, 20);
    EXPECT_NEAR(enemyEngine->volume, -1500, 60);
}

// --- Steering during play

class SteeringTest : public WorldUpdateTest {
protected:
    // The base SetUp comes first, because startPlaying() and emptyWorld() need the app it
    // prepares.
    void SetUp() override {
        WorldUpdateTest::SetUp();
        startPlaying();
        emptyWorld();
        // One far, still asteroid keeps the wave running.
        app->asteroids->slots[0] = Asteroid{};
        app->asteroids->slots[0].alive = 1;
        app->asteroids->slots[0].position = Vec3{0.0f, 200.0f, 0.0f};
    }
    // One frame of play with the given keys held and mouse motion, from rest.
    // Key code 0 stands for no key.
    void steer(const BYTE (&keys)[2], LONG dx = 0, LONG dy = 0, int button = -1) {
        // With the rates at zero beforehand, what is read after the frame comes from this frame's
        // controls alone.
        stillShip();
        app->keyTimer = 0.0f;
        input().releaseAll();
        for (BYTE k : keys)
            if (k != 0) input().press(k);
        // Button numbers start at 0, so -1 stands for no button.
        if (button >= 0) input().pressButton(button);
        input().moveMouse(dx, dy);
        frame();
        input().releaseAll();
    }
};

constexpr float FrameDt = test::GameFixture::Dt;
// Turn rate gained in one frame. At 0.02 s a key adds about 0.00167, or about 0.00042 under fine
// control, and ten mouse counts add about 0.00417, two and a half times a key.
constexpr float KeyTurn = FrameDt * 1.0f * 0.083333336f;
constexpr float FineKeyTurn = FrameDt * 0.25f * 0.083333336f;
constexpr float MouseTurn10 = 10.0f * FrameDt * 1.0f * 0.020833334f;

struct SteerCase {
    const char* name;
    BYTE keys[2];
    LONG dx, dy;
    int button;
    float yaw, pitch, roll;
};

// Turning right is negative yaw and up is negative pitch. Mouse motion is limited to 10 counts per
// axis and frame in either direction, so 25 and -25 turn like 10 and -10. The fine case uses 4
// counts to stay under that limit: 4 x 0.02 x 0.25 x 0.020833334 is about 0.00042.
const SteerCase steerCases[] = {
    {"right", {DIK_RIGHT, 0}, 0, 0, -1, -KeyTurn, 0.0f, 0.0f},
    {"left", {DIK_LEFT, 0}, 0, 0, -1, KeyTurn, 0.0f, 0.0f},
    {"left and right cancel", {DIK_LEFT, DIK_RIGHT}, 0, 0, -1, 0.0f, 0.0f, 0.0f},
    {"up", {DIK_UP, 0}, 0, 0, -1, 0.0f, -KeyTurn, 0.0f},
    {"down", {DIK_DOWN, 0}, 0, 0, -1, 0.0f, KeyTurn, 0.0f},
    {"Z rolls left", {DIK_Z, 0}, 0, 0, -1, 0.0f, 0.0f, -FrameDt * 0.1f},
    {"X rolls right", {DIK_X, 0}, 0, 0, -1, 0.0f, 0.0f, FrameDt * 0.1f},
    {"fine control: a quarter", {DIK_RIGHT, DIK_NUMPAD0}, 0, 0, -1, -FineKeyTurn, 0.0f, 0.0f},
    {"the third button is fine control too", {DIK_RIGHT, 0}, 0, 0, 2, -FineKeyTurn, 0.0f, 0.0f},
    {"25 mouse counts turn as much as 10", {0, 0}, 25, -25, -1, -MouseTurn10, -MouseTurn10, 0.0f},
    {"10 mouse counts", {0, 0}, 10, 10, -1, -MouseTurn10, MouseTurn10, 0.0f},
    {"fine mouse", {0, 0}, 4, 0, 2, -4.0f * FrameDt * 0.25f * 0.020833334f, 0.0f, 0.0f},
};

class SteeringTable : public SteeringTest, public testing::WithParamInterface<SteerCase> {};

TEST_P(SteeringTable, KeysAndMouseTurnByTheTable) {
    const SteerCase& c = GetParam();
    steer(c.keys, c.dx, c.dy, c.button);
    // The comparison allows a few units in the last place. An axis expected at 0 also shows that a
    // control does not act on the others.
    EXPECT_FLOAT_EQ(app->ship->yawRate, c.yaw);
    EXPECT_FLOAT_EQ(app->ship->pitchRate, c.pitch);
    EXPECT_FLOAT_EQ(app->ship->rollRate, c.roll);
}

INSTANTIATE_TEST_SUITE_P(Controls, SteeringTable, testing::ValuesIn(steerCases), test::CaseName());

TEST_F(SteeringTest, ThrustAndBrakeIgnoreFineControl) {
    steer({DIK_LSHIFT, DIK_NUMPAD0});
    // At 0.02 s this is 0.0005 with and without the fine control key; a quarter would be 0.000125.
    EXPECT_FLOAT_EQ(app->ship->thrust, Dt * 0.025f);
    steer({DIK_LSHIFT, 0});
    EXPECT_FLOAT_EQ(app->ship->thrust, Dt * 0.025f);

    stillShip();
    input().press(DIK_SPACE);
    input().press(DIK_NUMPAD0);
    // Set after stillShip(), which clears it. For the same reason steer() cannot be used for the
    // brake.
    app->ship->speed = 1.0f;
    frame();
    input().releaseAll();
    // The ship's own update ran first; the brake then takes 2 dt of what is left.
    EXPECT_LT(app->ship->speed, 1.0f);
    // Braking takes 2 x 0.02 = 0.04 of the speed, so about 0.96 remains, less whatever the ship's
    // own update took. The bounds leave room for that.
    EXPECT_GT(app->ship->speed, 0.9f);
}

TEST_F(SteeringTest, KeyAndButtonTogetherFireOneCountedShot) {
    FakeCueBuffer* laser = giveCue(&GameApp::laserCue);
    app->shotsSinceScore = 0;
    // Makes the weapon ready at once, so the cooldown cannot be what holds back a shot.
    app->lasers->cooldown[0] = 1.0f;
    // The key and button 0 are down in the same frame and must count as one trigger. Two shots
    // would also double the divisor of the next award.
    steer({DIK_LCONTROL, 0}, 0, 0, 0);
    int bolts = 0;
    for (const LaserBolt& b : app->lasers->bolts) bolts += b.alive != 0 && b.owner == 0;
    EXPECT_EQ(bolts, 1);
    EXPECT_EQ(app->shotsSinceScore, 1u);
    // The sound is stopped, rewound and played, so a new shot is heard from its beginning even if
    // the last one is still sounding.
    EXPECT_EQ(laser->stops, 1);
    EXPECT_GE(laser->rewinds, 1);
    EXPECT_EQ(laser->plays, 1);
}

}  // namespace
}  // namespace zarnith
