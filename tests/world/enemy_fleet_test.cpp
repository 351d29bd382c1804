// Enemy ships: placement and its random draws, the steering decision in its far, near and
// close cases, aiming and firing, flight and leash, blast damage, and what draw and the
// target markers send to the device.
#include "world/enemy_fleet.h"

#include "platform/random.h"
#include "render/recording_fixture.h"
#include "support/reference_random.h"
#include "world/cue_probe.h"
#include "world/laser_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace zarnith {
namespace {

using test::ReferenceRandom;

// The first state from which the next `count` draws pass accept.
template <typename Accept>
uint32_t findState(int count, Accept accept) {
    // The unsigned seed wraps round to 0 after its largest value, which ends the search, so state
    // 0 itself is not tried. Each candidate gets a generator of its own, so the seed returned can
    // be handed to Random::reset and the next draws are the ones that accept saw.
    for (uint32_t seed = 1; seed != 0; ++seed) {
        ReferenceRandom g{seed};
        std::vector<int> draws;
        for (int i = 0; i < count; ++i) draws.push_back(g.next());
        if (accept(draws)) return seed;
    }
    // ADD_FAILURE marks the test as failed but does not leave it, so a usable state still has to
    // be returned.
    ADD_FAILURE() << "no such state";
    return 1;
}

Mat44 identity() {
    Mat44 m;
    D3DXMatrixIdentity(&m);
    return m;
}

Mat44 rotationY(float angle) {
    Mat44 m;
    D3DXMatrixRotationY(&m, angle);
    return m;
}

// The orientation whose nose points along (sin a, 0, cos a).
Quat headingY(float angle) { return Quat{0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f)}; }

// Local +z is the nose direction. The matrix is a pure rotation with no translation row, so
// transforming a coordinate gives the same result as transforming a direction, and the length
// stays 1.
Vec3 noseOf(const Quat& q) {
    Mat44 r;
    D3DXMatrixRotationQuaternion(&r, &q);
    const Vec3 z{0.0f, 0.0f, 1.0f};
    Vec3 out;
    D3DXVec3TransformCoord(&out, &z, &r);
    return out;
}

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(EnemyFleetSpawnTest, PlacesEachShipWithSevenDrawsInOrder) {
    EnemyFleet fleet;
    // Every slot is filled with stale values first, so the checks below prove that the wave resets
    // these fields and does not merely leave defaults in place.
    for (EnemyShip& ship : fleet.ships) {
        ship.alive = 1;
        ship.health = 0.25f;
        ship.speed = 3.0f;
        ship.thrust = 1.0f;
        ship.yawRate = ship.pitchRate = ship.rollRate = 0.5f;
    }
    fleet.clock = 9.0f;

    // Both generators start from the same state, so each g.next() below must repeat the draw that
    // spawnWave made at that point. The draws are taken in separate statements because their order
    // decides which component gets which value.
    Random::reset(12345);
    ReferenceRandom g{12345};
    fleet.spawnWave(3);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const EnemyShip& ship = fleet.ships[i];
        // The draws fill the direction backwards: the first gives z, the second y and the third x.
        // Each lands in -25 to 24, so remainders of 0, 25 and 49 give z = -25, y = 0 and x = 24
        // before the direction is stretched to a length of 240.
        const float a = static_cast<float>(g.next() % 50 - 25);
        const float b = static_cast<float>(g.next() % 50 - 25);
        const float c = static_cast<float>(g.next() % 50 - 25);
        const float len = std::sqrt(a * a + b * b + c * c);
        // Guards the divisions below. This seed must not produce a zero direction for these three
        // ships; that case has a test of its own.
        ASSERT_GT(len, 0.0f);
        EXPECT_NEAR(ship.position.x, c / len * 240.0f, 1e-3);
        EXPECT_NEAR(ship.position.y, b / len * 240.0f, 1e-3);
        EXPECT_NEAR(ship.position.z, a / len * 240.0f, 1e-3);

        // The orientation is drawn in the order w, z, y, x, each -1, 0 or 1, and then normalised.
        // Remainders of 2, 1, 0 and 1 give w = 1, z = 0, y = -1 and x = 0, with n = sqrt 2, so y
        // is about -0.707 and w about 0.707.
        const float w = static_cast<float>(g.next() % 3 - 1);
        const float z = static_cast<float>(g.next() % 3 - 1);
        const float y = static_cast<float>(g.next() % 3 - 1);
        const float x = static_cast<float>(g.next() % 3 - 1);
        const float n = std::sqrt(w * w + x * x + y * y + z * z);
        // Four zeros cannot be normalised, so the ship gets the fallback orientation, whose z is
        // 1.
        if (n == 0.0f) {
            EXPECT_EQ(ship.orientation.z, 1.0f);
        } else {
            EXPECT_NEAR(ship.orientation.x, x / n, 1e-6);
            EXPECT_NEAR(ship.orientation.y, y / n, 1e-6);
            EXPECT_NEAR(ship.orientation.z, z / n, 1e-6);
            EXPECT_NEAR(ship.orientation.w, w / n, 1e-6);
        }
        EXPECT_EQ(ship.alive, 1);
        EXPECT_EQ(ship.health, 1.0f);
        EXPECT_EQ(ship.speed, 0.0f);
        EXPECT_EQ(ship.thrust, 0.0f);
        EXPECT_EQ(ship.yawRate, 0.0f);
        EXPECT_EQ(ship.pitchRate, 0.0f);
        EXPECT_EQ(ship.rollRate, 0.0f);
    }
    // Slots past the wave's count are reset as well, but left free.
    for (int i = 3; i < EnemyFleet::Capacity; ++i) {
        EXPECT_EQ(fleet.ships[i].alive, 0);
        EXPECT_EQ(fleet.ships[i].health, 1.0f);
        EXPECT_EQ(fleet.ships[i].speed, 0.0f);
    }
    // Equal states mean that exactly 3 x 7 = 21 draws were made, none of them for the free slots.
    EXPECT_EQ(Random::state(), g.state());
    EXPECT_EQ(fleet.clock, 0.0f);
    // Translation is in the last row of the matrix. The nose is +z, so -0.55 puts the flame behind
    // the hull.
    EXPECT_EQ(fleet.flameOffset.m[3][2], -0.55f);
    EXPECT_EQ(fleet.flameOffset.m[0][0], 1.0f);
}

TEST(EnemyFleetSpawnTest, EmptyWaveDrawsNothingAndLeavesNoShip) {
    EnemyFleet fleet;
    // A leftover ship with negative health shows that even an empty wave clears the table.
    fleet.ships[4].alive = 1;
    fleet.ships[4].health = -1.0f;
    Random::reset(777);
    fleet.spawnWave(0);
    EXPECT_EQ(Random::state(), 777u);
    for (const EnemyShip& ship : fleet.ships) {
        EXPECT_EQ(ship.alive, 0);
        EXPECT_EQ(ship.health, 1.0f);
    }
    // With no ship alive the distance comes back as 10000, so a caller that looks for a near ship
    // finds none.
    EXPECT_EQ(fleet.nearestDistance(Vec3{1.0f, 2.0f, 3.0f}), 10000.0f);
}

TEST(EnemyFleetSpawnTest, CountAboveTheTablePlacesEight) {
    EnemyFleet fleet;
    fleet.wobble = Vec3{1.0f, 2.0f, 3.0f};
    fleet.clock = 4.0f;
    Random::reset(99);
    ReferenceRandom g{99};
    fleet.spawnWave(1000);
    // Eight ships of seven draws each make 56. A count that was not limited to the table would
    // leave the generator in a later state.
    for (int i = 0; i < 8 * 7; ++i) g.next();
    EXPECT_EQ(Random::state(), g.state());
    for (const EnemyShip& ship : fleet.ships) EXPECT_EQ(ship.alive, 1);
    // What follows the table is untouched.
    EXPECT_EQ(fleet.wobble.x, 1.0f);
    EXPECT_EQ(fleet.wobble.z, 3.0f);
    EXPECT_EQ(fleet.flareMesh, nullptr);
}

TEST(EnemyFleetSpawnTest, DegenerateDrawsGiveTheOriginAndTheFallbackOrientation) {
    // All three position draws 25: the direction is zero and the ship starts at the origin.
    const uint32_t atOrigin = findState(3, [](const std::vector<int>& d) {
        return d[0] % 50 == 25 && d[1] % 50 == 25 && d[2] % 50 == 25;
    });
    EnemyFleet fleet;
    Random::reset(atOrigin);
    fleet.spawnWave(1);
    EXPECT_EQ(fleet.ships[0].position.x, 0.0f);
    EXPECT_EQ(fleet.ships[0].position.y, 0.0f);
    EXPECT_EQ(fleet.ships[0].position.z, 0.0f);

    // All four orientation draws 0: the fallback (0, 0, 1, 0).
    const uint32_t flat = findState(7, [](const std::vector<int>& d) {
        return d[3] % 3 == 1 && d[4] % 3 == 1 && d[5] % 3 == 1 && d[6] % 3 == 1;
    });
    // The same fleet is used again, so the second wave also has to replace the ship left at the
    // origin.
    Random::reset(flat);
    fleet.spawnWave(1);
    // This fallback is a half turn about z: the nose still points along +z, while the ship's right
    // and up are reversed.
    const Quat& q = fleet.ships[0].orientation;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 1.0f);
    EXPECT_EQ(q.w, 0.0f);
    // The search put no condition on the three position draws, so this holds only because the
    // state it finds does not also give a zero direction.
    EXPECT_NEAR(length(fleet.ships[0].position), 240.0f, 1e-3);
}

// One alive ship in a chosen slot, flown for one frame.
class EnemySteeringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The empty wave frees every slot and sets the clock to 0, so the ship a test places is
        // the only one that flies, and wobble values can be worked out from a single dt.
        Random::reset();
        fleet.spawnWave(0);
        for (float& c : lasers.cooldown) c = 1.0f;  // every gun ready
    }

    // Puts a fresh ship in the slot, dropping the rates, speed and health left by an earlier case.
    // Other slots are not cleared, so a test that loops over cases must keep to one slot to have a
    // single ship alive.
    EnemyShip& place(int slot, Vec3 position, Quat orientation = Quat{}) {
        EnemyShip& ship = fleet.ships[slot];
        ship = EnemyShip{};
        ship.position = position;
        ship.orientation = orientation;
        ship.alive = 1;
        return ship;
    }

    // The orders of the one alive ship after one update.
    SteerOrders fly(Vec3 player, Mat44 shipRotation = identity(), float shipSpeed = 0.0f, float difficulty = 1.0f,
                    bool playerAlive = false, SoundCue* fireSound = nullptr) {
        // The fleet has one orders field, not one per ship, so it describes the placed ship only
        // while no other is alive. The player counts as dead unless a test says otherwise, which
        // keeps guns silent in the steering cases.
        fleet.update(dt, player, shipRotation, lasers, fireSound, shipSpeed, difficulty, playerAlive);
        return fleet.orders;
    }

    // A ship's speed is the distance covered in one update, not per second: at 0.5 it moves 0.5.
    // With frames of 0.02 s there are 50 in a second, which is the factor the tests use to turn
    // speeds into velocities.
    const float dt = 0.02f;
    EnemyFleet fleet;
    LaserBank lasers;
};

struct OrderCase {
    const char* name;
    Vec3 chaseOffset;  // the chase point (64 behind the player) relative to the ship
    SteerOrders expected;
};

// Builds the expected orders from one letter each: capitals for yaw, pitch, thrust and shooting,
// small letters for roll. An unknown letter is skipped without a failure, so a mistyped set just
// lacks that order.
SteerOrders makeOrders(const char* set) {
    SteerOrders o;
    for (const char* c = set; *c != 0; ++c) {
        switch (*c) {
            case 'L': o.yawLeft = 1; break;
            case 'R': o.yawRight = 1; break;
            case 'U': o.pitchUp = 1; break;
            case 'D': o.pitchDown = 1; break;
            case 'r': o.rollRight = 1; break;
            case 'l': o.rollLeft = 1; break;
            case 'A': o.accelerate = 1; break;
            case 'S': o.shoot = 1; break;
            default: break;
        }
    }
    return o;
}

void expectOrders(const SteerOrders& got, const SteerOrders& want) {
    EXPECT_EQ(got.yawLeft, want.yawLeft) << "yawLeft";
    EXPECT_EQ(got.yawRight, want.yawRight) << "yawRight";
    EXPECT_EQ(got.pitchUp, want.pitchUp) << "pitchUp";
    EXPECT_EQ(got.pitchDown, want.pitchDown) << "pitchDown";
    EXPECT_EQ(got.rollRight, want.rollRight) << "rollRight";
    EXPECT_EQ(got.rollLeft, want.rollLeft) << "rollLeft";
    EXPECT_EQ(got.accelerate, want.accelerate) << "accelerate";
    EXPECT_EQ(got.shoot, want.shoot) << "shoot";
}

// Each pair of orders changes over half a unit to the right of or above the ship: x = 0 gives
// left, 0.5 neither and 30 right. Far begins at exactly 64 from the ship and adds roll. Thrust
// needs the chase point more than 64 away from a point one unit ahead of the nose: an offset of 65
// leaves exactly 64 and gives none, 65.5 leaves 64.5 and does. A chase point behind gets no thrust
// at any of the distances tried. In the near cases the target is the player, not the chase point.
TEST_F(EnemySteeringTest, FarAndNearCasesSteerTowardsTheirTarget) {
    // The ship sits at the origin looking along +z; the player's ship is unrotated, so the
    // chase point is the player's position minus 64 along z.
    const OrderCase cases[] = {
        {"far, straight ahead", {0, 0, 100}, makeOrders("AlLD")},
        {"far, one unit ahead is exactly 64 away", {0, 0, 65}, makeOrders("lLD")},
        {"far, one unit ahead is 64.5 away", {0, 0, 65.5f}, makeOrders("AlLD")},
        {"far at exactly 64: still rolls", {0, 0, 64}, makeOrders("lLD")},
        {"far, every pair at equal distance", {0.5f, 0.5f, 100}, makeOrders("A")},
        {"far, right and above", {30, 20, 100}, makeOrders("ArRU")},
        {"far, left and below", {-30, -20, 100}, makeOrders("AlLD")},
        {"far, behind", {0, 0, -100}, makeOrders("lLD")},
        {"near at 63.99: no roll, no thrust", {0, 0, 63.99f}, makeOrders("LD")},
        {"near, on the chase point", {0, 0, 0}, makeOrders("LD")},
        {"near, player right and above", {20, 10, -30}, makeOrders("RU")},
        {"near, every pair at equal distance", {0.5f, 0.5f, -14}, makeOrders("")},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The update before has turned the ship and given it rates, so each case starts with a new
        // one.
        place(0, Vec3{});
        const Vec3 player = c.chaseOffset + Vec3{0.0f, 0.0f, 64.0f};
        expectOrders(fly(player), c.expected);
    }
}

TEST_F(EnemySteeringTest, CloseToThePlayerTheShipBreaksAway) {
    struct Case {
        const char* name;
        Vec3 player;  // relative to the ship at the origin, looking along +z
        SteerOrders expected;
    };
    // With the player 10 ahead, the chase point is 54 behind the ship. That would be the near
    // case, which never rolls here, so the roll order shows that the ship breaks away; at 24 the
    // roll is gone. With the player 10 to the right, the chase point is (10, 0, -64), about 64.8
    // away, so the far case applies and the ship rolls right.
    const Case cases[] = {
        {"10 ahead: roll left, yaw left, pitch down", {0, 0, 10}, makeOrders("lLD")},
        {"23.99 ahead", {0, 0, 23.99f}, makeOrders("lLD")},
        {"24 ahead is not close", {0, 0, 24}, makeOrders("LD")},
        {"1.2 ahead: every pair turns the other way", {0, 0, 1.2f}, makeOrders("rRU")},
        {"sqrt 3 ahead: the roll pair is equal", {0, 0, std::sqrt(3.0f)}, makeOrders("LD")},
        // Beside the ship the dot product with the nose is 0: the far case stands.
        {"10 to the right", {10, 0, 0}, makeOrders("rRD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(0, Vec3{});
        expectOrders(fly(c.player), c.expected);
    }
}

TEST_F(EnemySteeringTest, NearCaseSteersAtThePredictedPointWhateverTheDifficulty) {
    // The player is slightly to the ship's left but flies to the right at 100 units per
    // second; the chase point is within 64 units, so the ship aims where the player will be.
    const float heading = std::atan2(0.6f, 0.8f);
    // The player's nose is (0.6, 0, 0.8), so the chase point is (-38.4, 0, -11.2), about 44.8 from
    // the ship. The player is about 40.3 away, too far for a break-away. A bolt at 100 units per
    // second needs about 0.4 s for that, in which the player moves some 24 units to the right,
    // well past the ship's x of 5.
    const Mat44 shipRotation = rotationY(heading);
    const Vec3 player{0.0f, 0.0f, 40.0f};
    place(0, Vec3{5.0f, 0.0f, 0.0f});
    // Difficulty 0 leaves the aim test without any refinement, yet the steering must still lead
    // the target.
    const SteerOrders orders = fly(player, shipRotation, 2.0f, 0.0f);
    EXPECT_EQ(orders.yawRight, 1);
    EXPECT_EQ(orders.yawLeft, 0);
    // No roll and no thrust confirms that the near case was taken.
    EXPECT_EQ(orders.rollLeft + orders.rollRight + orders.accelerate, 0);
}

TEST_F(EnemySteeringTest, AimTestUsesDifficultyTimesSixIterations) {
    // The player, 50 ahead, flies sideways at 150 units per second, faster than the bolt
    // (100 units per second from a ship at rest): each refinement moves the aim point well
    // beyond the 0.995 cone of the one before, up to the third.
    const Vec3 player{0.0f, 0.0f, 50.0f};
    const Mat44 shipRotation = rotationY(1.5707964f);
    const float shipSpeed = 3.0f;
    Vec3 playerVelocity;
    {
        const Vec3 z{0.0f, 0.0f, 1.0f};
        D3DXVec3TransformCoord(&playerVelocity, &z, &shipRotation);
        playerVelocity = playerVelocity * shipSpeed * 50.0f;
    }
    std::vector<Vec3> aims{player};
    // Each aim point is where the player will be after the bolt's flight time to the point before.
    // From (0, 0, 50) the time is 0.5 s and the next point is (75, 0, 50); that one is about 90.1
    // away, so the third lies near (135, 0, 50). Seen from the ship, the directions are about 0,
    // 56, 70 and 77 degrees, while a cosine of 0.995 allows under 6.
    for (int k = 0; k < 4; ++k) {
        const float t = length(aims.back()) / 100.0f;
        aims.push_back(player + playerVelocity * t);
    }

    struct Case {
        float difficulty;
        int iterations;
    };
    // The product is cut down to a whole number: 0.16 x 6 = 0.96 gives 0, 0.17 x 6 = 1.02 gives 1
    // and 0.4 x 6 = 2.4 gives 2. A negative difficulty counts as 0 iterations.
    const Case cases[] = {{0.1f, 0}, {0.16f, 0}, {-1.0f, 0}, {0.17f, 1}, {0.4f, 2}};
    for (const Case& c : cases) {
        for (int k = 0; k <= 3; ++k) {
            SCOPED_TRACE(::testing::Message() << "difficulty " << c.difficulty << ", nose at aim " << k);
            place(2, Vec3{}, headingY(std::atan2(aims[k].x, aims[k].z)));
            fly(player, shipRotation, shipSpeed, c.difficulty, true);
            // Checks the order, not a bolt, because a ship whose gun is cooling still gets the
            // order to shoot. Only the nose direction that matches the iteration count may set it.
            EXPECT_EQ(fleet.orders.shoot, k == c.iterations ? 1 : 0);
        }
    }
}

TEST_F(EnemySteeringTest, AlignedShipFiresThroughTheBankWithSoundAndRecoil) {
    std::vector<std::string> log;
    test::CueProbe sound(&log, "laser");
    EnemyShip& ship = place(3, Vec3{}, Quat{});
    ship.speed = 0.5f;
    const SteerOrders orders = fly(Vec3{0.0f, 0.0f, 10.0f}, identity(), 0.0f, 1.0f, true, sound.cue());
    expectOrders(orders, makeOrders("SlLD"));

    int fired = 0;
    for (const LaserBolt& bolt : lasers.bolts) {
        if (bolt.alive == 0) continue;
        ++fired;
        EXPECT_EQ(bolt.owner, 4);  // ship 3 fires as shooter 4
        // (2 + 0.5) x 50 = 125: the bolt takes the speed the ship had before its recoil. Taken
        // after the recoil it would be 124.5.
        EXPECT_NEAR(bolt.velocity.z, 125.0f, 1e-4);
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"laser:stop", "laser:rewind", "laser:play"}));
    // The recoil came before the move: 0.49 along the nose, then damping.
    EXPECT_EQ(ship.position.z, 0.5f - 0.01f);
    // No thrust was ordered, so the speed changes only by the recoil of 0.01 and by the damping of
    // one frame, 0.98.
    EXPECT_EQ(ship.speed, (0.5f - 0.01f) * (1.0f - dt));

    // The gun is still cooling: no bolt, no sound, no recoil; a dead player is not shot at.
    log.clear();
    // The speed is kept for the comparison below, and the ship goes back to the origin so that the
    // player is 10 ahead again. The slight turn from the first frame keeps the player inside the
    // aiming cone.
    const float speed = ship.speed;
    ship.position = Vec3{};
    fly(Vec3{0.0f, 0.0f, 10.0f}, identity(), 0.0f, 1.0f, true, sound.cue());
    EXPECT_EQ(fleet.orders.shoot, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ship.speed, speed * (1.0f - dt));
    // Only the playerAlive flag differs from the call before, so it alone takes the shoot order
    // away.
    fly(Vec3{0.0f, 0.0f, 10.0f}, identity(), 0.0f, 1.0f, false, sound.cue());
    EXPECT_EQ(fleet.orders.shoot, 0);
}

TEST_F(EnemySteeringTest, OrdersTurnTheShipWithThePlayersSigns) {
    // Chase point ahead and to the left: yaw left, roll left, pitch down, accelerate.
    EnemyShip& ship = place(0, Vec3{});
    const SteerOrders orders = fly(Vec3{-30.0f, 0.0f, 164.0f}, identity(), 0.0f, 0.8f);
    expectOrders(orders, makeOrders("AlLD"));

    const float turnDamping = 1.0f - 4.5f * dt;
    // Yaw left and pitch down are positive rates, roll left is negative. The order adds dt / 12,
    // about 0.00167, and damping by 0.91 in the same frame leaves about 0.00152. Turning does not
    // depend on difficulty. These are exact float comparisons, so regrouping the terms can change
    // the last bit and fail the test.
    EXPECT_EQ(ship.yawRate, dt / 12.0f * turnDamping);
    EXPECT_EQ(ship.pitchRate, dt / 12.0f * turnDamping);
    EXPECT_EQ(ship.rollRate, -(dt * 0.1f) * turnDamping);
    // Thrust does scale with difficulty: 0.02 x 0.8 x 0.025 = 0.0004. It is added to the speed
    // before both are damped, so a ship that was at rest ends with equal thrust and speed.
    const float thrust = dt * 0.8f * 0.025f;
    EXPECT_EQ(ship.thrust, thrust * (1.0f - dt));
    EXPECT_EQ(ship.speed, thrust * (1.0f - dt));
    EXPECT_EQ(ship.position.z, 0.0f);  // moved with the speed before this frame's thrust

    const Vec3 nose = noseOf(ship.orientation);
    EXPECT_LT(nose.x, 0.0f);  // turned left
    EXPECT_LT(nose.y, 0.0f);  // pitched down
    Mat44 r;
    D3DXMatrixRotationQuaternion(&r, &ship.orientation);
    EXPECT_GT(r.m[0][1], 0.0f);  // right wing up: rolled left
}

TEST_F(EnemySteeringTest, ShipWithoutOrdersMovesAlongItsNoseAndSlowsDown) {
    // Every pair compares equal and the player is neither close nor in reach of the guns.
    EnemyShip& ship = place(5, Vec3{}, Quat{});
    ship.speed = 0.5f;
    ship.thrust = 0.1f;
    // The chase point is (0.5, 0.5, 50), within 64, so the near case gives neither roll nor
    // thrust. The player stands still, so the aim point is the player's own position, half a unit
    // to the right and above, where yaw and pitch are undecided.
    expectOrders(fly(Vec3{0.5f, 0.5f, 114.0f}), SteerOrders{});
    EXPECT_EQ(ship.position.x, 0.0f);
    EXPECT_EQ(ship.position.y, 0.0f);
    EXPECT_EQ(ship.position.z, 0.5f);
    // The thrust joins the speed after the move and before the damping: (0.5 + 0.1) x 0.98 =
    // 0.588, while the position above advanced by the old 0.5.
    EXPECT_EQ(ship.speed, (0.5f + 0.1f) * (1.0f - dt));
    EXPECT_EQ(ship.thrust, 0.1f * (1.0f - dt));
    EXPECT_EQ(ship.orientation.w, 1.0f);

    // The shared wobble follows the fleet's clock.
    EXPECT_EQ(fleet.clock, dt);
    // The clock moves on before the wobble is worked out; otherwise y would be exactly 0 after the
    // first frame. The amplitude is 1/60 of a unit on each axis.
    EXPECT_NEAR(fleet.wobble.x, std::cos(1.45 * dt) / 60.0, 1e-7);
    EXPECT_NEAR(fleet.wobble.y, std::sin(2.03 * dt) / 60.0, 1e-7);
    EXPECT_NEAR(fleet.wobble.z, std::cos(1.78 * dt) / 60.0, 1e-7);
}

TEST_F(EnemySteeringTest, LeashMovesShipsBeyond256ToTheFarSide) {
    const Vec3 player{5.0f, -3.0f, 7.0f};
    struct Case {
        Vec3 offset;
        bool moved;
    };
    const Case cases[] = {
        {{256.0f, 0.0f, 0.0f}, false},
        {{255.5f, 0.0f, 0.0f}, false},
        {{256.5f, 0.0f, 0.0f}, true},
        {{0.0f, 0.0f, -256.5f}, true},
        {{0.0f, 300.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset.x << " " << c.offset.y << " " << c.offset.z);
        EnemyShip& ship = place(1, player + c.offset);
        const Vec3 before = ship.position;
        // The ship is at rest and moves with its speed from before this frame's thrust, so only
        // the leash can change its position here.
        fly(player);
        if (!c.moved) {
            EXPECT_EQ(ship.position.x, before.x);
            EXPECT_EQ(ship.position.y, before.y);
            EXPECT_EQ(ship.position.z, before.z);
            continue;
        }
        // The offset is mirrored through the player and shortened by 2%. A ship at 256.5 lands at
        // 251.37, inside the leash, so it is not thrown back on the next update; a full mirror
        // image would still be outside. From 300 it lands at 294.
        const Vec3 d = before - player;
        EXPECT_EQ(ship.position.x, player.x - d.x * 0.98f);
        EXPECT_EQ(ship.position.y, player.y - d.y * 0.98f);
        EXPECT_EQ(ship.position.z, player.z - d.z * 0.98f);
    }
    place(1, player + Vec3{256.5f, 0.0f, 0.0f});
    fly(player);
    EXPECT_NEAR(length(fleet.ships[1].position - player), 251.37f, 1e-3);
    EXPECT_LT(fleet.ships[1].position.x, player.x);
}

TEST(EnemyFleetDamageTest, BlastDamageFallsOffToNothingAt64) {
    struct Case {
        float distance;
        uint32_t divisor;
        float loss;
        bool reported;
    };
    // The loss falls in a straight line from 0.5 at the centre to 0 at 64 and is then divided: at
    // 32 with a divisor of 2 it is 0.5 x 0.5 / 2 = 0.125. The return value is a separate matter:
    // the 0.03125 lost at 60 is taken from the health but not reported.
    const Case cases[] = {
        {0.0f, 1, 0.5f, true},        {0.0f, 4, 0.125f, true},  {32.0f, 2, 0.125f, true},
        {60.0f, 1, 0.03125f, false},  {64.0f, 1, 0.0f, false},  {70.0f, 1, 0.0f, false},
        {0.0f, 0, 0.5f, true},  // a divisor of 0 counts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "distance " << c.distance << " divisor " << c.divisor);
        EnemyFleet fleet;
        fleet.ships[6].position = Vec3{1.0f, 2.0f, 3.0f};
        fleet.ships[6].alive = 0;  // the flag is not examined
        EXPECT_EQ(fleet.applyBlastDamage(6, 1.0f, 2.0f, 3.0f + c.distance, c.divisor), c.reported);
        EXPECT_FLOAT_EQ(fleet.ships[6].health, 1.0f - c.loss);
    }
}

TEST(EnemyFleetDamageTest, SlotsOutsideTheTableAreNeverTouched) {
    EnemyFleet fleet;
    fleet.spawnWave(0);
    fleet.clock = 2.5f;
    // The slot is unsigned, so the last value is what -1 turns into. Slot 8 is the first one past
    // the table.
    for (uint32_t slot : {8u, 9u, 255u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(fleet.applyBlastDamage(slot, 0.0f, 0.0f, 0.0f, 1));
        fleet.applyRecoil(slot);
    }
    for (const EnemyShip& ship : fleet.ships) {
        EXPECT_EQ(ship.health, 1.0f);
        EXPECT_EQ(ship.speed, 0.0f);
    }
    EXPECT_EQ(fleet.clock, 2.5f);
    // Slot 7 is the last valid one. Recoil is not held at zero, so a ship at rest gets a small
    // backward speed.
    fleet.applyRecoil(7);
    EXPECT_EQ(fleet.ships[7].speed, -0.01f);
}

TEST(EnemyFleetDamageTest, NearestDistanceCountsOnlyAliveShips) {
    EnemyFleet fleet;
    fleet.ships[0].position = Vec3{0.0f, 0.0f, 3.0f};  // free: ignored
    fleet.ships[2].position = Vec3{0.0f, 30.0f, 0.0f};
    fleet.ships[2].alive = 1;
    fleet.ships[7].position = Vec3{0.0f, 0.0f, -20.0f};
    fleet.ships[7].alive = 1;
    EXPECT_EQ(fleet.nearestDistance(Vec3{}), 20.0f);
    // Once the nearer ship is gone the next one counts, which shows that the distance is worked
    // out afresh from the alive flags.
    fleet.ships[7].alive = 0;
    EXPECT_EQ(fleet.nearestDistance(Vec3{}), 30.0f);
}

class EnemyFleetDrawTest : public test::RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        fleet.device = device;
        fleet.mesh = makeMesh();
        fleet.materialBuffer = makeMaterials(2);
        // This points into the buffer's memory, so materialBuffer has to live as long as materials
        // is used.
        fleet.materials = static_cast<D3DXMATERIAL*>(fleet.materialBuffer->GetBufferPointer());
        fleet.materialCount = 2;
        // The second material has no texture, so drawing must cope with a null entry.
        fleet.textures.reset(new IDirect3DTexture8*[2]{makeTexture(), nullptr});
        for (auto* part : {&fleet.flareMesh, &fleet.targetMarkerMesh, &fleet.leadMarkerMesh}) {
            *part = std::make_unique<MeshObject>();
            (*part)->device = device;
            (*part)->mesh = makeMesh();
            (*part)->materialBuffer = makeMaterials(1);
            (*part)->materials = static_cast<D3DXMATERIAL*>((*part)->materialBuffer->GetBufferPointer());
            (*part)->materialCount = 1;
        }
        // Besides freeing the ships, the empty wave sets flameOffset, which the flame transforms
        // in these tests depend on.
        fleet.spawnWave(0);
    }
    void TearDown() override {
        // The meshes, buffers and texture were made through the base fixture, so they are given
        // back before it is torn down.
        fleet.releaseResources();
        RecordingFixture::TearDown();
    }

    // The world transforms in force at each DrawIndexedPrimitive.
    std::vector<Mat44> drawTransforms() const {
        // Gives one matrix per draw call, in log order, so an index here matches the same index in
        // the list of draw calls.
        std::vector<Mat44> out;
        for (size_t i : device->indicesOf(DeviceOp::DrawIndexedPrimitive)) {
            Mat44 m;
            EXPECT_TRUE(device->transformBefore(i, D3DTS_WORLD, &m));
            out.push_back(m);
        }
        return out;
    }
    // Keeps the order and any repeats of the state changes, so a test can compare the whole
    // sequence and not just the final values.
    std::vector<std::pair<uint32_t, uint32_t>> renderStates() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (size_t i : device->indicesOf(DeviceOp::SetRenderState))
            out.emplace_back(device->calls()[i].args[0], device->calls()[i].args[1]);
        return out;
    }

    EnemyFleet fleet;
};

void expectMatrix(const Mat44& got, const Mat44& want) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(got.m[r][c], want.m[r][c]) << r << "," << c;
}

TEST_F(EnemyFleetDrawTest, DrawsVisibleShipsWithTheirFlameAndRestoresStates) {
    // With an identity view-projection a point at z = 0.5 has a margin of 0.5 x 1.5 x 3, so
    // it is on screen exactly when |x| < 3.25.
    const Mat44 viewProj = identity();
    // The margin of 2.25 comes on top of the usual limit of 1, which makes 3.25. The first two
    // ships stand on either side of that limit, the third is behind the view and the fourth is
    // visible but not alive.
    struct Placed {
        Vec3 position;
        BYTE alive;
        bool drawn;
    };
    const Placed placed[] = {
        {{3.24f, 0.0f, 0.5f}, 1, true},  {{3.25f, 0.0f, 0.5f}, 1, false}, {{0.0f, 0.0f, -0.1f}, 1, false},
        {{0.0f, 0.0f, 0.5f}, 0, false},  {{0.0f, -1.0f, 0.5f}, 1, true},
    };
    // Each ship gets its own heading and speed, so a transform or flame taken from the wrong ship
    // shows up in the comparison.
    for (int i = 0; i < 5; ++i) {
        fleet.ships[i].position = placed[i].position;
        fleet.ships[i].alive = placed[i].alive;
        fleet.ships[i].orientation = headingY(0.25f * static_cast<float>(i));
        fleet.ships[i].speed = 0.1f * static_cast<float>(i + 1);
    }
    // draw adds the wobble to the hull and flame positions. It is set by hand here because no
    // update runs in this test.
    fleet.wobble = Vec3{0.01f, -0.02f, 0.03f};

    Random::reset(4242);
    ReferenceRandom g{4242};
    device->clearLog();
    fleet.draw(viewProj);

    std::vector<Mat44> expected;
    std::vector<std::pair<uint32_t, uint32_t>> states;
    for (int i = 0; i < 5; ++i) {
        if (!placed[i].drawn) continue;
        const EnemyShip& ship = fleet.ships[i];
        Mat44 r, t, world;
        D3DXMatrixRotationQuaternion(&r, &ship.orientation);
        D3DXMatrixTranslation(&t, ship.position.x + 0.01f, ship.position.y - 0.02f, ship.position.z + 0.03f);
        D3DXMatrixMultiply(&world, &r, &t);
        expected.push_back(world);  // hull subset 0
        expected.push_back(world);  // hull subset 1
        // The flame is 2 to 2.475 times the speed: at 0.1 a remainder of 10 gives 0.2 + 0.025 =
        // 0.225. The reference draw is taken only for visible ships, since a culled one must not
        // use up a random number.
        const float s = 2.0f * ship.speed + static_cast<float>(g.next() % 20) * 0.025f * ship.speed;
        Mat44 scale, offset, flame;
        D3DXMatrixScaling(&scale, s, s, s);
        D3DXMatrixTranslation(&offset, 0.0f, 0.0f, -0.55f);
        // The order matters: the offset follows the scale, so the flame's origin stays 0.55 behind
        // the ship however long it is, and the rotation follows the offset, so the flame swings
        // round with the tail.
        D3DXMatrixMultiply(&flame, &scale, &offset);
        D3DXMatrixMultiply(&flame, &flame, &r);
        D3DXMatrixMultiply(&flame, &flame, &t);
        expected.push_back(flame);
        // The first six calls come before the flame, the other five after it. The flame is added
        // to the picture and does not write depth, so it hides nothing drawn later. The blend
        // factors are not set back; they have no effect while blending is off.
        const std::pair<uint32_t, uint32_t> perShip[] = {
            {D3DRS_LIGHTING, FALSE},        {D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR},
            {D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_ZBIAS, 16},
            {D3DRS_ZWRITEENABLE, FALSE},    {D3DRS_ALPHABLENDENABLE, TRUE},
            {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ALPHABLENDENABLE, FALSE},
            {D3DRS_LIGHTING, TRUE},         {D3DRS_ZWRITEENABLE, TRUE},
            {D3DRS_ZBIAS, 0},
        };
        states.insert(states.end(), std::begin(perShip), std::end(perShip));
    }

    const std::vector<Mat44> got = drawTransforms();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        expectMatrix(got[i], expected[i]);
    }
    EXPECT_EQ(renderStates(), states);
    // One flame draw per drawn ship, none for the culled ones.
    EXPECT_EQ(Random::state(), g.state());
    // The hull's materials come before its subsets; the flame's state block sits between.
    const auto draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
    const auto stateCalls = device->indicesOf(DeviceOp::SetRenderState);
    // Two ships are drawn, each with two hull subsets and one flame.
    ASSERT_EQ(draws.size(), 6u);
    EXPECT_LT(draws[1], stateCalls[0]);
    EXPECT_LT(stateCalls[5], draws[2]);
    EXPECT_LT(draws[2], stateCalls[6]);
    EXPECT_EQ(device->countOf(DeviceOp::SetMaterial), 6u);  // 2 hull + 1 flame, per ship
    EXPECT_EQ(device->renderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device->renderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
}

TEST_F(EnemyFleetDrawTest, ShipAtRestHasNoFlameAndMissingMeshesDrawNothing) {
    fleet.ships[0].alive = 1;
    fleet.ships[0].position = Vec3{0.0f, 0.0f, 0.5f};
    fleet.ships[0].speed = 0.0f;
    device->clearLog();
    fleet.draw(identity());
    const std::vector<Mat44> got = drawTransforms();
    // The flame is still submitted as the third draw, but scaled to zero size.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].m[0][0], 0.0f);
    EXPECT_EQ(got[2].m[2][2], 0.0f);

    fleet.releaseResources();
    Random::reset(5);
    device->clearLog();
    fleet.draw(identity());
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 0u);
    // Releasing the meshes does not free the ship, so draw still goes through its full block of
    // eleven state changes.
    EXPECT_EQ(device->countOf(DeviceOp::SetRenderState), 11u);
    EXPECT_NE(Random::state(), 5u);  // the flame still draws its length
}

TEST_F(EnemyFleetDrawTest, TargetMarkersSitOnDistantShipsAndTheirInterceptPoints) {
    Mat44 viewProj;
    // With a right angle of view and a square aspect the edge of the picture is at |x| = z, so a
    // ship at x = 200 and z = 40 is well outside. It flies along +x, which takes its intercept
    // point even further out.
    D3DXMatrixPerspectiveFovLH(&viewProj, 1.5707964f, 1.0f, 1.0f, 1000.0f);
    const Vec3 player{};
    const Mat44 shipRotation = rotationY(0.3f);
    const float shipSpeed = 0.4f;

    struct Placed {
        Vec3 position;
        int markers;  // how many of the two markers are drawn
    };
    const Placed placed[] = {
        {{0.0f, 0.0f, 40.0f}, 2},
        {{0.0f, 0.0f, 16.0f}, 2},    // exactly 16 away still has markers
        {{0.0f, 0.0f, 15.99f}, 0},   // closer than 16: none
        {{200.0f, 0.0f, 40.0f}, 0},  // far to the side: both culled
    };
    for (int i = 0; i < 4; ++i) {
        fleet.ships[i].position = placed[i].position;
        fleet.ships[i].alive = 1;
        fleet.ships[i].orientation = headingY(1.5707964f);  // flying along +x
        fleet.ships[i].speed = 0.5f;
    }
    device->clearLog();
    Random::reset(3);
    fleet.drawTargetMarkers(viewProj, player, shipRotation, shipSpeed);
    // Markers must not use random numbers, or drawing them would change the later course of the
    // game.
    EXPECT_EQ(Random::state(), 3u);

    Vec3 forward;
    const Vec3 z{0.0f, 0.0f, 1.0f};
    D3DXVec3TransformCoord(&forward, &z, &shipRotation);
    // A bolt from the player's ship travels along its nose at (2 + 0.4) x 50 = 120 units per
    // second.
    const Vec3 boltVelocity = forward * (2.0f + shipSpeed) * 50.0f;
    const float boltSpeed = length(boltVelocity);

    std::vector<Mat44> expected;
    for (int i = 0; i < 4; ++i) {
        if (placed[i].markers == 0) continue;
        const EnemyShip& ship = fleet.ships[i];
        Mat44 s, facing, t, world;
        D3DXMatrixScaling(&s, 0.25f, 0.25f, 0.25f);
        // Both markers are drawn at a quarter of their size and turned with the player's ship, not
        // with the ship they mark.
        D3DXMatrixMultiply(&facing, &s, &shipRotation);
        D3DXMatrixTranslation(&t, ship.position.x, ship.position.y, ship.position.z);
        D3DXMatrixMultiply(&world, &facing, &t);
        expected.push_back(world);

        const Vec3 velocity = noseOf(ship.orientation) * 0.5f * 50.0f;
        Vec3 aim = ship.position;
        // The aim starts at the ship and is refined six times from the flight time to the last
        // estimate. The first ship moves at 25 units per second and is 40 away, so the first step
        // gives 40 / 120 x 25, about 8.3 along x, and the next about 8.5.
        for (int k = 0; k < 6; ++k) aim = ship.position + velocity * (length(aim - player) / boltSpeed);
        D3DXMatrixTranslation(&t, aim.x, aim.y, aim.z);
        D3DXMatrixMultiply(&world, &facing, &t);
        expected.push_back(world);
    }
    const std::vector<Mat44> got = drawTransforms();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        // The intercept point builds up rounding over its six steps, so these entries are compared
        // with a fixed tolerance.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[i].m[r][c], expected[i].m[r][c], 1e-4);
    }
    // The lead marker of the first ship sits ahead of it along +x.
    ASSERT_GE(got.size(), 2u);
    EXPECT_GT(got[1].m[3][0], 1.0f);
    EXPECT_EQ(device->countOf(DeviceOp::SetRenderState), 0u);
}

}  // namespace
}  // namespace zarnith
