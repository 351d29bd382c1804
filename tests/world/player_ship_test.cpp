// The player's ship: the random start orientation, the flight model's signs and damping,
// the headlight, blast damage at its edges, the intercept point, and the hull, flames and
// mirror pass as the device sees them.
#include "world/player_ship.h"
#include "world/drawn_object_fixture.h"

#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace zarnith {
namespace {

using test::DrawnObjectFixture;
using test::expectMatrixEq;
using test::ReferenceRandom;

// Turns a local vector into world space. The matrix is a pure rotation, so the w of 1 that
// D3DXVec3TransformCoord assumes adds no offset.
Vec3 transformed(const Vec3& v, const Quat& orientation) {
    Mat44 r;
    D3DXMatrixRotationQuaternion(&r, &orientation);
    Vec3 out;
    D3DXVec3TransformCoord(&out, &v, &r);
    return out;
}

Vec3 noseOf(const PlayerShip& ship) { return transformed(Vec3{0.0f, 0.0f, 1.0f}, ship.orientation); }

// A ship at rest at the origin, nose along +z, as the scripted flights set it up.
struct LevelShip : PlayerShip {
    LevelShip() { setOrientation(0.0f, 0.0f, 0.0f, 1.0f); }
};

// A draw leaves 0, 1 or 2 after the remainder, which becomes -1, 0 or 1. The four make a
// quaternion that is then normalised: x = 1, y = 0, z = -1, w = 1 has length 1.732, so each
// non-zero part becomes 0.577 in size.
TEST(PlayerShipTest, ResetDrawsWThenZThenYThenX) {
    for (uint32_t start : {1u, 77u, 4242u, 0xDEADBEEFu}) {
        Random::reset(start);
        ReferenceRandom expected(start);
        // One statement per component keeps the draws in the order w, z, y, x. As arguments of a
        // single call their order would be unspecified.
        const float w = static_cast<float>(expected.next() % 3 - 1);
        const float z = static_cast<float>(expected.next() % 3 - 1);
        const float y = static_cast<float>(expected.next() % 3 - 1);
        const float x = static_cast<float>(expected.next() % 3 - 1);
        const double length = std::sqrt(double(w * w + z * z + y * y + x * x));

        PlayerShip ship;
        ship.setPosition(5.0f, 6.0f, 7.0f);
        ship.health = -2.0f;
        ship.speed = 3.0f;
        ship.thrust = 1.0f;
        ship.yawRate = ship.pitchRate = ship.rollRate = 0.5f;
        ship.clock = 9.0f;
        ship.headlight.Range = 256.0f;
        ship.reset();
        EXPECT_EQ(Random::state(), expected.state()) << "four draws from " << start;
        if (length == 0.0) {
            EXPECT_EQ(ship.orientation.z, 1.0f);
        } else {
            EXPECT_NEAR(ship.orientation.x, x / length, 1e-6) << start;
            EXPECT_NEAR(ship.orientation.y, y / length, 1e-6) << start;
            EXPECT_NEAR(ship.orientation.z, z / length, 1e-6) << start;
            EXPECT_NEAR(ship.orientation.w, w / length, 1e-6) << start;
        }
        EXPECT_EQ(ship.position.x, 0.0f);
        EXPECT_EQ(ship.position.z, 0.0f);
        EXPECT_EQ(ship.health, 1.0f);
        EXPECT_EQ(ship.speed, 0.0f);
        EXPECT_EQ(ship.thrust, 0.0f);
        EXPECT_EQ(ship.yawRate, 0.0f);
        EXPECT_EQ(ship.pitchRate, 0.0f);
        EXPECT_EQ(ship.rollRate, 0.0f);
        EXPECT_EQ(ship.clock, 0.0f);
        EXPECT_EQ(ship.headlight.Range, 0.0f);
    }
}

TEST(PlayerShipTest, ResetWithFourZeroDrawsFacesAlongZ) {
    // Find a start whose next four draws are all 1 mod 3, i.e. four zero components.
    uint32_t start = 1;
    // With even draws about one start in 81 fits, so the search ends soon. The && stops at the
    // first draw that misses, which does not matter because each start gets a new generator.
    for (;; ++start) {
        ReferenceRandom r(start);
        if (r.next() % 3 == 1 && r.next() % 3 == 1 && r.next() % 3 == 1 && r.next() % 3 == 1) break;
    }
    Random::reset(start);
    PlayerShip ship;
    ship.reset();
    EXPECT_EQ(ship.orientation.x, 0.0f);
    EXPECT_EQ(ship.orientation.y, 0.0f);
    // Four zeros cannot be normalised, so z is set to 1. The quaternion (0, 0, 1, 0) is a half
    // turn about z: the nose points along +z, though the ship is upside down.
    EXPECT_EQ(ship.orientation.z, 1.0f);
    EXPECT_EQ(ship.orientation.w, 0.0f);
}

TEST(PlayerShipTest, MovesWithTheSpeedAndNoseOfTheFramesStart) {
    LevelShip ship;
    ship.speed = 1.0f;
    ship.thrust = 0.5f;
    ship.yawRate = 0.3f;  // the turn applies after the move
    ship.update(0.02f, false, 1.0f, false);
    // The move is 50 x speed x dt = 50 x 1 x 0.02 = 1. Had thrust been added first it would be
    // 1.5, and had the turn come first x would not be 0.
    EXPECT_FLOAT_EQ(ship.position.x, 0.0f);
    EXPECT_FLOAT_EQ(ship.position.z, 1.0f);
    // Thrust adds to speed, then both lose 2 % at 50 frames per second.
    EXPECT_FLOAT_EQ(ship.speed, 1.5f * 0.98f);
    EXPECT_FLOAT_EQ(ship.thrust, 0.5f * 0.98f);
    EXPECT_FLOAT_EQ(ship.clock, 0.02f);
    // The wobble comes from the clock after it has been advanced by this frame, so 0.02 and not 0
    // goes into the sines.
    EXPECT_NEAR(ship.wobble.x, std::sin(1.23 * 0.02) / 60.0, 1e-8);
    EXPECT_NEAR(ship.wobble.z, std::sin(2.19 * 0.02) / 60.0, 1e-8);

    // A ship at rest stays put.
    LevelShip still;
    still.update(0.02f, false, 1.0f, false);
    EXPECT_EQ(still.position.x, 0.0f);
    EXPECT_EQ(still.position.y, 0.0f);
    EXPECT_EQ(still.position.z, 0.0f);
}

TEST(PlayerShipTest, TurnRatesHaveTheirDocumentedSigns) {
    const float a = 0.1f;
    const float scale = 1.5f;  // steerScale multiplies every rate
    // The rate is the angle turned in one update, not per second: 0.1 x 1.5 turns by 0.15 radians
    // although dt is 0.02. The turn also comes before the rates are damped, or the angle would be
    // smaller.
    const double s = std::sin(double(a) * scale);
    const double c = std::cos(double(a) * scale);
    const struct {
        const char* name;
        float yaw, pitch, roll;
        bool invert;
        Vec3 axis;      // local vector to follow
        Vec3 expected;  // where it ends up
    } cases[] = {
        {"yaw: nose left", a, 0.0f, 0.0f, false, {0.0f, 0.0f, 1.0f}, {float(-s), 0.0f, float(c)}},
        {"pitch: nose down", 0.0f, a, 0.0f, false, {0.0f, 0.0f, 1.0f}, {0.0f, float(-s), float(c)}},
        {"inverted pitch: nose up", 0.0f, a, 0.0f, true, {0.0f, 0.0f, 1.0f}, {0.0f, float(s), float(c)}},
        {"roll: right wing down", 0.0f, 0.0f, a, false, {1.0f, 0.0f, 0.0f}, {float(c), float(-s), 0.0f}},
    };
    for (const auto& k : cases) {
        LevelShip ship;
        ship.yawRate = k.yaw;
        ship.pitchRate = k.pitch;
        ship.rollRate = k.roll;
        ship.update(0.02f, k.invert, scale, false);
        const Vec3 v = transformed(k.axis, ship.orientation);
        EXPECT_NEAR(v.x, k.expected.x, 1e-6) << k.name;
        EXPECT_NEAR(v.y, k.expected.y, 1e-6) << k.name;
        EXPECT_NEAR(v.z, k.expected.z, 1e-6) << k.name;
    }
}

TEST(PlayerShipTest, TurnsAboutTheShipsOwnAxes) {
    // Nose along +x: pitching down must tip the nose toward -y, not roll it.
    LevelShip ship;
    const float half = std::sqrt(0.5f);
    ship.setOrientation(0.0f, half, 0.0f, half);
    ASSERT_NEAR(noseOf(ship).x, 1.0f, 1e-6);
    ship.pitchRate = 0.2f;
    ship.update(0.02f, false, 1.0f, false);
    const Vec3 nose = noseOf(ship);
    // A pitch about the world's x axis would leave this nose where it is, at (1, 0, 0). About the
    // ship's own axis it tips to roughly (0.98, -0.199, 0).
    EXPECT_NEAR(nose.x, std::cos(0.2), 1e-6);
    EXPECT_NEAR(nose.y, -std::sin(0.2), 1e-6);
    EXPECT_NEAR(nose.z, 0.0f, 1e-6);
}

// In a frame of 0.02 seconds the turn rates lose 9 %, but only 1 % once health is 0.2 or lower, so
// a wreck keeps turning. nextafter gives the smallest float above 0.2, which shows that 0.2 itself
// counts as badly damaged.
TEST(PlayerShipTest, BadlyDamagedShipKeepsSpinning) {
    const float dt = 0.02f;
    const struct {
        float health;
        float factor;
    } cases[] = {
        {1.0f, 0.91f},
        {std::nextafter(0.2f, 1.0f), 0.91f},
        {0.2f, 0.99f},
        {0.0f, 0.99f},
        {-3.0f, 0.99f},
    };
    for (const auto& k : cases) {
        LevelShip ship;
        ship.health = k.health;
        ship.yawRate = 0.001f;
        ship.pitchRate = -0.002f;
        ship.rollRate = 0.004f;
        ship.update(dt, false, 1.0f, false);
        EXPECT_FLOAT_EQ(ship.yawRate, 0.001f * k.factor) << "health " << k.health;
        EXPECT_FLOAT_EQ(ship.pitchRate, -0.002f * k.factor) << "health " << k.health;
        EXPECT_FLOAT_EQ(ship.rollRate, 0.004f * k.factor) << "health " << k.health;
    }
}

// Thrust gains 0.0005 a frame and loses 2 %, so it settles at 0.0005 / 0.02 = 0.025. Speed settles
// where (speed + 0.025) x 0.98 = speed, which gives 1.225. Both are all but reached within these
// 60 seconds.
TEST(PlayerShipTest, HeldThrustSettlesNearOnePointTwoTwoFive) {
    LevelShip ship;
    const float dt = 0.02f;
    for (int frame = 0; frame < 3000; ++frame) {
        ship.update(dt, false, 1.0f, false);
        ship.thrust += dt * 0.025f;  // the thrust command after the update
    }
    EXPECT_NEAR(ship.speed, 1.225f, 2e-3);
    ship.applyRecoil();
    EXPECT_NEAR(ship.speed, 1.215f, 2e-3);
}

TEST(PlayerShipTest, BlastDamageFallsOffToNothingAt64Units) {
    const struct {
        float distance;
        uint32_t divisor;
        float loss;
        bool heavy;
    } cases[] = {
        {0.0f, 4, 0.125f, true},
        {0.0f, 1, 0.5f, true},
        {57.0f, 1, 0.0546875f, true},
        {58.0f, 1, 0.046875f, false},  // hurts, but not heavily
        {32.0f, 2, 0.125f, true},
        {64.0f, 1, 0.0f, false},
        {100.0f, 1, 0.0f, false},
        {0.0f, 0, 0.5f, true},  // no divisor counts as 1
    };
    for (const auto& k : cases) {
        PlayerShip ship;
        ship.setPosition(1.0f, 2.0f, 3.0f);
        ship.health = 0.0f;  // a ship at 0 is still hurt
        EXPECT_EQ(ship.applyBlastDamage(1.0f, 2.0f + k.distance, 3.0f, k.divisor), k.heavy)
            << k.distance << " / " << k.divisor;
        EXPECT_FLOAT_EQ(ship.health, -k.loss) << k.distance << " / " << k.divisor;
    }
}

TEST(PlayerShipTest, InterceptLeadsAMovingTarget) {
    const Vec3 shooter{0.0f, 0.0f, 0.0f};
    const Vec3 bolt{0.0f, 0.0f, 100.0f};
    const Vec3 target{0.0f, 0.0f, 100.0f};
    const Vec3 moving{10.0f, 0.0f, 0.0f};

    Vec3 aim = predictIntercept(shooter, bolt, target, moving, 0);
    EXPECT_EQ(aim.x, 0.0f);
    EXPECT_EQ(aim.z, 100.0f);
    // A bolt velocity of zero would give an endless flight time, so the target's position is
    // returned unchanged even with six steps asked for.
    aim = predictIntercept(shooter, Vec3{}, target, moving, 6);
    EXPECT_EQ(aim.x, 0.0f);
    EXPECT_EQ(aim.z, 100.0f);

    // One step: a second of flight; the next uses the distance to that first aim.
    aim = predictIntercept(shooter, bolt, target, moving, 1);
    EXPECT_FLOAT_EQ(aim.x, 10.0f);
    EXPECT_FLOAT_EQ(aim.z, 100.0f);
    // The first aim (10, 0, 100) is 100.5 units away, so the flight takes 1.005 seconds and x
    // becomes 10.05. Each step adds the lead to the target's starting position, not to the aim
    // before it, or x would be about 20.
    aim = predictIntercept(shooter, bolt, target, moving, 2);
    EXPECT_FLOAT_EQ(aim.x, 10.0f * std::sqrt(10100.0f) / 100.0f);
    EXPECT_FLOAT_EQ(aim.z, 100.0f);
}

using PlayerShipDeviceTest = DrawnObjectFixture;

TEST_F(PlayerShipDeviceTest, HeadlightCarriesTheSpotValues) {
    LevelShip ship;
    ship.device = device;
    ship.setPosition(1.0f, 2.0f, 3.0f);
    device->clearLog();
    ship.setHeadlight(true);
    ASSERT_EQ(device->countOf(DeviceOp::SetLight), 1u);
    const DeviceCall* set = device->lastCallOf(DeviceOp::SetLight);
    EXPECT_EQ(set->args[0], 2u);
    const D3DLIGHT8 light = set->light();
    EXPECT_EQ(light.Type, D3DLIGHT_SPOT);
    for (const D3DCOLORVALUE& colour : {light.Diffuse, light.Specular, light.Ambient}) {
        EXPECT_EQ(colour.r, 1.0f);
        EXPECT_EQ(colour.g, 1.0f);
        EXPECT_EQ(colour.b, 1.0f);
        EXPECT_EQ(colour.a, 1.0f);
    }
    EXPECT_EQ(light.Range, 256.0f);
    EXPECT_EQ(light.Falloff, 7.0f);
    EXPECT_EQ(light.Attenuation0, 0.0f);
    EXPECT_EQ(light.Attenuation1, 0.01f);
    EXPECT_EQ(light.Attenuation2, 0.0f);
    EXPECT_EQ(light.Theta, 0.01f);
    EXPECT_EQ(light.Phi, 0.7f);
    // The lamp sits one unit ahead of the ship along its nose, 3 + 1.
    EXPECT_FLOAT_EQ(light.Position.z, 4.0f);
    EXPECT_FLOAT_EQ(light.Direction.z, 1.0f);
    EXPECT_TRUE(device->lightEnabled(2));
    // The light gets its values first and is switched on last, so that it does not shine with old
    // ones.
    EXPECT_EQ(device->calls().back().op, DeviceOp::LightEnable);

    // In flight only the position and direction follow the ship.
    ship.speed = 2.0f;
    ship.update(0.02f, false, 1.0f, true);
    const D3DLIGHT8 moved = device->light(2);
    // At speed 2 the ship moves 50 x 2 x 0.02 = 2 units, and the lamp is placed after the move.
    // Placed before it, the light would lag a frame behind.
    EXPECT_FLOAT_EQ(moved.Position.z, 3.0f + 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(moved.Direction.z, 1.0f);
    EXPECT_EQ(moved.Phi, 0.7f);
    EXPECT_EQ(moved.Range, 256.0f);

    device->clearLog();
    ship.update(0.02f, false, 1.0f, false);
    EXPECT_EQ(device->countOf(DeviceOp::SetLight), 0u);
    ship.setHeadlight(false);
    EXPECT_EQ(device->countOf(DeviceOp::SetLight), 0u);
    EXPECT_EQ(device->countOf(DeviceOp::LightEnable), 1u);
    EXPECT_FALSE(device->lightEnabled(2));
}

// Sets up a ship with hull, flame mesh, position, orientation and a hand-set wobble, plus the
// matrices a frame would pass to draw. The flame rotation differs from the ship's own, so a test
// can tell which one a matrix was built with.
class PlayerShipDrawTest : public DrawnObjectFixture {
protected:
    void SetUp() override {
        DrawnObjectFixture::SetUp();
        ship.device = device;
        fill(ship, 2);
        ship.flareMesh = std::make_unique<MeshObject>();
        fill(*ship.flareMesh, 1);
        ship.setPosition(1.0f, 2.0f, 3.0f);
        const float half = std::sqrt(0.5f);
        ship.setOrientation(0.0f, half, 0.0f, half);
        ship.clock = 0.7f;
        // draw has to use the stored wobble; working it out again from the clock at 0.7 would give
        // about 0.0126 for x, not 0.01.
        ship.wobble = Vec3{0.01f, -0.02f, 0.005f};
        D3DXMatrixRotationX(&flameRotation, 0.25f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.5f, 0.1f, 100.0f);
    }
    void TearDown() override {
        ship.releaseResources();
        DrawnObjectFixture::TearDown();
    }

    Mat44 shipRotation() const {
        Mat44 r;
        D3DXMatrixRotationQuaternion(&r, &ship.orientation);
        return r;
    }
    // The hull is drawn at position plus wobble: 1 + 0.01, 2 - 0.02 and 3 + 0.005.
    Mat44 hullWorld() const { return product(shipRotation(), translation(1.01f, 1.98f, 3.005f)); }

    // Makes the mirror pass available with a cube texture.
    void makeReflective() {
        ship.loadReflection();
        // A failed ASSERT in a helper ends only the helper, so the calling test would go on
        // without the mirror.
        ASSERT_NE(ship.normalMesh, nullptr);
        ASSERT_EQ(device->CreateCubeTexture(8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &ship.cubeTexture), S_OK);
        ship.reflectionEffect.setTexture(ship.cubeTexture);
    }

    PlayerShip ship;
    Mat44 flameRotation;
    Mat44 view;
    Mat44 projection;
    Vec3 eye{0.0f, 1.0f, -5.0f};
    Vec3 at{1.0f, 2.0f, 3.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
};

TEST_F(PlayerShipDrawTest, PlainHullThenTwoFlickeringFlames) {
    ship.speed = 0.4f;
    const uint32_t start = 555u;
    Random::reset(start);
    ReferenceRandom expected(start);
    device->clearLog();
    ship.draw(view, projection, flameRotation, false);

    const std::vector<DeviceCall> worlds = callsOf(DeviceOp::SetTransform);
    ASSERT_EQ(worlds.size(), 3u);
    expectMatrixEq(worlds[0].matrix(), hullWorld());
    const Mat44 t = translation(1.01f, 1.98f, 3.005f);
    // A flame's size is twice the speed plus up to 19 steps of 0.025 x speed. At 0.4 that runs
    // from 0.8 to 0.99. The left flame draws its number before the right, so these two lines have
    // to stay in order.
    const float left = 2.0f * 0.4f + static_cast<float>(expected.next() % 20) * 0.025f * 0.4f;
    const float right = 2.0f * 0.4f + static_cast<float>(expected.next() % 20) * 0.025f * 0.4f;
    // Both flames are scaled, offset behind the hull and only then turned, so the offset turns
    // with them. The flame at -0.35 takes the rotation passed to draw, the one at +0.35 the ship's
    // own.
    expectMatrixEq(worlds[1].matrix(),
                   product(product(product(scaling(left), translation(-0.35f, 0.0f, -0.6f)), flameRotation), t));
    expectMatrixEq(worlds[2].matrix(),
                   product(product(product(scaling(right), translation(0.35f, 0.0f, -0.6f)), shipRotation()), t));
    EXPECT_EQ(Random::state(), expected.state());

    // Hull: subset 0 with material 0's texture, no material of its own.
    const auto& calls = device->calls();
    EXPECT_EQ(calls[1].op, DeviceOp::SetTexture);
    EXPECT_EQ(calls[1].object, ship.texture(0));
    EXPECT_EQ(callsOf(DeviceOp::SetMaterial).size(), 2u);  // one per flame, from the flame mesh
    EXPECT_EQ(callsOf(DeviceOp::DrawIndexedPrimitive).size(), 3u);

    // The flame states in order, then the restore (lighting stays off).
    const std::vector<DeviceCall> states = callsOf(DeviceOp::SetRenderState);
    // With source colour and one as blend factors the flames add light to what is behind them.
    // Depth writes are off meanwhile, or a flame would hide things drawn later behind it.
    const uint32_t expectedStates[][2] = {
        {D3DRS_LIGHTING, FALSE},         {D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR}, {D3DRS_DESTBLEND, D3DBLEND_ONE},
        {D3DRS_ZBIAS, 16},               {D3DRS_ZWRITEENABLE, FALSE},         {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_ZWRITEENABLE, TRUE},      {D3DRS_ALPHABLENDENABLE, FALSE},     {D3DRS_ZBIAS, 0},
    };
    ASSERT_EQ(states.size(), std::size(expectedStates));
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(states[i].args[0], expectedStates[i][0]) << "state " << i;
        EXPECT_EQ(states[i].args[1], expectedStates[i][1]) << "state " << i;
    }
    // Both flames are drawn between the two groups.
    const std::vector<size_t> flameDraws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
    DWORD alphaBlend = 0;
    ASSERT_TRUE(device->renderStateBefore(flameDraws[1], D3DRS_ALPHABLENDENABLE, &alphaBlend));
    EXPECT_EQ(alphaBlend, static_cast<DWORD>(TRUE));
    // draw leaves lighting off, so a caller that needs it has to switch it on again.
    EXPECT_EQ(device->renderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
}

// The size is a multiple of the speed, so at 0 it is 0 whatever number is drawn. The flames are
// still submitted, with a matrix whose upper 3 x 3 part is zero.
TEST_F(PlayerShipDrawTest, FlamesVanishAtRest) {
    ship.speed = 0.0f;
    device->clearLog();
    ship.draw(view, projection, flameRotation, false);
    const std::vector<DeviceCall> worlds = callsOf(DeviceOp::SetTransform);
    ASSERT_EQ(worlds.size(), 3u);
    for (int i = 1; i < 3; ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(worlds[i].matrix().m[r][c], 0.0f);
}

TEST_F(PlayerShipDrawTest, MirrorPassSetsItsStatesAndRestoresThem) {
    makeReflective();
    // States the pass changes, set to something else first.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    // The values set here differ from what the pass sets, so a pass that skipped the restore, or
    // restored fixed defaults, would fail.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_ADDRESSW, D3DTADDRESS_WRAP);
    const Mat44 oldView = translation(0.0f, 0.0f, 9.0f);
    const Mat44 oldProjection = scaling(0.5f);
    device->SetTransform(D3DTS_VIEW, &oldView);
    device->SetTransform(D3DTS_PROJECTION, &oldProjection);
    // Compared by index with the stage table below, so both lists must keep the same order.
    const DWORD before[] = {
        device->textureStageState(0, D3DTSS_MINFILTER),     device->textureStageState(0, D3DTSS_MAGFILTER),
        device->textureStageState(0, D3DTSS_ADDRESSU),      device->textureStageState(0, D3DTSS_ADDRESSV),
        device->textureStageState(0, D3DTSS_ADDRESSW),      device->textureStageState(0, D3DTSS_COLOROP),
        device->textureStageState(0, D3DTSS_COLORARG1),     device->textureStageState(0, D3DTSS_TEXCOORDINDEX),
        device->textureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS),
    };

    device->clearLog();
    ship.draw(view, projection, flameRotation, true);

    const std::vector<size_t> draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 3u);  // the mirrored hull, then the two flames
    const DeviceCall& hull = device->calls()[draws[0]];
    EXPECT_EQ(hull.result, S_OK);
    EXPECT_EQ(hull.args[0], D3DPT_TRIANGLELIST);
    EXPECT_EQ(hull.args[1], 0u);
    // One call covers every vertex and face, so the mirrored hull is not split by material.
    EXPECT_EQ(hull.args[2], ship.normalMesh->GetNumVertices());
    EXPECT_EQ(hull.args[3], 0u);
    EXPECT_EQ(hull.args[4], ship.normalMesh->GetNumFaces());

    // What the hull was drawn with.
    const size_t drawAt = draws[0];
    const std::vector<size_t> shaders = device->indicesOf(DeviceOp::SetVertexShader);
    ASSERT_FALSE(shaders.empty());
    EXPECT_LT(shaders[0], drawAt);
    EXPECT_EQ(device->calls()[shaders[0]].args[0], D3DFVF_XYZ | D3DFVF_NORMAL);
    const DeviceCall* stream = nullptr;
    for (size_t i = 0; i < drawAt; ++i)
        if (device->calls()[i].op == DeviceOp::SetStreamSource) stream = &device->calls()[i];
    ASSERT_NE(stream, nullptr);
    // 24 bytes are two vectors of three floats, position and normal. The copy carries no texture
    // coordinates, since the stage makes them from the reflection vector.
    EXPECT_EQ(stream->args[1], 24u);
    DWORD value = 0;
    ASSERT_TRUE(device->renderStateBefore(drawAt, D3DRS_ZFUNC, &value));
    EXPECT_EQ(value, static_cast<DWORD>(D3DCMP_LESSEQUAL));
    ASSERT_TRUE(device->renderStateBefore(drawAt, D3DRS_ZWRITEENABLE, &value));
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    Mat44 m;
    ASSERT_TRUE(device->transformBefore(drawAt, D3DTS_WORLD, &m));
    expectMatrixEq(m, hullWorld());
    ASSERT_TRUE(device->transformBefore(drawAt, D3DTS_VIEW, &m));
    expectMatrixEq(m, view);
    ASSERT_TRUE(device->transformBefore(drawAt, D3DTS_PROJECTION, &m));
    expectMatrixEq(m, projection);
    ASSERT_TRUE(device->transformBefore(drawAt, D3DTS_TEXTURE0, &m));
    // The generated reflection vector passes through this matrix, so the ship's rotation decides
    // which part of the cube texture is seen.
    expectMatrixEq(m, shipRotation());
    const IDirect3DBaseTexture8* bound = nullptr;
    for (size_t i = 0; i < drawAt; ++i)
        if (device->calls()[i].op == DeviceOp::SetTexture && device->calls()[i].args[0] == 0)
            bound = static_cast<const IDirect3DBaseTexture8*>(device->calls()[i].object);
    EXPECT_EQ(bound, ship.cubeTexture);
    const struct {
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stage[] = {
        {D3DTSS_MINFILTER, D3DTEXF_LINEAR},
        {D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
        {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
        {D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
        {D3DTSS_ADDRESSW, D3DTADDRESS_CLAMP},
        {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
        {D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
        {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3},
    };
    for (const auto& s : stage) EXPECT_EQ(stageStateBefore(drawAt, 0, s.type, 0xFFFFFFFFu), s.value) << "stage state " << s.type;

    // Afterwards: every changed state back to its value, the texture matrix to identity,
    // the plain hull never drawn.
    for (size_t i = 0; i < std::size(stage); ++i)
        EXPECT_EQ(device->textureStageState(0, stage[i].type), before[i]) << "stage state " << stage[i].type;
    EXPECT_EQ(device->renderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_ALWAYS));
    // The pass loads the view and projection it was given, so the device's earlier ones have to
    // come back for the draws that follow.
    expectMatrixEq(device->transform(D3DTS_VIEW), oldView);
    expectMatrixEq(device->transform(D3DTS_PROJECTION), oldProjection);
    expectMatrixEq(device->transform(D3DTS_TEXTURE0), identity());
    for (const DeviceCall& c : callsOf(DeviceOp::SetTexture)) EXPECT_NE(c.object, ship.texture(0));
    // Depth writes go back to off right after the hull, before the flames set their states.
    const auto& calls = device->calls();
    // Finds the first depth-write change after the hull. Its value alone proves nothing, because
    // the flames also switch depth writes off. But the flames start with the lighting state, so if
    // no lighting write comes before this one, it must be the restore.
    size_t restore = drawAt;
    while (restore < calls.size() &&
           !(calls[restore].op == DeviceOp::SetRenderState && calls[restore].args[0] == D3DRS_ZWRITEENABLE))
        ++restore;
    ASSERT_LT(restore, calls.size());
    EXPECT_EQ(calls[restore].args[1], static_cast<DWORD>(FALSE));
    DWORD lighting = 0;
    EXPECT_FALSE(device->renderStateBefore(restore, D3DRS_LIGHTING, &lighting)) << "restored before the flame states";
}

TEST_F(PlayerShipDrawTest, PlainHullWheneverTheMirrorIsOffOrMissing) {
    // Each row takes away one of three things the mirror needs: the option, the cube texture or
    // the hull copy. Lacking one is enough to fall back to the plain hull.
    const struct {
        const char* name;
        bool withCube;
        bool withCopy;
        bool reflect;
    } cases[] = {
        {"option off", true, true, false},
        {"no cube texture", false, true, true},
        {"no hull copy", true, false, true},
    };
    for (const auto& k : cases) {
        // Starts each row from nothing, so a copy or texture of the row before cannot make the
        // mirror available.
        ship.releaseReflection();
        if (k.withCopy) ship.loadReflection();
        if (k.withCube) {
            ASSERT_EQ(device->CreateCubeTexture(8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &ship.cubeTexture), S_OK);
        }
        device->clearLog();
        ship.draw(view, projection, flameRotation, k.reflect);
        // The mirror pass reads render states in order to put them back, so no read at all means
        // it did not begin.
        EXPECT_EQ(device->countOf(DeviceOp::GetRenderState), 0u) << k.name;
        ASSERT_GE(device->calls().size(), 2u);
        EXPECT_EQ(device->calls()[1].op, DeviceOp::SetTexture) << k.name;
        EXPECT_EQ(device->calls()[1].object, ship.texture(0)) << k.name;
        EXPECT_EQ(device->countOf(DeviceOp::SetStreamSource), 3u) << k.name;  // hull and two flames
    }
}

TEST_F(PlayerShipDrawTest, ReflectionReleaseTwiceDoesNothingMore) {
    makeReflective();
    EXPECT_TRUE(ship.reflectionEffect.available());
    ship.releaseReflection();
    EXPECT_EQ(ship.normalMesh, nullptr);
    EXPECT_EQ(ship.cubeTexture, nullptr);
    EXPECT_FALSE(ship.reflectionEffect.available());
    device->clearLog();
    ship.releaseReflection();
    // The pointers are null after the first release, so the second has nothing to hand to the
    // device.
    EXPECT_EQ(device->calls().size(), 0u);
}

}  // namespace
}  // namespace zarnith
