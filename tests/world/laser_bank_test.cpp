// Laser bolts: the rate limit per shooter, alternating guns, slot choice and recycling,
// retirement past 384 units, and the billboards as the device sees them.
#include "world/laser_bank.h"
#include "world/drawn_object_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zarnith {
namespace {

using test::DrawnObjectFixture;
using test::expectMatrixEq;

// With no rotation the nose points along +z and the right gun lies on +x.
Mat44 identityRotation() {
    Mat44 m;
    D3DXMatrixIdentity(&m);
    return m;
}

// A bank whose shooters have all waited long enough to fire.
struct ReadyBank : LaserBank {
    // No bolt is alive yet, so this only raises each timer to 1.0, well over the 0.1 a shot needs.
    ReadyBank() { update(1.0f); }
};

// The timer counts up from the last shot, and fire accepts it from 0.1 on. 0.099999994f is the
// float just below 0.1f, so the two middle rows pin the comparison to "at least".
TEST(LaserBankTest, CooldownRefusesBelowOneTenthOfASecond) {
    const struct {
        float cooldown;
        bool fires;
    } cases[] = {{0.0f, false}, {0.099999994f, false}, {0.1f, true}, {0.25f, true}};
    for (const auto& c : cases) {
        LaserBank bank;
        bank.cooldown[0] = c.cooldown;
        EXPECT_EQ(bank.fire(Vec3{}, identityRotation(), 0.0f, 0), c.fires) << "cooldown " << c.cooldown;
        EXPECT_EQ(bank.bolts[0].alive != 0, c.fires);
        if (c.fires) {
            EXPECT_EQ(bank.cooldown[0], 0.0f);
            // A second shot in the same frame is refused.
            EXPECT_FALSE(bank.fire(Vec3{}, identityRotation(), 0.0f, 0));
            EXPECT_EQ(bank.bolts[1].alive, 0);
        }
    }
}

TEST(LaserBankTest, ShootersKeepTheirOwnTimersAndGuns) {
    ReadyBank bank;
    EXPECT_TRUE(bank.fire(Vec3{}, identityRotation(), 0.0f, 0));
    EXPECT_TRUE(bank.fire(Vec3{}, identityRotation(), 0.0f, 3));
    EXPECT_EQ(bank.bolts[0].owner, 0);
    EXPECT_EQ(bank.bolts[1].owner, 3);
    // Both started on the right gun.
    EXPECT_FLOAT_EQ(bank.bolts[0].position.x, 0.4f);
    EXPECT_FLOAT_EQ(bank.bolts[1].position.x, 0.4f);
    // The side flips after a shot: 1 is the right gun, -1 the left. Shooter 1 has not fired and
    // keeps its 1.
    EXPECT_EQ(bank.gunSide[0], -1);
    EXPECT_EQ(bank.gunSide[3], -1);
    EXPECT_EQ(bank.gunSide[1], 1);
    EXPECT_FALSE(bank.fire(Vec3{}, identityRotation(), 0.0f, 3));
}

TEST(LaserBankTest, BoltsLeaveAheadOfAlternatingGunsAlongTheShootersNose) {
    // Turned a quarter about y: the nose points along +x and the right wing along -z.
    Mat44 rotation;
    D3DXMatrixRotationY(&rotation, 1.5707964f);
    const Vec3 from{10.0f, 20.0f, 30.0f};
    LaserBank bank;
    for (int shot = 0; shot < 3; ++shot) {
        bank.cooldown[0] = 0.1f;  // ready again without moving the earlier bolts
        ASSERT_TRUE(bank.fire(from, rotation, 1.0f, 0)) << "shot " << shot;
    }
    // Expected guns in firing order. The side offset is 0.4 along the wing, which points to -z
    // here, so the shots start at z 29.6, 30.4 and 29.6, each one unit ahead of the ship at x 11.
    const float sides[3] = {1.0f, -1.0f, 1.0f};
    for (int shot = 0; shot < 3; ++shot) {
        const LaserBolt& b = bank.bolts[shot];
        EXPECT_NEAR(b.position.x, 11.0f, 1e-5) << "shot " << shot;
        EXPECT_NEAR(b.position.y, 20.0f, 1e-5);
        EXPECT_NEAR(b.position.z, 30.0f - 0.4f * sides[shot], 1e-5);
        // 50 x (2 + shooter speed) units per second along the nose, nothing sideways.
        EXPECT_NEAR(b.velocity.x, 150.0f, 1e-4);
        EXPECT_NEAR(b.velocity.y, 0.0f, 1e-4);
        EXPECT_NEAR(b.velocity.z, 0.0f, 1e-4);
        EXPECT_FLOAT_EQ(b.speed, std::sqrt(b.velocity.x * b.velocity.x + b.velocity.z * b.velocity.z));
        EXPECT_EQ(b.travelled, 0.0f);
    }
}

TEST(LaserBankTest, FirstShotAfterARestoreIsFromTheRightGun) {
    LaserBank bank;
    bank.gunSide[0] = -1;
    bank.loadResources();  // no device: the loads fail, the timers and guns still reset
    // The timer is zero after a load, so even the first shot must wait until update has added 0.1.
    EXPECT_FALSE(bank.fire(Vec3{}, identityRotation(), 0.0f, 0));
    bank.update(0.1f);
    ASSERT_TRUE(bank.fire(Vec3{}, identityRotation(), 0.0f, 0));
    EXPECT_FLOAT_EQ(bank.bolts[0].position.x, 0.4f);
    EXPECT_FLOAT_EQ(bank.bolts[0].position.z, 1.0f);
    EXPECT_FLOAT_EQ(bank.bolts[0].velocity.z, 100.0f);
}

// Slot 2 is a gap between bolts in flight. Filling it and leaving slot 4 empty shows that the
// search starts from the bottom rather than going on after the last bolt.
TEST(LaserBankTest, NewBoltTakesTheLowestFreeSlot) {
    ReadyBank bank;
    bank.bolts[0].alive = 1;
    bank.bolts[1].alive = 1;
    bank.bolts[3].alive = 1;
    ASSERT_TRUE(bank.fire(Vec3{}, identityRotation(), 0.0f, 2));
    EXPECT_EQ(bank.bolts[2].alive, 1);
    EXPECT_EQ(bank.bolts[2].owner, 2);
    EXPECT_EQ(bank.bolts[4].alive, 0);
}

TEST(LaserBankTest, FullTableOverwritesTheFarthestFlownLowestSlotFirst) {
    ReadyBank bank;
    for (int i = 0; i < LaserBank::Capacity; ++i) {
        bank.bolts[i].alive = 1;
        bank.bolts[i].owner = 5;
        // The values run from 0 to 49, so the two bolts at 300 tie for the farthest and only their
        // slot order can decide.
        bank.bolts[i].travelled = static_cast<float>(i % 50);
    }
    bank.bolts[100].travelled = 300.0f;
    bank.bolts[200].travelled = 300.0f;
    ASSERT_TRUE(bank.fire(Vec3{}, identityRotation(), 0.0f, 0));
    EXPECT_EQ(bank.bolts[100].owner, 0);
    EXPECT_EQ(bank.bolts[100].travelled, 0.0f);
    EXPECT_EQ(bank.bolts[200].owner, 5);

    // Readies shooter 0 again. The bolt in slot 100 has then flown just 10 units, so slot 200 is
    // the farthest.
    bank.update(0.1f);
    ASSERT_TRUE(bank.fire(Vec3{}, identityRotation(), 0.0f, 0));
    EXPECT_EQ(bank.bolts[200].owner, 0);
}

// The limit is checked against the distance as it stood when the update began; the bolt then moves
// whether or not it was retired. A bolt can thus end an update beyond 384 and live until the next,
// as the row with 383.9 does.
TEST(LaserBankTest, RetiresInTheFirstUpdateThatFindsItPastTheLimit) {
    const struct {
        float travelled;
        bool aliveAfterFirst;
        bool aliveAfterSecond;
    } cases[] = {
        {383.9f, true, false},  // 385.9 after the first update, retired by the second
        {382.0f, true, true},   // 384.0 exactly is not past the limit
        {384.5f, false, false},
    };
    for (const auto& c : cases) {
        LaserBank bank;
        LaserBolt& b = bank.bolts[7];
        b.alive = 1;
        b.position = Vec3{1.0f, 2.0f, 3.0f};
        b.velocity = Vec3{0.0f, 0.0f, 100.0f};
        // Kept equal to the velocity's length, as fire leaves it: 0.02 seconds adds 2.0 to both z
        // and travelled.
        b.speed = 100.0f;
        b.travelled = c.travelled;
        bank.update(0.02f);
        EXPECT_EQ(b.alive != 0, c.aliveAfterFirst) << c.travelled;
        // The bolt moves in the update that retires it.
        EXPECT_FLOAT_EQ(b.position.z, 5.0f);
        EXPECT_FLOAT_EQ(b.travelled, c.travelled + 2.0f);
        bank.update(0.02f);
        EXPECT_EQ(b.alive != 0, c.aliveAfterSecond) << c.travelled;
    }
}

// clear only frees the slots. Positions stay in the table, and the timers go on: shooter 0
// restarted from 0 and reaches 0.5, shooter 15 has not fired and goes from 1.0 to 1.5.
TEST(LaserBankTest, ClearEmptiesTheTableWhileCooldownsKeepGrowing) {
    ReadyBank bank;
    ASSERT_TRUE(bank.fire(Vec3{}, identityRotation(), 0.0f, 0));
    const Vec3 before = bank.bolts[0].position;
    bank.clear();
    bank.update(0.5f);
    for (const LaserBolt& b : bank.bolts) EXPECT_EQ(b.alive, 0);
    EXPECT_EQ(bank.bolts[0].position.z, before.z);  // a free slot does not move
    EXPECT_FLOAT_EQ(bank.cooldown[0], 0.5f);
    EXPECT_FLOAT_EQ(bank.cooldown[15], 1.5f);
}

TEST(LaserBankTest, ShootersOutsideTheTableNeverFire) {
    ReadyBank bank;
    // -1 and 16 lie just outside the table of 16 and the other two far outside. The bank is ready,
    // so only the range check can refuse them, and it must do so before touching a timer or gun.
    for (int32_t shooter : {-1, 16, 1000, INT32_MIN}) {
        EXPECT_FALSE(bank.fire(Vec3{}, identityRotation(), 0.0f, shooter)) << shooter;
    }
    for (const LaserBolt& b : bank.bolts) EXPECT_EQ(b.alive, 0);
    for (int i = 0; i < LaserBank::Shooters; ++i) EXPECT_EQ(bank.gunSide[i], 1);
}

using LaserBankDrawTest = DrawnObjectFixture;

TEST_F(LaserBankDrawTest, EachBoltInViewIsAScaledBillboardInItsOwnersColour) {
    LaserBank bank;
    bank.device = device;
    bank.flareMesh = makeMesh();
    bank.laserTexture = makeTexture();
    bank.enemyLaserTexture = makeTexture();
    // With the identity as view-projection a bolt at depth 0.5 is in view while |x| < 2.5.
    const struct {
        Vec3 position;
        int32_t owner;
        bool drawn;
    } bolts[] = {
        {{0.0f, 0.0f, 0.5f}, 0, true},   {{2.4f, 0.0f, 0.5f}, 3, true},  {{2.5f, 0.0f, 0.5f}, 0, false},
        {{0.0f, -2.5f, 0.5f}, 3, false}, {{0.0f, 0.0f, 0.0f}, 0, false}, {{0.0f, 2.4f, 0.5f}, 8, true},
    };
    int slot = 0;
    for (const auto& b : bolts) {
        bank.bolts[slot].alive = 1;
        bank.bolts[slot].position = b.position;
        bank.bolts[slot].owner = b.owner;
        // Every second slot stays free, so draw has to skip gaps rather than stop at the first.
        slot += 2;
    }
    Mat44 billboard;
    D3DXMatrixRotationY(&billboard, 0.3f);

    device->clearLog();
    bank.draw(identity(), billboard);

    const std::vector<DeviceCall> textures = callsOf(DeviceOp::SetTexture);
    const std::vector<DeviceCall> worlds = callsOf(DeviceOp::SetTransform);
    const std::vector<DeviceCall> draws = callsOf(DeviceOp::DrawIndexedPrimitive);
    size_t n = 0;
    for (const auto& b : bolts) {
        if (!b.drawn) continue;
        ASSERT_LT(n, textures.size());
        // Owner 0 has its own colour; the other owners, here 3 and 8, share the second.
        EXPECT_EQ(textures[n].object, b.owner == 0 ? bank.laserTexture : bank.enemyLaserTexture);
        EXPECT_EQ(worlds[n].args[0], D3DTS_WORLD);
        // Scale, then billboard, then move. Scaling after the move would double the bolt's
        // position too.
        expectMatrixEq(worlds[n].matrix(),
                       product(product(scaling(2.0f), billboard), translation(b.position.x, b.position.y, b.position.z)));
        ++n;
    }
    // No calls are left over, so a bolt out of view costs neither a texture nor a transform.
    EXPECT_EQ(textures.size(), n);
    EXPECT_EQ(worlds.size(), n);
    // One face of subset 0 per bolt.
    ASSERT_EQ(draws.size(), n);
    for (const DeviceCall& d : draws) {
        EXPECT_EQ(d.result, S_OK);
        EXPECT_EQ(d.args[4], 1u);
    }
    // Blending and depth belong to the caller.
    EXPECT_EQ(device->countOf(DeviceOp::SetRenderState), 0u);

    bank.releaseResources();
}

TEST_F(LaserBankDrawTest, MissingFilesDrawUntexturedOrNotAtAll) {
    LaserBank bank;
    bank.device = device;
    bank.bolts[0].alive = 1;
    bank.bolts[0].position = Vec3{0.0f, 0.0f, 0.5f};
    device->clearLog();
    bank.draw(identity(), identity());
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 0u);

    bank.flareMesh = makeMesh();
    device->clearLog();
    bank.draw(identity(), identity());
    ASSERT_EQ(device->countOf(DeviceOp::SetTexture), 1u);
    // Null is bound explicitly, so the bolt does not pick up a texture left by an earlier draw.
    EXPECT_EQ(device->lastCallOf(DeviceOp::SetTexture)->object, nullptr);
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 1u);
    bank.releaseResources();
}

}  // namespace
}  // namespace zarnith
