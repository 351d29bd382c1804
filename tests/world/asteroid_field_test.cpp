// The asteroid field: the order of the random draws of every spawn, the slot-table rules,
// tumbling per frame, the leash at 256 units, the nearest distance, and what draw and the
// target markers hand the device.
#include "world/asteroid_field.h"

#include "platform/random.h"
#include "render/recording_fixture.h"
#include "support/reference_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zarnith {
namespace {

using test::ReferenceRandom;

// Random and ReferenceRandom both start from this value, so they stay in step as long as the field
// takes the same draws in the same order.
constexpr uint32_t Seed = 0x1234567u;

// Compares exactly, without a tolerance, so expected values must be computed with the same float
// steps as the field uses.
void expectVec(const Vec3& actual, float x, float y, float z) {
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
}

// Tumble, shape and class draws shared by every spawn, checked against the reference.
void expectSpinAndShape(const Asteroid& a, ReferenceRandom& ref, bool randomClass, uint32_t sizeClass) {
    // The axis is drawn z first and x last. Named locals fix that order, since C++ leaves the
    // order of function arguments open. A component runs from -0.25 to 0.245.
    const int axisZ = ref.below(100);
    const int axisY = ref.below(100);
    const int axisX = ref.below(100);
    expectVec(a.spinAxis, (axisX - 50) * 0.005f, (axisY - 50) * 0.005f, (axisZ - 50) * 0.005f);
    EXPECT_EQ(a.alive, 1);
    EXPECT_EQ(a.meshKind, ref.below(4));
    // Only the chosen side of the conditional runs, so a fixed class takes no draw: six draws in
    // this helper then, seven with a random class.
    EXPECT_EQ(a.sizeClass, randomClass ? static_cast<uint32_t>(ref.below(5) + 1) : sizeClass);
    // Whole radians from 0 to 5, so a new asteroid starts below a full turn.
    EXPECT_EQ(a.spinAngle, static_cast<float>(ref.below(6)));
    // From about -0.1667 to 0.1633 radians per update.
    EXPECT_EQ(a.spinRate, (ref.below(100) - 50) * 0.0033333334f);
}

// Takes the reference generator by reference and moves it on by three draws, so it has to be
// called before expectSpinAndShape, in the order of the spawn. Components are whole numbers from
// -25 to 24.
void expectDrift(const Asteroid& a, ReferenceRandom& ref) {
    const int z = ref.below(50) - 25;
    const int y = ref.below(50) - 25;
    const int x = ref.below(50) - 25;
    expectVec(a.velocity, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

TEST(AsteroidSpawnTest, WaveDrawsPositionDriftSpinThenShapeInOrder) {
    AsteroidField field;
    field.slots[5].alive = 1;  // left over from an earlier wave
    field.slots[255].alive = 1;
    Random::reset(Seed);
    field.spawnWave(4);

    ReferenceRandom ref{Seed};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Asteroid& a = field.slots[i];
        // The first draw belongs to z and the third to x. The offset is then stretched to length
        // 128: draws giving 3, 4 and 0 would put the asteroid at z = 76.8, y = 102.4, x = 0.
        const double first = ref.below(256) - 128;
        const double second = ref.below(256) - 128;
        const double third = ref.below(256) - 128;
        const double length = std::sqrt(first * first + second * second + third * third);
        EXPECT_NEAR(a.position.x, third / length * 128.0, 1e-4);
        EXPECT_NEAR(a.position.y, second / length * 128.0, 1e-4);
        EXPECT_NEAR(a.position.z, first / length * 128.0, 1e-4);
        expectDrift(a, ref);
        expectSpinAndShape(a, ref, false, 1);
    }
    // The generator runs through all 2^32 states before it repeats, so equal states mean equal
    // numbers of draws. The twelve are three for position, three for drift and six for spin and
    // shape.
    EXPECT_EQ(Random::state(), ref.state());  // twelve draws per asteroid, no more
    for (int i = 4; i < AsteroidField::Capacity; ++i) EXPECT_EQ(field.slots[i].alive, 0) << i;
}

TEST(AsteroidSpawnTest, WaveOfZeroLeavesTheFieldEmptyAndDrawsNothing) {
    AsteroidField field;
    for (Asteroid& a : field.slots) a.alive = 1;
    Random::reset(Seed);
    field.spawnWave(0);
    EXPECT_EQ(Random::state(), Seed);
    for (const Asteroid& a : field.slots) EXPECT_EQ(a.alive, 0);
    // With no live slot update reports false; the leash test below expects true with one.
    EXPECT_FALSE(field.update(0.02f, Vec3{}));
}

TEST(AsteroidSpawnTest, WaveAboveTheTableFillsTheTable) {
    AsteroidField field;
    Random::reset(Seed);
    field.spawnWave(1000);
    ReferenceRandom ref{Seed};
    // A request for 1000 is cut to the capacity before drawing, so the surplus asteroids must not
    // use up random numbers either.
    for (int i = 0; i < 12 * AsteroidField::Capacity; ++i) ref.next();
    EXPECT_EQ(Random::state(), ref.state());
    for (const Asteroid& a : field.slots) EXPECT_EQ(a.alive, 1);
}

TEST(AsteroidSpawnTest, BackdropStreamsSixtyFourAsteroidsOfRandomClass) {
    AsteroidField field;
    for (Asteroid& a : field.slots) a.alive = 1;
    Random::reset(Seed);
    field.spawnBackdrop();

    ReferenceRandom ref{Seed};
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        const Asteroid& a = field.slots[i];
        // Depth comes first, from 64 to 319, then y and x from -32 to 31.
        const int z = ref.below(256) + 64;
        const int y = ref.below(64) - 32;
        const int x = ref.below(64) - 32;
        expectVec(a.position, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        // One draw only, for a speed of -20 to -69 along z. With three for position and seven for
        // spin, shape and class, that makes eleven per asteroid.
        expectVec(a.velocity, 0.0f, 0.0f, static_cast<float>(-20 - ref.below(50)));
        // The last argument is ignored here, because the class is drawn.
        expectSpinAndShape(a, ref, true, 0);
    }
    EXPECT_EQ(Random::state(), ref.state());
    for (int i = 64; i < AsteroidField::Capacity; ++i) EXPECT_EQ(field.slots[i].alive, 0) << i;
}

TEST(AsteroidSpawnTest, FragmentTakesTheLowestFreeSlot) {
    AsteroidField field;
    for (int i = 0; i < 3; ++i) field.slots[i].alive = 1;
    for (int i = 4; i < 9; ++i) field.slots[i].alive = 1;  // slot 3 and slots from 9 on are free
    const Vec3 where{1.5f, -2.0f, 40.0f};
    Random::reset(Seed);
    field.spawnFragment(where, 3);

    ReferenceRandom ref{Seed};
    const Asteroid& a = field.slots[3];
    // The position is taken over as given and uses no draws, so the sequence starts with the
    // drift.
    expectVec(a.position, where.x, where.y, where.z);
    expectDrift(a, ref);
    expectSpinAndShape(a, ref, false, 3);
    EXPECT_EQ(Random::state(), ref.state());
    // Slot 9 was the next free one; it must stay free, as one fragment takes one slot.
    EXPECT_EQ(field.slots[9].alive, 0);
}

TEST(AsteroidSpawnTest, FragmentOnAFullTableChangesNothing) {
    AsteroidField field;
    for (Asteroid& a : field.slots) {
        a.alive = 1;
        a.sizeClass = 1;
    }
    // A refused fragment must not draw either, or the random events after it would change. Class 2
    // and the position at 9 differ from what the slots hold, so an overwritten slot would show.
    Random::reset(Seed);
    field.spawnFragment(Vec3{9.0f, 9.0f, 9.0f}, 2);
    EXPECT_EQ(Random::state(), Seed);
    for (const Asteroid& a : field.slots) {
        EXPECT_EQ(a.sizeClass, 1u);
        EXPECT_EQ(a.position.x, 0.0f);
    }
}

TEST(AsteroidUpdateTest, LeashWrapsOnlyBeyond256Units) {
    struct Case {
        const char* name;
        Vec3 position;
        Vec3 centre;
        bool moved;
    };
    // The offset case lies 276 units from the origin along y but 256 from its centre, so it tells
    // the two apart. The diagonal case is under 256 on each axis yet about 284 away, so the test
    // must use the true distance.
    const Case cases[] = {
        {"exactly 256 along +x", {256.0f, 0.0f, 0.0f}, {}, false},
        {"256.5 along +x", {256.5f, 0.0f, 0.0f}, {}, true},
        {"exactly 256 from an offset centre", {10.0f, 256.0f + 20.0f, 0.0f}, {10.0f, 20.0f, 0.0f}, false},
        {"beyond along a diagonal", {200.0f, -200.0f, 5.0f}, {1.0f, 2.0f, 3.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsteroidField field;
        Asteroid& a = field.slots[7];
        a.alive = 1;
        a.position = c.position;
        EXPECT_TRUE(field.update(0.02f, c.centre));  // no velocity: only the leash moves it
        if (!c.moved) {
            expectVec(a.position, c.position.x, c.position.y, c.position.z);
            continue;
        }
        const float dx = c.position.x - c.centre.x;
        const float dy = c.position.y - c.centre.y;
        const float dz = c.position.z - c.centre.z;
        // The offset from the centre is mirrored and shortened by 2 percent, on all three axes at
        // once: for the diagonal case x becomes 1 - 199 x 0.98 = -194.02.
        expectVec(a.position, c.centre.x + dx * -0.98f, c.centre.y + dy * -0.98f, c.centre.z + dz * -0.98f);
    }

    AsteroidField field;
    field.slots[0].alive = 1;
    field.slots[0].position = Vec3{256.5f, 0.0f, 0.0f};
    field.update(0.02f, Vec3{});
    // 256.5 x 0.98 = 251.37, which lies inside the leash again, so the next update leaves it on
    // the far side.
    EXPECT_NEAR(field.slots[0].position.x, -251.37, 1e-4);
}

TEST(AsteroidUpdateTest, MovesBySecondsAndWrapsTheTumbleAngle) {
    struct Case {
        float angle;
        float rate;
        float expected;
    };
    // Both limits are strict: an angle of exactly 0 or 2 pi is kept. One correction by 2 pi is
    // enough for spawned rates, which stay within a sixth of a radian; 6.3 + 0.1 ends at about
    // 0.117.
    const Case cases[] = {
        {6.2831855f, 0.0f, 6.2831855f},             // exactly 2 pi stays
        {6.3f, 0.1f, 6.4f - 6.2831855f},            // above wraps down
        {0.05f, -0.15f, -0.1f + 6.2831855f},        // below zero wraps up
        {0.0f, 0.0f, 0.0f},                         // exactly 0 stays
        {3.0f, 0.16333334f, 3.0f + 0.16333334f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        AsteroidField field;
        Asteroid& a = field.slots[0];
        a.alive = 1;
        a.spinAngle = c.angle;
        a.spinRate = c.rate;
        field.update(0.02f, Vec3{});
        EXPECT_FLOAT_EQ(a.spinAngle, c.expected);
    }

    // The tumble counts frames: the same turn per update whatever its length.
    AsteroidField field;
    field.slots[2].alive = 1;
    field.slots[2].velocity = Vec3{10.0f, -4.0f, 2.0f};
    field.slots[2].spinRate = 0.1f;
    field.update(0.5f, Vec3{});
    expectVec(field.slots[2].position, 5.0f, -2.0f, 1.0f);
    // An update of zero seconds moves nothing but still turns by the full rate, which gives the
    // 0.1 + 0.1 = 0.2 below.
    field.update(0.0f, Vec3{});
    expectVec(field.slots[2].position, 5.0f, -2.0f, 1.0f);
    EXPECT_FLOAT_EQ(field.slots[2].spinAngle, 0.2f);
    // At 1000 units this slot is far beyond the leash, so an update that did not skip free slots
    // would throw it to -980.
    field.slots[1].position = Vec3{1000.0f, 0.0f, 0.0f};  // free slots are not touched
    field.update(0.5f, Vec3{});
    EXPECT_EQ(field.slots[1].position.x, 1000.0f);
}

TEST(AsteroidUpdateTest, NearestDistanceSkipsFreeSlots) {
    AsteroidField field;
    // 10000 is the answer for an empty field, so callers get a large distance rather than an
    // error.
    EXPECT_EQ(field.nearestDistance(Vec3{}), 10000.0f);
    field.slots[0].position = Vec3{1.0f, 0.0f, 0.0f};  // free
    field.slots[10].alive = 1;
    field.slots[10].position = Vec3{0.0f, 30.0f, 0.0f};
    field.slots[200].alive = 1;
    field.slots[200].position = Vec3{3.0f, 4.0f, 10.0f};
    // The offset to slot 200 is (3, 4, 0), hence 5; slot 10 is about 31.6 away.
    EXPECT_FLOAT_EQ(field.nearestDistance(Vec3{0.0f, 0.0f, 10.0f}), 5.0f);
    field.slots[200].position = Vec3{0.0f, 0.0f, 30000.0f};
    // Seen from the origin, the free slot 0 is only 1 unit away, so an answer of 30 proves it was
    // skipped.
    EXPECT_FLOAT_EQ(field.nearestDistance(Vec3{0.0f, 0.0f, 0.0f}), 30.0f);
}

// Drawing: every mesh gets one material whose red diffuse names it, so the log shows which
// mesh was drawn under which world transform.
class AsteroidDrawTest : public test::RecordingFixture {
protected:
    static constexpr float TargetTag = 20.0f;
    static constexpr float LeadTag = 30.0f;

    void SetUp() override {
        RecordingFixture::SetUp();
        field.device = device;
        // Shape k gets the tag 10 + k, clear of the two marker tags, so a tag alone tells which
        // mesh was drawn.
        for (int k = 0; k < AsteroidField::MeshKinds; ++k) fill(field.kindMeshes[k], 10.0f + static_cast<float>(k));
        fill(field.targetMarkerMesh, TargetTag);
        fill(field.leadMarkerMesh, LeadTag);
        // Drops whatever the setup recorded, so the tests count only calls made by drawing.
        device->clearLog();
    }
    void TearDown() override {
        // The meshes are let go before the base fixture is torn down, in the reverse of the setup
        // order.
        field.releaseMeshes();
        RecordingFixture::TearDown();
    }
    void fill(MeshObject& object, float tag) {
        object.device = device;
        object.mesh = makeMesh();
        object.materialBuffer = makeMaterials(1);
        // Points into the buffer's own memory, so the buffer must stay alive as long as the
        // materials are used.
        object.materials = static_cast<D3DXMATERIAL*>(object.materialBuffer->GetBufferPointer());
        object.materials[0].MatD3D.Diffuse.r = tag;
        object.materialCount = 1;
        // One entry per material; null means the material has no texture.
        object.textures.reset(new IDirect3DTexture8*[1]{nullptr});
    }

    struct Drawn {
        float tag;
        Mat44 world;
    };
    std::vector<Drawn> drawn() const {
        std::vector<Drawn> out;
        // Works because each mesh has a single material: one SetMaterial call stands for one drawn
        // mesh. The world matrix is the last one set before that call, so the field must set the
        // transform first.
        for (size_t i : device->indicesOf(DeviceOp::SetMaterial)) {
            Drawn d{device->calls()[i].material().Diffuse.r, {}};
            EXPECT_TRUE(device->transformBefore(i, D3DTS_WORLD, &d.world));
            out.push_back(d);
        }
        return out;
    }

    static void expectMatrixNear(const Mat44& actual, const Mat44& expected) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-4) << r << "," << c;
    }

    // Leaves spin and velocity as they were, so a test that reuses a slot must reset it or set
    // them through the returned reference.
    Asteroid& add(int slot, Vec3 position, uint32_t sizeClass, int32_t kind = 0) {
        Asteroid& a = field.slots[slot];
        a.alive = 1;
        a.position = position;
        a.sizeClass = sizeClass;
        a.meshKind = kind;
        return a;
    }

    AsteroidField field;
    Mat44 identity = [] {
        Mat44 m;
        D3DXMatrixIdentity(&m);
        return m;
    }();
};

TEST_F(AsteroidDrawTest, CullsWithTheClassRadius) {
    // Through an identity view-projection a point at depth 0.5 is on screen while
    // x < 1 + 0.5 x 3 x (4 / class).
    struct Case {
        float x;
        uint32_t sizeClass;
        bool drawn;
    };
    // The limits are 7 for class 1, 4 for class 2 and 2.5 for class 4, and a point exactly on the
    // limit is culled. For class 5 the limit is 2.2, checked from both sides because 4 / 5 has no
    // exact float.
    const Case cases[] = {
        {6.99f, 1, true}, {7.0f, 1, false}, {3.99f, 2, true}, {4.0f, 2, false}, {2.49f, 4, true},
        {2.5f, 4, false}, {2.1f, 5, true},  {2.3f, 5, false}, {0.0f, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        device->clearLog();
        field.slots[0] = Asteroid{};
        add(0, Vec3{c.x, 0.0f, 0.5f}, c.sizeClass);
        field.draw(identity);
        EXPECT_EQ(drawn().size(), c.drawn ? 1u : 0u);
    }
    device->clearLog();
    add(0, Vec3{0.0f, 0.0f, 0.0f}, 1);  // at the eye: depth 0 is never on screen
    field.draw(identity);
    // No transform at all, so culling must come before the first device call for an asteroid.
    EXPECT_EQ(device->countOf(DeviceOp::SetTransform), 0u);
}

TEST_F(AsteroidDrawTest, WorldIsTumbleThenClassScaleThenPositionWithItsShape) {
    Asteroid& tumbling = add(3, Vec3{0.1f, 0.2f, 0.5f}, 1, 2);
    // The axis has length 0.2, yet the matrix expected below is a pure rotation, so only its
    // direction may count.
    tumbling.spinAxis = Vec3{0.0f, 0.2f, 0.0f};
    tumbling.spinAngle = 1.0f;
    Asteroid& backdrop4 = add(9, Vec3{-0.3f, 0.0f, 0.25f}, 4, 3);
    backdrop4.spinAxis = Vec3{};  // a zero axis: no rotation
    backdrop4.spinAngle = 2.0f;
    add(12, Vec3{0.0f, 0.1f, 0.75f}, 5, 1);
    field.draw(identity);

    const std::vector<Drawn> d = drawn();
    ASSERT_EQ(d.size(), 3u);
    // Drawing follows slot order 3, 9, 12, and the shapes 2, 3 and 1 give the tags 12, 13 and 11.
    EXPECT_EQ(d[0].tag, 12.0f);
    EXPECT_EQ(d[1].tag, 13.0f);
    EXPECT_EQ(d[2].tag, 11.0f);

    // Rotation about +y by 1 radian, scale 4, then the position.
    const float c = std::cos(1.0f), s = std::sin(1.0f);
    Mat44 first;
    first.m[0][0] = 4 * c;
    first.m[0][2] = -4 * s;
    first.m[1][1] = 4;
    first.m[2][0] = 4 * s;
    first.m[2][2] = 4 * c;
    // The translation sits in the fourth row and is not multiplied by 4, because the position is
    // applied after the scale.
    first.m[3][0] = 0.1f;
    first.m[3][1] = 0.2f;
    first.m[3][2] = 0.5f;
    first.m[3][3] = 1;
    expectMatrixNear(d[0].world, first);

    Mat44 second;
    second.m[0][0] = second.m[1][1] = second.m[2][2] = 1.0f;  // class 4: scale 1
    second.m[3][0] = -0.3f;
    second.m[3][2] = 0.25f;
    second.m[3][3] = 1;
    expectMatrixNear(d[1].world, second);

    // The scale is 4 / class, so class 5 is drawn at 0.8.
    EXPECT_FLOAT_EQ(d[2].world.m[0][0], 0.8f);  // class 5
    EXPECT_FLOAT_EQ(d[2].world.m[1][1], 0.8f);

    // Lighting, blending and stages belong to the frame render.
    EXPECT_EQ(device->countOf(DeviceOp::SetRenderState), 0u);
    EXPECT_EQ(device->countOf(DeviceOp::SetTextureStageState), 0u);
}

// Markers: a scale of 1/64 as view-projection puts a point 32 units ahead at depth 0.5.
class AsteroidMarkerTest : public AsteroidDrawTest {
protected:
    Mat44 viewProj = [] {
        Mat44 m;
        D3DXMatrixScaling(&m, 1.0f / 64.0f, 1.0f / 64.0f, 1.0f / 64.0f);
        return m;
    }();
    // The base class part is built first, so identity is already filled in here.
    Mat44 noTurn = identity;
};

TEST_F(AsteroidMarkerTest, OnlyAsteroidsAtLeast32UnitsAwayGetMarkers) {
    struct Case {
        float z;
        size_t markers;
    };
    // The limit itself counts as far enough. A still asteroid is its own meeting point, so both
    // markers appear or neither does.
    const Case cases[] = {{31.9f, 0}, {32.0f, 2}, {40.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        device->clearLog();
        add(0, Vec3{0.0f, 0.0f, c.z}, 1);
        field.drawTargetMarkers(viewProj, Vec3{}, noTurn, 0.0f);
        EXPECT_EQ(drawn().size(), c.markers);
    }
    // The distance is measured from the player, not the origin.
    device->clearLog();
    add(0, Vec3{0.0f, 0.0f, 40.0f}, 1);
    // 40 - 10 = 30 units from the player is too near, although the same asteroid had both markers
    // from the origin.
    field.drawTargetMarkers(viewProj, Vec3{0.0f, 0.0f, 10.0f}, noTurn, 0.0f);
    EXPECT_EQ(drawn().size(), 0u);
}

TEST_F(AsteroidMarkerTest, LeadMarkerSitsWhereAPlayerBoltMeetsTheAsteroid) {
    Asteroid& a = add(4, Vec3{0.0f, 0.0f, 40.0f}, 2);
    a.velocity = Vec3{10.0f, 0.0f, 0.0f};
    const Vec3 player{0.0f, 0.0f, 2.0f};
    Mat44 turn;
    D3DXMatrixRotationZ(&turn, 0.3f);  // a roll keeps the nose on +z
    const float shipSpeed = 1.0f;
    field.drawTargetMarkers(viewProj, player, turn, shipSpeed);

    // A bolt at 50 x (2 + 1) = 150 units per second; six refinements of the meeting time.
    float aimX = 0.0f, aimZ = 40.0f;
    for (int i = 0; i < 6; ++i) {
        const float t = std::sqrt(aimX * aimX + (aimZ - 2.0f) * (aimZ - 2.0f)) / 150.0f;
        // Each pass starts again from the asteroid's own x of 0 and does not add to the last aim.
        // The first gives 38 / 150 x 10 = 2.533, the next about 2.539, after which it barely
        // moves. z stays at 40 because the velocity has no z part.
        aimX = 10.0f * t;
    }
    const std::vector<Drawn> d = drawn();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].tag, TargetTag);
    EXPECT_EQ(d[1].tag, LeadTag);
    Mat44 expected = turn;  // unscaled, turned like the ship, at the asteroid
    expected.m[3][2] = 40.0f;
    expectMatrixNear(d[0].world, expected);
    // The lead marker shares the turn and the depth; only x differs.
    expected.m[3][0] = aimX;
    expectMatrixNear(d[1].world, expected);
    // Makes sure the two markers really stand apart, so that a lead marker left on the asteroid
    // could not pass.
    EXPECT_GT(aimX, 2.5f);
}

TEST_F(AsteroidMarkerTest, EachMarkerHasItsOwnOnScreenTest) {
    // At depth 0.5 the markers' margin reaches x = 13 x 64 = 832 units either side.
    struct Case {
        const char* name;
        Vec3 position;
        Vec3 velocity;
        float expectedTag;
    };
    // At ship speed 0 a bolt flies 100 units per second. The first asteroid is 18 units outside
    // the margin and drifts in. The second is five times faster than the bolt, so the passes give
    // 200, about 1020, about 5104 and so on instead of settling.
    const Case cases[] = {
        // Off to the side, drifting inwards: only its meeting point (about x = -708) shows.
        {"lead only", {-850.0f, 0.0f, 32.0f}, {20.0f, 0.0f, 0.0f}, LeadTag},
        // Ahead but faster than a bolt: the meeting point runs off the screen.
        {"target only", {0.0f, 0.0f, 40.0f}, {500.0f, 0.0f, 0.0f}, TargetTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->clearLog();
        add(0, c.position, 1).velocity = c.velocity;
        field.drawTargetMarkers(viewProj, Vec3{}, noTurn, 0.0f);
        const std::vector<Drawn> d = drawn();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].tag, c.expectedTag);
    }
}

}  // namespace
}  // namespace zarnith
