// One .x mesh with its materials and one texture per material: the game's unit of drawable
// geometry. The owner sets the device before load and the world transform before draw.
#pragma once

#include "platform/d3dx.h"

#include <memory>

namespace zarnith {

class MeshObject {
public:
    MeshObject() = default;
    // Releases nothing: owners release device resources while the device exists.
    virtual ~MeshObject() = default;
    MeshObject(const MeshObject&) = delete;
    MeshObject& operator=(const MeshObject&) = delete;

    // Loads the mesh, its material list and the texture each material names. A failed mesh
    // load returns the loader's status and leaves the object empty; textures that fail to
    // load stay empty without changing the result.
    HRESULT load(const char* fileName);
    // Every subset with its material and texture, under the current world transform.
    void draw();
    // Releases everything loaded; a second call does nothing.
    void release();

    bool loaded() const { return mesh != nullptr; }
    // Material i's record and texture, null outside the loaded list.
    const D3DMATERIAL8* material(DWORD i) const;
    IDirect3DTexture8* texture(DWORD i) const;

    IDirect3DDevice8* device = nullptr;  // borrowed
    ID3DXMesh* mesh = nullptr;
    DWORD materialCount = 0;
    ID3DXBuffer* materialBuffer = nullptr;
    D3DXMATERIAL* materials = nullptr;  // inside materialBuffer
    std::unique_ptr<IDirect3DTexture8*[]> textures;  // materialCount entries, each may be null
};

}  // namespace zarnith
