// Satellites: placement draws and counts, the leash at 256 units, and drawing of the live
// ones that may be on screen.
#include "world/satellite_set.h"

#include "platform/random.h"
#include "render/recording_fixture.h"
#include "support/reference_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace zarnith {
namespace {

// Given to both Random and ReferenceRandom, so that their states can be compared after the same
// number of draws.
constexpr uint32_t Seed = 424242u;

using test::ReferenceRandom;

TEST(SatellitePlaceTest, PlacesOnASphereOf64FromThreeDrawsEach) {
    SatelliteSet set;
    set.alive[6] = 1;  // from an earlier wave
    Random::reset(Seed);
    set.place(3);

    ReferenceRandom ref(Seed);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The first draw ends up in z and the third in x, so the order of these three lines
        // matters. A draw of 0 gives -1 and 255 gives 127/128, just short of 1.
        const double a = (ref.below(256) - 128) / 128.0;
        const double b = (ref.below(256) - 128) / 128.0;
        const double c = (ref.below(256) - 128) / 128.0;
        const double length = std::sqrt(a * a + b * b + c * c);
        EXPECT_EQ(set.alive[i], 1);
        // Dividing by the length puts the point on the unit sphere before it is scaled to 64. The
        // tolerance allows for the reference being worked out in doubles.
        EXPECT_NEAR(set.positions[i].x, c / length * 64.0, 1e-4);
        EXPECT_NEAR(set.positions[i].y, b / length * 64.0, 1e-4);
        EXPECT_NEAR(set.positions[i].z, a / length * 64.0, 1e-4);
    }
    // Equal states show that place took nine draws, three for each satellite.
    EXPECT_EQ(Random::state(), ref.state());
    for (int i = 3; i < SatelliteSet::Capacity; ++i) EXPECT_EQ(set.alive[i], 0) << i;
}

TEST(SatellitePlaceTest, CountsAreCutToTheTable) {
    struct Case {
        int32_t count;
        int placed;
    };
    const Case cases[] = {{12, 8}, {8, 8}, {1, 1}, {0, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SatelliteSet set;
        // Starting from a full table shows that slots past the count are freed, even when the
        // count is zero or negative.
        for (BYTE& alive : set.alive) alive = 1;
        Random::reset(Seed);
        set.place(c.count);
        int alive = 0;
        for (BYTE slot : set.alive) alive += slot;
        EXPECT_EQ(alive, c.placed);
        ReferenceRandom ref(Seed);
        // Draws follow the cut count: asking for 12 takes 24 draws, not 36, and a negative count
        // takes none.
        for (int i = 0; i < 3 * c.placed; ++i) ref.below(256);
        EXPECT_EQ(Random::state(), ref.state());
        for (int i = 0; i < c.placed; ++i) {
            const Vec3& p = set.positions[i];
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 64.0, 1e-4);
        }
    }
}

TEST(SatelliteUpdateTest, LeashMovesAFarSatelliteToTheOppositeSide) {
    struct Case {
        const char* name;
        Vec3 satellite;
        Vec3 player;
        bool moved;
    };
    // The leash acts beyond 256 and not at it, on the straight-line distance from the player. The
    // diagonal case is offset by (-210, 190, 14), about 283.5 long, though no single axis reaches
    // 256.
    const Case cases[] = {
        {"exactly 256", {256.0f, 0.0f, 0.0f}, {}, false},
        {"exactly 256 from the player", {5.0f, 0.0f, 256.0f - 7.0f}, {5.0f, 0.0f, -7.0f}, false},
        {"300 along +x", {300.0f, 0.0f, 0.0f}, {}, true},
        {"diagonal from the player", {-200.0f, 190.0f, 10.0f}, {10.0f, 0.0f, -4.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SatelliteSet set;
        set.positions[2] = c.satellite;  // dead slots are kept near the player too
        set.alive[5] = 1;
        set.positions[5] = c.satellite;
        set.update(c.player);
        for (int slot : {2, 5}) {
            const Vec3& p = set.positions[slot];
            if (!c.moved) {
                EXPECT_EQ(p.x, c.satellite.x);
                EXPECT_EQ(p.y, c.satellite.y);
                EXPECT_EQ(p.z, c.satellite.z);
                continue;
            }
            // The offset from the player is reversed and cut to 98%. For the diagonal case x
            // becomes 10 - 0.98 x (-210) = 215.8.
            EXPECT_EQ(p.x, c.player.x - 0.98f * (c.satellite.x - c.player.x));
            EXPECT_EQ(p.y, c.player.y - 0.98f * (c.satellite.y - c.player.y));
            EXPECT_EQ(p.z, c.player.z - 0.98f * (c.satellite.z - c.player.z));
        }
    }
    SatelliteSet set;
    set.positions[0] = Vec3{300.0f, 0.0f, 0.0f};
    set.update(Vec3{});
    // Worked by hand, apart from the formula above: 0 - 0.98 x 300. Slot 0 is free here and is
    // moved all the same.
    EXPECT_FLOAT_EQ(set.positions[0].x, -294.0f);
}

class SatelliteDrawTest : public test::RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        set.device = device;
        set.mesh = makeMesh();
        set.materialBuffer = makeMaterials(2);
        // Points into materialBuffer's memory, so it is valid no longer than the buffer is held.
        set.materials = static_cast<D3DXMATERIAL*>(set.materialBuffer->GetBufferPointer());
        set.materialCount = 2;
        set.textures.reset(new IDirect3DTexture8*[2]{nullptr, nullptr});
        D3DXMatrixIdentity(&identity);
        // Drops whatever the setup logged, so the counts in the tests cover their own calls.
        device->clearLog();
    }
    void TearDown() override {
        // The set holds resources made through the fixture, so they go before the base tears down.
        set.release();
        RecordingFixture::TearDown();
    }
    SatelliteSet set;
    Mat44 identity;
};

TEST_F(SatelliteDrawTest, DrawsLiveOnScreenSatellitesUnrotatedWithAllMaterials) {
    // Identity view-projection, depth 0.5: on screen while x < 1 + 1.5 x 10 = 16.
    set.alive[1] = 1;
    set.positions[1] = Vec3{15.9f, -2.0f, 0.5f};
    set.alive[3] = 1;
    set.positions[3] = Vec3{16.0f, 0.0f, 0.5f};  // just outside the margin
    set.positions[4] = Vec3{0.0f, 0.0f, 0.5f};   // free
    set.alive[6] = 1;
    set.positions[6] = Vec3{0.0f, 1.0f, 0.25f};
    set.draw(identity);

    const auto transforms = device->indicesOf(DeviceOp::SetTransform);
    // Slots 1 and 6 pass; slot 3 is culled and slot 4 is not alive. Fatal on mismatch because the
    // loop indexes both entries.
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(device->countOf(DeviceOp::SetMaterial), 4u);  // both materials of each
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 4u);
    const float expected[2][3] = {{15.9f, -2.0f, 0.5f}, {0.0f, 1.0f, 0.25f}};
    for (size_t i = 0; i < 2; ++i) {
        const DeviceCall& call = device->calls()[transforms[i]];
        EXPECT_EQ(call.args[0], static_cast<uint32_t>(D3DTS_WORLD));
        Mat44 translation;
        // A bare translation to compare with element by element, so a turn or scale in the world
        // matrix would show.
        D3DXMatrixTranslation(&translation, expected[i][0], expected[i][1], expected[i][2]);
        const Mat44 world = call.matrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(world.m[r][c], translation.m[r][c]) << i << ":" << r << c;
    }
}

TEST_F(SatelliteDrawTest, AMissingMeshStillLeavesTheSatellitesInTheTable) {
    // TearDown releases the set once more, so release has to cope with a set already emptied.
    set.release();
    set.alive[0] = 1;
    set.positions[0] = Vec3{0.0f, 0.0f, 0.5f};
    set.draw(identity);
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 0u);
    EXPECT_EQ(set.alive[0], 1);
}

}  // namespace
}  // namespace zarnith
