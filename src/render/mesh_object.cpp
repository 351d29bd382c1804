/*
 * Loads an X-file mesh with its materials and textures, and draws it one subset per material. The
 * material array lives inside materialBuffer, so the buffer must stay alive as long as materials
 * is used. materialCount bounds the materials, the textures and the draw loop alike.
 */
#include "render/mesh_object.h"

#include <new>

namespace zarnith {

HRESULT MeshObject::load(const char* fileName) {
    // Loading over a loaded mesh would lose its resources.
    release();

    DWORD count = 0;
    const HRESULT hr = D3DXLoadMeshFromX(fileName, 0, device, nullptr, &materialBuffer, &count, &mesh);
    // After the release above, a failed load leaves the object empty, and draw then does nothing.
    if (FAILED(hr)) {
        safeRelease(materialBuffer);
        safeRelease(mesh);
        return hr;
    }

    // The material count never exceeds what the list actually holds.
    materials = nullptr;
    materialCount = 0;
    if (materialBuffer != nullptr && materialBuffer->GetBufferPointer() != nullptr) {
        materials = static_cast<D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
        const DWORD held = materialBuffer->GetBufferSize() / static_cast<DWORD>(sizeof(D3DXMATERIAL));
        materialCount = count < held ? count : held;
    }

    if (materialCount > 0) {
        // The array starts out all null. If it cannot be allocated, loading still succeeds and
        // texture answers null for every index.
        textures.reset(new (std::nothrow) IDirect3DTexture8*[materialCount]());
        if (textures != nullptr) {
            for (DWORD i = 0; i < materialCount; ++i) {
                const char* name = materials[i].pTextureFilename;
                if (name == nullptr) continue;
                // A missing image costs only that texture, not the mesh.
                if (FAILED(D3DXCreateTextureFromFileA(device, name, &textures[i]))) textures[i] = nullptr;
            }
        }
    }
    return hr;
}

void MeshObject::draw() {
    if (mesh == nullptr || device == nullptr) return;
    for (DWORD i = 0; i < materialCount; ++i) {
        device->SetMaterial(&materials[i].MatD3D);
        device->SetTexture(0, texture(i));
        mesh->DrawSubset(i);
    }
}

void MeshObject::release() {
    safeRelease(mesh);
    if (textures != nullptr) {
        // This loop needs materialCount, so the count is cleared only afterwards.
        for (DWORD i = 0; i < materialCount; ++i) safeRelease(textures[i]);
        textures.reset();
    }
    safeRelease(materialBuffer);
    materials = nullptr;
    materialCount = 0;
}

const D3DMATERIAL8* MeshObject::material(DWORD i) const {
    if (materials == nullptr || i >= materialCount) return nullptr;
    return &materials[i].MatD3D;
}

IDirect3DTexture8* MeshObject::texture(DWORD i) const {
    if (textures == nullptr || i >= materialCount) return nullptr;
    return textures[i];
}

}  // namespace zarnith
