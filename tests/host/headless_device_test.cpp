/*
 * Runs a Direct3D 8 device that draws nothing but checks, applies and logs each call, and tests
 * all three parts. A call passes the argument and state checks, changes the device's state if
 * accepted, and is logged with its arguments and result; tests then read the state or search the
 * log by index. Scene order matters: draws belong between BeginScene and EndScene, Present after
 * them. Resources hold a reference to their device, so the fixture's final Release shows whether a
 * test left one alive.
 */
#include "host/headless/headless_display.h"
#include "host/recording/recording_device.h"
#include "host/storage/buffer_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace zarnith {
namespace {

// Direct3D multiplies row vectors, so the offset sits in row 3. Only the diagonal and that row are
// written, so the rest relies on Mat44 starting at zero; translation(0, 0, 0) is then the
// identity.
Mat44 translation(float x, float y, float z) {
    Mat44 m;
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Compares bits, not numbers, so 0.0 and -0.0 count as different. That suits matrices which were
// only copied.
bool sameMatrix(const Mat44& a, const Mat44& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The defaults are values the device accepts, and tests change one field to provoke a refusal. D16
// has no stencil bits, and no device window is set, so the size must be given here.
D3DPRESENT_PARAMETERS windowedParams(UINT width = 640, UINT height = 480) {
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return params;
}

// A display with one standard adapter and a windowed HAL device made on it.
class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = new HeadlessDisplay();
        D3DPRESENT_PARAMETERS params = windowedParams();
        IDirect3DDevice8* made = nullptr;
        ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &made),
                  S_OK);
        // An unchecked cast: it relies on HeadlessDisplay making RecordingDevice objects.
        device = static_cast<RecordingDevice*>(made);
    }
    void TearDown() override {
        // Null when SetUp failed or when a test has already released the device itself.
        if (device != nullptr) {
            // Each live resource keeps a reference to the device, so a count above zero means one
            // was not released.
            EXPECT_EQ(device->Release(), 0u) << "a test left a resource alive";
        }
        display->Release();
    }

    // A vertex buffer of count XYZ vertices.
    IDirect3DVertexBuffer8* vertexBuffer(UINT count, D3DPOOL pool = D3DPOOL_MANAGED, DWORD usage = 0) {
        // An XYZ vertex is three floats, 12 bytes. The caller releases the buffer, or gets null
        // after a recorded failure.
        IDirect3DVertexBuffer8* buffer = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(count * 12, usage, D3DFVF_XYZ, pool, &buffer), S_OK);
        return buffer;
    }

    HeadlessDisplay* display = nullptr;
    RecordingDevice* device = nullptr;
};

TEST_F(RecordingDeviceTest, LogsEveryCallWithItsArgumentsInOrder) {
    const Mat44 world = translation(1.0f, 2.0f, 3.0f);
    D3DMATERIAL8 material;
    material.Diffuse = D3DCOLORVALUE{0.5f, 0.25f, 1.0f, 1.0f};
    material.Power = 8.0f;
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_SPOT;
    light.Range = 100.0f;
    light.Position = D3DVECTOR{4.0f, 5.0f, 6.0f};
    IDirect3DVertexBuffer8* buffer = vertexBuffer(3);
    // Creating the buffer is a device call too. Clearing here makes BeginScene call 0, and the
    // indices below count from it.
    device->clearLog();

    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetMaterial(&material);
    device->SetLight(2, &light);
    device->LightEnable(2, TRUE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetStreamSource(0, buffer, 12);
    device->SetVertexShader(D3DFVF_XYZ);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);

    const DeviceOp expected[] = {DeviceOp::BeginScene,      DeviceOp::Clear,         DeviceOp::SetRenderState,
                                 DeviceOp::SetTransform,    DeviceOp::SetMaterial,   DeviceOp::SetLight,
                                 DeviceOp::LightEnable,     DeviceOp::SetTextureStageState,
                                 DeviceOp::SetStreamSource, DeviceOp::SetVertexShader, DeviceOp::DrawPrimitive,
                                 DeviceOp::EndScene,        DeviceOp::Present};
    const auto& calls = device->calls();
    // Must stop the test on a mismatch, since the loop and the fixed indices below would otherwise
    // read past an array.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].op, expected[i]) << i << " " << calls[i].name();
        EXPECT_EQ(calls[i].result, S_OK) << calls[i].name();
    }
    EXPECT_STREQ(calls[2].name(), "SetRenderState");
    // Integer arguments keep the call's order, so flags are args[1] and the colour args[2]. The
    // depth goes to the separate floats array.
    EXPECT_EQ(calls[1].args[1], D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_EQ(calls[1].args[2], 0xFF102030u);
    EXPECT_EQ(calls[1].floats[0], 1.0f);
    EXPECT_EQ(calls[2].args[0], static_cast<uint32_t>(D3DRS_LIGHTING));
    EXPECT_EQ(calls[2].args[1], static_cast<uint32_t>(FALSE));
    // world is compared with the matrix kept in the log entry, not with the device's current
    // state.
    EXPECT_TRUE(sameMatrix(calls[3].matrix(), world));
    EXPECT_EQ(calls[4].material().Diffuse.g, 0.25f);
    EXPECT_EQ(calls[4].material().Power, 8.0f);
    EXPECT_EQ(calls[5].args[0], 2u);
    EXPECT_EQ(calls[5].light().Position.z, 6.0f);
    EXPECT_EQ(calls[7].args[0], 1u);
    EXPECT_EQ(calls[7].args[2], static_cast<uint32_t>(D3DTOP_ADD));
    // The log keeps the resource's address for comparison; buffer is still alive here.
    EXPECT_EQ(calls[8].object, buffer);
    EXPECT_EQ(calls[10].args[0], static_cast<uint32_t>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(calls[10].args[2], 1u);
    // DrawPrimitive has three arguments. The device adds the vertex format and stride in force at
    // that moment, so a draw can be understood without searching backwards.
    EXPECT_EQ(calls[10].args[3], D3DFVF_XYZ) << "a draw keeps the vertex format it drew with";
    EXPECT_EQ(calls[10].args[4], 12u) << "and the stride";

    // The state the calls leave, and the queries over the log.
    EXPECT_EQ(device->renderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_TRUE(sameMatrix(device->transform(D3DTS_WORLD), world));
    EXPECT_EQ(device->material().Power, 8.0f);
    EXPECT_EQ(device->light(2).Type, D3DLIGHT_SPOT);
    EXPECT_TRUE(device->lightEnabled(2));
    EXPECT_FALSE(device->lightEnabled(0));
    EXPECT_EQ(device->textureStageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));
    EXPECT_EQ(device->streamSource(), buffer);
    EXPECT_EQ(device->streamStride(), 12u);
    EXPECT_EQ(device->vertexShader(), D3DFVF_XYZ);
    EXPECT_EQ(device->countOf(DeviceOp::SetRenderState), 1u);
    // The braces make a list with the single element 10, the draw's index, not ten elements.
    EXPECT_EQ(device->indicesOf(DeviceOp::DrawPrimitive), std::vector<size_t>{10});
    // Points into the log itself, so it is good only until the log is changed.
    EXPECT_EQ(device->lastCallOf(DeviceOp::SetLight), &calls[5]);
    EXPECT_EQ(device->lastCallOf(DeviceOp::Reset), nullptr);
    // A value neither TRUE nor FALSE, so the check below proves it was written.
    DWORD lighting = 99;
    // Looks through the calls before index 10 for the latest value, which is the state the draw at
    // 10 saw.
    EXPECT_TRUE(device->renderStateBefore(10, D3DRS_LIGHTING, &lighting));
    EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));
    // The index is exclusive: call 2 is the one that sets lighting, and clearLog removed whatever
    // came earlier.
    EXPECT_FALSE(device->renderStateBefore(2, D3DRS_LIGHTING, &lighting)) << "set only after call 2";
    Mat44 drawnWith;
    EXPECT_TRUE(device->transformBefore(10, D3DTS_WORLD, &drawnWith));
    EXPECT_TRUE(sameMatrix(drawnWith, world));
    EXPECT_EQ(device->presentCount(), 1u);

    buffer->Release();
}

TEST_F(RecordingDeviceTest, StartsWithTheDefaultStates) {
    // The depth test default follows EnableAutoDepthStencil, which windowedParams sets.
    EXPECT_EQ(device->renderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE)) << "a depth buffer was asked for";
    EXPECT_EQ(device->renderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device->renderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(device->renderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(device->renderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ZERO));
    EXPECT_EQ(device->renderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(device->renderState(D3DRS_TEXTUREFACTOR), 0xFFFFFFFFu);
    EXPECT_EQ(device->textureStageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    // Only stage 0 is active at first; a disabled colour operation ends the chain of stages.
    EXPECT_EQ(device->textureStageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(device->textureStageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
    // Each stage starts with the texture coordinate set of its own number.
    EXPECT_EQ(device->textureStageState(3, D3DTSS_TEXCOORDINDEX), 3u);
    // An unset transform reads as the identity.
    EXPECT_TRUE(sameMatrix(device->transform(D3DTS_VIEW), translation(0, 0, 0)));
}

// The index check keeps each range's bounds: a write to the buffer must renew them, and each
// range of one buffer has its own.
TEST_F(RecordingDeviceTest, IndexChecksFollowRewrittenIndicesAndEachRange) {
    IDirect3DVertexBuffer8* buffer = vertexBuffer(6);
    IDirect3DIndexBuffer8* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), S_OK);
    // The assertions return only from the lambda, not from the test. Locking and unlocking is what
    // tells the device that the indices may have changed.
    auto write = [&](std::initializer_list<uint16_t> values) {
        BYTE* data = nullptr;
        ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
        std::memcpy(data, values.begin(), values.size() * sizeof(uint16_t));
        ASSERT_EQ(indices->Unlock(), S_OK);
    };
    write({0, 1, 2, 3, 4, 5});
    ASSERT_EQ(device->BeginScene(), S_OK);
    device->SetStreamSource(0, buffer, 12);
    device->SetIndices(indices, 0);
    // The arguments are lowest vertex, vertex count, first index and triangle count. Indices 0, 1,
    // 2 lie within vertices 0 to 2.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), S_OK);
    // Starts at the fourth index: 3, 4, 5 lie within vertices 3 to 5.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 3, 3, 3, 1), S_OK);
    // The same three indices that just passed, now declared as vertices 0 to 2. Remembered bounds
    // must be compared with the range of each call, not remembered as a verdict.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 1), D3DERR_INVALIDCALL)
        << "the second triangle's indices lie past the first range";
    // Index 2 becomes 5. With the old bounds of 0 to 2 the next draw would wrongly pass.
    write({0, 1, 5, 3, 4, 5});
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL)
        << "an index rewritten outside the range";
    // The same indices are fine once the declared range is vertices 0 to 5.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 1), S_OK);
    // Bounds must shrink again too, not only grow.
    write({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), S_OK);
    EXPECT_EQ(device->EndScene(), S_OK);
    indices->Release();
    buffer->Release();
}

TEST_F(RecordingDeviceTest, RejectsMisuseLikeTheOriginalPlatform) {
    IDirect3DVertexBuffer8* buffer = vertexBuffer(3);
    IDirect3DIndexBuffer8* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), S_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
    const uint16_t triangle[] = {0, 1, 3};  // 3 is outside a 3-vertex range
    std::memcpy(data, triangle, sizeof triangle);
    indices->Unlock();

    // The order of these calls matters: each refusal is provoked with the missing step still
    // missing, which is then supplied for the next check.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "outside a scene";
    ASSERT_EQ(device->BeginScene(), S_OK);
    // Scenes do not nest, and the refused call leaves the first scene open.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "no stream";
    device->SetStreamSource(0, buffer, 12);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
    // Vertices 1 to 3 are asked for, but the buffer ends at vertex 2.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL) << "past the buffer's end";
    // A strip of n triangles uses n + 2 vertices, so one triangle fits exactly.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 1), S_OK);
    device->SetIndices(indices, 0);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL)
        << "an index outside the declared vertex range";
    // Index 3 is inside the declared vertices 0 to 3, so this refusal comes from the range itself:
    // the buffer has only three vertices.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL)
        << "a range past the vertex buffer";
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL) << "inside a scene";
    EXPECT_EQ(device->EndScene(), S_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "nothing to clear";
    // One rectangle is announced but no array is given.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "D16 has no stencil";
    // Clear depths must lie in 0..1.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
    // The count constants here and below are one past the last valid value, so they test the exact
    // edge.
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRS_COUNT), 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTexture(D3DTEXTURESTAGES, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->LightEnable(RecordingDevice::MaxLights, TRUE), D3DERR_INVALIDCALL);
    // The last entry is the refused LightEnable.
    EXPECT_EQ(device->calls().back().result, D3DERR_INVALIDCALL) << "failures are logged with their result";

    indices->Release();
    buffer->Release();
}

TEST_F(RecordingDeviceTest, ResourcesHoldTheDevice) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    IDirect3DVertexBuffer8* buffer = vertexBuffer(4);
    EXPECT_EQ(device->liveResourceCount(), 2u);

    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(texture->GetDevice(&owner), S_OK);
    EXPECT_EQ(owner, device);
    // GetDevice added a reference, making four; giving it back leaves three.
    EXPECT_EQ(owner->Release(), 3u) << "the device, the texture and the buffer";

    // Releasing the device while resources live reports them.
    device->AddRef();
    // The count returns to what it was, and the device lives on while its resources do.
    EXPECT_EQ(device->Release(), 3u);
    // The texture's own count reaches zero and it gives up its reference to the device, from 3 to
    // 2.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(device->referenceCount(), 2u);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(device->referenceCount(), 1u);
    EXPECT_EQ(device->liveResourceCount(), 0u);

    // The device holds its display; the display forgets the device when it goes.
    EXPECT_EQ(display->lastDevice(), device);
    display->AddRef();
    // AddRef raised the count from 2 to 3, and this Release returns what remains.
    EXPECT_EQ(display->Release(), 2u) << "the test's and the device's";
    EXPECT_EQ(device->Release(), 0u);
    // The object is gone, so TearDown must not release it a second time.
    device = nullptr;
    // The display outlives the device, so it must not keep a pointer to it.
    EXPECT_EQ(display->lastDevice(), nullptr);
    EXPECT_EQ(display->referenceCount(), 1u);
}

TEST_F(RecordingDeviceTest, ABoundResourceThatGoesIsUnbound) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), S_OK);
    IDirect3DVertexBuffer8* buffer = vertexBuffer(3);
    ASSERT_EQ(device->SetTexture(1, texture), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 12), S_OK);
    // Since binding does not keep a resource alive, the device has to clear the slot when the
    // resource goes, or it would be left with a dangling pointer.
    EXPECT_EQ(texture->referenceCount(), 1u) << "binding takes no reference";
    // These are the last references, so both resources are destroyed while still bound.
    texture->Release();
    buffer->Release();
    EXPECT_EQ(device->texture(1), nullptr);
    EXPECT_EQ(device->streamSource(), nullptr);

    // A texture of another device cannot be bound.
    RecordingDeviceSetup setup;
    // This device is created directly, without a display, which is enough to own a texture of its
    // own.
    setup.caps = RecordingDevice::nullReferenceCaps(0);
    D3DPRESENT_PARAMETERS params = windowedParams();
    RecordingDevice* other = nullptr;
    ASSERT_EQ(RecordingDevice::create(setup, &params, &other), S_OK);
    IDirect3DTexture8* foreign = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &foreign), S_OK);
    // The texture is alive and valid; only its owner is wrong.
    EXPECT_EQ(device->SetTexture(0, foreign), D3DERR_INVALIDCALL);
    foreign->Release();
    EXPECT_EQ(other->Release(), 0u);
}

TEST_F(RecordingDeviceTest, TextureLevelsLockAndKeepTheirPixels) {
    IDirect3DTexture8* texture = nullptr;
    // Zero levels asks for the full chain down to 1x1.
    ASSERT_EQ(device->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u) << "16x4, 8x2, 4x1, 2x1, 1x1";
    const UINT widths[] = {16, 8, 4, 2, 1};
    // Each side is halved until it reaches 1 and then stays there, so the height stops at level 2
    // while the width goes on.
    const UINT heights[] = {4, 2, 1, 1, 1};
    for (UINT level = 0; level < 5; ++level) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), S_OK);
        EXPECT_EQ(desc.Width, widths[level]);
        EXPECT_EQ(desc.Height, heights[level]);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    }
    D3DSURFACE_DESC desc;
    // Levels count from 0, so 5 is one past the last.
    EXPECT_EQ(texture->GetLevelDesc(5, &desc), D3DERR_INVALIDCALL);

    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), S_OK);
    // Level 1 is 8 pixels wide at 4 bytes each.
    EXPECT_EQ(locked.Pitch, 32);
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    // Each pixel stores its own number, y * 8 + x, so a later read shows exactly which one it came
    // from.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                0xFF000000u | static_cast<uint32_t>(y * 8 + x);
    ASSERT_EQ(texture->UnlockRect(1), S_OK);
    EXPECT_EQ(texture->UnlockRect(1), D3DERR_INVALIDCALL);

    // Right and bottom are exclusive: columns 3 and 4 of row 1.
    const RECT part{3, 1, 5, 2};
    ASSERT_EQ(texture->LockRect(1, &locked, &part, D3DLOCK_READONLY), S_OK);
    // pBits points at the rectangle's first pixel, not at the start of the level: 1 * 8 + 3 = 11.
    // It also shows that the pixels survived the unlock.
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0xFF000000u | 11u) << "row 1, column 3";
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[1], 0xFF000000u | 12u);
    texture->UnlockRect(1);
    // The right edge 9 is past the width of 8, and the rectangle is refused rather than cut to
    // fit.
    const RECT outside{6, 0, 9, 1};
    EXPECT_EQ(texture->LockRect(1, &locked, &outside, 0), D3DERR_INVALIDCALL);

    // Compressed levels are rows of 4x4 blocks.
    IDirect3DTexture8* compressed = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 2, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &compressed), S_OK);
    ASSERT_EQ(compressed->LockRect(0, &locked, nullptr, 0), S_OK);
    // For block formats the pitch covers a row of blocks, four pixel rows high, so it must not be
    // used to step single pixel rows.
    EXPECT_EQ(locked.Pitch, 16) << "two DXT1 blocks of 8 bytes";
    compressed->UnlockRect(0);
    ASSERT_EQ(compressed->GetLevelDesc(1, &desc), S_OK);
    EXPECT_EQ(desc.Size, 8u) << "a 4x4 level is one block";

    // A cube texture has six faces of its own.
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), S_OK);
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &locked, nullptr, 0), S_OK);
    // Marks one face only. The opposite face must still read zero, and this one must keep the mark
    // after the other was locked.
    static_cast<uint32_t*>(locked.pBits)[0] = 0x12345678u;
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0);
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &locked, nullptr, 0), S_OK);
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0u);
    cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_Y, 0);
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &locked, nullptr, 0), S_OK);
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0x12345678u);
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0);

    // Six locks succeeded: two on the texture, one on the compressed one and three on the cube.
    // The lower bound leaves room for the refused ones, which may be logged too.
    EXPECT_GE(device->countOf(DeviceOp::LockTexture), 6u);
    cube->Release();
    compressed->Release();
    texture->Release();
}

TEST_F(RecordingDeviceTest, ResourceCreationChecksItsArguments) {
    // Starts non-null, and a released texture leaves its old address behind, so the null check
    // after a refused creation proves that the call cleared the pointer.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(&texture);
    struct Case {
        const char* what;
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT result;
    };
    // Each refused row breaks a rule that the first row keeps. A 4x4 texture has three levels, 4,
    // 2 and 1, so asking for four fails. Render target textures are refused in both pools.
    const Case cases[] = {
        {"plain", 64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, S_OK},
        {"empty", 0, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"too large", 8192, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"more levels than the chain", 4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"no texture format", 4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"dynamic and managed", 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"render target outside the default pool", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
         D3DERR_INVALIDCALL},
        {"render target", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture), c.result)
            << c.what;
        EXPECT_EQ(texture != nullptr, SUCCEEDED(c.result)) << c.what;
        if (texture != nullptr) texture->Release();
    }
    IDirect3DVertexBuffer8* buffer = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &buffer), D3DERR_INVALIDCALL)
        << "shorter than one vertex";
    EXPECT_EQ(buffer, nullptr);
    IDirect3DIndexBuffer8* indices = nullptr;
    // Index buffers take an index format, not a pixel format.
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &indices), D3DERR_INVALIDCALL);

    // Makes later creations fail with this code although their arguments are good, until S_OK is
    // set again.
    device->failResourceCreation(D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->CreateVertexBuffer(12, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &buffer), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(buffer, nullptr);
    device->failResourceCreation(S_OK);
    // Refused creations must not be counted as live, or the device could never reach a count of
    // zero.
    EXPECT_EQ(device->liveResourceCount(), 0u);
}

TEST_F(RecordingDeviceTest, BufferLocksCoverTheirRange) {
    // Four vertices of 12 bytes, 48 in all.
    IDirect3DVertexBuffer8* buffer = vertexBuffer(4, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
    BYTE* data = nullptr;
    struct Case {
        UINT offset, size;
        HRESULT result;
    };
    // Size 0 means up to the end. 12 + 36 ends exactly at 48 and 47 + 1 is the last byte, while 40
    // + 9 = 49 runs over. At offset 48 nothing is left to lock, so size 0 is refused there.
    const Case cases[] = {{0, 0, S_OK}, {12, 36, S_OK}, {47, 1, S_OK}, {40, 9, D3DERR_INVALIDCALL},
                          {48, 0, D3DERR_INVALIDCALL}, {49, 0, D3DERR_INVALIDCALL}};
    for (const Case& c : cases) {
        EXPECT_EQ(buffer->Lock(c.offset, c.size, &data, 0), c.result) << c.offset << "+" << c.size;
        if (SUCCEEDED(c.result)) {
            EXPECT_NE(data, nullptr);
            // Each accepted lock is undone before the next case, which would otherwise meet a
            // locked buffer.
            buffer->Unlock();
        } else {
            // data still holds the address from an earlier case unless the refused lock clears it.
            EXPECT_EQ(data, nullptr);
        }
    }
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL) << "nothing locked";

    ASSERT_EQ(buffer->Lock(12, 12, &data, 0), S_OK);
    std::memset(data, 0x11, 12);
    buffer->Unlock();
    // The loop runs to the end, so the last lock in the log is kept, the one at offset 12.
    const DeviceCall* lock = nullptr;
    for (const DeviceCall& call : device->calls())
        if (call.op == DeviceOp::LockVertexBuffer) lock = &call;
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->object, buffer);
    EXPECT_EQ(lock->args[0], 12u);
    EXPECT_EQ(lock->args[1], 12u);

    // A discarding lock hands out a buffer whose old contents are gone.
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), S_OK);
    // Byte 12 held 0x11 a moment ago. Overwriting it with a known fill exposes code that discards
    // a buffer and still counts on its old contents.
    EXPECT_EQ(data[12], BufferStorage::DiscardFill);
    buffer->Unlock();
    buffer->Release();
}

TEST_F(RecordingDeviceTest, ResetFailsWhileADefaultPoolResourceLives) {
    IDirect3DVertexBuffer8* text = vertexBuffer(6, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
    IDirect3DTexture8* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), S_OK);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);

    D3DPRESENT_PARAMETERS params = windowedParams(800, 600);
    // A refused reset is not harmless: the device then counts as not reset, and Present fails
    // until a reset succeeds.
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);

    // Frees the only default-pool resource. The managed texture stays alive on purpose through the
    // next reset.
    text->Release();
    ASSERT_EQ(device->Reset(&params), S_OK) << "managed resources survive a reset";
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(device->renderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE)) << "a reset restores the defaults";

    IDirect3DSurface8* back = nullptr;
    // Hands out a reference that must be released before the device can be reset again.
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL) << "a held back buffer is a default-pool resource";
    back->Release();
    // Recovers from the refusal just above, with the same parameters.
    EXPECT_EQ(device->Reset(&params), S_OK);
    managed->Release();
}

TEST_F(RecordingDeviceTest, LostDevicesAndPresentParameters) {
    // Sets the device's condition by hand, standing in for a real loss such as another program
    // taking the screen.
    device->setCooperativeLevel(D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS params = windowedParams();
    EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST) << "cannot reset until the device may be";
    // Lost devices pass through this condition, the only one of the two from which a reset works.
    device->setCooperativeLevel(D3DERR_DEVICENOTRESET);
    ASSERT_EQ(device->Reset(&params), S_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);

    struct Case {
        const char* what;
        D3DPRESENT_PARAMETERS params;
        HRESULT result;
        D3DDISPLAYMODE mode;
    };
    // Starts from the windowed parameters, so only the full-screen flag, the size and the format
    // differ.
    auto fullscreen = [](UINT w, UINT h, D3DFORMAT f) {
        D3DPRESENT_PARAMETERS p = windowedParams(w, h);
        p.Windowed = FALSE;
        p.BackBufferFormat = f;
        return p;
    };
    // Works on a copy and returns it, so each case changes one field of otherwise good parameters.
    auto with = [](D3DPRESENT_PARAMETERS p, auto change) {
        change(p);
        return p;
    };
    // The display's own mode. A windowed device reports this whatever its back buffer size:
    // 320x200 still gives 1280x720.
    const D3DDISPLAYMODE desktop{1280, 720, 60, D3DFMT_X8R8G8B8};
    const Case cases[] = {
        {"windowed", windowedParams(320, 200), S_OK, desktop},
        {"full screen 1024x768", fullscreen(1024, 768, D3DFMT_R5G6B5), S_OK, {1024, 768, 60, D3DFMT_R5G6B5}},
        {"a mode the display lacks", fullscreen(1000, 700, D3DFMT_X8R8G8B8), D3DERR_INVALIDCALL, {}},
        {"windowed in another format than the desktop's",
         with(windowedParams(), [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_R5G6B5; }),
         D3DERR_INVALIDCALL, {}},
        {"a depth format the device lacks",
         with(windowedParams(), [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_D32; }),
         D3DERR_INVALIDCALL, {}},
        {"no swap effect", with(windowedParams(), [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = {}; }),
         D3DERR_INVALIDCALL, {}},
        {"windowed without size or window",
         with(windowedParams(), [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 0; }), D3DERR_INVALIDCALL, {}},
    };
    for (const Case& c : cases) {
        // Reset takes a pointer to changeable parameters, so it gets a copy and the case stays as
        // written.
        D3DPRESENT_PARAMETERS p = c.params;
        // A refused reset leaves the device marked as not reset; this gives each case the same
        // starting point.
        device->setCooperativeLevel(S_OK);
        EXPECT_EQ(device->Reset(&p), c.result) << c.what;
        if (SUCCEEDED(c.result)) {
            D3DDISPLAYMODE mode;
            ASSERT_EQ(device->GetDisplayMode(&mode), S_OK);
            EXPECT_EQ(mode.Width, c.mode.Width) << c.what;
            EXPECT_EQ(mode.Height, c.mode.Height) << c.what;
            EXPECT_EQ(mode.Format, c.mode.Format) << c.what;
            EXPECT_EQ(mode.RefreshRate, c.mode.RefreshRate) << c.what;
        }
    }
}

TEST_F(RecordingDeviceTest, LogCanKeepOnlyTheCurrentFrameOrBeBounded) {
    device->clearLog();
    device->setLogMode(RecordingDevice::LogMode::CurrentFrame);
    for (int frame = 0; frame < 3; ++frame) {
        device->BeginScene();
        for (int i = 0; i <= frame; ++i) device->SetRenderState(D3DRS_AMBIENT, static_cast<DWORD>(i));
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // BeginScene, frame + 1 state changes, EndScene and Present: 4 calls in the first frame, 6
        // in the third.
        EXPECT_EQ(device->calls().size(), static_cast<size_t>(frame) + 4) << "the frame just presented stays readable";
        EXPECT_EQ(device->calls().front().op, DeviceOp::BeginScene);
    }
    const DeviceCall* oldestSlot = device->calls().data();
    // The old frame is dropped by the first call after Present, not by Present itself, so only now
    // does the log shrink.
    device->BeginScene();
    EXPECT_EQ(device->calls().size(), 1u);
    EXPECT_EQ(device->calls().data(), oldestSlot) << "a cleared frame reuses the log's storage";
    device->EndScene();
    // The fourth scene was never presented, so it does not count.
    EXPECT_EQ(device->presentCount(), 3u);

    device->setLogMode(RecordingDevice::LogMode::All);
    device->clearLog();
    // Of eight calls five are kept and three counted as dropped. The limit affects the log only,
    // not what the calls do.
    device->setLogLimit(5);
    for (int i = 0; i < 8; ++i) device->SetRenderState(D3DRS_AMBIENT, static_cast<DWORD>(i));
    EXPECT_EQ(device->calls().size(), 5u);
    EXPECT_EQ(device->droppedCalls(), 3u);
    EXPECT_EQ(device->renderState(D3DRS_AMBIENT), 7u) << "the state follows every call";

    // Switching off also empties what was logged before, and later calls still change the state.
    device->setLogMode(RecordingDevice::LogMode::Off);
    device->SetRenderState(D3DRS_AMBIENT, 1);
    EXPECT_TRUE(device->calls().empty());
    EXPECT_EQ(device->renderState(D3DRS_AMBIENT), 1u);
}

}  // namespace
}  // namespace zarnith
