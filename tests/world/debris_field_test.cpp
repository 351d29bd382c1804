// The debris cloud: its scatter draws, the wrap to the far side past 64 units, and the
// pieces as the device sees them.
#include "world/debris_field.h"
#include "world/drawn_object_fixture.h"

#include "platform/random.h"

#include <gtest/gtest.h>

#include <iterator>

namespace zarnith {
namespace {

using test::DrawnObjectFixture;
using test::expectMatrixEq;
using test::ReferenceRandom;

// Both generators start from the same seed, so the expected values follow scatter() draw by draw.
// Remainders of 0 to 63 become whole coordinates from -32 to 31. Drawing the axes in another order
// would keep that range but give other positions, which the exact comparisons catch.
TEST(DebrisFieldTest, ScatterDrawsXYZForEachPieceInTurn) {
    const uint32_t start = 99u;
    Random::reset(start);
    ReferenceRandom expected(start);
    DebrisField debris;
    debris.scatter();
    for (int i = 0; i < DebrisField::PieceCount; ++i) {
        const float x = static_cast<float>(expected.next() % 64 - 32);
        const float y = static_cast<float>(expected.next() % 64 - 32);
        const float z = static_cast<float>(expected.next() % 64 - 32);
        EXPECT_EQ(debris.positions[i].x, x) << "piece " << i;
        EXPECT_EQ(debris.positions[i].y, y) << "piece " << i;
        EXPECT_EQ(debris.positions[i].z, z) << "piece " << i;
        EXPECT_GE(x, -32.0f);
        EXPECT_LE(x, 31.0f);
    }
    // Equal states show that scatter() made three draws per piece and no others.
    EXPECT_EQ(Random::state(), expected.state());
}

TEST(DebrisFieldTest, PiecesBeyond64UnitsMoveToTheOppositeSide) {
    // A centre away from the origin tells offsets measured from the centre apart from plain
    // positions.
    const Vec3 centre{10.0f, -5.0f, 2.0f};
    const struct {
        Vec3 offset;
        Vec3 after;
    } cases[] = {
        {{64.0f, 0.0f, 0.0f}, {64.0f, 0.0f, 0.0f}},  // exactly 64 stays
        {{64.5f, 0.0f, 0.0f}, {-63.21f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, -70.0f}, {0.0f, 0.0f, 68.6f}},
        {{40.0f, 40.0f, 40.0f}, {-39.2f, -39.2f, -39.2f}},  // 69.3 along the diagonal
        {{30.0f, 30.0f, 30.0f}, {30.0f, 30.0f, 30.0f}},
    };
    DebrisField debris;
    for (size_t i = 0; i < std::size(cases); ++i) debris.positions[i] = centre + cases[i].offset;
    debris.recentre(centre);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(debris.positions[i].x, centre.x + cases[i].after.x, 1e-4) << "case " << i;
        EXPECT_NEAR(debris.positions[i].y, centre.y + cases[i].after.y, 1e-4) << "case " << i;
        EXPECT_NEAR(debris.positions[i].z, centre.z + cases[i].after.z, 1e-4) << "case " << i;
    }
}

// Scattered coordinates lie within 32 of the origin, so no piece is farther out than 32 x sqrt(3)
// = 55.4, short of the 64 that moves it. The comparison is exact, so even a tiny drift over the
// hundred calls would show.
TEST(DebrisFieldTest, PiecesNeverMoveWhileTheShipRests) {
    Random::reset(3u);
    DebrisField debris;
    debris.scatter();
    Vec3 before[DebrisField::PieceCount];
    for (int i = 0; i < DebrisField::PieceCount; ++i) before[i] = debris.positions[i];
    for (int frame = 0; frame < 100; ++frame) debris.recentre(Vec3{});
    for (int i = 0; i < DebrisField::PieceCount; ++i) {
        EXPECT_EQ(debris.positions[i].x, before[i].x);
        EXPECT_EQ(debris.positions[i].y, before[i].y);
        EXPECT_EQ(debris.positions[i].z, before[i].z);
    }
}

using DebrisFieldDrawTest = DrawnObjectFixture;

TEST_F(DebrisFieldDrawTest, EveryVisiblePieceDrawsAllSubsetsWithTheFirstMaterial) {
    DebrisField debris;
    fill(debris, 3);
    // Under the identity a piece at depth 0.5 is in view while |x| < 13 (radius 8).
    for (Vec3& p : debris.positions) p = Vec3{0.0f, 0.0f, -1.0f};
    // The other pieces are parked out of view at depth -1, so these three decide the result: piece
    // 2 is just inside the limit, piece 5 is exactly on it and is left out, and piece 9 is well
    // inside.
    debris.positions[2] = Vec3{12.9f, 0.0f, 0.5f};
    debris.positions[5] = Vec3{13.0f, 0.0f, 0.5f};
    debris.positions[9] = Vec3{0.0f, -3.0f, 0.25f};

    device->clearLog();
    debris.draw(identity());

    const std::vector<DeviceCall> worlds = callsOf(DeviceOp::SetTransform);
    ASSERT_EQ(worlds.size(), 2u);
    expectMatrixEq(worlds[0].matrix(), translation(12.9f, 0.0f, 0.5f));
    expectMatrixEq(worlds[1].matrix(), translation(0.0f, -3.0f, 0.25f));
    const std::vector<DeviceCall> materials = callsOf(DeviceOp::SetMaterial);
    // Material and texture are set once per piece and not once per subset, so there are two of
    // each against six draws.
    ASSERT_EQ(materials.size(), 2u);
    for (const DeviceCall& m : materials) EXPECT_EQ(m.material().Diffuse.r, 1.0f);  // entry 0
    const std::vector<DeviceCall> textures = callsOf(DeviceOp::SetTexture);
    ASSERT_EQ(textures.size(), 2u);
    for (const DeviceCall& t : textures) EXPECT_EQ(t.object, debris.texture(0));
    // Three subsets of one face each, per piece.
    const std::vector<DeviceCall> draws = callsOf(DeviceOp::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 6u);
    for (const DeviceCall& d : draws) EXPECT_EQ(d.result, S_OK);
    debris.release();
}

// The device is set and all pieces are in view, so the lack of a mesh is what stops the drawing.
// It has to do so before a material is set.
TEST_F(DebrisFieldDrawTest, WithoutAMeshNothingIsDrawn) {
    DebrisField debris;
    debris.device = device;
    for (Vec3& p : debris.positions) p = Vec3{0.0f, 0.0f, 0.5f};
    device->clearLog();
    debris.draw(identity());
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 0u);
    EXPECT_EQ(device->countOf(DeviceOp::SetMaterial), 0u);
}

}  // namespace
}  // namespace zarnith
