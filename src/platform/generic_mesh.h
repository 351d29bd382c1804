// The library's mesh: indexed triangles in one vertex and one index buffer of a device, plus
// one subset number per face kept in memory. Drawing a subset binds the two buffers and draws
// its faces; nothing is allocated while drawing.
#pragma once

#include <memory>

#include "platform/d3dx.h"

namespace zarnith {

class GenericMesh final : public ID3DXMesh {
public:
    // Vertex and index buffers are created on device in the pool the options ask for
    // (system memory with D3DXMESH_SYSTEMMEM, managed otherwise); indices are 16-bit unless
    // D3DXMESH_32BIT. Vertices, indices and subset numbers start zeroed.
    static HRESULT create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                          ID3DXMesh** mesh);

    // Draws the faces of one subset. With an attribute table (built by OptimizeInPlace with
    // D3DXMESHOPT_ATTRSORT) that is the table's range; without one every run of faces carrying
    // the subset number is drawn. A subset without faces draws nothing.
    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return numFaces_; }
    DWORD GetNumVertices() override { return numVertices_; }
    DWORD GetFVF() override { return fvf_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** buffer) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** buffer) override;
    HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override;
    HRESULT UnlockVertexBuffer() override;
    // Locking indices or subset numbers for writing drops the attribute table: the ranges it
    // holds may no longer be true. Drawing then follows the subset numbers directly.
    HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
    HRESULT UnlockAttributeBuffer() override;
    // D3DXMESHOPT_ATTRSORT sorts the faces by subset number, keeping their order within a
    // subset, and builds the attribute table. Vertices are never reordered, so the vertex
    // remap is the identity. Indices outside the vertex buffer fail with D3DXERR_INVALIDDATA.
    HRESULT OptimizeInPlace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap) override;
    // With table null, *size receives the number of entries. Otherwise *size is the capacity
    // of table on entry; at most that many entries are copied and *size receives the number
    // of entries the table has.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, ID3DXMesh** clone) override;

private:
    GenericMesh(IDirect3DDevice8* device, DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                UINT stride);
    ~GenericMesh() override;

    bool uses32BitIndices() const { return (options_ & D3DXMESH_32BIT) != 0; }
    HRESULT drawFaces(DWORD faceStart, DWORD faceCount, DWORD vertexStart, DWORD vertexCount, bool& bound);
    HRESULT copyVerticesTo(GenericMesh& target);
    HRESULT copyIndicesTo(GenericMesh& target);

    IDirect3DDevice8* device_;
    IDirect3DVertexBuffer8* vertices_ = nullptr;
    IDirect3DIndexBuffer8* indices_ = nullptr;
    std::unique_ptr<DWORD[]> attributes_;
    std::unique_ptr<D3DXATTRIBUTERANGE[]> table_;
    DWORD tableSize_ = 0;
    DWORD numFaces_;
    DWORD numVertices_;
    DWORD options_;
    DWORD fvf_;
    UINT stride_;
};

}  // namespace zarnith
