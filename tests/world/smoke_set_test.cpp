// Smoke puffs: emission into the lowest free slot with one random turn, per-frame drift,
// ageing out after 2 seconds, and the darkening billboards as the device sees them.
#include "world/smoke_set.h"
#include "world/drawn_object_fixture.h"

#include "platform/random.h"

#include <gtest/gtest.h>

#include <iterator>

namespace zarnith {
namespace {

using test::DrawnObjectFixture;
using test::expectMatrixEq;
using test::ReferenceRandom;

// D3DX treats vectors as rows, so the third row is where +z ends up: a quarter turn gives (1, 0,
// 0), the nose along +x.
Mat44 rotationY(float angle) {
    Mat44 m;
    D3DXMatrixRotationY(&m, angle);
    return m;
}

TEST(SmokeSetTest, EmitTakesOneDrawForTheTurnAndStartsAtTheEmitter) {
    const uint32_t start = 12345u;
    Random::reset(start);
    ReferenceRandom expected(start);
    SmokeSet smoke;
    // Taking slot 0 sends the two emissions to slots 1 and 2, the lowest free ones.
    smoke.puffs[0].alive = 1;
    // Nose along +x, 0.5 units per frame.
    smoke.emit(1.0f, 2.0f, 3.0f, rotationY(1.5707964f), 0.5f);
    smoke.emit(4.0f, 5.0f, 6.0f, rotationY(0.0f), 0.0f);

    const SmokePuff& first = smoke.puffs[1];
    EXPECT_EQ(first.alive, 1);
    EXPECT_EQ(first.age, 0.0f);
    // One of 31 angles from 0 to 6.0 in steps of 0.2, just short of a full turn of 6.28. A draw of
    // 45 gives 45 % 31 = 14, so 2.8 radians.
    EXPECT_EQ(first.angle, static_cast<float>(expected.next() % 31) * 0.2f);
    EXPECT_EQ(first.position.x, 1.0f);
    EXPECT_EQ(first.position.y, 2.0f);
    EXPECT_EQ(first.position.z, 3.0f);
    // Speed times the nose direction. The float quarter turn is not exact, so its cosine is a tiny
    // value near zero and the check needs a tolerance.
    EXPECT_NEAR(first.velocity.x, 0.5f, 1e-6);
    EXPECT_NEAR(first.velocity.z, 0.0f, 1e-6);

    const SmokePuff& second = smoke.puffs[2];
    EXPECT_EQ(second.angle, static_cast<float>(expected.next() % 31) * 0.2f);
    EXPECT_EQ(Random::state(), expected.state());
}

TEST(SmokeSetTest, FullTableDropsTheEmissionWithoutADraw) {
    SmokeSet smoke;
    Random::reset(7u);
    for (int i = 0; i < SmokeSet::Capacity; ++i) smoke.emit(0.0f, 0.0f, 0.0f, rotationY(0.0f), 0.0f);
    for (const SmokePuff& p : smoke.puffs) EXPECT_EQ(p.alive, 1);
    const uint32_t before = Random::state();
    // With no slot free, emit must give up before drawing a random number, or later draws would
    // shift. An x of 9 would betray an overwritten puff.
    smoke.emit(9.0f, 9.0f, 9.0f, rotationY(0.0f), 0.0f);
    EXPECT_EQ(Random::state(), before);
    for (const SmokePuff& p : smoke.puffs) EXPECT_EQ(p.position.x, 0.0f);

    // Once the oldest has aged out, its slot is the one reused.
    smoke.puffs[5].age = 1.9f;
    // 1.9 + 0.15 passes the limit of 2, while the other puffs are just 0.15 old, so slot 5 becomes
    // the single free slot.
    smoke.update(0.15f);
    EXPECT_EQ(smoke.puffs[5].alive, 0);
    EXPECT_EQ(smoke.puffs[6].alive, 1);
    smoke.emit(9.0f, 9.0f, 9.0f, rotationY(0.0f), 0.0f);
    EXPECT_EQ(smoke.puffs[5].alive, 1);
    EXPECT_EQ(smoke.puffs[5].position.x, 9.0f);
}

TEST(SmokeSetTest, PuffsDriftPerFrameSlowingWhileAlive) {
    SmokeSet smoke;
    smoke.emit(0.0f, 0.0f, 0.0f, rotationY(0.0f), 1.0f);
    smoke.emit(5.0f, 0.0f, 0.0f, rotationY(0.0f), 0.0f);
    // The frame time ages the puffs but does not scale their motion.
    smoke.update(0.5f);
    // The puff moves by its full velocity first and is slowed to 0.995 of it afterwards; the other
    // order would give 0.995 here. The second update adds the slowed 0.995, making 1.995, although
    // its frame time is far shorter.
    EXPECT_FLOAT_EQ(smoke.puffs[0].position.z, 1.0f);
    EXPECT_FLOAT_EQ(smoke.puffs[0].velocity.z, 0.995f);
    EXPECT_FLOAT_EQ(smoke.puffs[0].age, 0.5f);
    smoke.update(0.02f);
    EXPECT_FLOAT_EQ(smoke.puffs[0].position.z, 1.995f);
    // Emitted at rest, it stays where it was.
    EXPECT_EQ(smoke.puffs[1].position.x, 5.0f);
    EXPECT_EQ(smoke.puffs[1].position.z, 0.0f);
}

TEST(SmokeSetTest, PuffOfAgeExactlyTwoLivesUntilTheNextUpdate) {
    SmokeSet smoke;
    smoke.emit(0.0f, 0.0f, 0.0f, rotationY(0.0f), 1.0f);
    // 1.5 + 0.5 is exact in floats, so the age lands on 2.0 precisely and tests the boundary: a
    // puff is freed once its age is above 2, not at 2.
    smoke.puffs[0].age = 1.5f;
    smoke.update(0.5f);
    ASSERT_EQ(smoke.puffs[0].age, 2.0f);
    EXPECT_EQ(smoke.puffs[0].alive, 1);
    const float velocity = smoke.puffs[0].velocity.z;
    smoke.update(0.02f);
    EXPECT_EQ(smoke.puffs[0].alive, 0);
    // Freed in this update: it moved once more, without slowing.
    EXPECT_EQ(smoke.puffs[0].velocity.z, velocity);
}

using SmokeSetDrawTest = DrawnObjectFixture;

TEST_F(SmokeSetDrawTest, PuffsGrowAndDarkenWithAgeUnderTheTextureFactor) {
    SmokeSet smoke;
    smoke.device = device;
    smoke.mesh = makeMesh();
    smoke.smokeTexture = makeTexture();
    // Each of the three low bytes of the factor is 255 - 128 x age, cut to a whole number and held
    // at 0 from below. The top byte stays 0.
    const struct {
        float age;
        float angle;
        DWORD factor;
    } cases[] = {
        {0.0f, 0.0f, 0x00FFFFFFu},  // fresh: half a unit across, full brightness
        {0.5f, 0.2f, 0x00BFBFBFu},  // 255 - 64 = 191
        {1.0f, 6.0f, 0x007F7F7Fu},  // 127
        {1.99f, 1.0f, 0x00000000u}, // 0.28 truncates to 0
        {2.0f, 3.0f, 0x00000000u},  // -1 clamps to 0
    };
    int slot = 3;
    for (const auto& c : cases) {
        SmokePuff& p = smoke.puffs[slot++];
        p.alive = 1;
        p.age = c.age;
        p.angle = c.angle;
        // slot has already advanced, so the puff in slot 3 sits at x = 0.4 and the one in slot 7
        // at 0.8. Distinct positions let the matrices identify the puffs.
        p.position = Vec3{0.1f * static_cast<float>(slot), 0.0f, 0.5f};
    }
    const Mat44 billboard = rotationY(0.7f);
    // Differs from both values draw sets, so the closing check shows that draw ends on
    // D3DTA_DIFFUSE and does not put back what it found.
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->clearLog();
    smoke.draw(identity(), billboard);

    const auto& calls = device->calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().op, DeviceOp::SetTextureStageState);
    EXPECT_EQ(calls.front().args[1], D3DTSS_COLORARG2);
    EXPECT_EQ(calls.front().args[2], D3DTA_TFACTOR);
    EXPECT_EQ(calls[1].op, DeviceOp::SetTexture);
    EXPECT_EQ(calls[1].object, smoke.smokeTexture);
    EXPECT_EQ(calls.back().op, DeviceOp::SetTextureStageState);
    EXPECT_EQ(calls.back().args[2], D3DTA_DIFFUSE);
    EXPECT_EQ(device->textureStageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);

    // Matching these counts with the number of cases also shows that draw sets no render state
    // beyond one factor per puff.
    const std::vector<DeviceCall> factors = callsOf(DeviceOp::SetRenderState);
    const std::vector<DeviceCall> worlds = callsOf(DeviceOp::SetTransform);
    ASSERT_EQ(factors.size(), std::size(cases));
    ASSERT_EQ(worlds.size(), std::size(cases));
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), std::size(cases));
    slot = 3;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SmokePuff& p = smoke.puffs[slot++];
        EXPECT_EQ(factors[i].args[0], D3DRS_TEXTUREFACTOR);
        EXPECT_EQ(factors[i].args[1], cases[i].factor) << "age " << cases[i].age;
        const float size = 2.0f * cases[i].age + 0.5f;
        Mat44 turn;
        D3DXMatrixRotationZ(&turn, cases[i].angle);
        // Products apply from left to right: scale, spin about the puff's own z axis, billboard
        // turn, then move. Translation comes last so the rotations cannot swing the puff around
        // the origin.
        expectMatrixEq(worlds[i].matrix(),
                       product(product(product(scaling(size), turn), billboard),
                               translation(p.position.x, p.position.y, p.position.z)));
    }
    smoke.releaseResources();
}

TEST_F(SmokeSetDrawTest, CullingRadiusIsThePuffsSize) {
    SmokeSet smoke;
    smoke.device = device;
    smoke.mesh = makeMesh();
    // At depth 0.5 under the identity the margin is 1.5 x size: a fresh puff (0.5) is in
    // view while |x| < 1.75, one of age 1 (2.5) while |x| < 4.75.
    const struct {
        float x;
        float age;
        bool drawn;
    } cases[] = {{1.74f, 0.0f, true}, {1.75f, 0.0f, false}, {4.7f, 1.0f, true}, {4.75f, 1.0f, false}};
    for (const auto& c : cases) {
        smoke.clear();
        smoke.puffs[0].alive = 1;
        smoke.puffs[0].age = c.age;
        smoke.puffs[0].position = Vec3{c.x, 0.0f, 0.5f};
        device->clearLog();
        smoke.draw(identity(), identity());
        // A puff exactly on the limit counts as out of view.
        EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), c.drawn ? 1u : 0u) << c.x << " " << c.age;
    }
    smoke.releaseResources();
}

}  // namespace
}  // namespace zarnith
