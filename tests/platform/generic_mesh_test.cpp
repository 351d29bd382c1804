/*
 * Tests meshes created through D3DXCreateMeshFVF: creation, sorting by subset, drawing and
 * cloning, against a fake device that keeps buffers in memory and records draws. The fixture
 * builds a strip-like mesh in which the indices of a face reveal its original number, so a test
 * can read the order after a sort straight from the index buffer. Tests share the fixture's device
 * and mesh, and recorded calls pile up until they are cleared. After every test the mesh is
 * released and the device's reference count must be back at 1, which catches leaked buffers or
 * meshes.
 */
#include "platform/generic_mesh.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3dx.h"
#include "platform/fake_device.h"

namespace zarnith {
namespace {

using test::DeviceCall;
using test::FakeDevice;

// Position takes 12 bytes, the normal 12 and one texture coordinate pair 8.
constexpr DWORD MeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 32 bytes
// Marks an edge without a neighbouring face in adjacency arrays.
constexpr DWORD None = 0xFFFFFFFFu;

// One vertex of MeshFvf; every component tells which vertex it came from.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Vertex 2 becomes position (2, 2.5, -2), normal (0, 1, 0.5) and uv (0.25, 0.75). The steps are
// powers of two, so small indices give exact floats and the tests can compare with ==.
MeshVertex vertexFor(DWORD i) {
    const float f = static_cast<float>(i);
    return {f, f + 0.5f, -f, 0.0f, 1.0f, f * 0.25f, f * 0.125f, 1.0f - f * 0.125f};
}

// Owns the device and the mesh under test. Clones are not tracked here, so a test has to release
// those itself.
class GenericMeshTest : public ::testing::Test {
protected:
    // Also runs after tests that end without a mesh, so the release has to accept null. The count
    // is checked after it, because a living mesh legitimately holds the device.
    void TearDown() override {
        safeRelease(mesh);
        EXPECT_EQ(device.referenceCount(), 1u) << "the mesh or its buffers kept the device";
    }

    // A mesh whose face f uses vertices f, f + 1, f + 2 and carries subset attributes[f].
    void build(const std::vector<DWORD>& attributes, DWORD options = 0, DWORD fvf = MeshFvf) {
        // A fatal assertion in this helper only leaves the helper, and the test body carries on.
        const DWORD faces = static_cast<DWORD>(attributes.size());
        // The last face, faces - 1, reaches vertex faces + 1, so 6 faces need 8 vertices.
        const DWORD vertices = faces + 2;
        ASSERT_EQ(D3DXCreateMeshFVF(faces, vertices, options, fvf, &device, &mesh), S_OK);
        BYTE* data = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, &data), S_OK);
        const UINT stride = fvfVertexSize(fvf);
        for (DWORD v = 0; v < vertices; ++v) {
            const MeshVertex vertex = vertexFor(v);
            // Formats smaller than MeshFvf get just the leading bytes: with D3DFVF_XYZ the stride
            // is 12 and only the position is copied. This is right only for formats whose layout
            // starts like MeshFvf.
            std::memcpy(data + v * stride, &vertex, std::min<size_t>(stride, sizeof vertex));
        }
        ASSERT_EQ(mesh->UnlockVertexBuffer(), S_OK);
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), S_OK);
        for (DWORD f = 0; f < faces; ++f) {
            for (DWORD k = 0; k < 3; ++k) {
                // The index width must follow the option. Corner 1 of face 2 is element 7, which
                // starts at byte 28 with 32-bit indices and at byte 14 with 16-bit ones.
                if ((options & D3DXMESH_32BIT) != 0) {
                    const uint32_t index = f + k;
                    std::memcpy(data + (f * 3 + k) * 4, &index, 4);
                } else {
                    const uint16_t index = static_cast<uint16_t>(f + k);
                    std::memcpy(data + (f * 3 + k) * 2, &index, 2);
                }
            }
        }
        ASSERT_EQ(mesh->UnlockIndexBuffer(), S_OK);
        DWORD* subsets = nullptr;
        ASSERT_EQ(mesh->LockAttributeBuffer(0, &subsets), S_OK);
        std::copy(attributes.begin(), attributes.end(), subsets);
        ASSERT_EQ(mesh->UnlockAttributeBuffer(), S_OK);
    }

    // Copies the subset of every face. The lock is read-only because a writable one would drop the
    // attribute table that a test may want to check next.
    std::vector<DWORD> attributes() {
        DWORD* data = nullptr;
        EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &data), S_OK);
        std::vector<DWORD> result(data, data + mesh->GetNumFaces());
        mesh->UnlockAttributeBuffer();
        return result;
    }

    // The first index of every face: with the fixture's faces, the face's original number.
    std::vector<DWORD> faceOrder() {
        // Reads 16-bit indices from the newest index buffer, so it suits only a 16-bit mesh that
        // was the last one created on this device. It also checks that the three corners of a face
        // moved together and kept their order.
        std::vector<DWORD> order;
        test::FakeIndexBuffer* ib = device.indexBuffers.back();
        for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
            const DWORD first = ib->read<uint16_t>(f * 3);
            EXPECT_EQ(ib->read<uint16_t>(f * 3 + 1), first + 1);
            EXPECT_EQ(ib->read<uint16_t>(f * 3 + 2), first + 2);
            order.push_back(first);
        }
        return order;
    }

    // Asks for the number of ranges first and then fetches them. A mesh without a table gives an
    // empty vector, and the second call must still succeed with nothing to copy.
    std::vector<D3DXATTRIBUTERANGE> table() {
        DWORD size = 0;
        EXPECT_EQ(mesh->GetAttributeTable(nullptr, &size), S_OK);
        std::vector<D3DXATTRIBUTERANGE> result(size);
        EXPECT_EQ(mesh->GetAttributeTable(result.data(), &size), S_OK);
        return result;
    }

    // The draws recorded since the last call, each as {minIndex, vertexCount, startIndex, count}.
    std::vector<std::vector<UINT>> draws() {
        std::vector<std::vector<UINT>> result;
        for (const DeviceCall& call : device.calls) {
            // Binding calls are skipped here but cleared below along with the draws, so they must
            // be examined before this helper is called.
            if (call.kind != DeviceCall::DrawIndexed) continue;
            EXPECT_EQ(call.a, static_cast<UINT>(D3DPT_TRIANGLELIST));
            result.push_back({call.minIndex, call.vertexCount, call.startIndex, call.primitiveCount});
        }
        device.calls.clear();
        return result;
    }

    // Starts with a reference count of 1, its own; whatever is above that belongs to meshes and
    // buffers.
    FakeDevice device;
    ID3DXMesh* mesh = nullptr;
};

// Starts and counts are in faces and vertices, not in indices: face 2 begins at index 6.
void expectRange(const D3DXATTRIBUTERANGE& range, DWORD id, DWORD faceStart, DWORD faceCount, DWORD vertexStart,
                 DWORD vertexCount) {
    EXPECT_EQ(range.AttribId, id);
    EXPECT_EQ(range.FaceStart, faceStart);
    EXPECT_EQ(range.FaceCount, faceCount);
    EXPECT_EQ(range.VertexStart, vertexStart);
    EXPECT_EQ(range.VertexCount, vertexCount);
}

// ---------------------------------------------------------------------------------------------
// Creation

TEST_F(GenericMeshTest, CreatesZeroedBuffersInThePoolTheOptionsAskFor) {
    struct Case {
        DWORD options;
        DWORD fvf;
        DWORD faces;
        DWORD vertices;
        UINT vertexBytes;
        D3DPOOL vertexPool;
        UINT indexBytes;
        D3DFORMAT indexFormat;
        D3DPOOL indexPool;
    };
    // The rows cover default, managed and system memory pools and both index widths. In the second
    // row a vertex takes 12 + 4 + 2 * 8 = 32 bytes. The last row has 65537 vertices, one more than
    // 16-bit indices can address, which only the 32-bit option permits.
    const Case cases[] = {
        {0, MeshFvf, 4, 6, 6 * 32, D3DPOOL_MANAGED, 4 * 3 * 2, D3DFMT_INDEX16, D3DPOOL_MANAGED},
        {D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2, 1, 3, 3 * 32, D3DPOOL_MANAGED, 6,
         D3DFMT_INDEX16, D3DPOOL_MANAGED},
        {D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, 2, 4, 4 * 12, D3DPOOL_SYSTEMMEM, 2 * 3 * 4, D3DFMT_INDEX32,
         D3DPOOL_SYSTEMMEM},
        {D3DXMESH_32BIT, D3DFVF_XYZ, 1, 0x10001, 0x10001 * 12, D3DPOOL_MANAGED, 12, D3DFMT_INDEX32, D3DPOOL_MANAGED},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.vertexBytes);
        ASSERT_EQ(D3DXCreateMeshFVF(test.faces, test.vertices, test.options, test.fvf, &device, &mesh), S_OK);
        EXPECT_EQ(mesh->GetNumFaces(), test.faces);
        EXPECT_EQ(mesh->GetNumVertices(), test.vertices);
        EXPECT_EQ(mesh->GetFVF(), test.fvf);
        EXPECT_EQ(mesh->GetOptions(), test.options);

        // The getter adds a reference, so the buffer is released after the checks; otherwise the
        // device count at the end of the round would be too high.
        IDirect3DVertexBuffer8* vb = nullptr;
        ASSERT_EQ(mesh->GetVertexBuffer(&vb), S_OK);
        D3DVERTEXBUFFER_DESC vdesc;
        vb->GetDesc(&vdesc);
        EXPECT_EQ(vdesc.Size, test.vertexBytes);
        EXPECT_EQ(vdesc.Pool, test.vertexPool);
        EXPECT_EQ(vdesc.FVF, test.fvf);
        vb->Release();
        IDirect3DIndexBuffer8* ib = nullptr;
        ASSERT_EQ(mesh->GetIndexBuffer(&ib), S_OK);
        D3DINDEXBUFFER_DESC idesc;
        ib->GetDesc(&idesc);
        EXPECT_EQ(idesc.Size, test.indexBytes);
        EXPECT_EQ(idesc.Format, test.indexFormat);
        EXPECT_EQ(idesc.Pool, test.indexPool);
        ib->Release();

        // Whatever the device handed out, the mesh starts with zero bytes and subset 0 everywhere.
        for (BYTE b : device.vertexBuffers.back()->bytes()) ASSERT_EQ(b, 0);
        // The fake fills new buffers with 0xCD, so zeros here can only come from the mesh clearing
        // them.
        for (BYTE b : device.indexBuffers.back()->bytes()) ASSERT_EQ(b, 0);
        for (DWORD subset : attributes()) EXPECT_EQ(subset, 0u);
        // The locks used for clearing must be closed again, or the first lock by a caller would be
        // refused.
        EXPECT_FALSE(device.vertexBuffers.back()->locked());
        EXPECT_FALSE(device.indexBuffers.back()->locked());
        // Released in every round, so that a leak is reported for the row that caused it. The next
        // row then reuses the same member.
        safeRelease(mesh);
        EXPECT_EQ(device.referenceCount(), 1u);
    }
}

struct InvalidMeshCase {
    const char* name;
    DWORD faces;
    DWORD vertices;
    DWORD options;
    DWORD fvf;
    bool noDevice;
};

// Each row breaks a single rule. The two size rows also guard against 32-bit wraparound:
// 0x60000000 faces * 3 * 4 bytes would wrap to 0x80000000, and 0x20000000 vertices * 32 bytes
// would wrap to 0, which both look like possible sizes. In the texture row, 0x900 asks for 9 sets
// where the format allows at most 8.
const InvalidMeshCase invalidMeshCases[] = {
    {"no device", 1, 3, 0, D3DFVF_XYZ, true},
    {"no faces", 0, 3, 0, D3DFVF_XYZ, false},
    {"no vertices", 1, 0, 0, D3DFVF_XYZ, false},
    {"no position", 1, 3, 0, D3DFVF_NORMAL | D3DFVF_TEX1, false},
    {"unknown format flag", 1, 3, 0, D3DFVF_XYZ | 0x1000, false},
    {"too many texture sets", 1, 3, 0, D3DFVF_XYZ | 0x900, false},
    {"16-bit indices cannot reach 65537 vertices", 1, 0x10001, 0, D3DFVF_XYZ, false},
    {"index buffer larger than 4 GiB", 0x60000000, 3, D3DXMESH_32BIT, D3DFVF_XYZ, false},
    {"vertex buffer larger than 4 GiB", 1, 0x20000000, D3DXMESH_32BIT, MeshFvf, false},
};

// Adds a table row as parameter to the common fixture, so the device count is checked after every
// row as well.
class InvalidMeshTest : public GenericMeshTest, public testing::WithParamInterface<InvalidMeshCase> {};

TEST_P(InvalidMeshTest, IsRejectedWithoutCreatingAnything) {
    const InvalidMeshCase& test = GetParam();
    ID3DXMesh* out = reinterpret_cast<ID3DXMesh*>(&device);  // must be cleared
    EXPECT_EQ(D3DXCreateMeshFVF(test.faces, test.vertices, test.options, test.fvf, test.noDevice ? nullptr : &device,
                                &out),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(out, nullptr);
    // The fake lists every buffer it creates, even one released since, so empty lists prove that
    // validation came before creation.
    EXPECT_TRUE(device.vertexBuffers.empty());
    EXPECT_TRUE(device.indexBuffers.empty());
}

INSTANTIATE_TEST_SUITE_P(GenericMesh, InvalidMeshTest, testing::ValuesIn(invalidMeshCases), test::CaseName());

// Kept out of the table because there is no output whose clearing could be checked.
TEST_F(GenericMeshTest, CreationWithoutAnOutputIsRejected) {
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, &device, nullptr), D3DERR_INVALIDCALL);
    EXPECT_TRUE(device.vertexBuffers.empty());
    EXPECT_TRUE(device.indexBuffers.empty());
}

TEST_F(GenericMeshTest, FailedBufferCreationReleasesWhatWasMade) {
    // The vertex buffer is made first, so failing the index buffer leaves one finished resource to
    // undo.
    device.failIndexBuffers = true;
    EXPECT_EQ(D3DXCreateMeshFVF(2, 4, 0, MeshFvf, &device, &mesh), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(device.vertexBuffers.size(), 1u);  // made, then released (the count check is in TearDown)
    device.failIndexBuffers = false;
    // Now the first creation fails, when there is nothing to undo yet.
    device.failVertexBuffers = true;
    EXPECT_EQ(D3DXCreateMeshFVF(2, 4, 0, MeshFvf, &device, &mesh), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(mesh, nullptr);
}

TEST_F(GenericMeshTest, HandsOutReferencesAndGivesThemBack) {
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, 0, MeshFvf, &device, &mesh), S_OK);
    EXPECT_GT(device.referenceCount(), 1u);

    IDirect3DDevice8* owner = nullptr;
    // The exact count depends on how many references the mesh and its buffers hold, so only the
    // difference is checked.
    const ULONG before = device.referenceCount();
    ASSERT_EQ(mesh->GetDevice(&owner), S_OK);
    EXPECT_EQ(owner, &device);
    EXPECT_EQ(device.referenceCount(), before + 1);
    owner->Release();

    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(mesh->GetVertexBuffer(&vb), S_OK);
    // One reference belongs to the mesh and one to this caller, and releasing the caller's leaves
    // 1.
    EXPECT_EQ(vb->referenceCount(), 2u);
    EXPECT_EQ(vb->Release(), 1u);
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(mesh->GetIndexBuffer(&ib), S_OK);
    EXPECT_EQ(ib->referenceCount(), 2u);
    EXPECT_EQ(ib->Release(), 1u);

    EXPECT_EQ(mesh->GetDevice(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->GetVertexBuffer(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->GetIndexBuffer(nullptr), D3DERR_INVALIDCALL);

    EXPECT_EQ(mesh->Release(), 0u);
    // The mesh is gone, so the pointer is cleared to keep TearDown from releasing it a second
    // time.
    mesh = nullptr;
    EXPECT_EQ(device.referenceCount(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Sorting and drawing subsets

TEST_F(GenericMeshTest, AttributeSortGroupsFacesStablyAndBuildsTheTable) {
    // Subsets are interleaved on purpose: 0 has faces 1 and 4, 1 has faces 0, 2 and 5, and 2 has
    // face 3.
    build({1, 0, 1, 2, 0, 1});
    // Face f's neighbours are f - 1 and f + 1; adjacency is updated in place.
    DWORD adjacency[18];
    for (DWORD f = 0; f < 6; ++f) {
        adjacency[f * 3 + 0] = f == 0 ? None : f - 1;
        adjacency[f * 3 + 1] = f == 5 ? None : f + 1;
        adjacency[f * 3 + 2] = None;
    }
    DWORD faceRemap[6] = {};
    ID3DXBuffer* vertexRemap = nullptr;
    // The same array serves as input and output, so the old neighbours must not be overwritten
    // before they have been read.
    ASSERT_EQ(mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, adjacency, adjacency, faceRemap, &vertexRemap), S_OK);

    // Ordered by subset, with faces of the same subset keeping their old order: 1, 4, then 0, 2,
    // 5, then 3.
    const std::vector<DWORD> expectedOrder = {1, 4, 0, 2, 5, 3};
    EXPECT_EQ(faceOrder(), expectedOrder);
    EXPECT_EQ(std::vector<DWORD>(faceRemap, faceRemap + 6), expectedOrder);
    EXPECT_EQ(attributes(), (std::vector<DWORD>{0, 0, 1, 1, 1, 2}));
    // New face n is old face expectedOrder[n]; its neighbours are renumbered the same way.
    const DWORD expectedAdjacency[18] = {2, 3, None, 5, 4, None, None, 0, None,
                                         0, 5, None, 1, None, None, 3, 1, None};
    // Old faces 0 to 5 become 2, 0, 3, 5, 1, 4. New face 0 is old face 1, whose neighbours 0 and 2
    // turn into 2 and 3, the first two entries.
    EXPECT_EQ(std::vector<DWORD>(adjacency, adjacency + 18),
              std::vector<DWORD>(expectedAdjacency, expectedAdjacency + 18));
    ASSERT_NE(vertexRemap, nullptr);
    // The remap holds one DWORD for each of the 8 vertices. It is the identity because this sort
    // moves faces and leaves vertices in place.
    ASSERT_EQ(vertexRemap->GetBufferSize(), 8 * sizeof(DWORD));
    const DWORD* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
    for (DWORD v = 0; v < 8; ++v) EXPECT_EQ(remap[v], v);
    vertexRemap->Release();

    // Subset 0: old faces 1 and 4 (vertices 1..6); 1: old 0, 2, 5 (0..7); 2: old 3 (3..5).
    const std::vector<D3DXATTRIBUTERANGE> ranges = table();
    // The ranges follow one another in the new face order: subset 0 fills faces 0 and 1, subset 1
    // faces 2 to 4, subset 2 face 5.
    ASSERT_EQ(ranges.size(), 3u);
    expectRange(ranges[0], 0, 0, 2, 1, 6);
    expectRange(ranges[1], 1, 2, 3, 0, 8);
    expectRange(ranges[2], 2, 5, 1, 3, 3);
}

TEST_F(GenericMeshTest, DrawSubsetBindsTheBuffersAndDrawsTheTableRange) {
    build({1, 0, 1, 2, 0, 1});
    // Adjacency, face remap and vertex remap are all optional.
    ASSERT_EQ(mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), S_OK);
    device.calls.clear();

    ASSERT_EQ(mesh->DrawSubset(1), S_OK);
    // Three binding calls come first and then one draw, since sorting made the subset a single
    // run.
    ASSERT_EQ(device.calls.size(), 4u);
    EXPECT_EQ(device.calls[0].kind, DeviceCall::StreamSource);
    EXPECT_EQ(device.calls[0].buffer, device.vertexBuffers.back());
    EXPECT_EQ(device.calls[0].a, 32u);
    EXPECT_EQ(device.calls[1].kind, DeviceCall::Indices);
    EXPECT_EQ(device.calls[1].buffer, device.indexBuffers.back());
    EXPECT_EQ(device.calls[1].a, 0u);
    EXPECT_EQ(device.calls[2].kind, DeviceCall::VertexShader);
    EXPECT_EQ(device.calls[2].a, MeshFvf);
    // The table gives face start 2 and 3 faces, so drawing starts at index 2 * 3 = 6. The vertex
    // range 0 to 7 comes from the table as well.
    EXPECT_EQ(draws(), (std::vector<std::vector<UINT>>{{0, 8, 6, 3}}));

    ASSERT_EQ(mesh->DrawSubset(2), S_OK);
    // Subset 2 is the single face 5, so it starts at index 15 and covers just vertices 3 to 5.
    EXPECT_EQ(draws(), (std::vector<std::vector<UINT>>{{3, 3, 15, 1}}));
    ASSERT_EQ(mesh->DrawSubset(0), S_OK);
    EXPECT_EQ(draws(), (std::vector<std::vector<UINT>>{{1, 6, 0, 2}}));

    // A subset without faces touches nothing.
    EXPECT_EQ(mesh->DrawSubset(7), S_OK);
    EXPECT_TRUE(device.calls.empty());
}

// A mesh that has not been sorted has no table, so drawing has to scan the subsets of the faces
// and merge neighbours into runs.
TEST_F(GenericMeshTest, WithoutATableEveryRunOfTheSubsetIsDrawn) {
    build({0, 1, 0, 0, 2});
    EXPECT_TRUE(table().empty());
    struct Case {
        DWORD subset;
        std::vector<std::vector<UINT>> draws;
    };
    // Subset 0 owns face 0 and faces 2 and 3, giving one draw of 1 face at index 0 and one of 2
    // faces at index 6. Without a table the vertex range is the whole mesh, 5 + 2 = 7 vertices.
    const Case cases[] = {
        {0, {{0, 7, 0, 1}, {0, 7, 6, 2}}},
        {1, {{0, 7, 3, 1}}},
        {2, {{0, 7, 12, 1}}},
        {3, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.subset);
        ASSERT_EQ(mesh->DrawSubset(test.subset), S_OK);
        // Buffers are bound once per subset, and only when something is drawn.
        size_t binds = 0;
        for (const DeviceCall& call : device.calls) binds += call.kind == DeviceCall::StreamSource;
        // Counted before draws() runs, because that clears the recorded calls.
        EXPECT_EQ(binds, test.draws.empty() ? 0u : 1u);
        EXPECT_EQ(draws(), test.draws);
    }
}

TEST_F(GenericMeshTest, WritableLocksDropTheTableAndDrawingFollowsTheNewSubsets) {
    build({0, 0, 1});
    ASSERT_EQ(mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), S_OK);

    DWORD* subsets = nullptr;
    BYTE* indices = nullptr;
    // Read-only locks cannot change subsets or indices, so the table stays valid through both of
    // them.
    ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &subsets), S_OK);
    mesh->UnlockAttributeBuffer();
    ASSERT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices), S_OK);
    mesh->UnlockIndexBuffer();
    EXPECT_EQ(table().size(), 2u);

    ASSERT_EQ(mesh->LockAttributeBuffer(0, &subsets), S_OK);
    // The subsets become 0, 1, 1.
    subsets[1] = 1;
    mesh->UnlockAttributeBuffer();
    EXPECT_TRUE(table().empty());
    device.calls.clear();
    ASSERT_EQ(mesh->DrawSubset(1), S_OK);
    // The scan finds faces 1 and 2 in subset 1: start index 3, 2 faces, and the full range of 5
    // vertices. The old table would have drawn face 2 alone.
    EXPECT_EQ(draws(), (std::vector<std::vector<UINT>>{{0, 5, 3, 2}}));

    ASSERT_EQ(mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(table().size(), 2u);
    // Nothing is written through this pointer, yet the table must go: the mesh cannot see writes,
    // so asking for a writable lock already counts as a change.
    ASSERT_EQ(mesh->LockIndexBuffer(0, &indices), S_OK);
    mesh->UnlockIndexBuffer();
    EXPECT_TRUE(table().empty());
}

TEST_F(GenericMeshTest, OptimizeRefusesBadInputAndLeavesTheMeshAlone) {
    build({1, 0});
    test::FakeIndexBuffer* ib = device.indexBuffers.back();
    // A copy, so that the contents after the refused calls can be compared with it.
    const std::vector<BYTE> indicesBefore = ib->bytes();

    DWORD badNeighbour[6] = {1, None, None, 2, None, None};  // face 2 does not exist
    EXPECT_EQ(mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, badNeighbour, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    // Output adjacency can only be derived from input adjacency, so asking for it without the
    // input is refused.
    DWORD adjacencyOut[6];
    EXPECT_EQ(mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, nullptr, adjacencyOut, nullptr, nullptr),
              D3DERR_INVALIDCALL);

    // Element 4 is the middle corner of face 1, which held vertex 2. Writing around the lock
    // plants the bad index without going through the mesh.
    ib->write<uint16_t>(4, 4);  // the mesh has vertices 0..3
    ID3DXBuffer* remap = reinterpret_cast<ID3DXBuffer*>(&device);  // must be cleared
    EXPECT_EQ(mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, &remap), D3DXERR_INVALIDDATA);
    EXPECT_EQ(remap, nullptr);
    // The failure is found while reading the indices, and that early exit must still unlock the
    // buffer.
    EXPECT_FALSE(ib->locked());

    // The only difference allowed is the planted index: element 4 of 2 bytes each starts at byte
    // 8.
    std::vector<BYTE> expected = indicesBefore;
    const uint16_t four = 4;
    std::memcpy(expected.data() + 8, &four, 2);
    EXPECT_EQ(ib->bytes(), expected);
    // Still in the unsorted order 1, 0, so the refused sort did not move the subsets either.
    EXPECT_EQ(attributes(), (std::vector<DWORD>{1, 0}));
    EXPECT_TRUE(table().empty());
}

TEST_F(GenericMeshTest, AttributeTableCopiesNoMoreThanTheCapacity) {
    build({2, 1, 0});
    ASSERT_EQ(mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), S_OK);
    D3DXATTRIBUTERANGE ranges[3];
    // A marker in the third slot, which lies beyond the capacity of 2 passed below.
    ranges[2].AttribId = 99;
    DWORD size = 2;
    ASSERT_EQ(mesh->GetAttributeTable(ranges, &size), S_OK);
    // The size goes in as capacity and comes back as the full number of ranges, so a caller can
    // tell that 2 slots were too few.
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(ranges[0].AttribId, 0u);
    EXPECT_EQ(ranges[1].AttribId, 1u);
    EXPECT_EQ(ranges[2].AttribId, 99u);
    // The size pointer is required even when there is room for the ranges, because the capacity is
    // read from it.
    EXPECT_EQ(mesh->GetAttributeTable(ranges, nullptr), D3DERR_INVALIDCALL);
}

// ---------------------------------------------------------------------------------------------
// Cloning

TEST_F(GenericMeshTest, CloneToPositionAndNormalKeepsThemAndDropsTextureCoordinates) {
    build({1, 0, 1, 0});
    // Sorted first, so that there is a table for the clone to take over. The subsets are now 0, 0,
    // 1, 1.
    ASSERT_EQ(mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), S_OK);
    // A second device shows that the clone's buffers and draws belong to the device passed in and
    // not to the source's.
    FakeDevice other;
    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL, &other, &clone), S_OK);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(device.vertexBuffers.size() == 1 && other.vertexBuffers.size() == 1);
    EXPECT_GT(other.referenceCount(), 1u);

    EXPECT_EQ(clone->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL);
    EXPECT_EQ(clone->GetOptions(), D3DXMESH_SYSTEMMEM);
    EXPECT_EQ(clone->GetNumFaces(), 4u);
    EXPECT_EQ(clone->GetNumVertices(), 6u);
    test::FakeVertexBuffer* vb = other.vertexBuffers.back();
    // 6 vertices of 12 bytes position and 12 bytes normal.
    ASSERT_EQ(vb->bytes().size(), 6u * 24);
    for (DWORD v = 0; v < 6; ++v) {
        const MeshVertex source = vertexFor(v);
        float copied[6];
        std::memcpy(copied, vb->bytes().data() + v * 24, sizeof copied);
        EXPECT_EQ(copied[0], source.x);
        EXPECT_EQ(copied[1], source.y);
        EXPECT_EQ(copied[2], source.z);
        EXPECT_EQ(copied[3], source.nx);
        EXPECT_EQ(copied[4], source.ny);
        EXPECT_EQ(copied[5], source.nz);
    }
    // Both meshes use 16-bit indices, so the bytes can be compared directly.
    EXPECT_EQ(other.indexBuffers.back()->bytes(), device.indexBuffers.back()->bytes());

    DWORD* subsets = nullptr;
    ASSERT_EQ(clone->LockAttributeBuffer(D3DLOCK_READONLY, &subsets), S_OK);
    EXPECT_EQ(std::vector<DWORD>(subsets, subsets + 4), attributes());
    clone->UnlockAttributeBuffer();
    DWORD size = 0;
    clone->GetAttributeTable(nullptr, &size);
    // The clone keeps the face order, so both table entries still apply without sorting again.
    EXPECT_EQ(size, 2u);

    // The clone draws on its own device.
    device.calls.clear();
    ASSERT_EQ(clone->DrawSubset(1), S_OK);
    EXPECT_TRUE(device.calls.empty());
    ASSERT_EQ(other.calls.size(), 4u);
    // The stride is the clone's own 24 bytes, not the 32 of the source.
    EXPECT_EQ(other.calls[0].a, 24u);
    // Subset 1 starts at face 2, hence index 6.
    EXPECT_EQ(other.calls[3].startIndex, 6u);
    EXPECT_EQ(other.calls[3].primitiveCount, 2u);

    // The fixture knows nothing about the clone or its device, so both are checked and released
    // here, before the local device goes out of scope.
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(other.referenceCount(), 1u);
}

TEST_F(GenericMeshTest, CloneZeroesNewComponentsAndWidensIndices) {
    // A source with positions only, so its vertices are 12 bytes long.
    build({0, 0}, 0, D3DFVF_XYZ);
    ID3DXMesh* clone = nullptr;
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;  // 12 + 4 + 16 = 32 bytes
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_32BIT, fvf, &device, &clone), S_OK);
    // The clone was created last on this device, so the newest entries in the lists are its
    // buffers.
    test::FakeVertexBuffer* vb = device.vertexBuffers.back();
    ASSERT_EQ(vb->bytes().size(), 4u * 32);
    for (DWORD v = 0; v < 4; ++v) {
        const MeshVertex source = vertexFor(v);
        float position[3];
        std::memcpy(position, vb->bytes().data() + v * 32, sizeof position);
        EXPECT_EQ(position[0], source.x);
        EXPECT_EQ(position[1], source.y);
        EXPECT_EQ(position[2], source.z);
        // Bytes 12 to 31, colour and both texture pairs, have no source. They must be zero and not
        // the 0xCD filling or bytes of the next source vertex.
        for (UINT b = 12; b < 32; ++b) EXPECT_EQ(vb->bytes()[v * 32 + b], 0) << "vertex " << v << " byte " << b;
    }
    test::FakeIndexBuffer* ib = device.indexBuffers.back();
    ASSERT_EQ(ib->bytes().size(), 6u * 4);
    // The two faces 0, 1, 2 and 1, 2, 3, with every 16-bit index widened to 4 bytes.
    const uint32_t expected[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ib->read<uint32_t>(i), expected[i]);
    clone->Release();
}

TEST_F(GenericMeshTest, CloneMovesTextureCoordinatesToTheirNewPlace) {
    build({0});
    // From x y z, normal, uv (32 bytes) to x y z, specular, uv (24 bytes).
    ID3DXMesh* first = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_SPECULAR | D3DFVF_TEX1, &device, &first), S_OK);
    test::FakeVertexBuffer* vb = device.vertexBuffers.back();
    for (size_t v = 0; v < 3; ++v) {
        float uv[2];
        // The uv pair sits at byte 24 in the source, after position and normal, and at byte 16
        // here, after position and the 4-byte specular colour. Components therefore have to be
        // copied one by one, not as a block.
        std::memcpy(uv, vb->bytes().data() + v * 24 + 16, sizeof uv);
        EXPECT_EQ(uv[0], vertexFor(static_cast<DWORD>(v)).u);
        EXPECT_EQ(uv[1], vertexFor(static_cast<DWORD>(v)).v);
        uint32_t specular;
        std::memcpy(&specular, vb->bytes().data() + v * 24 + 12, 4);
        // The source has no specular colour, so the new component is zero.
        EXPECT_EQ(specular, 0u);
    }
    first->Release();
}

TEST_F(GenericMeshTest, CloneFailuresLeaveNoCloneBehind) {
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_32BIT, D3DFVF_XYZ, &device, &mesh), S_OK);
    // Preloaded with a non-null value, so that the null checks below prove the output was cleared.
    ID3DXMesh* clone = reinterpret_cast<ID3DXMesh*>(&device);
    EXPECT_EQ(mesh->CloneMeshFVF(0, D3DFVF_XYZ, nullptr, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(mesh->CloneMeshFVF(0, D3DFVF_XYZ, &device, nullptr), D3DERR_INVALIDCALL);
    // A format without a position is refused for a clone just as it is at creation.
    EXPECT_EQ(mesh->CloneMeshFVF(0, D3DFVF_NORMAL, &device, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(clone, nullptr);

    // An index a 16-bit copy cannot hold is refused, not cut down to another vertex.
    device.indexBuffers.back()->write<uint32_t>(2, 70000);
    EXPECT_EQ(mesh->CloneMeshFVF(0, D3DFVF_XYZ, &device, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(clone, nullptr);
    // The first index buffer is the source's. It must be unlocked on failure too, or the source
    // mesh would stay unusable.
    EXPECT_FALSE(device.indexBuffers.front()->locked());
}

}  // namespace
}  // namespace zarnith
