/*
 * Tests the mesh, texture and buffer helpers that need no host. Buffers are created, written and
 * released for several sizes. The four file loaders are then driven through one table of argument
 * sets, with every output preloaded with junk so that clearing is visible. One fake device serves
 * all loader calls, and its reference count at the end shows whether a loader kept hold of it.
 */
#include "platform/d3dx.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/fake_device.h"

namespace zarnith {
namespace {

TEST(D3dxBufferTest, OwnsZeroedWritableBytes) {
    // Size 0 is included because even an empty buffer must hand out a non-null pointer.
    for (DWORD size : {0u, 1u, 100u, 4096u}) {
        SCOPED_TRACE(size);
        ID3DXBuffer* buffer = nullptr;
        ASSERT_EQ(D3DXCreateBuffer(size, &buffer), S_OK);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetBufferSize(), size);
        BYTE* bytes = static_cast<BYTE*>(buffer->GetBufferPointer());
        ASSERT_NE(bytes, nullptr);
        for (DWORD i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
        std::memset(bytes, 0xAB, size);
        // The count drops to 0 because creation gave the caller the only reference.
        EXPECT_EQ(buffer->Release(), 0u);
    }
    EXPECT_EQ(D3DXCreateBuffer(16, nullptr), D3DERR_INVALIDCALL);
}

// Without a host to read files every loader refuses bad arguments and otherwise reports
// that it cannot load, always leaving its outputs empty.
TEST(D3dxLoaderTest, CheckArgumentsAndClearOutputs) {
    test::FakeDevice device;
    struct Case {
        const char* name;
        bool device;
        const char* file;
        bool output;
        HRESULT expected;
    };
    // After the valid row, each row spoils a single argument, so the expected error can be traced
    // to that argument.
    const Case cases[] = {
        {"all given", true, "ship.x", true, D3DERR_NOTAVAILABLE},
        {"no device", false, "ship.x", true, D3DERR_INVALIDCALL},
        {"no file name", true, nullptr, true, D3DERR_INVALIDCALL},
        {"no output", true, "ship.x", false, D3DERR_INVALIDCALL},
    };
    // A non-null value to preload the outputs with. It is only compared, not used as the type it
    // is cast to.
    IDirect3DDevice8* const garbage = &device;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        IDirect3DDevice8* dev = test.device ? &device : nullptr;

        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(garbage);
        ID3DXBuffer* adjacency = reinterpret_cast<ID3DXBuffer*>(garbage);
        ID3DXBuffer* materials = reinterpret_cast<ID3DXBuffer*>(garbage);
        DWORD materialCount = 7;
        EXPECT_EQ(D3DXLoadMeshFromX(test.file, 0, dev, &adjacency, &materials, &materialCount,
                                    test.output ? &mesh : nullptr),
                  test.expected);
        // Without an output argument the loader has no address to clear, so the local still holds
        // junk.
        if (test.output) {
            EXPECT_EQ(mesh, nullptr);
        }
        // The secondary outputs are passed in every case, so they must be cleared even when the
        // call is refused.
        EXPECT_EQ(adjacency, nullptr);
        EXPECT_EQ(materials, nullptr);
        EXPECT_EQ(materialCount, 0u);

        IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(garbage);
        EXPECT_EQ(D3DXCreateTextureFromFileA(dev, test.file, test.output ? &texture : nullptr), test.expected);
        if (test.output) {
            EXPECT_EQ(texture, nullptr);
        }

        texture = reinterpret_cast<IDirect3DTexture8*>(garbage);
        EXPECT_EQ(D3DXCreateTextureFromFileExA(dev, test.file, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                               test.output ? &texture : nullptr),
                  test.expected);
        if (test.output) {
            EXPECT_EQ(texture, nullptr);
        }

        IDirect3DCubeTexture8* cube = reinterpret_cast<IDirect3DCubeTexture8*>(garbage);
        EXPECT_EQ(D3DXCreateCubeTextureFromFileA(dev, test.file, test.output ? &cube : nullptr), test.expected);
        if (test.output) {
            EXPECT_EQ(cube, nullptr);
        }
    }
    // The optional outputs of the mesh loader may be left out.
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromX("ship.x", 0, &device, nullptr, nullptr, nullptr, &mesh), D3DERR_NOTAVAILABLE);
    // Back at the starting count of 1, so no loader kept a reference.
    EXPECT_EQ(device.referenceCount(), 1u);
}

}  // namespace
}  // namespace zarnith
