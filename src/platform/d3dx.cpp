/*
 * Builds meshes, textures and cube textures on a device from files decoded by the host's reader. A
 * loader clears its outputs, takes the decoded data from the open load pass or the reader, checks
 * it, creates the resource, fills it through locks and tells the host which file it came from. The
 * caller's resource pointer is set only once the resource is complete, and a half-made one is
 * released. Decoded data may belong to the load pass, so it is handled as const throughout.
 */
#include "platform/d3dx.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/asset_reader.h"
#include "platform/data_file.h"
#include "platform/generic_mesh.h"
#include "platform/host.h"
#include "platform/load_pass.h"
#include "platform/memory_buffer.h"
#include "platform/pixel_converter.h"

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

namespace {

constexpr DWORD NoNeighbour = 0xFFFFFFFFu;

// Null when no host is installed or the host has no reader; the loaders answer both with
// D3DERR_NOTAVAILABLE.
AssetReader* installedReader() {
    Host* host = currentHost();
    return host != nullptr ? host->assetReader() : nullptr;
}

void reportLoaded(IDirect3DResource8* resource, const char* fileName) {
    Host* host = currentHost();
    if (host != nullptr && resource != nullptr) host->resourceLoaded(resource, fileName);
}

// A mesh's buffers come from its file as much as its textures do.
void reportMeshLoaded(ID3DXMesh* mesh, const char* fileName) {
    // Each Get call hands out a counted reference, so it is released once reported; the mesh keeps
    // its own. A buffer that cannot be fetched goes unreported and does not fail the load.
    IDirect3DVertexBuffer8* vertices = nullptr;
    if (SUCCEEDED(mesh->GetVertexBuffer(&vertices)) && vertices != nullptr) {
        reportLoaded(vertices, fileName);
        vertices->Release();
    }
    IDirect3DIndexBuffer8* indices = nullptr;
    if (SUCCEEDED(mesh->GetIndexBuffer(&indices)) && indices != nullptr) {
        reportLoaded(indices, fileName);
        indices->Release();
    }
}

// The decoded file: the open load pass's copy when an earlier load read it, else read
// into own (and kept for the rest of the pass).
HRESULT decodedImage(AssetReader* reader, const char* fileName, DecodedImage& own, const DecodedImage** image) {
    // The result may point at `own`, so the caller must keep `own` alive for as long as it uses
    // `*image`.
    if (const DecodedImage* earlier = LoadPass::image(fileName); earlier != nullptr) {
        *image = earlier;
        return S_OK;
    }
    const HRESULT hr = reader->readImage(fileName, own);
    if (FAILED(hr)) return hr;
    // A null from `keep` means the pass did not take the picture, and the next line then relies on
    // `own` still holding it.
    const DecodedImage* keptImage = LoadPass::keep(fileName, std::move(own));
    *image = keptImage != nullptr ? keptImage : &own;
    return S_OK;
}

// Follows the same rule as `decodedImage`: `*mesh` points either into the pass or at `own`, and
// the caller can't tell which.
HRESULT decodedMesh(AssetReader* reader, const char* fileName, DecodedMesh& own, const DecodedMesh** mesh) {
    if (const DecodedMesh* earlier = LoadPass::mesh(fileName); earlier != nullptr) {
        *mesh = earlier;
        return S_OK;
    }
    const HRESULT hr = reader->readMesh(fileName, own);
    if (FAILED(hr)) return hr;
    const DecodedMesh* keptMesh = LoadPass::keep(fileName, std::move(own));
    *mesh = keptMesh != nullptr ? keptMesh : &own;
    return S_OK;
}

// Callers can leave the format open in two ways, as D3DFMT_UNKNOWN or as D3DX_DEFAULT; both mean
// the file's own format.
bool isDefaultFormat(D3DFORMAT format) {
    return format == D3DFMT_UNKNOWN || static_cast<UINT>(format) == D3DX_DEFAULT;
}

// ---- Meshes ----

HRESULT fillMesh(const DecodedMesh& decoded, ID3DXMesh* mesh) {
    // The sizes are not checked here: D3DXLoadMeshFromX has already matched the vertex and index
    // counts to the mesh it created, and the copies below depend on that.
    const UINT stride = fvfVertexSize(decoded.fvf);
    BYTE* data = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(0, &data);
    if (FAILED(hr)) return hr;
    std::memcpy(data, decoded.vertices.data(), static_cast<size_t>(decoded.vertexCount) * stride);
    hr = mesh->UnlockVertexBuffer();
    if (FAILED(hr)) return hr;

    hr = mesh->LockIndexBuffer(0, &data);
    if (FAILED(hr)) return hr;
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (size_t i = 0; i < decoded.indices.size(); ++i) {
        if (wide) {
            const uint32_t index = decoded.indices[i];
            std::memcpy(data + i * 4, &index, 4);
        } else {
            // The narrowing loses nothing, because the caller asks for 32-bit indices above 65536
            // vertices. With exactly 65536, the largest index is 65535, which still fits.
            const uint16_t index = static_cast<uint16_t>(decoded.indices[i]);
            std::memcpy(data + i * 2, &index, 2);
        }
    }
    hr = mesh->UnlockIndexBuffer();
    if (FAILED(hr)) return hr;

    DWORD* attributes = nullptr;
    hr = mesh->LockAttributeBuffer(0, &attributes);
    if (FAILED(hr)) return hr;
    std::copy(decoded.faceSubsets.begin(), decoded.faceSubsets.end(), attributes);
    hr = mesh->UnlockAttributeBuffer();
    if (FAILED(hr)) return hr;
    // The sort groups the faces by subset, so it has to follow the attribute copy. Face order in
    // the mesh can differ from the file's afterwards, and whatever needs face numbers must read
    // them from the mesh.
    return mesh->OptimizeInPlace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr);
}

// The material list: D3DXMATERIAL records, then the texture names they point at.
HRESULT makeMaterialBuffer(const std::vector<DecodedMaterial>& materials, ID3DXBuffer** buffer) {
    // Everything goes into one block, so releasing the buffer frees the names too, and the name
    // pointers are good only while it lives. Two materials of which one names "a.png" take two
    // records plus 6 bytes, the closing zero included.
    size_t size = materials.size() * sizeof(D3DXMATERIAL);
    for (const DecodedMaterial& m : materials)
        if (m.hasTexture) size += m.textureFileName.size() + 1;
    if (size > 0xFFFFFFFFu) return E_OUTOFMEMORY;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), buffer);
    if (FAILED(hr)) return hr;
    BYTE* bytes = static_cast<BYTE*>((*buffer)->GetBufferPointer());
    D3DXMATERIAL* records = reinterpret_cast<D3DXMATERIAL*>(bytes);
    // Names start right behind the last record. The records come first because they need
    // alignment, which characters do not.
    char* names = reinterpret_cast<char*>(bytes + materials.size() * sizeof(D3DXMATERIAL));
    for (size_t i = 0; i < materials.size(); ++i) {
        records[i].MatD3D = materials[i].material;
        records[i].pTextureFilename = nullptr;
        if (!materials[i].hasTexture) continue;
        const std::string& name = materials[i].textureFileName;
        std::memcpy(names, name.c_str(), name.size() + 1);
        records[i].pTextureFilename = names;
        names += name.size() + 1;
    }
    return S_OK;
}

// Three neighbours per face: the face sharing each edge (0-1, 1-2, 2-0), or none.
HRESULT makeAdjacency(ID3DXMesh* mesh, ID3DXBuffer** buffer) {
    // Works from the mesh's indices and not the decoded ones, since `fillMesh` has sorted the
    // faces and the neighbour numbers must match the new order. A failure after the buffer is made
    // leaves it in `*buffer` for the caller to release.
    const DWORD faces = mesh->GetNumFaces();
    HRESULT hr = D3DXCreateBuffer(faces * 3 * static_cast<DWORD>(sizeof(DWORD)), buffer);
    if (FAILED(hr)) return hr;
    DWORD* adjacency = static_cast<DWORD*>((*buffer)->GetBufferPointer());
    std::fill(adjacency, adjacency + static_cast<size_t>(faces) * 3, NoNeighbour);
    BYTE* data = nullptr;
    hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr)) return hr;
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    auto index = [&](size_t i) -> DWORD {
        if (wide) {
            uint32_t v;
            std::memcpy(&v, data + i * 4, 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, data + i * 2, 2);
        return v;
    };
    // An edge is stored with its smaller vertex first, so two faces that run along it in opposite
    // directions give equal keys. Vertices are compared by number, so faces that meet only at
    // duplicated vertices do not count as neighbours.
    struct Edge {
        DWORD low, high, slot;  // slot = face * 3 + edge
    };
    std::vector<Edge> edges;
    edges.reserve(static_cast<size_t>(faces) * 3);
    for (DWORD f = 0; f < faces; ++f) {
        for (DWORD e = 0; e < 3; ++e) {
            const DWORD a = index(static_cast<size_t>(f) * 3 + e);
            const DWORD b = index(static_cast<size_t>(f) * 3 + (e + 1) % 3);
            edges.push_back({std::min(a, b), std::max(a, b), f * 3 + e});
        }
    }
    mesh->UnlockIndexBuffer();
    // Sorting puts equal edges side by side, and the slot as last key makes the pairing the same
    // on every run. For faces (0,1,2) and (2,1,3), the edge 1-2 appears with slots 1 and 3;
    // dividing by 3 gives faces 0 and 1, so slot 1 receives 1 and slot 3 receives 0.
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
        if (x.low != y.low) return x.low < y.low;
        if (x.high != y.high) return x.high < y.high;
        return x.slot < y.slot;
    });
    // Pairs of faces on one edge are neighbours; an edge shared by more stays unpaired
    // beyond the first two.
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const Edge& x = edges[i];
        const Edge& y = edges[i + 1];
        // A degenerate face such as (4,5,4) has the same edge twice and must not become its own
        // neighbour.
        if (x.low != y.low || x.high != y.high || x.slot / 3 == y.slot / 3) continue;
        // With three faces on one edge the first two pair up, and the third finds its predecessor
        // taken and keeps NoNeighbour.
        if (adjacency[x.slot] != NoNeighbour || adjacency[y.slot] != NoNeighbour) continue;
        adjacency[x.slot] = y.slot / 3;
        adjacency[y.slot] = x.slot / 3;
    }
    return S_OK;
}

// ---- Textures ----

// The levels a texture of format gets from one face of image: width x height on level 0,
// levels in all. The file's own levels are copied when they fit as they are; otherwise
// level 0 is converted (colour key applied, resized) and the chain made by the box filter.
HRESULT prepareLevels(const DecodedImage& image, UINT face, UINT width, UINT height, UINT levels,
                      D3DFORMAT format, D3DCOLOR colorKey, std::vector<ImageLevel>& out) {
    out.clear();
    // Stored levels are used all or none: if the file has fewer than asked for, the whole chain is
    // rebuilt from level 0. This path needs no encoder, which is how block-compressed data gets
    // through untouched.
    const bool asStored = format == image.format && width == image.width && height == image.height &&
                          levels <= image.levelCount && colorKey == 0;
    if (asStored) {
        for (UINT l = 0; l < levels; ++l) out.push_back(image.level(face, l));
        return S_OK;
    }
    if (!PixelConverter::canEncode(format)) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> source;
    if (!PixelConverter::decode(image.level(face, 0), image.format, source)) return D3DXERR_INVALIDDATA;
    // The key is compared with the whole 32-bit colour, alpha included, and a match becomes
    // transparent black. It runs before the resize and the halving, because a blended pixel would
    // no longer equal the key. A key of 0 means none.
    if (colorKey != 0)
        for (uint32_t& c : source)
            if (c == colorKey) c = 0;
    std::vector<uint32_t> current;
    if (width == image.width && height == image.height)
        current.swap(source);
    else
        PixelConverter::resize(source, image.width, image.height, current, width, height);
    out.resize(levels);
    UINT w = width;
    UINT h = height;
    // Each level is halved from the unpacked pixels of the one before, so encoding losses do not
    // add up down the chain. `halve` needs the larger level's size, hence w and h change after it.
    // A 5 x 1 picture goes 5, 2, 1 in width while its height stays 1.
    for (UINT l = 0; l < levels; ++l) {
        if (l > 0) {
            std::vector<uint32_t> next;
            PixelConverter::halve(current, w, h, next);
            current.swap(next);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        if (!PixelConverter::encode(current, w, h, format, out[l])) return D3DERR_INVALIDCALL;
    }
    return S_OK;
}

HRESULT copyLevel(const ImageLevel& level, D3DFORMAT format, const D3DLOCKED_RECT& locked) {
    const UINT rowBytes = PixelConverter::pitchOf(format, level.width);
    const UINT rows = PixelConverter::rowsOf(format, level.height);
    // Both sides are measured before a byte is written. Rows here are rows of blocks for DXT
    // formats: an 8 x 8 DXT1 level is 2 rows of 16 bytes.
    if (locked.pBits == nullptr || locked.Pitch < static_cast<int32_t>(rowBytes) || level.pitch < rowBytes ||
        level.bytes.size() < static_cast<size_t>(level.pitch) * rows)
        return E_FAIL;
    BYTE* target = static_cast<BYTE*>(locked.pBits);
    // Copied row by row because the device's pitch may be wider than the picture's row, and the
    // file's pitch may differ from both.
    for (UINT r = 0; r < rows; ++r)
        std::memcpy(target + static_cast<size_t>(r) * locked.Pitch, level.bytes.data() + static_cast<size_t>(r) * level.pitch,
                    rowBytes);
    return S_OK;
}

HRESULT fillTexture(IDirect3DTexture8* texture, const std::vector<ImageLevel>& levels, D3DFORMAT format) {
    for (UINT l = 0; l < levels.size(); ++l) {
        D3DLOCKED_RECT locked;
        HRESULT hr = texture->LockRect(l, &locked, nullptr, 0);
        if (FAILED(hr)) return hr;
        hr = copyLevel(levels[l], format, locked);
        // The level is unlocked even when the copy failed, so the texture is never left locked;
        // the copy's error is then the one returned.
        const HRESULT unlock = texture->UnlockRect(l);
        if (FAILED(hr)) return hr;
        if (FAILED(unlock)) return unlock;
    }
    return S_OK;
}

HRESULT fillCube(IDirect3DCubeTexture8* texture, D3DCUBEMAP_FACES face, const std::vector<ImageLevel>& levels,
                 D3DFORMAT format) {
    for (UINT l = 0; l < levels.size(); ++l) {
        D3DLOCKED_RECT locked;
        HRESULT hr = texture->LockRect(face, l, &locked, nullptr, 0);
        if (FAILED(hr)) return hr;
        hr = copyLevel(levels[l], format, locked);
        // As in `fillTexture`, unlocking comes before either result is looked at.
        const HRESULT unlock = texture->UnlockRect(face, l);
        if (FAILED(hr)) return hr;
        if (FAILED(unlock)) return unlock;
    }
    return S_OK;
}

HRESULT createTexture(IDirect3DDevice8* device, const DecodedImage& image, UINT width, UINT height, UINT levels,
                      DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey, IDirect3DTexture8** texture) {
    std::vector<ImageLevel> prepared;
    // The pixels are prepared before the device is asked for anything, so a format that cannot be
    // made fails without creating a texture.
    HRESULT hr = prepareLevels(image, 0, width, height, levels, format, colorKey, prepared);
    if (FAILED(hr)) return hr;
    IDirect3DTexture8* made = nullptr;
    hr = device->CreateTexture(width, height, levels, usage, format, pool, &made);
    // A device that reports success without a texture counts as failed, which keeps the filling
    // below from using a null pointer.
    if (SUCCEEDED(hr) && made == nullptr) hr = E_FAIL;
    if (FAILED(hr)) return hr;
    hr = fillTexture(made, prepared, format);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *texture = made;
    return S_OK;
}

HRESULT createCube(IDirect3DDevice8* device, const DecodedImage& image, UINT levels, D3DFORMAT format,
                   IDirect3DCubeTexture8** texture) {
    std::vector<ImageLevel> faces[6];
    // All six faces are prepared first, so a bad one ends the call before a cube texture exists.
    // No resize or colour key applies to cubes.
    for (UINT f = 0; f < 6; ++f) {
        const HRESULT hr = prepareLevels(image, f, image.width, image.height, levels, format, 0, faces[f]);
        if (FAILED(hr)) return hr;
    }
    IDirect3DCubeTexture8* made = nullptr;
    HRESULT hr = device->CreateCubeTexture(image.width, levels, 0, format, D3DPOOL_MANAGED, &made);
    if (SUCCEEDED(hr) && made == nullptr) hr = E_FAIL;
    if (FAILED(hr)) return hr;
    // The loop index serves as the face number because decoded faces are stored in
    // D3DCUBEMAP_FACES order. The first face that fails ends the loop.
    for (UINT f = 0; f < 6 && SUCCEEDED(hr); ++f)
        hr = fillCube(made, static_cast<D3DCUBEMAP_FACES>(f), faces[f], format);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *texture = made;
    return S_OK;
}

}  // namespace

// The loaders ask the installed host's reader for the file's contents and make the
// resources through the device, so every device is given the same data.

HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD options, IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                          ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh) {
    // Outputs are cleared before the arguments are checked, so a caller finds null and zero after
    // any failure. Only `mesh` is required; the adjacency, the materials and their count are made
    // or given only when asked for.
    if (adjacency != nullptr) *adjacency = nullptr;
    if (materials != nullptr) *materials = nullptr;
    if (materialCount != nullptr) *materialCount = 0;
    if (mesh != nullptr) *mesh = nullptr;
    if (fileName == nullptr || device == nullptr || mesh == nullptr) return D3DERR_INVALIDCALL;
    AssetReader* reader = installedReader();
    if (reader == nullptr) return D3DERR_NOTAVAILABLE;

    DecodedMesh ownMesh;
    const DecodedMesh* read = nullptr;
    HRESULT hr = decodedMesh(reader, fileName, ownMesh, &read);
    if (FAILED(hr)) return hr;
    const DecodedMesh& decoded = *read;
    const DWORD faces = decoded.faceCount();
    // An empty mesh is refused here, before a zero count can reach the creation call.
    if (faces == 0 || decoded.vertexCount == 0) {
        reportRefusedDataFile(fileName, "its mesh holds no triangles");
        return D3DXERR_INVALIDDATA;
    }
    // The FVF size is in bytes and the decoded vertices are floats. Position, normal and one
    // texture coordinate pair take 32 bytes, or 8 floats, so 100 such vertices must come as 800
    // floats.
    const size_t floatsPerVertex = fvfVertexSize(decoded.fvf) / 4;
    bool consistent = decoded.indices.size() == static_cast<size_t>(faces) * 3 &&
                      decoded.vertices.size() == static_cast<size_t>(decoded.vertexCount) * floatsPerVertex;
    for (uint32_t index : decoded.indices)
        if (index >= decoded.vertexCount) consistent = false;
    // A file without materials may carry any subset numbers; with materials, each number must name
    // one of them.
    for (DWORD subset : decoded.faceSubsets)
        if (!decoded.materials.empty() && subset >= decoded.materials.size()) consistent = false;
    if (!consistent) {
        reportRefusedDataFile(fileName, "its faces point past its vertices or materials");
        return D3DXERR_INVALIDDATA;
    }

    // More vertices than 16-bit indices reach take 32-bit ones.
    if (decoded.vertexCount > 0x10000) options |= D3DXMESH_32BIT;
    ID3DXMesh* made = nullptr;
    hr = D3DXCreateMeshFVF(faces, decoded.vertexCount, options, decoded.fvf, device, &made);
    if (FAILED(hr)) return hr;
    // From here the steps run only while `hr` holds success, and one exit below releases whatever
    // was made. The mesh must be filled first, as the adjacency is read back from it.
    hr = fillMesh(decoded, made);
    ID3DXBuffer* materialBuffer = nullptr;
    ID3DXBuffer* adjacencyBuffer = nullptr;
    if (SUCCEEDED(hr) && materials != nullptr) hr = makeMaterialBuffer(decoded.materials, &materialBuffer);
    if (SUCCEEDED(hr) && adjacency != nullptr) hr = makeAdjacency(made, &adjacencyBuffer);
    if (FAILED(hr)) {
        safeRelease(materialBuffer);
        safeRelease(adjacencyBuffer);
        made->Release();
        return hr;
    }
    // The outputs are handed over together, after the last step that can fail; the caller then
    // owns a reference to each.
    if (materials != nullptr) *materials = materialBuffer;
    if (adjacency != nullptr) *adjacency = adjacencyBuffer;
    if (materialCount != nullptr) *materialCount = static_cast<DWORD>(decoded.materials.size());
    reportMeshLoaded(made, fileName);
    *mesh = made;
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* fileName, IDirect3DTexture8** texture) {
    // With every choice left at its default, the texture takes the file's size and format, a full
    // mip chain and no colour key.
    return D3DXCreateTextureFromFileExA(device, fileName, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* fileName, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD, DWORD,
                                     D3DCOLOR colorKey, void*, void*, IDirect3DTexture8** texture) {
    if (texture != nullptr) *texture = nullptr;
    // The unnamed parameters have no effect here, whatever the caller passes.
    if (device == nullptr || fileName == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    AssetReader* reader = installedReader();
    if (reader == nullptr) return D3DERR_NOTAVAILABLE;

    DecodedImage ownImage;
    const DecodedImage* read = nullptr;
    HRESULT hr = decodedImage(reader, fileName, ownImage, &read);
    if (FAILED(hr)) return hr;
    const DecodedImage& image = *read;
    // Checked because `level` indexes without a bound. A cube map passes too, and its first face
    // then becomes the texture.
    if (image.faceCount == 0 || image.levelCount == 0 || image.levels.size() < image.faceCount * image.levelCount) {
        reportRefusedDataFile(fileName, "it holds no picture");
        return D3DXERR_INVALIDDATA;
    }

    // Default sizes keep the picture's own: devices here take any size, and a bitmap font
    // lays out its cells from the size of level 0.
    if (width == D3DX_DEFAULT || width == 0) width = image.width;
    if (height == D3DX_DEFAULT || height == 0) height = image.height;
    if (width > MaxImageDimension || height > MaxImageDimension) return D3DERR_INVALIDCALL;
    const UINT chain = PixelConverter::fullChain(width, height);
    // Asking for more levels than the full chain has is cut to the chain: a 4 x 4 picture has
    // three levels (4, 2, 1), so 10 becomes 3.
    const UINT levels = mipLevels == D3DX_DEFAULT || mipLevels == 0 ? chain : std::min(mipLevels, chain);
    // The format has to be settled before the test below, which compares it with the file's. A DXT
    // file that stores one level but is asked for a full chain fails that test and becomes
    // A8R8G8B8.
    if (isDefaultFormat(format)) format = image.format;
    // Block-compressed data is only taken as it is; anything else to make is 32-bit.
    const bool keepsBlocks = format == image.format && width == image.width && height == image.height &&
                             levels <= image.levelCount && colorKey == 0;
    if (PixelConverter::isBlockCompressed(format) && !keepsBlocks) format = D3DFMT_A8R8G8B8;

    hr = createTexture(device, image, width, height, levels, usage, format, pool, colorKey, texture);
    // A device without compressed textures gets the colours decoded.
    if (FAILED(hr) && PixelConverter::isBlockCompressed(format))
        hr = createTexture(device, image, width, height, levels, usage, D3DFMT_A8R8G8B8, pool, colorKey, texture);
    // Called after both attempts, whether they worked or not, because `image` may refer to the
    // pass's own copy and nothing here reads it beyond this point.
    LoadPass::imageUsed(fileName);
    if (SUCCEEDED(hr)) reportLoaded(*texture, fileName);
    return hr;
}

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice8* device, const char* fileName,
                                       IDirect3DCubeTexture8** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || fileName == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    AssetReader* reader = installedReader();
    if (reader == nullptr) return D3DERR_NOTAVAILABLE;

    DecodedImage ownImage;
    const DecodedImage* read = nullptr;
    HRESULT hr = decodedImage(reader, fileName, ownImage, &read);
    if (FAILED(hr)) return hr;
    const DecodedImage& image = *read;
    // Only a file that holds six faces makes a cube texture.
    if (!image.isCube() || image.width != image.height || image.levelCount == 0 ||
        image.levels.size() < static_cast<size_t>(6) * image.levelCount) {
        reportRefusedDataFile(fileName, "it is not a cube map of six square faces");
        return D3DXERR_INVALIDDATA;
    }
    // A cube gets the full chain whatever the file stores. If levels are missing, an uncompressed
    // file keeps its format and has them rebuilt, while a block-compressed one changes to A8R8G8B8
    // on the line after next.
    const UINT levels = PixelConverter::fullChain(image.width, image.height);
    D3DFORMAT format = image.format;
    if (PixelConverter::isBlockCompressed(format) && image.levelCount < levels) format = D3DFMT_A8R8G8B8;
    // `createCube` leaves `*texture` null when it fails, so the second attempt starts clean and a
    // final failure returns no texture.
    hr = createCube(device, image, levels, format, texture);
    if (FAILED(hr) && PixelConverter::isBlockCompressed(format))
        hr = createCube(device, image, levels, D3DFMT_A8R8G8B8, texture);
    LoadPass::imageUsed(fileName);
    if (SUCCEEDED(hr)) reportLoaded(*texture, fileName);
    return hr;
}

}  // namespace zarnith
