// Explosions: slot rules and the one roll draw of a spawn, ageing to two seconds, and what a
// fireball and a shockwave hand the device (animation frame, transforms, grey level, the
// texture stage restored).
#include "world/explosion_set.h"

#include "platform/random.h"
#include "render/recording_fixture.h"
#include "support/reference_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zarnith {
namespace {

constexpr uint32_t Seed = 777u;

using test::ReferenceRandom;

// A ReferenceRandom runs beside the shared generator and draws below(6) once per spawn. Matching
// angles show that the roll is a whole number from 0 to 5, and matching states show that a spawn
// draws nothing more.
TEST(ExplosionSpawnTest, FillsTheLowestFreeSlotAndDropsThe33rd) {
    ExplosionSet set;
    Random::reset(Seed);
    ReferenceRandom ref(Seed);
    for (int i = 0; i < ExplosionSet::Capacity; ++i) {
        set.spawn(Vec3{static_cast<float>(i), 1.0f, 2.0f}, i + 1, static_cast<BYTE>(i & 1));
        const Explosion& e = set.explosions[i];
        EXPECT_EQ(e.active, 1);
        EXPECT_EQ(e.position.x, static_cast<float>(i));
        EXPECT_EQ(e.sizeClass, i + 1);
        EXPECT_EQ(e.shockwave, i & 1);
        EXPECT_EQ(e.age, 0.0f);
        EXPECT_EQ(e.angle, static_cast<float>(ref.below(6)));
    }
    EXPECT_EQ(Random::state(), ref.state());

    set.spawn(Vec3{99.0f, 0.0f, 0.0f}, 50, 1);  // full: dropped, and no draw
    EXPECT_EQ(Random::state(), ref.state());
    for (const Explosion& e : set.explosions) EXPECT_NE(e.position.x, 99.0f);

    // Slots 5 and 20 expire; the next spawns take 5, then 20.
    set.explosions[5].age = 1.6f;
    set.explosions[20].age = 1.9f;
    // Slot 5 reaches 2.1 and slot 20 reaches 2.4, both past two seconds, while the other thirty
    // stand at 0.5 and live on.
    set.update(0.5f);
    EXPECT_EQ(set.explosions[5].active, 0);
    EXPECT_EQ(set.explosions[20].active, 0);
    set.spawn(Vec3{-1.0f, 0.0f, 0.0f}, 20, 0);
    EXPECT_EQ(set.explosions[5].active, 1);
    EXPECT_EQ(set.explosions[5].position.x, -1.0f);
    // The slot still held the 2.1 it died with, so spawn has to restart the age or the new
    // explosion would end at the next update.
    EXPECT_EQ(set.explosions[5].age, 0.0f);
    EXPECT_EQ(set.explosions[20].active, 0);
}

TEST(ExplosionUpdateTest, EndsOnlyAfterTwoSeconds) {
    struct Case {
        float age;
        float dt;
        bool active;
    };
    // The first three sums are exact in binary, so they test the limit itself: an age of 2.0
    // lives, and only a larger one frees the slot.
    const Case cases[] = {
        {1.0f, 1.0f, true},       // exactly 2.0 is still drawn
        {1.75f, 0.25f, true},
        {2.0f, 0.0f, true},
        {1.0f, 1.0001f, false},
        {1.99f, 0.02f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age + c.dt);
        ExplosionSet set;
        set.explosions[3].active = 1;
        set.explosions[3].age = c.age;
        set.explosions[4].age = 0.5f;  // free slots do not age
        set.update(c.dt);
        EXPECT_EQ(set.explosions[3].active != 0, c.active);
        EXPECT_EQ(set.explosions[3].age, c.age + c.dt);
        EXPECT_EQ(set.explosions[4].age, 0.5f);
    }
}

// Gives each test an ExplosionSet whose mesh and textures were made on the recording device. Tests
// fill slots through add, call draw and then read the device's call log.
class ExplosionDrawTest : public test::RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        set.device = device;
        set.explosionMesh = makeMesh();  // face 0 the fireball, face 1 the shockwave
        for (IDirect3DTexture8*& frame : set.frameTextures) frame = makeTexture();
        set.shockwaveTexture = makeTexture();
        D3DXMatrixIdentity(&identity);
        device->clearLog();
    }
    void TearDown() override {
        set.releaseResources();
        RecordingFixture::TearDown();
    }

    // Writes the slot directly, with no random draw, and leaves the angle as it was. A second call
    // on the same slot overwrites the first, which the loops below rely on.
    Explosion& add(int slot, Vec3 position, int32_t sizeClass, float age, bool shockwave) {
        Explosion& e = set.explosions[slot];
        e.active = 1;
        e.position = position;
        e.sizeClass = sizeClass;
        e.age = age;
        e.shockwave = shockwave ? 1 : 0;
        return e;
    }

    // Subsets drawn, in order: the first index of each draw is 0 for the fireball, 3 for the disc.
    std::vector<int> subsets() const {
        std::vector<int> out;
        // Argument 3 is the start index. A face takes three indices, so face 1 starts at 3.
        for (size_t i : device->indicesOf(DeviceOp::DrawIndexedPrimitive))
            out.push_back(device->calls()[i].args[3] == 0 ? 0 : 1);
        return out;
    }
    Mat44 worldAt(DeviceOp op, size_t nth) const {
        Mat44 world;
        EXPECT_TRUE(device->transformBefore(device->indicesOf(op).at(nth), D3DTS_WORLD, &world));
        return world;
    }
    static void expectMatrixNear(const Mat44& actual, const Mat44& expected) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5) << r << "," << c;
    }

    ExplosionSet set;
    Mat44 identity;
};

TEST_F(ExplosionDrawTest, FireballShowsThirtyFramesASecond) {
    struct Case {
        float age;
        int frame;
    };
    // The frame is the age times 30, cut to a whole number: 0.999 gives 29.97 and so frame 29. At
    // exactly 2.0 the product is 60, yet frame 59 is expected to be held.
    const Case cases[] = {{0.0f, 0}, {0.999f, 29}, {1.0f, 30}, {1.99f, 59}, {2.0f, 59}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        device->clearLog();
        add(0, Vec3{0.0f, 0.0f, 0.5f}, 1, c.age, false);
        set.draw(identity, identity);
        const DeviceCall* texture = device->lastCallOf(DeviceOp::SetTexture);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->object, set.frameTextures[c.frame]);
        EXPECT_EQ(subsets(), std::vector<int>{0});  // no shockwave asked for: no disc
    }
}

TEST_F(ExplosionDrawTest, FireballIsScaledRolledThenFacesTheCamera) {
    // A bolt impact: class 20 gives s = 0.2, a fireball of 1.6 by 1.2 before the mesh's size.
    Explosion& e = add(2, Vec3{0.1f, -0.1f, 0.5f}, 20, 0.5f, false);
    e.angle = 3.0f;
    Mat44 billboard;
    D3DXMatrixRotationY(&billboard, 0.4f);
    set.draw(identity, billboard);
    ASSERT_EQ(subsets(), std::vector<int>{0});

    // Local +x is stretched to 1.6, rolled by 3 about z, turned by 0.4 about y, then moved.
    const float c3 = std::cos(3.0f), s3 = std::sin(3.0f), c4 = std::cos(0.4f), s4 = std::sin(0.4f);
    // All sixteen elements are compared, also those not assigned below, such as m[2][1], so this
    // relies on a new Mat44 being zero.
    Mat44 expected;
    // Vectors are rows here, so each row is where one local axis ends up. Row 0 is (1.6, 0, 0)
    // after the roll and the turn; depth is scaled by 1.2, the same as height.
    expected.m[0][0] = 1.6f * c3 * c4;
    expected.m[0][1] = 1.6f * s3;
    expected.m[0][2] = -1.6f * c3 * s4;
    expected.m[1][0] = -1.2f * s3 * c4;
    expected.m[1][1] = 1.2f * c3;
    expected.m[1][2] = 1.2f * s3 * s4;
    expected.m[2][0] = 1.2f * s4;
    expected.m[2][2] = 1.2f * c4;
    expected.m[3][0] = 0.1f;
    expected.m[3][1] = -0.1f;
    expected.m[3][2] = 0.5f;
    expected.m[3][3] = 1.0f;
    expectMatrixNear(worldAt(DeviceOp::DrawIndexedPrimitive, 0), expected);
}

TEST_F(ExplosionDrawTest, ShockwaveFadesUnderTheTextureFactorAndRestoresTheStage) {
    struct Case {
        float age;
        DWORD factor;
    };
    // The grey falls with age: at 1.0 half of 255 is left, cut to 127 or 0x7F, and at 1.5 a
    // quarter, 63 or 0x3F. Just short of two seconds it is already black.
    const Case cases[] = {
        {0.0f, 0x00FFFFFFu}, {1.0f, 0x007F7F7Fu}, {1.5f, 0x003F3F3Fu}, {1.99f, 0x00000000u}, {2.0f, 0x00000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        device->clearLog();
        add(0, Vec3{0.0f, 0.0f, 0.5f}, 4, c.age, true);
        set.draw(identity, identity);
        ASSERT_EQ(subsets(), (std::vector<int>{0, 1}));

        const auto& calls = device->calls();
        const size_t disc = device->indicesOf(DeviceOp::DrawIndexedPrimitive)[1];
        const auto stages = device->indicesOf(DeviceOp::SetTextureStageState);
        // Exactly two writes are allowed, one on each side of the disc's draw: the first switches
        // the second colour argument to the texture factor, the second puts the diffuse colour
        // back for whatever is drawn next.
        ASSERT_EQ(stages.size(), 2u);
        EXPECT_LT(stages[0], disc);
        EXPECT_GT(stages[1], disc);
        for (size_t i : stages) {
            EXPECT_EQ(calls[i].args[0], 0u);
            EXPECT_EQ(calls[i].args[1], static_cast<uint32_t>(D3DTSS_COLORARG2));
        }
        EXPECT_EQ(calls[stages[0]].args[2], D3DTA_TFACTOR);
        EXPECT_EQ(device->textureStageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
        DWORD factor = 0;
        ASSERT_TRUE(device->renderStateBefore(disc, D3DRS_TEXTUREFACTOR, &factor));
        EXPECT_EQ(factor, c.factor);
        EXPECT_EQ(device->texture(0), set.shockwaveTexture);

        // Radius (4 / 4) x age x 40, unturned, at the explosion.
        const float r = c.age * 40.0f;
        Mat44 expected;
        expected.m[0][0] = expected.m[1][1] = expected.m[2][2] = r;
        expected.m[3][2] = 0.5f;
        expected.m[3][3] = 1.0f;
        expectMatrixNear(worldAt(DeviceOp::DrawIndexedPrimitive, 1), expected);
    }
}

TEST_F(ExplosionDrawTest, FireballAndShockwaveAreCulledApart) {
    // Through an identity view-projection at depth 0.5 a sphere is on screen while
    // x < 1 + 1.5 x radius: the class-4 fireball (radius 2.5) until 4.75, its disc at age 1
    // (radius 40) until 61.
    struct Case {
        float x;
        std::vector<int> drawn;
    };
    // Each limit is tried just inside and exactly on it, and on it counts as outside: x at 4.75
    // loses the fireball, and at 61.0 the disc as well.
    const Case cases[] = {
        {4.7f, {0, 1}},
        {4.75f, {1}},
        {60.9f, {1}},
        {61.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        device->clearLog();
        add(1, Vec3{c.x, 0.0f, 0.5f}, 4, 1.0f, true);
        set.draw(identity, identity);
        EXPECT_EQ(subsets(), c.drawn);
        // With the fireball culled the disc is draw 0. Its world matrix has to be set
        // independently of the fireball's, or it would be drawn with a stale one.
        if (c.drawn.size() == 1) {
            // The disc alone still sits on its own centre.
            EXPECT_EQ(worldAt(DeviceOp::DrawIndexedPrimitive, 0).m[3][0], c.x);
        }
    }
}

TEST_F(ExplosionDrawTest, MissingTexturesDrawUntexturedAndAMissingMeshDrawsNothing) {
    safeRelease(set.frameTextures[0]);
    safeRelease(set.shockwaveTexture);
    add(0, Vec3{0.0f, 0.0f, 0.5f}, 2, 0.0f, true);
    set.draw(identity, identity);
    EXPECT_EQ(subsets(), (std::vector<int>{0, 1}));
    // A missing texture is bound as null instead of being skipped; otherwise the draw would show
    // whatever an earlier one left on the stage.
    for (size_t i : device->indicesOf(DeviceOp::SetTexture)) EXPECT_EQ(device->calls()[i].object, nullptr);

    safeRelease(set.explosionMesh);
    device->clearLog();
    set.draw(identity, identity);
    // The explosion in slot 0 is still active, so the missing mesh alone stops the draw, before
    // any state is touched.
    EXPECT_EQ(device->calls().size(), 0u);
}

}  // namespace
}  // namespace zarnith
