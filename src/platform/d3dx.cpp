#include "platform/d3dx.h"

#include "platform/generic_mesh.h"
#include "platform/memory_buffer.h"

namespace zarnith {

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
    if (buffer == nullptr) return D3DERR_INVALIDCALL;
    *buffer = MemoryBuffer::create(size);
    return *buffer != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                          ID3DXMesh** mesh) {
    return GenericMesh::create(numFaces, numVertices, options, fvf, device, mesh);
}

// The file readers are not part of this library yet: each loader checks its arguments, clears
// its outputs and reports that loading is not available.

HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD, IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh) {
    if (adjacency != nullptr) *adjacency = nullptr;
    if (materials != nullptr) *materials = nullptr;
    if (materialCount != nullptr) *materialCount = 0;
    if (mesh != nullptr) *mesh = nullptr;
    if (fileName == nullptr || device == nullptr || mesh == nullptr) return D3DERR_INVALIDCALL;
    return D3DERR_NOTAVAILABLE;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* fileName, IDirect3DTexture8** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || fileName == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    return D3DERR_NOTAVAILABLE;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* fileName, UINT, UINT, UINT, DWORD,
                                     D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, void*, void*,
                                     IDirect3DTexture8** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || fileName == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    return D3DERR_NOTAVAILABLE;
}

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice8* device, const char* fileName,
                                       IDirect3DCubeTexture8** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || fileName == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    return D3DERR_NOTAVAILABLE;
}

}  // namespace zarnith
