// Mesh objects and the sky box: loading failures, drawing every subset with its material
// and texture, releasing everything exactly once.
#include "render/cockpit.h"
#include "render/mesh_object.h"
#include "render/skybox.h"
#include "render/recording_fixture.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

// The fill below hides the fixture's three-argument fill, so tests of this class get this fixed
// shape: two subsets, two materials, one texture.
class MeshObjectTest : public test::RecordingFixture {
protected:
    // Gives object a two-subset mesh whose material 0 has a texture and material 1 none.
    void fill(MeshObject& object) {
        object.device = device;
        object.mesh = makeMesh();
        object.materialBuffer = makeMaterials(2);
        // The list is a view into the buffer's memory, so it is valid only while materialBuffer is
        // held.
        object.materials = static_cast<D3DXMATERIAL*>(object.materialBuffer->GetBufferPointer());
        object.materialCount = 2;
        // Deleting this array does not release the textures in it. Each one needs its own Release
        // first, which the live resource counts in these tests check.
        object.textures.reset(new IDirect3DTexture8*[2]{makeTexture(), nullptr});
    }
};

// After a failed load the object has to behave like an empty one: draw and both releases must not
// reach the device at all, not even to set a state.
TEST_F(MeshObjectTest, FailedLoadLeavesNothingToDrawOrRelease) {
    MeshObject object;
    object.device = device;
    EXPECT_TRUE(FAILED(object.load("no-such-mesh.x")));
    EXPECT_FALSE(object.loaded());
    EXPECT_EQ(object.materialBuffer, nullptr);
    EXPECT_EQ(object.materialCount, 0u);
    device->clearLog();
    object.draw();
    object.release();
    object.release();
    EXPECT_EQ(device->calls().size(), 0u);
}

TEST_F(MeshObjectTest, LoadWithoutDeviceFailsCleanly) {
    MeshObject object;
    EXPECT_TRUE(FAILED(object.load("ship.x")));
    object.draw();
    object.release();
    EXPECT_FALSE(object.loaded());
}

// Checks the order material, texture, draw within each subset, and that the two subsets do not
// interleave. The second half repeats release and draw on the emptied object and expects no device
// call.
TEST_F(MeshObjectTest, DrawSetsEachMaterialAndTextureBeforeItsSubset) {
    MeshObject object;
    fill(object);
    IDirect3DTexture8* texture0 = object.textures[0];
    // Drops the calls logged before the draw, so the counts and positions below belong to draw
    // alone.
    device->clearLog();
    object.draw();

    const auto& calls = device->calls();
    const auto materials = device->indicesOf(DeviceOp::SetMaterial);
    const auto textures = device->indicesOf(DeviceOp::SetTexture);
    const auto draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
    ASSERT_EQ(materials.size(), 2u);
    ASSERT_EQ(textures.size(), 2u);
    ASSERT_EQ(draws.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // makeMaterials gives material i a red of i + 1, so 1 and 2 tell which material was set.
        EXPECT_EQ(calls[materials[i]].material().Diffuse.r, static_cast<float>(i + 1));
        EXPECT_EQ(calls[textures[i]].args[0], 0u);  // stage 0
        EXPECT_LT(materials[i], textures[i]);
        EXPECT_LT(textures[i], draws[i]);
        EXPECT_EQ(calls[draws[i]].result, S_OK);
    }
    EXPECT_GT(materials[1], draws[0]);  // subset 0 is drawn before material 1 is set
    EXPECT_EQ(calls[textures[0]].object, texture0);
    // The null texture has to be set explicitly. If the call were skipped, subset 1 would be drawn
    // with the texture still bound from subset 0.
    EXPECT_EQ(calls[textures[1]].object, nullptr);

    object.release();
    EXPECT_FALSE(object.loaded());
    EXPECT_EQ(object.materialBuffer, nullptr);
    EXPECT_EQ(object.textures, nullptr);
    EXPECT_EQ(device->liveResourceCount(), 0u);
    device->clearLog();
    object.release();
    object.draw();
    EXPECT_EQ(device->calls().size(), 0u);
}

// The mesh itself has two subsets, yet without a material list none of them is drawn, and lookups
// at index 0 return null instead of reading an absent array.
TEST_F(MeshObjectTest, MeshWithoutMaterialsDrawsNothing) {
    MeshObject object;
    object.device = device;
    object.mesh = makeMesh();
    device->clearLog();
    object.draw();
    EXPECT_EQ(device->calls().size(), 0u);
    EXPECT_EQ(object.material(0), nullptr);
    EXPECT_EQ(object.texture(0), nullptr);
    object.release();
}

TEST_F(MeshObjectTest, MaterialAndTextureLookupsStayInsideTheList) {
    MeshObject object;
    fill(object);
    ASSERT_NE(object.material(1), nullptr);
    EXPECT_EQ(object.material(1)->Diffuse.r, 2.0f);
    EXPECT_NE(object.texture(0), nullptr);
    // Null here is the stored entry of a material without a texture, while index 2 below is null
    // because it lies past the end of the list.
    EXPECT_EQ(object.texture(1), nullptr);
    EXPECT_EQ(object.material(2), nullptr);
    EXPECT_EQ(object.texture(2), nullptr);
    object.release();
}

TEST_F(MeshObjectTest, SkyboxIsScaledAroundTheEyeWithMirroredAddressing) {
    Skybox skybox;
    fill(skybox);
    device->clearLog();
    skybox.draw(1.0f, -2.0f, 3.5f);

    const auto& calls = device->calls();
    // One transform, three address states before and three after make seven calls, so eight leaves
    // room for drawing and keeps the two groups of states from overlapping in the index arithmetic
    // below.
    ASSERT_GE(calls.size(), 8u);
    ASSERT_EQ(calls[0].op, DeviceOp::SetTransform);
    EXPECT_EQ(calls[0].args[0], static_cast<uint32_t>(D3DTS_WORLD));
    const Mat44 world = calls[0].matrix();
    EXPECT_EQ(world.m[0][0], 10.0f);
    EXPECT_EQ(world.m[1][1], 10.0f);
    EXPECT_EQ(world.m[2][2], 10.0f);
    // The eye position comes out unscaled, so the scaling is applied before the translation. The
    // other order would give 10, -20 and 35 and move the box away from the eye.
    EXPECT_EQ(world.m[3][0], 1.0f);
    EXPECT_EQ(world.m[3][1], -2.0f);
    EXPECT_EQ(world.m[3][2], 3.5f);

    const D3DTEXTURESTAGESTATETYPE address[3] = {D3DTSS_ADDRESSU, D3DTSS_ADDRESSV, D3DTSS_ADDRESSW};
    for (int i = 0; i < 3; ++i) {
        const DeviceCall& before = calls[1 + i];
        EXPECT_EQ(before.op, DeviceOp::SetTextureStageState);
        EXPECT_EQ(before.args[0], 0u);
        EXPECT_EQ(before.args[1], static_cast<uint32_t>(address[i]));
        EXPECT_EQ(before.args[2], static_cast<uint32_t>(D3DTADDRESS_MIRROR));
        const DeviceCall& after = calls[calls.size() - 3 + i];
        EXPECT_EQ(after.op, DeviceOp::SetTextureStageState);
        EXPECT_EQ(after.args[1], static_cast<uint32_t>(address[i]));
        EXPECT_EQ(after.args[2], static_cast<uint32_t>(D3DTADDRESS_WRAP));
    }
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 2u);
    // Wrapping must be back at the end, because texture stage states stay on the device and would
    // otherwise mirror the textures of whatever is drawn next.
    EXPECT_EQ(device->textureStageState(0, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
    skybox.release();
}

// The lights texture is held apart from the mesh's texture list, so releasing the list does not
// cover it. The live count would stay at one if the cockpit released only its mesh part.
TEST_F(MeshObjectTest, CockpitReleaseFreesMeshListTexturesAndLights) {
    Cockpit cockpit;
    fill(cockpit);
    cockpit.lightsTexture = makeTexture();
    cockpit.release();
    EXPECT_FALSE(cockpit.loaded());
    EXPECT_EQ(cockpit.materialBuffer, nullptr);
    EXPECT_EQ(cockpit.lightsTexture, nullptr);
    EXPECT_EQ(device->liveResourceCount(), 0u);
    cockpit.release();

    // Without the image the lights stay empty.
    cockpit.device = device;
    cockpit.loadLights();
    EXPECT_EQ(cockpit.lightsTexture, nullptr);
}

}  // namespace
}  // namespace zarnith
