// A recording device of its own for tests of drawn objects, and small meshes and material
// lists to hand those objects directly.
#pragma once

#include "host/recording/recording_device.h"
#include "host/recording_test_device.h"
#include "platform/d3dx.h"
#include "render/mesh_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

namespace zarnith::test {

class RecordingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(test::makeRecordingTestDevice(640, 480, &device), S_OK);
        ASSERT_EQ(device->BeginScene(), S_OK);
    }
    void TearDown() override {
        if (device != nullptr) {
            device->EndScene();
            EXPECT_EQ(device->liveResourceCount(), 0u) << "resources left behind";
            device->Release();
        }
    }

    // A quad of two faces: face 0 in subset 0, face 1 in subset 1.
    ID3DXMesh* makeMesh(DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1) {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, fvf, device, &mesh), S_OK);
        if (mesh == nullptr) return nullptr;
        BYTE* indexBytes = nullptr;
        EXPECT_EQ(mesh->LockIndexBuffer(0, &indexBytes), S_OK);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(indexBytes, indices, sizeof indices);
        mesh->UnlockIndexBuffer();
        DWORD* attributes = nullptr;
        EXPECT_EQ(mesh->LockAttributeBuffer(0, &attributes), S_OK);
        attributes[0] = 0;
        attributes[1] = 1;
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    // A material list of count entries; material i has diffuse red = i + 1 and no texture.
    static ID3DXBuffer* makeMaterials(DWORD count) {
        ID3DXBuffer* buffer = nullptr;
        EXPECT_EQ(D3DXCreateBuffer(count * static_cast<DWORD>(sizeof(D3DXMATERIAL)), &buffer), S_OK);
        auto* materials = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
        for (DWORD i = 0; i < count; ++i) {
            new (&materials[i]) D3DXMATERIAL();
            materials[i].MatD3D.Diffuse.r = static_cast<float>(i + 1);
        }
        return buffer;
    }

    IDirect3DTexture8* makeTexture() {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
        return texture;
    }

    // A mesh of `faces` faces over four vertices, face i in subset i.
    ID3DXMesh* makeSubsetMesh(DWORD faces, DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1) {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(faces, 4, D3DXMESH_MANAGED, fvf, device, &mesh), S_OK);
        if (mesh == nullptr) return nullptr;
        BYTE* indexBytes = nullptr;
        EXPECT_EQ(mesh->LockIndexBuffer(0, &indexBytes), S_OK);
        auto* indices = reinterpret_cast<uint16_t*>(indexBytes);
        for (DWORD f = 0; f < faces; ++f) {
            indices[3 * f] = 0;
            indices[3 * f + 1] = static_cast<uint16_t>(1 + f % 2);
            indices[3 * f + 2] = static_cast<uint16_t>(2 + f % 2);
        }
        mesh->UnlockIndexBuffer();
        DWORD* attributes = nullptr;
        EXPECT_EQ(mesh->LockAttributeBuffer(0, &attributes), S_OK);
        for (DWORD f = 0; f < faces; ++f) attributes[f] = f;
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    // What a load leaves: `subsets` subsets, `materialCount` materials, a texture for each.
    void fill(MeshObject& object, DWORD subsets, DWORD materialCount) {
        object.device = device;
        object.mesh = makeSubsetMesh(subsets);
        object.materialBuffer = makeMaterials(materialCount);
        object.materials = static_cast<D3DXMATERIAL*>(object.materialBuffer->GetBufferPointer());
        object.materialCount = materialCount;
        object.textures.reset(new IDirect3DTexture8*[materialCount]);
        for (DWORD i = 0; i < materialCount; ++i) object.textures[i] = makeTexture();
    }

    RecordingDevice* device = nullptr;
};

}  // namespace zarnith::test
