// Resources of the OpenGL device: creation rules, levels, locks, pools across Reset, the
// reference each holds on its device, and buffers drawn with and without indices.
#include "host/gl_scene_fixture.h"

#include "platform/d3dx.h"

namespace zarnith {
namespace {

using test::argb;
using test::Rgba;

// Each test creates resources through the fixture's device, checks the returned codes and, where
// contents matter, draws and compares pixels read back from the target. The fixture supplies the
// device, the gl view of its live counts, and two default-pool buffers that are already counted
// before a test creates anything. Interface pointers are raw, so a test releases by hand what it
// creates. A draw test sets its state and clears the target first, then draws and reads pixels.
class GlResourceTest : public test::GlSceneTest {
protected:
    // Gives up both default-pool buffers, since Reset refuses to run while any are alive. The
    // Reset test afterwards creates only screenBuffer again.
    void releaseFixtureBuffers() {
        safeRelease(screenBuffer);
        safeRelease(sceneBuffer);
    }
};

// One CreateTexture call with the result it must return; name labels the row in a failure message.
struct TextureArgs {
    const char* name;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT expected;
};

TEST_F(GlResourceTest, TextureCreationChecksItsArguments) {
    // Each refused row differs from the accepted "plain" row in one argument, so a failure points
    // at one rule. A 16x8 texture has five levels (16x8, 8x4, 4x2, 2x1, 1x1), which makes 6 the
    // first count too many, while 0 asks for the full chain.
    const TextureArgs cases[] = {
        {"plain", 16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, S_OK},
        {"full chain", 16, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, S_OK},
        {"dynamic default", 16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, S_OK},
        {"compressed", 8, 8, 2, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, S_OK},
        {"zero width", 0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"too wide", 1u << 20, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"too many levels", 16, 8, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"depth format", 16, 8, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"dynamic managed", 16, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"unknown pool", 16, 8, 1, 0, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(9), D3DERR_INVALIDCALL},
    };
    for (const TextureArgs& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer starts at a non-null junk value, so the null check below proves that a
        // refused call writes null to it.
        IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(uintptr_t(1));
        EXPECT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture), c.expected);
        if (c.expected == S_OK) {
            ASSERT_NE(texture, nullptr);
            texture->Release();
        } else {
            EXPECT_EQ(texture, nullptr);
        }
    }
    // With nowhere to put the result, even otherwise valid arguments are refused.
    EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(GlResourceTest, LevelsHalveDownToOnePixel) {
    IDirect3DTexture8* texture = nullptr;
    // Zero levels asks for the whole chain. Its length follows the larger side: 16, 8, 4, 2, 1
    // gives five levels, and the height stays at 1 from level 2 on.
    ASSERT_EQ(device->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u);
    const UINT sizes[5][2] = {{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (UINT level = 0; level < 5; ++level) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), S_OK);
        EXPECT_EQ(desc.Width, sizes[level][0]);
        EXPECT_EQ(desc.Height, sizes[level][1]);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    }
    D3DSURFACE_DESC desc;
    // Levels run from 0 to 4, so 5 is the first one out of range.
    EXPECT_EQ(texture->GetLevelDesc(5, &desc), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), S_OK);
    // Level 1 is 8 pixels wide at 4 bytes each, and its rows are expected without padding: 32
    // bytes.
    EXPECT_EQ(locked.Pitch, 8 * 4);
    // A level takes one lock at a time, and the refused second lock leaves the first in place, so
    // the next unlock still succeeds.
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->UnlockRect(1), S_OK);
    // The single lock is already closed, so there is nothing left to unlock.
    EXPECT_EQ(texture->UnlockRect(1), D3DERR_INVALIDCALL);
    texture->Release();

    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &cube), S_OK);
    // An edge of 8 gives 8, 4, 2 and 1. Sizes are reported in pixels even where a level is smaller
    // than a 4x4 compressed block, as level 2 is.
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    ASSERT_EQ(cube->GetLevelDesc(2, &desc), S_OK);
    EXPECT_EQ(desc.Width, 2u);
    // Faces are numbered 0 to 5.
    EXPECT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(6), 0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    cube->Release();
    // The variable still holds the released pointer here, so the null check after this call shows
    // that a refused creation overwrites it.
    EXPECT_EQ(device->CreateCubeTexture(0, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube, nullptr);
}

TEST_F(GlResourceTest, ResourcesHoldTheirDeviceAndUnbindWhenReleased) {
    IDirect3DTexture8* texture = solidTexture(argb(255, 0, 0, 255));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(gl->liveResources(), 3u);  // the fixture's two buffers and the texture
    device->SetTexture(0, texture);
    // The stage outputs its first argument, by default the texture, and ignores the white vertex
    // colour. Blue on screen can then come only from the texture.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, 0xFFFFFFFFu), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{0, 0, 255, 255}, 0)) << centre();
    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(texture->GetDevice(&owner), S_OK);
    EXPECT_EQ(owner, device);
    // GetDevice adds a reference for the caller, which has to be given back.
    owner->Release();
    // Released while bound: the stage then reads white, as with no texture.
    EXPECT_EQ(texture->Release(), 0u);
    // Binding does not keep the texture alive: the creator's release was the last one, and only
    // the fixture's two buffers remain counted.
    EXPECT_EQ(gl->liveResources(), 2u);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, 0xFFFFFFFFu), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{255, 255, 255, 255}, 0)) << centre();
}

TEST_F(GlResourceTest, ResetWaitsForDefaultPoolResourcesAndKeepsManagedOnes) {
    IDirect3DTexture8* texture = solidTexture(argb(255, 0, 200, 0));
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = Width;
    params.BackBufferHeight = Height;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    // The fixture's two buffers are still alive in the default pool, so the reset is refused.
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    // The refused reset destroyed nothing, and the managed texture is not part of this count.
    EXPECT_EQ(gl->liveDefaultPoolResources(), 2u);
    releaseFixtureBuffers();
    // The same parameters succeed now, which shows that the live buffers alone caused the refusal.
    ASSERT_EQ(device->Reset(&params), S_OK);

    // The managed texture still holds its pixels; new default-pool buffers work again.
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(test::ScreenVertex) * 6, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                         test::ScreenFvf, D3DPOOL_DEFAULT, &screenBuffer),
              S_OK);
    // Reset returns device states to their defaults, with lighting on and no texture bound, so
    // everything this draw depends on is set after it.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, 0xFFFFFFFFu), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{0, 200, 0, 255}, 0)) << centre();
    texture->Release();
}

// The driver holds a texture's pixels: a lock reads the level back, so a write to part of a
// level keeps the rest, in every format with its own bytes.
TEST_F(GlResourceTest, TextureLocksReadBackWhatWasWritten) {
    // Formats paired with their bytes per pixel, which size every copy below.
    const struct {
        D3DFORMAT format;
        UINT bytes;
    } formats[] = {{D3DFMT_A8R8G8B8, 4}, {D3DFMT_R5G6B5, 2}, {D3DFMT_A4R4G4B4, 2}, {D3DFMT_A1R5G5B5, 2}, {D3DFMT_L8, 1}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(4, 2, 2, 0, f.format, D3DPOOL_MANAGED, &texture), S_OK);
        std::vector<BYTE> written(4 * 2 * f.bytes);
        // The step of 37 is odd, so no value repeats within the 32 bytes of the largest case (11,
        // 48, 85 and so on, wrapping to 14 at index 7). A misplaced byte therefore shows up.
        for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<BYTE>(i * 37 + 11);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        // Rows are copied one at a time because the locked rows lie Pitch bytes apart, while the
        // rows in the vector are packed.
        for (UINT y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, written.data() + y * 4 * f.bytes,
                        4 * f.bytes);
        ASSERT_EQ(texture->UnlockRect(0), S_OK);
        // One pixel rewritten through a rectangle lock.
        const RECT one{2, 1, 3, 2};
        // Right and bottom are exclusive, so the rectangle covers just the pixel at column 2, row
        // 1, and pBits points at that pixel instead of the start of the level.
        ASSERT_EQ(texture->LockRect(0, &locked, &one, 0), S_OK);
        std::memset(locked.pBits, 0x5A, f.bytes);
        ASSERT_EQ(texture->UnlockRect(0), S_OK);
        // The same change in the expected copy: row 1 times 4 plus column 2 is pixel 6, at byte 24
        // for four-byte formats, 12 for two-byte ones and 6 for L8.
        std::memset(written.data() + (1 * 4 + 2) * f.bytes, 0x5A, f.bytes);
        // Reading the whole level back checks both the new pixel and that the partial lock kept
        // its neighbours.
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        std::vector<BYTE> read(written.size());
        for (UINT y = 0; y < 2; ++y)
            std::memcpy(read.data() + y * 4 * f.bytes, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                        4 * f.bytes);
        ASSERT_EQ(texture->UnlockRect(0), S_OK);
        EXPECT_EQ(read, written);
        texture->Release();
    }
}

// A texture no lock has written draws as zeros, never as whatever the driver's memory held.
TEST_F(GlResourceTest, UnwrittenTexturesDrawAsZeros) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The target starts white, so a draw that had no effect could not pass for the black expected
    // below.
    clear(argb(255, 255, 255, 255));
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, 0xFFFFFFFFu), S_OK);
    // Colour comes from the zero texels, yet alpha is 255, because X8R8G8B8 has no alpha channel
    // and reads as opaque.
    EXPECT_TRUE(test::near(centre(), Rgba{0, 0, 0, 255}, 0)) << centre();
    device->SetTexture(0, nullptr);
    texture->Release();
}

// One row serves both vertex and index buffers, which must answer alike.
struct BufferArgs {
    const char* name;
    UINT length;
    DWORD usage;
    D3DPOOL pool;
    HRESULT expected;
};

TEST_F(GlResourceTest, BufferCreationChecksItsArguments) {
    const BufferArgs cases[] = {
        {"static", 64, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, S_OK},
        {"system memory", 64, 0, D3DPOOL_SYSTEMMEM, S_OK},
        {"empty", 0, 0, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"render target", 64, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {"dynamic managed", 64, D3DUSAGE_DYNAMIC, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"huge", 0xFFFFFFF0u, 0, D3DPOOL_MANAGED, D3DERR_OUTOFVIDEOMEMORY},
    };
    // The "huge" length is well formed, so it must fail for lack of memory and not as an invalid
    // call.
    for (const BufferArgs& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DVertexBuffer8* vertices = nullptr;
        // A vertex format of 0 names no layout, so the length is not measured against a vertex
        // size here.
        EXPECT_EQ(device->CreateVertexBuffer(c.length, c.usage, 0, c.pool, &vertices), c.expected);
        // Going by the pointer instead of the expected code also frees a buffer that was created
        // against expectation.
        if (vertices != nullptr) vertices->Release();
        IDirect3DIndexBuffer8* indices = nullptr;
        EXPECT_EQ(device->CreateIndexBuffer(c.length, c.usage, D3DFMT_INDEX16, c.pool, &indices), c.expected);
        if (indices != nullptr) indices->Release();
    }
    IDirect3DIndexBuffer8* indices = nullptr;
    // An index buffer accepts only the two index formats, not a pixel format.
    EXPECT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &indices), D3DERR_INVALIDCALL);
    // Two bytes cannot hold even one 32-bit index.
    EXPECT_EQ(device->CreateIndexBuffer(2, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices), D3DERR_INVALIDCALL);
    // A length shorter than one vertex of the format.
    IDirect3DVertexBuffer8* vertices = nullptr;
    // A position alone takes three floats, 12 bytes, which is more than the 8 asked for.
    EXPECT_EQ(device->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vertices), D3DERR_INVALIDCALL);
}

TEST_F(GlResourceTest, BufferLocksReadBackWhatWasWritten) {
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(32, 0, 0, D3DPOOL_MANAGED, &buffer), S_OK);
    BYTE* data = nullptr;
    // The returned pointer is already moved to the offset, so data[0] is byte 8 of the buffer.
    ASSERT_EQ(buffer->Lock(8, 4, &data, 0), S_OK);
    data[0] = 0x5A;
    ASSERT_EQ(buffer->Unlock(), S_OK);
    // Offset 0 with size 0 locks the whole buffer, so the byte written above is now found at index
    // 8.
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(data[8], 0x5A);
    ASSERT_EQ(buffer->Unlock(), S_OK);
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    // Bytes 30 to 33 would run past the end at 32.
    EXPECT_EQ(buffer->Lock(30, 4, &data, 0), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(buffer->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Size, 32u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    buffer->Release();
}

// baseVertex is the value given to SetIndices: 0 selects the left quad and 4 the right.
struct IndexCase {
    const char* name;
    D3DFORMAT format;
    UINT baseVertex;
};

// Two quads side by side in one vertex buffer (left red, right green): the indices of one
// quad, shifted by the base vertex, pick which one is drawn.
TEST_F(GlResourceTest, IndexedDrawsUseTheBaseVertexAndBothIndexSizes) {
    // Each quad lists bottom left, top left, top right, bottom right. The right quad begins at
    // vertex 4, and both follow the same order so that one index pattern fits either.
    const test::ScreenVertex vertices[8] = {
        {0, 48, 0, 1, argb(255, 255, 0, 0), 0, 0},  {0, 0, 0, 1, argb(255, 255, 0, 0), 0, 0},
        {32, 0, 0, 1, argb(255, 255, 0, 0), 0, 0},  {32, 48, 0, 1, argb(255, 255, 0, 0), 0, 0},
        {32, 48, 0, 1, argb(255, 0, 255, 0), 0, 0}, {32, 0, 0, 1, argb(255, 0, 255, 0), 0, 0},
        {64, 0, 0, 1, argb(255, 0, 255, 0), 0, 0},  {64, 48, 0, 1, argb(255, 0, 255, 0), 0, 0},
    };
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(vertices), 0, test::ScreenFvf, D3DPOOL_MANAGED, &vb), S_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices, sizeof(vertices));
    vb->Unlock();
    // Two triangles share the diagonal from corner 0 to corner 2. With a base of 4 they read
    // vertices 4, 5, 6 and 4, 6, 7.
    const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
    const IndexCase cases[] = {{"16-bit left", D3DFMT_INDEX16, 0},
                               {"16-bit right", D3DFMT_INDEX16, 4},
                               {"32-bit right", D3DFMT_INDEX32, 4}};
    device->SetTexture(0, nullptr);
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        const UINT size = c.format == D3DFMT_INDEX32 ? 4 : 2;
        IDirect3DIndexBuffer8* ib = nullptr;
        ASSERT_EQ(device->CreateIndexBuffer(6 * size, 0, c.format, D3DPOOL_MANAGED, &ib), S_OK);
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
        for (int i = 0; i < 6; ++i) {
            // The pattern is held in 32 bits, and each index is narrowed for the 16-bit buffers so
            // that the bytes match the format.
            if (size == 4)
                std::memcpy(data + i * 4, &quad[i], 4);
            else {
                const uint16_t v = static_cast<uint16_t>(quad[i]);
                std::memcpy(data + i * 2, &v, 2);
            }
        }
        ib->Unlock();
        device->SetStreamSource(0, vb, sizeof(test::ScreenVertex));
        device->SetVertexShader(test::ScreenFvf);
        // In this API the base vertex belongs to the index buffer binding and is not an argument
        // of the draw.
        device->SetIndices(ib, c.baseVertex);
        clear(0);
        device->BeginScene();
        // Two triangles from index 0 use all six indices. The next call starts at index 3 and
        // would need nine.
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
        // Past the end of the index buffer, or indices past the vertex buffer, are refused.
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL);
        // With a base of 6 the highest index, 3, reaches vertex 9, but the buffer ends at vertex
        // 7.
        device->SetIndices(ib, 6);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
        device->EndScene();
        const bool right = c.baseVertex == 4;
        // The undrawn half keeps the clear colour with alpha 0. This also shows that the refused
        // draws left the picture alone.
        EXPECT_TRUE(test::near(pixel(16, 24), right ? Rgba{0, 0, 0, 0} : Rgba{255, 0, 0, 255}, 0)) << pixel(16, 24);
        EXPECT_TRUE(test::near(pixel(48, 24), right ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 0}, 0)) << pixel(48, 24);
        ib->Release();
    }
    // These draws use the stream and vertex format left bound by the last pass of the loop; they
    // need no indices.
    device->BeginScene();
    // Three vertices from vertex 6 would end at vertex 8, one past the last.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 1), D3DERR_INVALIDCALL);
    // Three vertices for each of this many triangles is more than 32 bits can hold, so the range
    // check must not be fooled by a wrapped product.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x7FFFFFFF), D3DERR_INVALIDCALL);
    device->EndScene();
    vb->Release();
}

TEST_F(GlResourceTest, MeshSubsetsDrawThroughTheDeviceBuffers) {
    // Two quads as subsets 0 (left half) and 1 (right half).
    ID3DXMesh* mesh = nullptr;
    // Four faces and eight vertices. The options do not ask for 32-bit indices, so the index
    // buffer holds 16-bit ones.
    ASSERT_EQ(D3DXCreateMeshFVF(4, 8, D3DXMESH_MANAGED, test::ScreenFvf, device, &mesh), S_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, &data), S_OK);
    const test::ScreenVertex vertices[8] = {
        {0, 48, 0, 1, 0xFFFFFFFFu, 0, 0},  {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},  {32, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
        {32, 48, 0, 1, 0xFFFFFFFFu, 0, 0}, {32, 48, 0, 1, 0xFFFFFFFFu, 0, 0}, {32, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
        {64, 0, 0, 1, 0xFFFFFFFFu, 0, 0},  {64, 48, 0, 1, 0xFFFFFFFFu, 0, 0},
    };
    std::memcpy(data, vertices, sizeof(vertices));
    mesh->UnlockVertexBuffer();
    ASSERT_EQ(mesh->LockIndexBuffer(0, &data), S_OK);
    // The second quad names its vertices 4 to 7 directly, as the mesh's indices count from the
    // start of its whole vertex buffer.
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    std::memcpy(data, indices, sizeof(indices));
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), S_OK);
    // There is one attribute per face, and its value is the subset number: faces 0 and 1 form the
    // left quad, 2 and 3 the right.
    attributes[0] = attributes[1] = 0;
    attributes[2] = attributes[3] = 1;
    mesh->UnlockAttributeBuffer();

    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The colour comes from the texture factor instead of the white vertices, so the orange
    // checked below proves that the device's stage state applies to mesh draws.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, argb(255, 255, 128, 0));
    clear(0);
    device->BeginScene();
    // The test binds no stream, indices or vertex format itself; DrawSubset has to do that from
    // the mesh's own buffers.
    EXPECT_EQ(mesh->DrawSubset(1), S_OK);
    device->EndScene();
    // Subset 0 was not drawn, so the left half still shows the clear colour.
    EXPECT_TRUE(test::near(pixel(16, 24), Rgba{0, 0, 0, 0}, 0)) << pixel(16, 24);
    EXPECT_TRUE(test::near(pixel(48, 24), Rgba{255, 128, 0, 255}, 0)) << pixel(48, 24);
    mesh->Release();
}

}  // namespace
}  // namespace zarnith
