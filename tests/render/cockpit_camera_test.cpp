// The cockpit's subsets, panel-light flicker and speed bar, and the chase and cockpit views.
#include "platform/random.h"
#include "render/chase_camera.h"
#include "render/cockpit.h"
#include "render/hud_fixture.h"
#include "support/reference_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarnith {
namespace {

using test::expectMatrixNear;

using test::ReferenceRandom;

// The generator's state after its first draw from the state a reset leaves.
uint32_t afterOneDraw() {
    ReferenceRandom r(1);
    r.next();
    return r.state();
}

// Draws a cockpit on the fixture's device and reads the result from its call log. The cockpit is
// released before the base fixture is torn down.
class CockpitTest : public test::HudFixture {
protected:
    void TearDown() override {
        cockpit.release();
        HudFixture::TearDown();
    }
    // Clears the log first, so indices found afterwards belong to this one frame. The fixed place
    // (1, 2, 3) is what the world matrices are compared with.
    void draw(float health, float speed = 0.5f, bool extra = false, bool photo = false) {
        device->clearLog();
        cockpit.draw(Vec3{1, 2, 3}, identity(), health, speed, extra, photo);
    }
    // Stage 1's colour operation when subset 2 was drawn.
    DWORD panelLights() const {
        // Subset 2 comes first in the drawing order, so the state in force before the first draw
        // is the panels' own. This holds only for a mesh that has subset and material 2.
        const auto draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
        EXPECT_FALSE(draws.empty());
        return draws.empty() ? 0 : stageStateBefore(draws[0], 1, D3DTSS_COLOROP, 0);
    }
    Cockpit cockpit;
};

TEST_F(CockpitTest, DrawsItsSubsetsInOrderWithTheirOptions) {
    fill(cockpit, 11, 11);
    cockpit.lightsTexture = makeTexture();
    struct Case {
        bool extra, photo;
        std::vector<uint32_t> subsets;
    };
    // The first seven are always drawn. The extra flag appends 6, 8, 7 and the photo flag appends
    // 1, which stays last when both are set.
    const Case cases[] = {
        {false, false, {2, 3, 0, 9, 10, 4, 5}},
        {true, false, {2, 3, 0, 9, 10, 4, 5, 6, 8, 7}},
        {false, true, {2, 3, 0, 9, 10, 4, 5, 1}},
        {true, true, {2, 3, 0, 9, 10, 4, 5, 6, 8, 7, 1}},
    };
    for (const Case& c : cases) {
        draw(0.9f, 0.5f, c.extra, c.photo);
        EXPECT_EQ(drawnSubsets(), c.subsets);
    }
    // The panels carry material 2's texture with the lights on stage 1; no material of their own.
    draw(0.9f);
    const auto& calls = device->calls();
    const auto draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
    // draws[1] is subset 3. The first material set after it shows that subsets 2 and 3 were both
    // drawn without one.
    EXPECT_EQ(device->indicesOf(DeviceOp::SetMaterial).front() > draws[1], true);
    size_t lastTexture0 = 0, lastTexture1 = 0;
    // Keeps the last texture call of each stage before the first draw, which is what is bound when
    // the panels are drawn.
    for (size_t i = 0; i < draws[0]; ++i)
        if (calls[i].op == DeviceOp::SetTexture) (calls[i].args[0] == 0 ? lastTexture0 : lastTexture1) = i;
    EXPECT_EQ(calls[lastTexture0].object, cockpit.texture(2));
    EXPECT_EQ(calls[lastTexture1].object, cockpit.lightsTexture);
    // Glow parts additive, unlit and over everything; the solid parts lit and opaque.
    EXPECT_EQ(renderStateBefore(draws[2], D3DRS_SRCBLEND, 0), static_cast<DWORD>(D3DBLEND_ONE));
    // By the order above, draws[2] is subset 0, one of the glow parts, and draws[5] is subset 4,
    // the first of the solid ones.
    EXPECT_EQ(renderStateBefore(draws[2], D3DRS_DESTBLEND, 0), static_cast<DWORD>(D3DBLEND_INVSRCCOLOR));
    EXPECT_EQ(renderStateBefore(draws[2], D3DRS_LIGHTING, 1), static_cast<DWORD>(FALSE));
    EXPECT_EQ(renderStateBefore(draws[5], D3DRS_LIGHTING, 0), static_cast<DWORD>(TRUE));
    EXPECT_EQ(renderStateBefore(draws[5], D3DRS_ALPHABLENDENABLE, 1), static_cast<DWORD>(FALSE));
    EXPECT_EQ(renderStateBefore(draws[5], D3DRS_ZFUNC, 0), static_cast<DWORD>(D3DCMP_ALWAYS));
    // The last three checks concern what is left behind: the normal depth test, and stage 1
    // switched off and unbound, so that later objects are not drawn with the cockpit's settings.
    EXPECT_EQ(device->renderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(device->textureStageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(device->texture(1), nullptr);
    expectMatrixNear(worldBefore(draws[0]), translation(1, 2, 3));
}

TEST_F(CockpitTest, SpeedBarStretchesAlongXFromNothingToFullLength) {
    fill(cockpit, 11, 11);
    Mat44 rotation;
    // A turn that is not zero makes the order of the matrix product matter in the checks below.
    D3DXMatrixRotationZ(&rotation, 0.5f);
    // Each pair is the speed passed in and the scale expected: values outside 0 to 1 are clamped,
    // and those inside are used as they are.
    const float speeds[][2] = {{1.7f, 1.0f}, {-0.3f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& s : speeds) {
        device->clearLog();
        cockpit.draw(Vec3{1, 2, 3}, rotation, 1.0f, s[0], false, false);
        const auto draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
        ASSERT_EQ(draws.size(), 7u);
        // D3DX matrices apply from left to right, so the bar is stretched along its own x axis
        // before it is turned and moved. Scaling after the rotation would skew it. The next draw
        // must be back to an unscaled matrix.
        expectMatrixNear(worldBefore(draws[4]), product(product(scaling(s[1], 1, 1), rotation), translation(1, 2, 3)));
        expectMatrixNear(worldBefore(draws[5]), product(rotation, translation(1, 2, 3)));
    }
}

TEST_F(CockpitTest, PanelLightsFlickerOnlyBetweenZeroAndTwoTenths) {
    fill(cockpit, 11, 11);
    struct Case {
        float health;
        bool draws;
    };
    // Both ends are excluded: 0.2 and 0 take no random number, while 0.1 and 0.19 do.
    const Case cases[] = {{0.5f, false}, {0.2f, false}, {0.0f, false}, {-1.0f, false}, {0.1f, true}, {0.19f, true}};
    for (const Case& c : cases) {
        Random::reset();
        draw(c.health);
        const uint32_t after = afterOneDraw();
        // The state equals the one after a single draw only if exactly one number was taken. With
        // none taken it is still the state the reset left.
        const bool drew = Random::state() == after;
        EXPECT_EQ(drew, c.draws) << c.health;
        // Above 0.2 the lights are steadily on; at 0.2, at 0 and below they are steadily off. In
        // between they depend on the random number, which is checked next.
        if (c.health > 0.2f) {
            EXPECT_EQ(panelLights(), static_cast<DWORD>(D3DTOP_ADD));
        }
        if (!c.draws && c.health <= 0.2f) {
            EXPECT_EQ(panelLights(), static_cast<DWORD>(D3DTOP_DISABLE)) << c.health;
        }
    }
    // At 0.1 the lights come on exactly when the draw is 0 modulo 5.
    Random::reset();
    // Both generators start from state 1 and stay in step only if the cockpit takes exactly one
    // number a frame. The sequence begins 41, 18467, 6334, 26500, with remainders 1, 2, 4, 0, so
    // the fourth frame is the first lit one.
    ReferenceRandom reference(1);
    int on = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const bool expected = reference.below(5) == 0;
        draw(0.1f);
        on += expected ? 1 : 0;
        EXPECT_EQ(panelLights(), expected ? static_cast<DWORD>(D3DTOP_ADD) : static_cast<DWORD>(D3DTOP_DISABLE))
            << frame;
    }
    // Without a lit frame, the loop would have compared nothing but lights that are off.
    EXPECT_GT(on, 0);
}

TEST_F(CockpitTest, MeshesWithFewerSubsetsOrMaterialsSkipWhatIsMissing) {
    fill(cockpit, 4, 4);  // subsets and materials 0..3 only
    draw(0.9f, 0.5f, true, true);
    // The usual order with 9, 10, 4, 5 and the extra 6, 8, 7 left out; the photo subset 1 still
    // comes last.
    EXPECT_EQ(drawnSubsets(), (std::vector<uint32_t>{2, 3, 0, 1}));
    cockpit.release();
    fill(cockpit, 11, 2);  // subsets beyond the materials are not drawn
    draw(0.9f, 0.5f, true, true);
    // A subset needs a material of the same number, so 2 and 3 drop out although the mesh has
    // them.
    EXPECT_EQ(drawnSubsets(), (std::vector<uint32_t>{0, 1}));
    cockpit.release();
    Random::reset();
    draw(0.1f);  // no mesh: nothing drawn, the flicker draw still taken
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 0u);
    // The number is taken even without a mesh, so the shared random sequence does not depend on
    // whether the cockpit loaded.
    EXPECT_EQ(Random::state(), afterOneDraw());
}

// --- Cameras

class CameraTest : public ::testing::Test {
protected:
    static Mat44 identity() {
        Mat44 m;
        D3DXMatrixIdentity(&m);
        return m;
    }
    // Builds the expected left-handed view independently of the camera under test.
    static Mat44 lookAt(const Vec3& eye, const Vec3& at, const Vec3& up) {
        Mat44 m;
        D3DXMatrixLookAtLH(&m, &eye, &at, &up);
        return m;
    }
    ChaseCamera camera;
};

TEST_F(CameraTest, StartsAtTheIdentityAndResetLooksAlongTheShipFromBehind) {
    expectMatrixNear(camera.viewMatrix(), identity(), 0.0f);
    Mat44 rotation;
    D3DXMatrixRotationY(&rotation, 1.5707964f);  // nose along world +x
    camera.reset(Vec3{10, 0, 0}, rotation);
    const Vec3 eye = camera.eyePosition();
    // The eye is four units behind the ship and one above: 10 - 4 = 6 along the nose. The view
    // looks one unit ahead of the ship at the same height, hence the target at x = 11.
    EXPECT_NEAR(eye.x, 6.0f, 1e-5f);
    EXPECT_NEAR(eye.y, 1.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
    expectMatrixNear(camera.viewMatrix(), lookAt(Vec3{6, 1, 0}, Vec3{11, 1, 0}, Vec3{0, 1, 0}));
    // A reset fills the whole history with the place one unit above the ship, so no position from
    // before it can show up in later views.
    for (int i = 0; i < ChaseCamera::HistoryLength; ++i) {
        EXPECT_NEAR(camera.targetHistory[i].x, 10.0f, 1e-5f);
        EXPECT_NEAR(camera.targetHistory[i].y, 1.0f, 1e-5f);
    }
}

TEST_F(CameraTest, ChaseViewTrailsNineUpdatesBehind) {
    const Mat44 rotation = identity();
    camera.reset(Vec3{0, 0, 0}, rotation);
    const Mat44 start = camera.viewMatrix();
    // This update records the move, but the view is still built from an older entry. A tolerance
    // of 0 demands that it not change at all.
    camera.update(Vec3{0, 0, 10}, rotation);  // ten units along the nose
    expectMatrixNear(camera.viewMatrix(), start, 0.0f);
    for (int i = 0; i < 8; ++i) camera.update(Vec3{0, 0, 10}, rotation);
    expectMatrixNear(camera.viewMatrix(), start, 0.0f);  // eight more: still the old place
    camera.update(Vec3{0, 0, 10}, rotation);             // the ninth after the move
    // The new place takes effect with the tenth call, counting the one that made the move. The eye
    // is then 10 - 4 = 6 along z.
    expectMatrixNear(camera.viewMatrix(), lookAt(Vec3{0, 1, 6}, Vec3{0, 1, 10}, Vec3{0, 1, 0}));
    EXPECT_EQ(camera.eyePosition().z, 6.0f);
}

TEST_F(CameraTest, CockpitViewSitsBehindAndAboveThePositionAndIsKeptAsTheView) {
    Mat44 rotation;
    D3DXMatrixRotationX(&rotation, -1.5707964f);  // nose up: forward +y, up -z
    const Mat44 view = camera.computeCockpitView(Vec3{1, 2, 3}, rotation);
    Vec3 forward, up;
    const Vec3 z{0, 0, 1}, y{0, 1, 0};
    D3DXVec3TransformCoord(&forward, &z, &rotation);
    D3DXVec3TransformCoord(&up, &y, &rotation);
    // The eye is 0.3 behind the position and 0.4 above it, in the ship's own directions. With
    // forward +y and up -z that gives y = 2 - 0.3 = 1.7 and z = 3 - 0.4 = 2.6.
    const Vec3 eye{1 - 0.3f * forward.x + 0.4f * up.x, 2 - 0.3f * forward.y + 0.4f * up.y,
                   3 - 0.3f * forward.z + 0.4f * up.z};
    // The target is raised by the same 0.4, which keeps the line of sight parallel to the nose.
    const Vec3 at{1 + forward.x + 0.4f * up.x, 2 + forward.y + 0.4f * up.y, 3 + forward.z + 0.4f * up.z};
    EXPECT_NEAR(eye.y, 1.7f, 1e-5f);
    EXPECT_NEAR(eye.z, 2.6f, 1e-5f);
    expectMatrixNear(view, lookAt(eye, at, up));
    expectMatrixNear(camera.viewMatrix(), view, 0.0f);
}

}  // namespace
}  // namespace zarnith
