// Drawing of the HUD objects: message images with their fades, radar dots in the ship's
// frame, the health gauge's lag and blink.
#include "render/health_gauge.h"
#include "render/hud_fixture.h"
#include "render/message_board.h"
#include "render/radar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zarnith {
namespace {

using test::expectMatrixNear;

class HudDrawingTest : public test::HudFixture {};

// --- Message board

TEST_F(HudDrawingTest, ImageIsScaledAndPlacedAndFadedTowardBlack) {
    // The board is put together by hand with one mesh and one image, so no files are needed. Its
    // release at the end comes after the last comparison with the image pointer.
    MessageBoard board;
    board.device = device;
    board.mesh = makeSubsetMesh(1);
    board.images[5] = makeTexture();
    struct Case {
        float fade;
        bool tinted;
        DWORD grey;
    };
    // The grey is the fade times 255, truncated: 0.5 gives 127.5 and so 127, and 0.999 gives
    // 254.745 and so 254. A fade of 1 takes the untinted path, where the grey is not looked at.
    const Case cases[] = {{1.0f, false, 0}, {0.5f, true, 127}, {0.0f, true, 0}, {0.999f, true, 254}};
    for (const Case& c : cases) {
        device->clearLog();
        board.drawImage(5, 10.0f, -20.0f, 256.0f, 32.0f, c.fade);
        const auto draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(renderStateBefore(draws[0], D3DRS_ZFUNC, 0), static_cast<DWORD>(D3DCMP_ALWAYS));
        EXPECT_EQ(device->calls()[device->indicesOf(DeviceOp::SetTexture)[0]].object, board.images[5]);
        // Width and height scale the mesh, the depth scale is 128, and the move is applied last so
        // that it is not scaled too.
        expectMatrixNear(worldBefore(draws[0]), product(scaling(256, 32, 128), translation(10, -20, 0)));
        const auto stages = callsOf(DeviceOp::SetTextureStageState);
        // A full fade leaves the texture stage alone. The one render state allowed is the depth
        // function checked above.
        if (!c.tinted) {
            EXPECT_TRUE(stages.empty()) << c.fade;
            EXPECT_EQ(device->countOf(DeviceOp::SetRenderState), 1u);
            continue;
        }
        EXPECT_EQ(stageStateBefore(draws[0], 0, D3DTSS_COLORARG2, 99), D3DTA_TFACTOR);
        // The same grey fills red, green and blue, with the top byte 0: 127 gives 0x007F7F7F.
        EXPECT_EQ(renderStateBefore(draws[0], D3DRS_TEXTUREFACTOR, 1), (c.grey << 16) | (c.grey << 8) | c.grey) << c.fade;
        // The second colour argument is put back after the draw, otherwise the tint would carry
        // over to whatever is drawn next.
        EXPECT_EQ(device->textureStageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    }
    board.release();
}

TEST_F(HudDrawingTest, MissingImageDrawsTheBareMeshAndUnknownNumbersNothing) {
    MessageBoard board;
    board.device = device;
    board.mesh = makeSubsetMesh(1);
    // 27 is a valid number whose image was never set, and 28 is the first one past the end. Only
    // the valid number gets as far as the mesh.
    board.drawImage(27, 0.0f, 0.0f, 64.0f, 64.0f, 1.0f);
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 1u);
    EXPECT_EQ(device->texture(0), nullptr);
    device->clearLog();
    board.drawImage(28, 0.0f, 0.0f, 64.0f, 64.0f, 1.0f);
    board.drawImage(-1, 0.0f, 0.0f, 64.0f, 64.0f, 1.0f);
    // Numbers out of range are turned away before any device call, state changes included.
    EXPECT_EQ(device->calls().size(), 0u);
    board.release();
    board.drawImage(0, 0.0f, 0.0f, 64.0f, 64.0f, 0.5f);  // no mesh: states only
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 0u);
}

// --- Radar

class RadarTest : public test::HudFixture {
protected:
    // The load comes before the mesh and textures are assigned, so it cannot replace them, and the
    // radar already has its place on the screen.
    void SetUp() override {
        HudFixture::SetUp();
        radar.device = device;
        radar.load(640.0f, 480.0f);  // no files: places the disc only
        radar.mesh = makeSubsetMesh(1);
        for (auto& dot : radar.dotTextures) dot = makeTexture();
    }
    void TearDown() override {
        radar.release();
        HudFixture::TearDown();
    }

    // Where the dot mesh's origin lands and how large a unit is, for each drawn dot.
    struct Dot {
        float x, y, scale;
        DWORD factor;
        const void* texture;
    };
    // Rebuilds each dot from the call log, in drawing order, using the world matrix, tint and
    // texture that applied to its draw.
    std::vector<Dot> dots() const {
        std::vector<Dot> out;
        const auto& calls = device->calls();
        for (size_t i : device->indicesOf(DeviceOp::DrawIndexedPrimitive)) {
            Mat44 world = worldBefore(i);
            // The length of the matrix's first row is the scale along x, and a rotation would not
            // alter it. The position is in row 3.
            const float scale = std::sqrt(world.m[0][0] * world.m[0][0] + world.m[0][1] * world.m[0][1] +
                                          world.m[0][2] * world.m[0][2]);
            const void* texture = nullptr;
            // The search goes back to the start of the log for each dot, because one texture call
            // can serve several draws.
            for (size_t j = 0; j < i; ++j)
                if (calls[j].op == DeviceOp::SetTexture && calls[j].args[0] == 0) texture = calls[j].object;
            out.push_back(Dot{world.m[3][0], world.m[3][1], scale, renderStateBefore(i, D3DRS_TEXTUREFACTOR, 0), texture});
        }
        return out;
    }

    Radar radar;
};

TEST_F(RadarTest, DiscUsesItsTextureAndCornerPlace) {
    radar.discTexture = makeTexture();
    device->clearLog();
    radar.drawDisc();
    const auto draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    // The centre of a 640 x 480 screen is (320, 240), and the disc sits 72 short of it on both
    // axes: (248, 168). Dots are placed around the same point.
    expectMatrixNear(worldBefore(draws[0]), product(scaling(128, 128, 128), translation(248, 168, 0)));
    EXPECT_EQ(device->texture(0), radar.discTexture);
}

TEST_F(RadarTest, DotsSitInTheShipsFrameAroundTheRadarCentre) {
    // The ship at (5, 6, 7), turned a quarter turn about y: its right (+x) is world -z.
    Mat44 rotation;
    // A rotated ship is what proves the conversion to its frame: without it, a contact to the
    // right would be spread along world z and miss its expected x.
    D3DXMatrixRotationY(&rotation, 1.5707964f);
    const Vec3 ship{5.0f, 6.0f, 7.0f};
    Vec3 right, forward;
    const Vec3 x{1, 0, 0}, z{0, 0, 1};
    D3DXVec3TransformCoord(&right, &x, &rotation);
    D3DXVec3TransformCoord(&forward, &z, &rotation);

    struct Case {
        Vec3 offset;  // in the ship's frame: right, up, ahead
        float size;
        float x, y, scale;
        DWORD factor;
    };
    // One unit is 0.24 pixels for offsets and sizes alike: 100 * 0.24 = 24 to the right, and a
    // size of 20 gives 4.8. The distance ahead does not move the dot and only picks the tint,
    // bright from 0 upward and dim when negative.
    const Case cases[] = {
        {{0, 0, 50}, 20, 248, 168, 4.8f, 0xFFFFFF},           // ahead on the axis: the centre, bright
        {{100, 0, 10}, 20, 272, 168, 4.8f, 0xFFFFFF},         // 100 right: 24 pixels right
        {{0, -50, 0}, 10, 248, 156, 2.4f, 0xFFFFFF},          // level with the ship: bright; half size
        {{-10, 20, -30}, 5, 245.6f, 172.8f, 1.2f, 0x404040},  // behind: dim
    };
    RadarContact contacts[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Vec3 up{0, 1, 0};
        // Turns the offset into a world position by adding up the ship's axes. The turn is about
        // y, so height passes through unchanged, and right and forward affect only x and z.
        contacts[i] = RadarContact{Vec3{ship.x + c.offset.x * right.x + c.offset.y * up.x + c.offset.z * forward.x,
                                        ship.y + c.offset.y, ship.z + c.offset.x * right.z + c.offset.z * forward.z},
                                   Radar::AsteroidDot, c.size};
    }
    device->clearLog();
    radar.drawContacts(contacts, std::size(contacts), ship, rotation, 640.0f, 480.0f);
    const auto drawn = dots();
    ASSERT_EQ(drawn.size(), std::size(cases));
    for (size_t i = 0; i < drawn.size(); ++i) {
        // A quarter turn in floats leaves small remainders in the matrix, so positions are
        // compared with a tolerance.
        EXPECT_NEAR(drawn[i].x, cases[i].x, 1e-3f) << i;
        EXPECT_NEAR(drawn[i].y, cases[i].y, 1e-3f) << i;
        EXPECT_NEAR(drawn[i].scale, cases[i].scale, 1e-4f) << i;
        EXPECT_EQ(drawn[i].factor, cases[i].factor) << i;
        EXPECT_EQ(drawn[i].texture, radar.dotTextures[0]);
    }
    EXPECT_EQ(device->textureStageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
}

TEST_F(RadarTest, PassesRunAsteroidsThenSatellitesThenEnemiesWithTheirDots) {
    Mat44 rotation = identity();
    // Listed out of kind order, with a kind the radar has no pass for.
    const Vec3 ahead{0, 0, 10};
    const RadarContact contacts[] = {
        {ahead, Radar::EnemyDot, 15.0f},    {ahead, Radar::SatelliteDot, 20.0f}, {ahead, 3, 20.0f},
        {ahead, Radar::AsteroidDot, 20.0f}, {ahead, Radar::SatelliteDot, 10.0f},
    };
    device->clearLog();
    radar.drawContacts(contacts, std::size(contacts), Vec3{}, rotation, 800.0f, 600.0f);
    const auto drawn = dots();
    // Four of the five contacts: the one of kind 3 is skipped. Within a kind the list order is
    // kept, so the satellite of size 20 comes before that of size 10.
    ASSERT_EQ(drawn.size(), 4u);
    const void* textures[4] = {radar.dotTextures[0], radar.dotTextures[1], radar.dotTextures[1], radar.dotTextures[2]};
    const float scales[4] = {4.8f, 4.8f, 2.4f, 3.6f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].texture, textures[i]) << i;
        EXPECT_NEAR(drawn[i].scale, scales[i], 1e-4f) << i;
        EXPECT_NEAR(drawn[i].x, 328.0f, 1e-3f);  // 800 x 600: centre (328, 228)
        EXPECT_NEAR(drawn[i].y, 228.0f, 1e-3f);
    }
    // Each pass selects its dot even when nothing of its kind is alive.
    EXPECT_EQ(device->countOf(DeviceOp::SetTexture), 3u);
}

// --- Health gauge

class GaugeTest : public test::HudFixture {
protected:
    // As with the radar, the load sets the place for a 640 x 480 screen before the mesh and
    // textures are put in by hand. Three separate textures let a drawn part be recognised by its
    // pointer.
    void SetUp() override {
        HudFixture::SetUp();
        gauge.device = device;
        gauge.load(640.0f, 480.0f);
        gauge.mesh = makeSubsetMesh(1);
        gauge.outlineTexture = makeTexture();
        gauge.fullTexture = makeTexture();
        gauge.lossTexture = makeTexture();
    }
    void TearDown() override {
        gauge.release();
        HudFixture::TearDown();
    }

    // The texture and world height of each drawn part.
    struct Part {
        const void* texture;
        float height;
    };
    // Lists the parts in drawing order. A part's height can be read straight from the matrix
    // diagonal, because the gauge is scaled and moved but not turned.
    std::vector<Part> parts() const {
        std::vector<Part> out;
        const auto& calls = device->calls();
        for (size_t i : device->indicesOf(DeviceOp::DrawIndexedPrimitive)) {
            const void* texture = nullptr;
            for (size_t j = 0; j < i; ++j)
                if (calls[j].op == DeviceOp::SetTexture) texture = calls[j].object;
            out.push_back(Part{texture, worldBefore(i).m[1][1]});
        }
        return out;
    }

    HealthGauge gauge;
};

TEST_F(GaugeTest, LagBarFollowsADropOverFiftyUpdates) {
    // Fifty updates replace every sample, so the average starts from exactly 1 whatever the
    // history held before.
    for (int i = 0; i < 50; ++i) gauge.update(0.02f, 1.0f);
    EXPECT_FLOAT_EQ(gauge.average, 1.0f);
    gauge.update(0.02f, 0.5f);
    EXPECT_EQ(gauge.samples[49], 0.5f);
    // The average covers 50 samples: (49 * 1 + 0.5) / 50 = 0.99. After 49 low samples it is (1 +
    // 49 * 0.5) / 50 = 0.51, and the fiftieth pushes out the last full one.
    EXPECT_NEAR(gauge.average, 0.99f, 1e-6f);
    for (int i = 0; i < 48; ++i) gauge.update(0.02f, 0.5f);
    EXPECT_NEAR(gauge.average, 0.51f, 1e-5f);
    gauge.update(0.02f, 0.5f);
    EXPECT_NEAR(gauge.average, 0.5f, 1e-6f);
    gauge.update(0.02f, -0.3f);
    EXPECT_EQ(gauge.samples[49], 0.0f);  // a negative health counts as 0
}

TEST_F(GaugeTest, DrawsOutlineThenLagAndCurrentBarsCutToTheirHeight) {
    for (int i = 0; i < 50; ++i) gauge.update(0.02f, 1.0f);
    gauge.update(0.02f, 0.5f);
    device->clearLog();
    gauge.draw();
    const auto drawn = parts();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].texture, gauge.outlineTexture);
    EXPECT_FLOAT_EQ(drawn[0].height, 64.0f);
    EXPECT_EQ(drawn[1].texture, gauge.lossTexture);
    // The lag bar follows the average, 0.99 * 64 = 63.36, and the current bar the newest sample,
    // 0.5 * 64 = 32. The difference between them is the recent loss.
    EXPECT_FLOAT_EQ(drawn[1].height, gauge.average * 64.0f);
    EXPECT_EQ(drawn[2].texture, gauge.fullTexture);
    EXPECT_FLOAT_EQ(drawn[2].height, 32.0f);
    const auto draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
    Mat44 texture;
    ASSERT_TRUE(device->transformBefore(draws[2], D3DTS_TEXTURE0, &texture));
    // The texture is cut and not squeezed: v is halved and shifted by -0.5, so 0 to 1 becomes -0.5
    // to 0. Half the picture covers a bar of half the height, at its original proportions. Row 2
    // carries the shift for two-dimensional coordinates.
    EXPECT_FLOAT_EQ(texture.m[1][1], 0.5f);
    EXPECT_FLOAT_EQ(texture.m[2][1], -0.5f);
    EXPECT_EQ(texture.m[0][0], 1.0f);
    EXPECT_EQ(worldBefore(draws[0]).m[3][0], -248.0f);
    EXPECT_EQ(worldBefore(draws[0]).m[3][1], 164.0f);
    // The texture matrix is back at the identity, so later draws show their pictures whole.
    expectMatrixNear(device->transform(D3DTS_TEXTURE0), identity(), 0.0f);
}

TEST_F(GaugeTest, LowHealthBlinksTheLossImageAndZeroShowsOnlyTheOutline) {
    struct Case {
        float health;
        float phase;
        size_t parts;
    };
    // One part is the outline alone, two are the outline and the blinking loss image, and three
    // are the outline and both bars.
    const Case cases[] = {
        {0.2f, 0.3f, 2},   // exactly 0.2 blinks
        {0.2f, 0.25f, 1},  // not above 0.25: off
        {0.1f, 0.5f, 2},
        {0.0f, 0.4f, 1},   // nothing but the outline
        {0.21f, 0.4f, 3},  // bars
    };
    for (const Case& c : cases) {
        // Newest sample and blink phase are set directly, since an update would also advance the
        // clock and shift the history.
        gauge.samples[49] = c.health;
        gauge.blinkPhase = c.phase;
        device->clearLog();
        gauge.draw();
        const auto drawn = parts();
        ASSERT_EQ(drawn.size(), c.parts) << c.health << " " << c.phase;
        if (c.parts == 2) {
            EXPECT_EQ(drawn[1].texture, gauge.lossTexture);
            // The blinking image keeps its full height of 64 and does not shrink with the health.
            EXPECT_FLOAT_EQ(drawn[1].height, 64.0f);
        }
    }
}

TEST_F(GaugeTest, BlinkClockWrapsAboveHalfASecond) {
    gauge.blinkPhase = 0.0f;
    gauge.update(0.5f, 1.0f);
    EXPECT_EQ(gauge.blinkPhase, 0.5f);  // exactly 0.5 stays
    gauge.update(0.1f, 1.0f);
    // 0.5 + 0.1 = 0.6 is above the limit and comes out as 0.1. With the image shown above 0.25,
    // each half second is split evenly between off and on.
    EXPECT_NEAR(gauge.blinkPhase, 0.1f, 1e-6f);
}

}  // namespace
}  // namespace zarnith
