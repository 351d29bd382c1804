// The collision pass: each pair's threshold at its edge, the order of the stages and what
// follows from it (fragments hit again, bolts used up, one life for two satellites), scoring
// with shotsSinceScore, blast damage and its sounds, invulnerability.
#include "world/collision_pass.h"

#include "platform/random.h"
#include "world/cue_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zarnith {
namespace {

// Far from everything the tests place.
const Vec3 Away{5000.0f, 5000.0f, 5000.0f};

// Each test gets its own fixture: the object tables, one context that ties them to the pass, and
// four sound probes that write into one shared log. A test places objects by slot with the
// helpers, calls run() and reads the outcome from the tables, the context and the log. Tests that
// loop over cases keep the same tables from case to case, so they have to clear what an earlier
// case left behind or it may collide again.
class CollisionPassTest : public ::testing::Test {
protected:
    // The player starts out of reach at full health, so a test that leaves the ship alone sees no
    // player collision and no blast damage to it. A satelliteCount of 8 takes in slot 7, the
    // highest one used here, and difficulty 1.0 leaves scores unscaled.
    void SetUp() override {
        Random::reset();
        ship.position = Away;
        ship.health = 1.0f;
        context.explosion1Cue = explosion1.cue();
        context.explosion2Cue = explosion2.cue();
        context.hitCue = hit.cue();
        context.loseCue = lose.cue();
        context.satelliteCount = 8;
        context.difficulty = 1.0f;
        context.playing = true;
        context.stateTimer = 3.5f;
        context.lives = 3;
    }

    // Builds a new pass for every call, so whatever carries over between two runs does so through
    // the context and the tables.
    void run() { CollisionPass(context).run(); }

    // Health is put back to 1 too, because a ship hit by a bolt or a satellite flies on with less.
    EnemyShip& enemy(int slot, Vec3 position) {
        enemies.ships[slot].position = position;
        enemies.ships[slot].alive = 1;
        enemies.ships[slot].health = 1.0f;
        return enemies.ships[slot];
    }
    void satellite(int slot, Vec3 position) {
        satellites.positions[slot] = position;
        satellites.alive[slot] = 1;
    }
    Asteroid& asteroid(int slot, Vec3 position, uint32_t sizeClass) {
        Asteroid& a = asteroids.slots[slot];
        a.position = position;
        a.sizeClass = sizeClass;
        a.alive = 1;
        return a;
    }
    // Owner 0 is the player. An enemy ship's bolts carry its slot plus one, so owner 3 means the
    // ship in slot 2.
    LaserBolt& bolt(int slot, Vec3 position, int32_t owner) {
        LaserBolt& b = lasers.bolts[slot];
        b.position = position;
        b.owner = owner;
        b.alive = 1;
        return b;
    }
    // alive is 0 or 1, so the sum is a count. Fragments are ordinary slots and are counted as
    // well.
    int aliveAsteroids() const {
        int n = 0;
        for (const Asteroid& a : asteroids.slots) n += a.alive;
        return n;
    }
    int activeExplosions() const {
        int n = 0;
        for (const Explosion& e : explosions.explosions) n += e.active;
        return n;
    }

    PlayerShip ship;
    EnemyFleet enemies;
    SatelliteSet satellites;
    AsteroidField asteroids;
    LaserBank lasers;
    ExplosionSet explosions;
    // Declared ahead of the probes, which keep its address, so it outlives them. Sharing one log
    // lets a test compare the order of sounds across different cues.
    std::vector<std::string> log;
    test::CueProbe explosion1{&log, "explosion1"};
    test::CueProbe explosion2{&log, "explosion2"};
    test::CueProbe hit{&log, "hit"};
    test::CueProbe lose{&log, "lose"};
    // Comes last because it is built from the members above. It refers to them, so changes a test
    // makes to the ship or a table afterwards are what run() works on.
    CollisionContext context{ship, enemies, satellites, asteroids, lasers, explosions};
};

// Every pair at its threshold does not collide; just below it does. The first object sits at
// the origin and the second on the z axis, so the distance is exactly the offset.
enum class Pair {
    EnemyPlayer,
    SatellitePlayer,
    EnemyBoltPlayer,
    AsteroidPlayer,
    EnemyEnemy,
    SatelliteEnemy,
    BoltEnemy,
    AsteroidEnemy,
    BoltSatellite,
    AsteroidSatellite,
    BoltAsteroid,
};

struct PairCase {
    const char* name;
    Pair pair;
    uint32_t sizeClass;  // of the asteroid, where there is one
    float threshold;
};

// Each case runs twice: at the threshold, where the pair must be left alone, and one float below
// it, where it must collide. Thresholds with an asteroid are 4 / sizeClass plus a fixed part for
// the other object: 0.95 for the player, 1.0 for an enemy ship, 3.6 for a satellite and 0.3 for a
// bolt. A class 2 asteroid and an enemy ship therefore meet below 2.0 + 1.0 = 3.0.
TEST_F(CollisionPassTest, EveryPairCollidesStrictlyBelowItsThreshold) {
    const PairCase cases[] = {
        {"enemy ship and player", Pair::EnemyPlayer, 1, 1.95f},
        {"satellite and player", Pair::SatellitePlayer, 1, 4.55f},
        {"enemy bolt and player", Pair::EnemyBoltPlayer, 1, 1.25f},
        {"class 1 asteroid and player at 4.95", Pair::AsteroidPlayer, 1, 4.95f},
        {"class 3 asteroid and player", Pair::AsteroidPlayer, 3, 4.0f / 3.0f + 0.95f},
        {"two enemy ships", Pair::EnemyEnemy, 1, 2.0f},
        {"satellite and enemy ship", Pair::SatelliteEnemy, 1, 4.6f},
        {"bolt and enemy ship", Pair::BoltEnemy, 1, 1.3f},
        {"class 2 asteroid and enemy ship", Pair::AsteroidEnemy, 2, 4.0f / 2.0f + 1.0f},
        {"bolt and satellite", Pair::BoltSatellite, 1, 3.9f},
        {"class 1 asteroid and satellite", Pair::AsteroidSatellite, 1, 4.0f / 1.0f + 3.6f},
        {"class 2 asteroid and satellite", Pair::AsteroidSatellite, 2, 4.0f / 2.0f + 3.6f},
        {"class 2 bolt and asteroid", Pair::BoltAsteroid, 2, 4.0f / 2.0f + 0.3f},
        {"class 5 bolt and asteroid", Pair::BoltAsteroid, 5, 4.0f / 5.0f + 0.3f},
    };
    for (const PairCase& c : cases) {
        for (const bool below : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (below ? ", just below" : ", at the threshold"));
            // Survivors of the previous run would still sit at the origin or on the z axis and
            // collide with the next pair. Health is restored because a player at zero health
            // touches nothing. Lives, score and satelliteLost run on, as no check in this test
            // reads them.
            for (EnemyShip& e : enemies.ships) e.alive = 0;
            satellites.clear();
            for (Asteroid& a : asteroids.slots) a.alive = 0;
            lasers.clear();
            explosions.clear();
            ship.position = Away;
            ship.health = 1.0f;

            // nextafter gives the largest float below the threshold. A pass that compared with <=
            // would fail the first run, and one whose threshold was a single step too small would
            // fail the second.
            const float d = below ? std::nextafter(c.threshold, 0.0f) : c.threshold;
            ASSERT_LT(d, 8.0f);
            const Vec3 origin{};
            const Vec3 offset{0.0f, 0.0f, d};
            bool collided = false;
            switch (c.pair) {
                case Pair::EnemyPlayer:
                    ship.position = origin;
                    enemy(0, offset);
                    run();
                    collided = enemies.ships[0].alive == 0;
                    break;
                case Pair::SatellitePlayer:
                    ship.position = origin;
                    satellite(0, offset);
                    run();
                    collided = satellites.alive[0] == 0;
                    break;
                case Pair::EnemyBoltPlayer:
                    ship.position = origin;
                    // Owner 1 makes this an enemy bolt; with owner 0 it would pass through the
                    // player.
                    bolt(0, offset, 1);
                    run();
                    collided = lasers.bolts[0].alive == 0;
                    break;
                case Pair::AsteroidPlayer:
                    ship.position = origin;
                    asteroid(0, offset, c.sizeClass);
                    run();
                    collided = asteroids.slots[0].alive == 0;
                    break;
                case Pair::EnemyEnemy:
                    enemy(0, origin);
                    enemy(1, offset);
                    run();
                    collided = enemies.ships[0].alive == 0 && enemies.ships[1].alive == 0;
                    break;
                case Pair::SatelliteEnemy:
                    enemy(0, origin);
                    satellite(0, offset);
                    run();
                    // An enemy ship survives a satellite, a bolt or an asteroid with reduced
                    // health, so here and in the next two cases the other object shows whether
                    // they met.
                    collided = satellites.alive[0] == 0;
                    break;
                case Pair::BoltEnemy:
                    enemy(0, origin);
                    bolt(0, offset, 0);
                    run();
                    collided = lasers.bolts[0].alive == 0;
                    break;
                case Pair::AsteroidEnemy:
                    enemy(0, origin);
                    asteroid(0, offset, c.sizeClass);
                    run();
                    collided = asteroids.slots[0].alive == 0;
                    break;
                case Pair::BoltSatellite:
                    satellite(0, origin);
                    bolt(0, offset, 0);
                    run();
                    collided = satellites.alive[0] == 0 && lasers.bolts[0].alive == 0;
                    break;
                case Pair::AsteroidSatellite:
                    satellite(0, origin);
                    asteroid(0, offset, c.sizeClass);
                    run();
                    collided = satellites.alive[0] == 0 && asteroids.slots[0].alive == 0;
                    break;
                case Pair::BoltAsteroid:
                    asteroid(0, origin, c.sizeClass);
                    bolt(0, offset, 0);
                    run();
                    collided = asteroids.slots[0].alive == 0 && lasers.bolts[0].alive == 0;
                    break;
            }
            EXPECT_EQ(collided, below);
        }
    }
}

// The single bolt sits right on the asteroid and is used up by it, so the fragments stay whole and
// can be counted. Difficulty matters for class 1, which gives three fragments at 1.0 and 1.4 but
// two at 0.8, while class 2 gives two at both difficulties tried.
TEST_F(CollisionPassTest, BrokenAsteroidLeavesFragmentsByClassAndDifficulty) {
    struct Case {
        uint32_t sizeClass;
        float difficulty;
        int fragments;
    };
    const Case cases[] = {{1, 1.0f, 3}, {1, 1.4f, 3}, {1, 0.8f, 2}, {2, 1.0f, 2}, {2, 1.4f, 2}, {3, 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "class " << c.sizeClass << ", difficulty " << c.difficulty);
        for (Asteroid& a : asteroids.slots) a.alive = 0;
        context.difficulty = c.difficulty;
        const Vec3 at{10.0f, 20.0f, 30.0f};
        asteroid(0, at, c.sizeClass);
        bolt(0, at, 0);
        run();
        EXPECT_EQ(asteroids.slots[0].alive, 0);
        EXPECT_EQ(aliveAsteroids(), c.fragments);
        // The break-up ran while slot 0 was still taken, so the fragments are in 1, 2, ...
        for (int i = 1; i <= c.fragments; ++i) {
            const Asteroid& f = asteroids.slots[i];
            EXPECT_EQ(f.alive, 1);
            EXPECT_EQ(f.sizeClass, c.sizeClass + 1);
            EXPECT_EQ(f.position.x, at.x);
            EXPECT_EQ(f.position.z, at.z);
        }
    }
}

// For the cases here the points are (5 - sizeClass) x 1000, or 500 for an enemy ship, times the
// difficulty, divided by the shot count and cut to a whole number. A count of 0 divides by 1.
// Class 2 after 7 shots at 0.8 is 3000 x 0.8 / 7 = 342.86, so 342 points.
TEST_F(CollisionPassTest, ScoringHitsDivideByTheShotsSinceTheLastOne) {
    struct Case {
        const char* name;
        uint32_t sizeClass;  // 0: the bolt hits an enemy ship instead
        uint32_t shots;
        float difficulty;
        int32_t points;
    };
    const Case cases[] = {
        {"class 2 after 3 shots", 2, 3, 1.0f, 1000},
        {"class 1 at difficulty 1.4", 1, 1, 1.4f, 5600},
        {"no shot counted counts as one", 1, 0, 1.0f, 4000},
        {"class 3 at difficulty 0.6", 3, 2, 0.6f, 600},
        {"class 2 after 7 shots at 0.8", 2, 7, 0.8f, 342},
        {"backdrop class 5 is worth nothing", 5, 1, 1.0f, 0},
        {"an enemy ship after 3 shots", 0, 3, 1.0f, 166},
        {"an enemy ship at 1.4", 0, 1, 1.4f, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Asteroid& a : asteroids.slots) a.alive = 0;
        // A ship outlives a bolt hit, and bolts meet ships before asteroids, so one left here
        // would take the bolt meant for the next asteroid.
        enemies.ships[0].alive = 0;
        // Starting from 100 shows that points are added to the score and do not replace it.
        context.waveScore = 100;
        context.shotsSinceScore = c.shots;
        context.difficulty = c.difficulty;
        const Vec3 at{-40.0f, 0.0f, 0.0f};
        if (c.sizeClass == 0) {
            enemy(0, at);
        } else {
            asteroid(0, at, c.sizeClass);
        }
        bolt(7, at, 0);
        run();
        EXPECT_EQ(context.waveScore, 100 + c.points);
        // The count returns to zero after each of these hits, even the one on class 5 that adds no
        // points.
        EXPECT_EQ(context.shotsSinceScore, 0u);
    }
}

TEST_F(CollisionPassTest, FragmentsCanBeHitAgainInTheSamePass) {
    // Two bolts at one class-1 asteroid: the first breaks it, the second hits a fragment,
    // and that hit counts as one shot.
    const Vec3 at{0.0f, 50.0f, 0.0f};
    asteroid(0, at, 1);
    bolt(0, at, 0);
    bolt(1, at, 0);
    context.shotsSinceScore = 2;
    run();
    // Bolt 0 earns 4000 / 2 and sets the shot count to zero. Bolt 1 then finds a class 2 fragment
    // with the count at zero, which divides by one, so it earns the full 3000.
    EXPECT_EQ(context.waveScore, 2000 + 3000);
    EXPECT_EQ(lasers.bolts[0].alive, 0);
    EXPECT_EQ(lasers.bolts[1].alive, 0);
    // Slots 1-3 held the class-2 fragments; the one in slot 1 broke into two class-3
    // fragments, in slot 0 (free again) and slot 4.
    EXPECT_EQ(asteroids.slots[1].alive, 0);
    EXPECT_EQ(asteroids.slots[0].alive, 1);
    EXPECT_EQ(asteroids.slots[0].sizeClass, 3u);
    EXPECT_EQ(asteroids.slots[2].sizeClass, 2u);
    EXPECT_EQ(asteroids.slots[3].sizeClass, 2u);
    EXPECT_EQ(asteroids.slots[4].sizeClass, 3u);
    EXPECT_EQ(aliveAsteroids(), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"explosion1:play", "explosion2:play"}));
}

// Fragments that land beyond every slot live at the start of a stage are still reached by it.
enum class Breaker { Player, EnemyShip, Bolts };

// GoogleTest builds the test names from these strings and wants them unique and made of plain
// letters and digits. The return after the switch covers a value outside the enumerators, so every
// path returns a string.
std::string breakerName(const ::testing::TestParamInfo<Breaker>& info) {
    switch (info.param) {
        case Breaker::Player:
            return "Player";
        case Breaker::EnemyShip:
            return "EnemyShip";
        case Breaker::Bolts:
            return "Bolts";
    }
    return "Unknown";
}

class FragmentsPastTheLastSlot : public CollisionPassTest, public ::testing::WithParamInterface<Breaker> {};

// The rock in slot 3 is the last one alive when the stage begins. A stage that fixed its upper
// slot at that moment would stop at slot 3 and leave the fragments in 4 and 5 alive. Being class
// 3, those fragments leave nothing when hit, so just the three far rocks remain.
TEST_P(FragmentsPastTheLastSlot, AreTestedByTheSameStage) {
    const Vec3 at{0.0f, 50.0f, 0.0f};
    // Slots 0 to 2 far away; the class-2 rock in slot 3 breaks into class-3 fragments in
    // slots 4 and 5, in the next group of four.
    for (int slot = 0; slot < 3; ++slot) asteroid(slot, Vec3{-3000.0f, static_cast<float>(slot) * 100.0f, 0.0f}, 1);
    asteroid(3, at, 2);
    switch (GetParam()) {
        case Breaker::Player:
            ship.position = at;
            context.invulnerable = true;
            break;
        case Breaker::EnemyShip:
            // At distance 0 the class 2 rock costs 0.5 / 2 = 0.25 of the ship's health and each
            // class 3 fragment 0.5 / 3 = 0.167. The ship ends near 0.42, so it is still there to
            // meet the last fragment.
            enemy(0, at);
            break;
        case Breaker::Bolts:
            // One bolt per rock, since a bolt is used up by its hit: the first breaks slot 3 and
            // the other two take a fragment each.
            for (int b = 0; b < 3; ++b) bolt(b, at, 0);
            break;
    }
    run();
    EXPECT_EQ(asteroids.slots[3].alive, 0);
    EXPECT_EQ(asteroids.slots[4].alive, 0);
    EXPECT_EQ(asteroids.slots[5].alive, 0);
    EXPECT_EQ(aliveAsteroids(), 3);
}

INSTANTIATE_TEST_SUITE_P(EachAsteroidStage, FragmentsPastTheLastSlot,
                         ::testing::Values(Breaker::Player, Breaker::EnemyShip, Breaker::Bolts), breakerName);

// A bolt reaches a class 3 asteroid below 4 / 3 + 0.3 = 1.63, so the offsets of 1.5 are hits while
// the grid's spacing keeps other rocks out. Asteroid 203 stands in column 11 of row 12, as 12 x 16
// + 11 = 203. Class 3 leaves no fragments, so both tables drop from 256 to 254.
TEST_F(CollisionPassTest, FullTablesHitOnlyWhatIsInReachInSlotOrder) {
    // 256 asteroids 30 units apart; bolt 77 sits on asteroid 203, bolt 3 between asteroids
    // 10 and 11 (both in reach: the lower slot is hit), the other bolts far from all of them.
    context.difficulty = 0.8f;
    for (int a = 0; a < AsteroidField::Capacity; ++a)
        asteroid(a, Vec3{static_cast<float>(a % 16) * 30.0f, static_cast<float>(a / 16) * 30.0f, 0.0f}, 3);
    for (int b = 0; b < LaserBank::Capacity; ++b) bolt(b, Vec3{static_cast<float>(b), 0.0f, -500.0f}, 0);
    lasers.bolts[77].position = asteroids.slots[203].position + Vec3{0.0f, 0.0f, 1.5f};
    lasers.bolts[3].position = Vec3{315.0f, 0.0f, 0.0f};
    asteroids.slots[11].position = Vec3{316.5f, 0.0f, 0.0f};
    asteroids.slots[10].position = Vec3{313.5f, 0.0f, 0.0f};
    run();
    EXPECT_EQ(asteroids.slots[10].alive, 0);
    EXPECT_EQ(asteroids.slots[11].alive, 1);
    EXPECT_EQ(asteroids.slots[203].alive, 0);
    EXPECT_EQ(aliveAsteroids(), 254);
    EXPECT_EQ(lasers.bolts[3].alive, 0);
    EXPECT_EQ(lasers.bolts[77].alive, 0);
    int bolts = 0;
    for (const LaserBolt& b : lasers.bolts) bolts += b.alive;
    EXPECT_EQ(bolts, 254);
    EXPECT_EQ(context.waveScore, 1600 + 1600);  // 2000 each at difficulty 0.8
}

TEST_F(CollisionPassTest, BoltOwnersDecideWhatTheyHit) {
    // Enemy ship 2 (shooter 3) is not hit by its own bolt; ship 5 is.
    enemy(2, Vec3{100.0f, 0.0f, 0.0f});
    enemy(5, Vec3{-100.0f, 0.0f, 0.0f});
    // Both bolts lie 0.5 from a ship, well below the threshold of 1.3, so the owner is the one
    // thing that can spare ship 2.
    bolt(0, Vec3{100.0f, 0.0f, 0.5f}, 3);
    bolt(1, Vec3{-100.0f, 0.0f, 0.5f}, 3);
    // The player's own bolt passes through the player.
    ship.position = Vec3{0.0f, 100.0f, 0.0f};
    bolt(2, Vec3{0.0f, 100.0f, 0.5f}, 0);
    run();
    EXPECT_EQ(lasers.bolts[0].alive, 1);
    EXPECT_EQ(lasers.bolts[1].alive, 0);
    EXPECT_EQ(lasers.bolts[2].alive, 1);
    EXPECT_EQ(ship.health, 1.0f);
    EXPECT_EQ(enemies.ships[2].health, 1.0f);
    // Ship 5 took 0.5 x 63.5 / 64 / 4 and still flies: only rams clear a ship here.
    EXPECT_FLOAT_EQ(enemies.ships[5].health, 1.0f - 63.5f * 0.015625f * 0.25f * 0.5f);
    EXPECT_EQ(enemies.ships[5].alive, 1);
    EXPECT_EQ(context.waveScore, 500);  // enemy bolts score too
    ASSERT_EQ(activeExplosions(), 1);
    // A bolt on a ship leaves an explosion of class 20 without a shockwave, whereas a ram against
    // the player leaves class 1 with one.
    EXPECT_EQ(explosions.explosions[0].sizeClass, 20);
    EXPECT_EQ(explosions.explosions[0].shockwave, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"hit:stop", "hit:rewind", "hit:play"}));
}

TEST_F(CollisionPassTest, EnemyBoltDamageDependsOnDifficulty) {
    struct Case {
        float difficulty;
        uint32_t divisor;
    };
    const Case cases[] = {{0.4f, 10}, {0.6f, 6}, {0.8f, 5}, {1.0f, 4}, {1.4f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "difficulty " << c.difficulty);
        log.clear();
        ship.position = Vec3{};
        ship.health = 1.0f;
        context.difficulty = c.difficulty;
        hit.setPlaying(true);  // restarted even while playing
        bolt(4, Vec3{0.0f, 1.0f, 0.0f}, 6);
        run();
        EXPECT_EQ(lasers.bolts[4].alive, 0);
        const float amount = 63.0f * 0.015625f * (1.0f / static_cast<float>(c.divisor)) * 0.5f;
        // This comparison is exact, so the expected amount has to round just as the pass does.
        // Multiplying by a reciprocal can differ in the last bit from dividing.
        EXPECT_EQ(ship.health, 1.0f - amount);
        // At 0.4 the blast (0.049) is too weak for the sound.
        const std::vector<std::string> restart{"hit:stop", "hit:rewind", "hit:play"};
        EXPECT_EQ(log, amount > 0.05f ? restart : std::vector<std::string>{});
    }
}

TEST_F(CollisionPassTest, AsteroidBlastsHurtThePlayerWithinRangeEvenAtZeroHealth) {
    struct Case {
        const char* name;
        float distance;
        float health;
        bool hitPlaying;
        float expectedHealth;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"70 away: no harm", 70.0f, 1.0f, false, 1.0f, {"explosion1:play"}},
        {"10 away", 10.0f, 1.0f, false, 1.0f - 0.421875f, {"explosion1:play", "hit:play"}},
        {"10 away while hit.wav plays", 10.0f, 1.0f, true, 1.0f - 0.421875f, {"explosion1:play"}},
        {"10 away at health 0", 10.0f, 0.0f, false, -0.421875f, {"explosion1:play", "hit:play"}},
        {"60 away: too weak for the sound", 60.0f, 1.0f, false, 1.0f - 0.03125f, {"explosion1:play"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        for (Asteroid& a : asteroids.slots) a.alive = 0;
        context.difficulty = 0.8f;
        ship.position = Vec3{};
        ship.health = c.health;
        hit.setPlaying(c.hitPlaying);
        const Vec3 at{c.distance, 0.0f, 0.0f};
        asteroid(0, at, 1);
        bolt(0, at, 0);
        run();
        EXPECT_EQ(ship.health, c.expectedHealth);
        EXPECT_EQ(log, c.sounds);
    }
}

TEST_F(CollisionPassTest, InvulnerablePlayerDestroysWhatItTouchesUnhurt) {
    context.invulnerable = true;
    ship.position = Vec3{};
    enemy(0, Vec3{0.0f, 0.0f, 1.0f});
    bolt(0, Vec3{0.0f, 1.0f, 0.0f}, 2);
    // At 4 units the class 1 asteroid is within its reach of 4.95, but its class 2 fragments reach
    // only 2.95. They survive in place, which keeps the explosions at three.
    asteroid(0, Vec3{0.0f, -4.0f, 0.0f}, 1);
    run();
    EXPECT_EQ(ship.health, 1.0f);
    EXPECT_EQ(enemies.ships[0].alive, 0);
    EXPECT_EQ(lasers.bolts[0].alive, 0);
    EXPECT_EQ(asteroids.slots[0].alive, 0);
    EXPECT_EQ(hit.plays(), 0);
    EXPECT_EQ(activeExplosions(), 3);
}

TEST_F(CollisionPassTest, PlayerCollisionsInStageOrder) {
    // A ram, then the asteroid: explosions in stage order, one hurt sound (the second hurt
    // finds hit.wav still idle in this probe, so it plays again).
    ship.position = Vec3{};
    enemy(3, Vec3{1.0f, 0.0f, 0.0f});
    // A class 2 asteroid reaches the player below 2.95 and its class 3 fragments below 2.28, so
    // 2.5 gives exactly one hit. The rock is also 2.69 from enemy 3, inside their threshold of
    // 3.0, but the ram has already removed that ship.
    asteroid(9, Vec3{0.0f, 0.0f, -2.5f}, 2);
    run();
    ASSERT_EQ(activeExplosions(), 2);
    EXPECT_EQ(explosions.explosions[0].sizeClass, 1);
    EXPECT_EQ(explosions.explosions[0].shockwave, 1);
    EXPECT_EQ(explosions.explosions[0].position.x, 1.0f);
    EXPECT_EQ(explosions.explosions[1].sizeClass, 2);
    EXPECT_EQ(explosions.explosions[1].position.z, -2.5f);
    // Distances of 1 and 2.5 leave 63 and 61.5 of the blast range of 64, and class 2 halves the
    // rock's share. Health ends at 1 - 0.492 - 0.240 = 0.268.
    const float ram = 63.0f * 0.015625f * 0.5f;
    const float rock = 61.5f * 0.015625f * 0.5f * 0.5f;
    EXPECT_FLOAT_EQ(ship.health, 1.0f - ram - rock);
    EXPECT_EQ(log, (std::vector<std::string>{"explosion1:play", "hit:play", "explosion2:play", "hit:play"}));
    EXPECT_EQ(context.waveScore, 0);  // rams score nothing

}

// Zero health rules out contact, though not blast damage, as the asteroid blast test shows. Each
// kind is placed alone at 1 unit, below all the player's thresholds, of which the smallest is
// 1.25, so distance cannot be the reason nothing happens.
TEST_F(CollisionPassTest, DestroyedPlayerTouchesNothing) {
    ship.position = Vec3{};
    ship.health = 0.0f;
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        for (Asteroid& a : asteroids.slots) a.alive = 0;
        const Vec3 near{0.0f, 0.0f, 1.0f};
        if (kind == 0) enemy(3, near);
        if (kind == 1) satellite(0, near);
        if (kind == 2) bolt(0, near, 1);
        if (kind == 3) asteroid(0, near, 1);
        run();
        EXPECT_EQ(enemies.ships[3].alive, kind == 0 ? 1 : 0);
        EXPECT_EQ(satellites.alive[0], kind == 1 ? 1 : 0);
        EXPECT_EQ(lasers.bolts[0].alive, kind == 2 ? 1 : 0);
        EXPECT_EQ(asteroids.slots[0].alive, kind == 3 ? 1 : 0);
        enemies.ships[3].alive = 0;
        satellites.alive[0] = 0;
        lasers.bolts[0].alive = 0;
    }
    EXPECT_EQ(ship.health, 0.0f);
    EXPECT_FALSE(context.satelliteLost);
    EXPECT_TRUE(log.empty());
}

// Two explosions share one sound, and the one for the higher slot is created first. The log also
// shows that no hit cue plays when ships ram each other, and the score stays at zero.
TEST_F(CollisionPassTest, RammingShipsBothExplode) {
    enemy(0, Vec3{0.0f, 0.0f, 0.0f});
    enemy(1, Vec3{0.0f, 1.9f, 0.0f});
    enemy(4, Vec3{50.0f, 0.0f, 0.0f});
    run();
    EXPECT_EQ(enemies.ships[0].alive, 0);
    EXPECT_EQ(enemies.ships[1].alive, 0);
    EXPECT_EQ(enemies.ships[4].alive, 1);
    ASSERT_EQ(activeExplosions(), 2);
    EXPECT_EQ(explosions.explosions[0].sizeClass, 1);  // ship 1
    EXPECT_EQ(explosions.explosions[0].position.y, 1.9f);
    EXPECT_EQ(explosions.explosions[1].sizeClass, 2);  // ship 0
    EXPECT_EQ(explosions.explosions[1].position.y, 0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"explosion1:play"}));
    EXPECT_EQ(context.waveScore, 0);
}

// Taking one from INT32_MIN would be signed overflow, which is undefined in C++. The loss must
// still be recorded while the count stays where it is.
TEST_F(CollisionPassTest, ASatelliteLostAtTheLowestLifeCountDoesNotOverflowIt) {
    context.lives = INT32_MIN;
    const Vec3 at{0.0f, 0.0f, 70.0f};
    satellite(0, at);
    bolt(0, at, 0);
    run();
    EXPECT_TRUE(context.satelliteLost);
    EXPECT_EQ(context.lives, INT32_MIN);
}

// The first satellite lost in play sets satelliteLost, takes a life, puts stateTimer to zero and
// starts the lose cue. A second one in the same run adds nothing but its explosion, so lives goes
// from 3 to 2 either way. Outside play the satellite is still destroyed, but lives, timer and flag
// stay as they were.
TEST_F(CollisionPassTest, LosingASatelliteCostsOneLifeOnlyInPlay) {
    struct Case {
        const char* name;
        bool playing;
        int satellitesHit;
    };
    const Case cases[] = {{"one in play", true, 1}, {"two in play", true, 2}, {"one in the demonstration", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        context.playing = c.playing;
        context.satelliteLost = false;
        context.lives = 3;
        context.stateTimer = 3.5f;
        for (int l = 0; l < c.satellitesHit; ++l) {
            // Satellites 20 units apart keep each bolt to its own target, as a bolt reaches a
            // satellite below 3.9.
            const Vec3 at{20.0f * static_cast<float>(l), 0.0f, 70.0f};
            satellite(l, at);
            bolt(l, at, 0);  // the player's own bolt
        }
        run();
        for (int l = 0; l < c.satellitesHit; ++l) EXPECT_EQ(satellites.alive[l], 0);
        EXPECT_EQ(context.satelliteLost, c.playing);
        EXPECT_EQ(context.lives, c.playing ? 2 : 3);
        EXPECT_EQ(context.stateTimer, c.playing ? 0.0f : 3.5f);
        std::vector<std::string> expected{"explosion1:play"};
        if (c.playing) {
            expected.push_back("lose:rewind");
            expected.push_back("lose:play");
        }
        // The lose cue comes between the first explosion and the second, so the loss is dealt with
        // at once, while later bolts are still to be tested.
        for (int l = 1; l < c.satellitesHit; ++l) expected.push_back("explosion1:play");
        EXPECT_EQ(log, expected);
    }
}

TEST_F(CollisionPassTest, WaveSatelliteCountBoundsOnlyThePlayerAndShipLoops) {
    // Satellite 5 beyond the wave's count of 2: the player and the ship pass through it, but a
    // bolt still destroys it.
    context.satelliteCount = 2;
    ship.position = Vec3{};
    satellite(5, Vec3{0.0f, 0.0f, 1.0f});
    // The ship is 2 units from the satellite, inside their 4.6, so the slot limit alone keeps it
    // unhurt. It is 3 units from the player, outside 1.95, so no ram disturbs the health checks.
    enemy(0, Vec3{0.0f, 0.0f, 3.0f});
    run();
    EXPECT_EQ(satellites.alive[5], 1);
    EXPECT_EQ(ship.health, 1.0f);
    EXPECT_EQ(enemies.ships[0].health, 1.0f);

    // The player's own bolt ignores the player, and the ship 2 units away is outside the bolt's
    // 1.3, so the satellite is what it meets.
    bolt(0, Vec3{0.0f, 0.0f, 1.0f}, 0);
    run();
    EXPECT_EQ(satellites.alive[5], 0);
    EXPECT_TRUE(context.satelliteLost);

    // A count above the table is the whole table.
    context.satelliteCount = 1000;
    // The bolt's hit above has already cost a life, so playing and lives are set afresh before the
    // next loss is counted.
    context.playing = true;
    context.lives = 3;
    satellite(7, Vec3{0.0f, 0.0f, 2.0f});
    run();
    EXPECT_EQ(satellites.alive[7], 0);
    EXPECT_EQ(context.lives, 2);
}

TEST_F(CollisionPassTest, BoltsSpentEarlierMissLaterStages) {
    // An enemy bolt that hits the player would also have reached the asteroid in stage 7.
    ship.position = Vec3{};
    asteroid(0, Vec3{0.0f, 0.0f, 5.2f}, 1);
    bolt(0, Vec3{0.0f, 0.0f, 1.0f}, 1);
    // A bolt on an enemy ship that also touches an asteroid.
    enemy(6, Vec3{100.0f, 0.0f, 0.0f});
    asteroid(1, Vec3{100.0f, 0.0f, 5.2f}, 1);
    bolt(1, Vec3{100.0f, 0.0f, 1.0f}, 0);
    run();
    EXPECT_EQ(lasers.bolts[0].alive, 0);
    EXPECT_EQ(lasers.bolts[1].alive, 0);
    EXPECT_EQ(asteroids.slots[0].alive, 1);
    EXPECT_EQ(asteroids.slots[1].alive, 1);
    // All of it comes from the bolt on the enemy ship; the one that struck the player scores
    // nothing.
    EXPECT_EQ(context.waveScore, 500);
}

// The satellite and the rock are 4.47 apart, inside their own threshold of 4.93. If that pair were
// tested first, both would be gone before the ship met them and it would take no damage. The
// expected health and log need the ship to hit the satellite first and the rock after it.
TEST_F(CollisionPassTest, EnemyShipsSmashSatellitesAndAsteroids) {
    enemy(2, Vec3{0.0f, 0.0f, 0.0f});
    satellite(1, Vec3{4.0f, 0.0f, 0.0f});
    asteroid(0, Vec3{0.0f, 0.0f, 2.0f}, 3);
    run();
    EXPECT_EQ(satellites.alive[1], 0);
    EXPECT_EQ(asteroids.slots[0].alive, 0);
    EXPECT_EQ(aliveAsteroids(), 0);  // class 3 leaves nothing
    EXPECT_TRUE(context.satelliteLost);
    const float fromSatellite = 60.0f * 0.015625f * 0.5f;
    // Class 3 cuts the blast to a third. With 0.469 from the satellite and 0.161 from the rock,
    // the ship is left with about 0.37.
    const float fromRock = 62.0f * 0.015625f * (1.0f / 3.0f) * 0.5f;
    EXPECT_FLOAT_EQ(enemies.ships[2].health, 1.0f - fromSatellite - fromRock);
    EXPECT_EQ(enemies.ships[2].alive, 1);
    // The player is far away, so both hit:play entries come from damage to the enemy ship.
    EXPECT_EQ(log, (std::vector<std::string>{"explosion1:play", "hit:play", "lose:rewind", "lose:play",
                                             "explosion2:play", "hit:play"}));
}

}  // namespace
}  // namespace zarnith
