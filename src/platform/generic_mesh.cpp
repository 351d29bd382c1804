/*
 * Keeps indexed triangles in one vertex and one index buffer of a device, with a subset number per
 * face, and draws, sorts and clones them. create checks the sizes that later 32-bit arithmetic
 * relies on. OptimizeInPlace can group the faces by subset and build a table of face and vertex
 * ranges, which DrawSubset then uses instead of scanning the faces. The table fits only the faces
 * it was built from, so a writable lock of indices or subset numbers sets tableSize_ to zero and
 * drawing returns to the scan.
 */
#include "platform/generic_mesh.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/host.h"
#include "platform/memory_buffer.h"

namespace zarnith {

namespace {

// The pool bits of the options, one pair per buffer (D3DXMESH_SYSTEMMEM sets both).
constexpr DWORD VertexBufferSystemMem = 0x010;
constexpr DWORD IndexBufferSystemMem = 0x100;

// 16-bit indices address vertices 0 .. 65535.
constexpr DWORD MaxVertices16 = 0x10000;
constexpr DWORD NoNeighbour = 0xFFFFFFFFu;

// Where each component sits inside one vertex of a format; Absent when it has none.
struct VertexLayout {
    static constexpr UINT Absent = 0xFFFFFFFFu;
    UINT position = Absent;
    UINT positionSize = 0;
    UINT normal = Absent;
    UINT diffuse = Absent;
    UINT specular = Absent;
    UINT textures = Absent;
    UINT textureSets = 0;
};

// Walks the components in the fixed order of the flexible vertex format; one that is present takes
// the running offset and moves it on. D3DFVF_XYZ with a normal and one texture set gives position
// 0, normal 12 and textures 24.
VertexLayout layoutOf(DWORD fvf) {
    VertexLayout layout;
    UINT offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ || position == D3DFVF_XYZRHW) {
        layout.position = offset;
        layout.positionSize = position == D3DFVF_XYZ ? 12 : 16;
        offset += layout.positionSize;
    }
    if ((fvf & D3DFVF_NORMAL) != 0) {
        layout.normal = offset;
        offset += 12;
    }
    if ((fvf & D3DFVF_DIFFUSE) != 0) {
        layout.diffuse = offset;
        offset += 4;
    }
    if ((fvf & D3DFVF_SPECULAR) != 0) {
        layout.specular = offset;
        offset += 4;
    }
    layout.textureSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (layout.textureSets > 0) layout.textures = offset;
    return layout;
}

// Copies one component when both layouts have it.
void copyComponent(BYTE* target, UINT targetOffset, const BYTE* source, UINT sourceOffset, UINT size) {
    if (targetOffset == VertexLayout::Absent || sourceOffset == VertexLayout::Absent || size == 0) return;
    std::memcpy(target + targetOffset, source + sourceOffset, size);
}

DWORD readIndex(const BYTE* data, bool wide, DWORD i) {
    if (wide) {
        uint32_t value;
        std::memcpy(&value, data + static_cast<size_t>(i) * 4, 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, data + static_cast<size_t>(i) * 2, 2);
    return value;
}

// A narrow write keeps only the low 16 bits, so the caller must know that the value fits:
// copyIndicesTo tests it, and OptimizeInPlace writes back indices it read at the same width.
void writeIndex(BYTE* data, bool wide, DWORD i, DWORD value) {
    if (wide) {
        const uint32_t v = value;
        std::memcpy(data + static_cast<size_t>(i) * 4, &v, 4);
    } else {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(data + static_cast<size_t>(i) * 2, &v, 2);
    }
}

bool hasMeshPosition(DWORD fvf) {
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    return position == D3DFVF_XYZ || position == D3DFVF_XYZRHW;
}

// Returns zeroed elements, or null instead of throwing when memory runs out. A count of 0 still
// asks for one element, so null means failure alone.
template <typename T>
std::unique_ptr<T[]> allocateArray(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]());
}

}  // namespace

// Takes a reference to the device, since drawing and GetDevice use it after create has returned.
// The buffers and subset numbers are filled in by create.
GenericMesh::GenericMesh(IDirect3DDevice8* device, DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                         UINT stride)
    : device_(device), numFaces_(numFaces), numVertices_(numVertices), options_(options), fvf_(fvf), stride_(stride) {
    device_->AddRef();
}

GenericMesh::~GenericMesh() {
    safeRelease(vertices_);
    safeRelease(indices_);
    safeRelease(device_);
}

// Builds a mesh with zeroed buffers and all faces in subset 0. It is handed out only after the
// last step has worked; on failure *mesh stays null. A mesh needs at least one face and one
// vertex.
HRESULT GenericMesh::create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                            ID3DXMesh** mesh) {
    if (mesh == nullptr) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (device == nullptr || numFaces == 0 || numVertices == 0) return D3DERR_INVALIDCALL;
    const UINT stride = fvfVertexSize(fvf);
    if (stride == 0 || !hasMeshPosition(fvf)) return D3DERR_INVALIDCALL;
    const bool wide = (options & D3DXMESH_32BIT) != 0;
    // 65536 vertices still fit, as the highest index is then 65535; 65537 need D3DXMESH_32BIT.
    if (!wide && numVertices > MaxVertices16) return D3DERR_INVALIDCALL;

    // Buffer lengths are UINT, so the sizes are worked out in 64 bits first. 200000000 vertices of
    // 32 bytes make 6400000000 bytes, which 32 bits would wrap to 2105032704. The limit also keeps
    // numFaces * 3 within a DWORD for the loops in other methods.
    const uint64_t vertexBytes = static_cast<uint64_t>(numVertices) * stride;
    const uint64_t indexBytes = static_cast<uint64_t>(numFaces) * 3 * (wide ? 4 : 2);
    constexpr uint64_t MaxLength = std::numeric_limits<UINT>::max();
    if (vertexBytes > MaxLength || indexBytes > MaxLength) return D3DERR_INVALIDCALL;

    std::unique_ptr<DWORD[]> attributes = allocateArray<DWORD>(numFaces);
    if (!attributes) return E_OUTOFMEMORY;
    GenericMesh* created = new (std::nothrow) GenericMesh(device, numFaces, numVertices, options, fvf, stride);
    if (created == nullptr) return E_OUTOFMEMORY;
    created->attributes_ = std::move(attributes);

    // Options 0x110 put both buffers in system memory, 0x010 only the vertices. With neither bit
    // the pool is managed, whether or not D3DXMESH_MANAGED was given.
    const D3DPOOL vertexPool = (options & VertexBufferSystemMem) != 0 ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
    const D3DPOOL indexPool = (options & IndexBufferSystemMem) != 0 ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
    HRESULT hr = device->CreateVertexBuffer(static_cast<UINT>(vertexBytes), 0, fvf, vertexPool, &created->vertices_);
    if (SUCCEEDED(hr) && created->vertices_ == nullptr) hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        hr = device->CreateIndexBuffer(static_cast<UINT>(indexBytes), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                       indexPool, &created->indices_);
        if (SUCCEEDED(hr) && created->indices_ == nullptr) hr = E_FAIL;
    }

    // A new mesh holds no stale bytes: everything it would draw starts at zero.
    BYTE* data = nullptr;
    if (SUCCEEDED(hr)) hr = created->vertices_->Lock(0, 0, &data, 0);
    if (SUCCEEDED(hr)) {
        std::memset(data, 0, static_cast<size_t>(vertexBytes));
        hr = created->vertices_->Unlock();
    }
    if (SUCCEEDED(hr)) hr = created->indices_->Lock(0, 0, &data, 0);
    if (SUCCEEDED(hr)) {
        std::memset(data, 0, static_cast<size_t>(indexBytes));
        hr = created->indices_->Unlock();
    }
    if (FAILED(hr)) {
        // The new mesh owns the buffers made so far, so letting go of it is all the cleanup
        // needed.
        created->Release();
        return hr;
    }
    *mesh = created;
    return S_OK;
}

// Draws one run of triangles. The first run of a DrawSubset call binds the buffers and the vertex
// format and sets bound, so later runs skip that. The draw is tried even when binding failed, and
// the earliest error is returned.
HRESULT GenericMesh::drawFaces(DWORD faceStart, DWORD faceCount, DWORD vertexStart, DWORD vertexCount, bool& bound) {
    HRESULT result = S_OK;
    if (!bound) {
        const HRESULT stream = device_->SetStreamSource(0, vertices_, stride_);
        const HRESULT indices = device_->SetIndices(indices_, 0);
        const HRESULT shader = device_->SetVertexShader(fvf_);
        if (FAILED(stream)) result = stream;
        else if (FAILED(indices)) result = indices;
        else if (FAILED(shader)) result = shader;
        bound = true;
    }
    // The start is counted in indices, three to a face, so face 4 begins at index 12.
    const HRESULT draw =
        device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, vertexStart, vertexCount, faceStart * 3, faceCount);
    return FAILED(result) ? result : draw;
}

// A subset without faces makes no device call and returns S_OK. With several runs all are tried,
// and the first failure is the one returned.
HRESULT GenericMesh::DrawSubset(DWORD attribId) {
    bool bound = false;
    HRESULT result = S_OK;
    auto keep = [&result](HRESULT hr) {
        if (SUCCEEDED(result) && FAILED(hr)) result = hr;
    };
    if (tableSize_ > 0) {
        for (DWORD i = 0; i < tableSize_; ++i) {
            const D3DXATTRIBUTERANGE& range = table_[i];
            if (range.AttribId != attribId || range.FaceCount == 0) continue;
            keep(drawFaces(range.FaceStart, range.FaceCount, range.VertexStart, range.VertexCount, bound));
        }
        return result;
    }
    // No table: draw each run of faces with this subset number over the whole vertex range.
    DWORD face = 0;
    // With subset numbers 1 1 0 1, subset 1 is drawn as faces 0 to 1 and then as face 3.
    while (face < numFaces_) {
        if (attributes_[face] != attribId) {
            ++face;
            continue;
        }
        const DWORD start = face;
        while (face < numFaces_ && attributes_[face] == attribId) ++face;
        keep(drawFaces(start, face - start, 0, numVertices_, bound));
    }
    return result;
}

// The caller gets a reference of its own and must release it; the two buffer getters below work
// the same way.
HRESULT GenericMesh::GetDevice(IDirect3DDevice8** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return S_OK;
}

HRESULT GenericMesh::GetVertexBuffer(IDirect3DVertexBuffer8** buffer) {
    if (buffer == nullptr) return D3DERR_INVALIDCALL;
    vertices_->AddRef();
    *buffer = vertices_;
    return S_OK;
}

HRESULT GenericMesh::GetIndexBuffer(IDirect3DIndexBuffer8** buffer) {
    if (buffer == nullptr) return D3DERR_INVALIDCALL;
    indices_->AddRef();
    *buffer = indices_;
    return S_OK;
}

// Leaves the subset table alone, because its ranges come from indices and subset numbers, not from
// vertex contents.
HRESULT GenericMesh::LockVertexBuffer(DWORD flags, BYTE** data) {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    return vertices_->Lock(0, 0, data, flags);
}

HRESULT GenericMesh::UnlockVertexBuffer() { return vertices_->Unlock(); }

HRESULT GenericMesh::LockIndexBuffer(DWORD flags, BYTE** data) {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    const HRESULT hr = indices_->Lock(0, 0, data, flags);
    // New indices may reach outside the vertex ranges in the table, so a writable lock drops it
    // before the caller can write.
    if (SUCCEEDED(hr) && (flags & D3DLOCK_READONLY) == 0) tableSize_ = 0;
    return hr;
}

HRESULT GenericMesh::UnlockIndexBuffer() { return indices_->Unlock(); }

// Hands out the mesh's own array, so the pointer lasts no longer than the mesh and
// UnlockAttributeBuffer has nothing to undo. A writable lock drops the table, whose runs may no
// longer match.
HRESULT GenericMesh::LockAttributeBuffer(DWORD flags, DWORD** data) {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    *data = attributes_.get();
    if ((flags & D3DLOCK_READONLY) == 0) tableSize_ = 0;
    return S_OK;
}

HRESULT GenericMesh::UnlockAttributeBuffer() { return S_OK; }

// Sorts the faces by subset when D3DXMESHOPT_ATTRSORT is set and fills whichever outputs were
// passed. Without that flag the order stays as it is, so an existing table remains valid. Vertices
// do not move, which makes vertexRemap the identity.
HRESULT GenericMesh::OptimizeInPlace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                     ID3DXBuffer** vertexRemap) {
    if (vertexRemap != nullptr) *vertexRemap = nullptr;
    // New neighbours can only be told from old ones.
    if (adjacencyOut != nullptr && adjacencyIn == nullptr) return D3DERR_INVALIDCALL;
    const size_t adjacencyCount = static_cast<size_t>(numFaces_) * 3;
    // The entries later serve as positions in newFaceOf, so one that is not NoNeighbour must be a
    // real face.
    if (adjacencyIn != nullptr) {
        for (size_t i = 0; i < adjacencyCount; ++i)
            if (adjacencyIn[i] != NoNeighbour && adjacencyIn[i] >= numFaces_) return D3DERR_INVALIDCALL;
    }
    const bool sortBySubset = (flags & D3DXMESHOPT_ATTRSORT) != 0;

    // Everything that can fail is obtained before the mesh is touched.
    std::unique_ptr<DWORD[]> order = allocateArray<DWORD>(numFaces_);
    // order gives the old face at each new place, newFaceOf the reverse. Subset numbers 1 0 1 0
    // give order 1 3 0 2 and newFaceOf 2 0 3 1.
    std::unique_ptr<DWORD[]> newFaceOf = allocateArray<DWORD>(numFaces_);
    std::unique_ptr<DWORD[]> oldAttributes = allocateArray<DWORD>(numFaces_);
    std::unique_ptr<DWORD[]> oldIndices = allocateArray<DWORD>(adjacencyCount);
    std::unique_ptr<DWORD[]> oldAdjacency;
    if (adjacencyOut != nullptr) oldAdjacency = allocateArray<DWORD>(adjacencyCount);
    if (!order || !newFaceOf || !oldAttributes || !oldIndices || (adjacencyOut != nullptr && !oldAdjacency))
        return E_OUTOFMEMORY;
    MemoryBuffer* remap = nullptr;
    if (vertexRemap != nullptr) {
        remap = MemoryBuffer::create(numVertices_ * static_cast<DWORD>(sizeof(DWORD)));
        if (remap == nullptr) return E_OUTOFMEMORY;
    }

    for (DWORD f = 0; f < numFaces_; ++f) order[f] = f;
    std::copy_n(attributes_.get(), numFaces_, oldAttributes.get());
    if (sortBySubset) {
        const DWORD* attributes = oldAttributes.get();
        std::stable_sort(order.get(), order.get() + numFaces_,
                         [attributes](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    }

    // One table entry per run of equal subset numbers in the new order.
    DWORD runs = 0;
    // Runs are counted ahead so that the table's memory is obtained before the mesh changes.
    // Sorted numbers 0 0 1 1 make two runs.
    if (sortBySubset) {
        for (DWORD f = 0; f < numFaces_; ++f)
            if (f == 0 || oldAttributes[order[f]] != oldAttributes[order[f - 1]]) ++runs;
    }
    std::unique_ptr<D3DXATTRIBUTERANGE[]> table;
    if (sortBySubset) {
        table = allocateArray<D3DXATTRIBUTERANGE>(runs);
        if (!table) {
            safeRelease(remap);
            return E_OUTOFMEMORY;
        }
    }

    const bool wide = uses32BitIndices();
    BYTE* data = nullptr;
    HRESULT hr = indices_->Lock(0, 0, &data, 0);
    if (FAILED(hr)) {
        safeRelease(remap);
        return hr;
    }
    // The indices are all read out before the first is written, since a moved face would overwrite
    // one still to be read. An index past the vertices ends the call with the buffer unchanged.
    for (size_t i = 0; i < adjacencyCount; ++i) {
        oldIndices[i] = readIndex(data, wide, static_cast<DWORD>(i));
        if (oldIndices[i] >= numVertices_) {
            indices_->Unlock();
            safeRelease(remap);
            return D3DXERR_INVALIDDATA;
        }
    }
    for (DWORD f = 0; f < numFaces_; ++f) {
        const DWORD old = order[f];
        // The three corners keep their order, so the triangle's winding does not change.
        for (DWORD k = 0; k < 3; ++k) writeIndex(data, wide, f * 3 + k, oldIndices[static_cast<size_t>(old) * 3 + k]);
        attributes_[f] = oldAttributes[old];
        newFaceOf[old] = f;
    }
    hr = indices_->Unlock();

    if (sortBySubset) {
        DWORD entry = 0;
        for (DWORD f = 0; f < numFaces_; ++f) {
            // A new subset number opens the next entry. VertexStart begins at the largest value so
            // that the first face's lowest index replaces it.
            if (f == 0 || attributes_[f] != attributes_[f - 1]) {
                D3DXATTRIBUTERANGE& range = table[entry++];
                range.AttribId = attributes_[f];
                range.FaceStart = f;
                range.FaceCount = 0;
                range.VertexStart = std::numeric_limits<DWORD>::max();
                range.VertexCount = 0;
            }
            D3DXATTRIBUTERANGE& range = table[entry - 1];
            ++range.FaceCount;
            const DWORD* face = &oldIndices[static_cast<size_t>(order[f]) * 3];
            const DWORD lowest = std::min({face[0], face[1], face[2]});
            const DWORD highest = std::max({face[0], face[1], face[2]});
            // VertexCount temporarily holds the highest index + 1.
            range.VertexStart = std::min(range.VertexStart, lowest);
            range.VertexCount = std::max(range.VertexCount, highest + 1);
        }
        // For a run using indices 4 to 9, VertexCount held 10 and now becomes 6.
        for (DWORD i = 0; i < runs; ++i) table[i].VertexCount -= table[i].VertexStart;
        table_ = std::move(table);
        tableSize_ = runs;
    }

    if (faceRemap != nullptr) std::copy_n(order.get(), numFaces_, faceRemap);
    if (adjacencyOut != nullptr) {
        // Working from a copy lets adjacencyIn and adjacencyOut be the same array.
        std::copy_n(adjacencyIn, adjacencyCount, oldAdjacency.get());
        for (DWORD f = 0; f < numFaces_; ++f) {
            for (DWORD k = 0; k < 3; ++k) {
                // The old neighbour is looked up first, then its new place. With the order 1 3 0
                // 2, new face 0 is old face 1, and its neighbour 2 becomes 3.
                const DWORD neighbour = oldAdjacency[static_cast<size_t>(order[f]) * 3 + k];
                adjacencyOut[static_cast<size_t>(f) * 3 + k] =
                    neighbour == NoNeighbour ? NoNeighbour : newFaceOf[neighbour];
            }
        }
    }
    if (remap != nullptr) {
        DWORD* identity = static_cast<DWORD*>(remap->GetBufferPointer());
        for (DWORD v = 0; v < numVertices_; ++v) identity[v] = v;
        *vertexRemap = remap;
    }
    return hr;
}

// On entry *size is the room in table, on return the full number of entries, so a null table just
// asks for the number. With 3 entries and room for 2, two are copied and *size becomes 3.
HRESULT GenericMesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) {
    if (size == nullptr) return D3DERR_INVALIDCALL;
    if (table != nullptr) std::copy_n(table_.get(), std::min(*size, tableSize_), table);
    *size = tableSize_;
    return S_OK;
}

HRESULT GenericMesh::copyVerticesTo(GenericMesh& target) {
    BYTE* source = nullptr;
    HRESULT hr = vertices_->Lock(0, 0, &source, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    BYTE* destination = nullptr;
    hr = target.vertices_->Lock(0, 0, &destination, 0);
    if (FAILED(hr)) {
        vertices_->Unlock();
        return hr;
    }
    const VertexLayout from = layoutOf(fvf_);
    const VertexLayout to = layoutOf(target.fvf_);
    // The smaller size wins: from D3DFVF_XYZ to D3DFVF_XYZRHW 12 bytes are copied and the fourth
    // value stays zero.
    const UINT positionSize = std::min(from.positionSize, to.positionSize);
    const UINT textureBytes = std::min(from.textureSets, to.textureSets) * 8;
    for (DWORD v = 0; v < numVertices_; ++v) {
        const BYTE* in = source + static_cast<size_t>(v) * stride_;
        BYTE* out = destination + static_cast<size_t>(v) * target.stride_;
        // Adding a diffuse colour to position, normal and one texture set moves the textures from
        // offset 24 to 28; this clearing leaves the colour at zero.
        std::memset(out, 0, target.stride_);
        copyComponent(out, to.position, in, from.position, positionSize);
        copyComponent(out, to.normal, in, from.normal, 12);
        copyComponent(out, to.diffuse, in, from.diffuse, 4);
        copyComponent(out, to.specular, in, from.specular, 4);
        copyComponent(out, to.textures, in, from.textures, textureBytes);
    }
    const HRESULT unlockTarget = target.vertices_->Unlock();
    const HRESULT unlockSource = vertices_->Unlock();
    return FAILED(unlockTarget) ? unlockTarget : unlockSource;
}

// Locks the buffers directly and not through LockIndexBuffer, so tableSize_ is not touched.
HRESULT GenericMesh::copyIndicesTo(GenericMesh& target) {
    BYTE* source = nullptr;
    HRESULT hr = indices_->Lock(0, 0, &source, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    BYTE* destination = nullptr;
    hr = target.indices_->Lock(0, 0, &destination, 0);
    if (FAILED(hr)) {
        indices_->Unlock();
        return hr;
    }
    const bool wideIn = uses32BitIndices();
    const bool wideOut = target.uses32BitIndices();
    const DWORD count = numFaces_ * 3;
    for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i) {
        const DWORD index = readIndex(source, wideIn, i);
        // A 16-bit copy cannot hold a larger index; cutting it would point at another vertex.
        if (!wideOut && index > 0xFFFFu) hr = D3DERR_INVALIDCALL;
        else writeIndex(destination, wideOut, i, index);
    }
    // Both buffers are unlocked even when the loop stopped early, and the loop's error goes before
    // theirs.
    const HRESULT unlockTarget = target.indices_->Unlock();
    const HRESULT unlockSource = indices_->Unlock();
    if (FAILED(hr)) return hr;
    return FAILED(unlockTarget) ? unlockTarget : unlockSource;
}

HRESULT GenericMesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, ID3DXMesh** clone) {
    if (clone == nullptr) return D3DERR_INVALIDCALL;
    *clone = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    ID3DXMesh* created = nullptr;
    HRESULT hr = create(numFaces_, numVertices_, options, fvf, device, &created);
    if (FAILED(hr)) return hr;
    GenericMesh* copy = static_cast<GenericMesh*>(created);

    hr = copyVerticesTo(*copy);
    if (SUCCEEDED(hr)) hr = copyIndicesTo(*copy);
    // The copied faces keep their order, so the table holds for the clone too. A mesh without a
    // table gives a clone without one.
    if (SUCCEEDED(hr) && tableSize_ > 0) {
        copy->table_ = allocateArray<D3DXATTRIBUTERANGE>(tableSize_);
        if (!copy->table_) {
            hr = E_OUTOFMEMORY;
        } else {
            std::copy_n(table_.get(), tableSize_, copy->table_.get());
            copy->tableSize_ = tableSize_;
        }
    }
    if (FAILED(hr)) {
        copy->Release();
        return hr;
    }
    std::copy_n(attributes_.get(), numFaces_, copy->attributes_.get());
    // The host hears of the copies only once all of them have worked; with no current host the
    // step is skipped.
    if (Host* host = currentHost()) {
        host->resourceCopied(copy->vertices_, vertices_);
        host->resourceCopied(copy->indices_, indices_);
    }
    *clone = copy;
    return S_OK;
}

}  // namespace zarnith
