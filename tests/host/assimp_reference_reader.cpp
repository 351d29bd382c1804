// The .x reading of the Open Asset Import Library as the game used it before it read .x files
// itself, kept while both exist so that tests can show the two give the same meshes.
#include "host/assimp_reference_reader.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "host/files/x_file_parser.h"
#include "host/files/x_file_unpacker.h"
#include "host/files/x_mesh_reader.h"

namespace zarnith {

namespace {

// The file's own handedness, winding and texture coordinates, polygons as triangles.
constexpr unsigned ImportFlags = aiProcess_ConvertToLeftHanded | aiProcess_Triangulate |
                                 aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure;

// Walks the library's node tree and appends its meshes to one flat mesh, with the node transforms
// applied to positions and normals. read first settles which vertex parts exist, then starts the
// walk at the root and adds the materials afterwards. The flag fits is the shared way out: once a
// limit or a bad index clears it, the loops up the whole recursion stop and read drops the partial
// mesh. expectSameThroughBothReaders then holds the result against that of XMeshReader.
struct Flattener {
    const aiScene& scene;
    DecodedMesh& out;
    UINT floatsPerVertex;
    bool normals;
    bool textures;
    bool fits = true;

    // Depth first, a node's own meshes before its children. The order decides the vertex and index
    // order of the result, which the comparison with the other reader checks exactly.
    void visit(const aiNode& node, const aiMatrix4x4& parent, unsigned depth) {
        // Too deep a tree fails the whole read instead of being cut short, and the limit also
        // bounds the recursion.
        if (!fits || depth > static_cast<unsigned>(XFileParser::MaxDepth)) {
            fits = false;
            return;
        }
        // The library multiplies matrices onto column vectors, so the node's own transform acts
        // first and its ancestors' after it. Swapping the factors would misplace nested meshes.
        const aiMatrix4x4 global = parent * node.mTransformation;
        // Normals follow the inverse transpose, keeping their length.
        aiMatrix3x3 normalMatrix(global);
        normalMatrix.Inverse().Transpose();
        for (unsigned m = 0; m < node.mNumMeshes && fits; ++m) {
            if (node.mMeshes[m] >= scene.mNumMeshes) {
                fits = false;
                return;
            }
            append(*scene.mMeshes[node.mMeshes[m]], global, normalMatrix);
        }
        for (unsigned c = 0; c < node.mNumChildren && fits; ++c)
            if (node.mChildren[c] != nullptr) visit(*node.mChildren[c], global, depth + 1);
    }

    void append(const aiMesh& mesh, const aiMatrix4x4& transform, const aiMatrix3x3& normalMatrix) {
        // Must be read before vertexCount grows: a mesh's indices start at 0, and base moves them
        // to its place in the shared array. With 24 vertices already present, corner 3 becomes 27.
        const size_t base = out.vertexCount;
        // Comparing with the room left, not with a sum, cannot overflow on a huge vertex count.
        if (mesh.mNumVertices > MaxVerticesLeft() || mesh.mMaterialIndex >= scene.mNumMaterials) {
            fits = false;
            return;
        }
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D p = transform * mesh.mVertices[v];
            out.vertices.push_back(p.x);
            out.vertices.push_back(p.y);
            out.vertices.push_back(p.z);
            if (normals) {
                // When some other mesh has normals and this one has none, zeros keep the vertices
                // the same size throughout. Texture coordinates below are filled in the same way.
                aiVector3D n(0.0f, 0.0f, 0.0f);
                if (mesh.mNormals != nullptr) {
                    const aiVector3D given = mesh.mNormals[v];
                    n = normalMatrix * given;
                    const float length = n.Length();
                    // Restores the length the transform changed. A node scaled by 2 halves a unit
                    // normal to 0.5, and the factor 1 / 0.5 brings it back to 1. A zero normal
                    // stays as it is, to avoid dividing by 0.
                    if (length > 0.0f) n *= given.Length() / length;
                }
                out.vertices.push_back(n.x);
                out.vertices.push_back(n.y);
                out.vertices.push_back(n.z);
            }
            if (textures) {
                const aiVector3D* uv = mesh.mTextureCoords[0];
                out.vertices.push_back(uv != nullptr ? uv[v].x : 0.0f);
                out.vertices.push_back(uv != nullptr ? uv[v].y : 0.0f);
            }
        }
        out.vertexCount += mesh.mNumVertices;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            // Points and lines have no area and give no triangle; their vertices stay in the
            // array.
            if (face.mNumIndices < 3) continue;
            // Fans a polygon out from its first corner: corners 0, 1, 2, 3 give the triangles 0 1
            // 2 and 0 2 3.
            for (unsigned k = 1; k + 1 < face.mNumIndices; ++k) {
                const unsigned corners[3] = {face.mIndices[0], face.mIndices[k], face.mIndices[k + 1]};
                for (unsigned c : corners) {
                    if (c >= mesh.mNumVertices) {
                        fits = false;
                        return;
                    }
                    out.indices.push_back(static_cast<uint32_t>(base + c));
                }
                // One entry for each triangle, not for each face, so the list stays a third as
                // long as indices.
                out.faceSubsets.push_back(mesh.mMaterialIndex);
                if (out.faceSubsets.size() > XMeshReader::MaxFaces) {
                    fits = false;
                    return;
                }
            }
        }
    }

    // Cannot wrap below 0, because append refuses a mesh that would take vertexCount past the
    // maximum.
    UINT MaxVerticesLeft() const { return XMeshReader::MaxVertices - out.vertexCount; }
};

// The library's AI_MATKEY_COLOR macros each expand to key, type and index, which is how the
// two-argument calls below fill four parameters.
D3DCOLORVALUE colourOf(const aiMaterial& material, const char* key, unsigned type, unsigned index) {
    aiColor4D colour(0.0f, 0.0f, 0.0f, 1.0f);
    D3DCOLORVALUE value;
    if (material.Get(key, type, index, colour) != AI_SUCCESS) return value;
    value.r = colour.r;
    value.g = colour.g;
    value.b = colour.b;
    value.a = colour.a;
    return value;
}

// Ambient is not read here and keeps its default. The comparison checks it all the same, so
// XMeshReader has to arrive at that same value.
DecodedMaterial materialOf(const aiMaterial& material) {
    DecodedMaterial decoded;
    decoded.material.Diffuse = colourOf(material, AI_MATKEY_COLOR_DIFFUSE);
    decoded.material.Specular = colourOf(material, AI_MATKEY_COLOR_SPECULAR);
    decoded.material.Emissive = colourOf(material, AI_MATKEY_COLOR_EMISSIVE);
    float power = 0.0f;
    if (material.Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) decoded.material.Power = power;
    // The library sorts texture names into kinds by their wording; a material has one.
    for (int type = aiTextureType_DIFFUSE; type <= aiTextureType_UNKNOWN && !decoded.hasTexture; ++type) {
        aiString path;
        if (material.GetTexture(static_cast<aiTextureType>(type), 0, &path) == AI_SUCCESS) {
            decoded.hasTexture = true;
            decoded.textureFileName.assign(path.C_Str(), path.length);
        }
    }
    return decoded;
}

}  // namespace

// The mesh is emptied first and assigned again only at the very end, so a caller sees either a
// whole mesh or an empty one.
HRESULT AssimpReferenceReader::read(const BYTE* data, size_t size, DecodedMesh& mesh) {
    mesh = DecodedMesh{};
    // The library is handed the plain form, as the game did.
    XPlainForm form;
    if (!XFileUnpacker::open(data, size, form)) return D3DXERR_INVALIDDATA;
    std::vector<BYTE> plain(data, data + XPlainForm::HeaderSize);
    // The header's format word starts at byte 8. It is rewritten to match the unpacked body
    // appended next, as a packed file's own word would announce compressed data.
    std::memcpy(plain.data() + 8, form.binary() ? "bin " : "txt ", 4);
    plain.insert(plain.end(), form.body(), form.body() + form.size());

    // The importer owns the scene, so it has to stay alive until the meshes and materials have
    // been copied out.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(plain.data(), plain.size(), ImportFlags, "x");
    if (scene == nullptr || scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0)
        return D3DXERR_INVALIDDATA;

    bool normals = false;
    bool textures = false;
    // All meshes are looked at before any is appended, because they share one vertex format: a
    // single mesh with normals gives every vertex room for one.
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        normals = normals || scene->mMeshes[m]->mNormals != nullptr;
        textures = textures || scene->mMeshes[m]->mTextureCoords[0] != nullptr;
    }
    DecodedMesh decoded;
    decoded.fvf = D3DFVF_XYZ | (normals ? D3DFVF_NORMAL : 0) | (textures ? D3DFVF_TEX1 : 0);
    try {
        Flattener flattener{*scene, decoded, fvfVertexSize(decoded.fvf) / 4, normals, textures};
        flattener.visit(*scene->mRootNode, aiMatrix4x4(), 0);
        if (!flattener.fits) return D3DXERR_INVALIDDATA;
        // A file without materials gets one nameless stand-in from the library (the file's
        // own materials always have a name); such a mesh has no materials.
        aiString name;
        const bool standIn = scene->mNumMaterials == 1 &&
                             (scene->mMaterials[0]->Get(AI_MATKEY_NAME, name) != AI_SUCCESS || name.length == 0);
        for (unsigned m = 0; m < scene->mNumMaterials && !standIn; ++m)
            decoded.materials.push_back(materialOf(*scene->mMaterials[m]));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A scene that imports well can still hold no triangle, for example only lines, and counts as
    // invalid.
    if (decoded.faceSubsets.empty()) return D3DXERR_INVALIDDATA;
    mesh = std::move(decoded);
    return S_OK;
}

}  // namespace zarnith

namespace zarnith {

namespace {

// The tolerance is relative above 1 and absolute below: values near 100 may differ by 2.5e-5,
// values near 0.001 by 2.5e-7. That is about two rounding steps of a float at 1. A NaN is close to
// nothing, itself included.
bool close(float a, float b) { return std::fabs(a - b) <= 2.5e-7f * std::max(1.0f, std::fabs(a)); }

bool close(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) {
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
}

}  // namespace

// A failed ASSERT leaves only this function, so the calling test goes on. The size checks have to
// stay ahead of the loops, which index both meshes with one counter.
void expectSameThroughBothReaders(const std::vector<BYTE>& file, const char* name) {
    SCOPED_TRACE(name);
    DecodedMesh ours;
    DecodedMesh library;
    ASSERT_EQ(XMeshReader::read(file.data(), file.size(), ours), S_OK);
    ASSERT_EQ(AssimpReferenceReader::read(file.data(), file.size(), library), S_OK);
    EXPECT_EQ(ours.fvf, library.fvf);
    ASSERT_EQ(ours.vertexCount, library.vertexCount);
    ASSERT_EQ(ours.vertices.size(), library.vertices.size());
    // Differences are counted and reported once, instead of one failure for each float.
    size_t far = 0;
    for (size_t i = 0; i < ours.vertices.size(); ++i)
        if (!close(ours.vertices[i], library.vertices[i])) ++far;
    EXPECT_EQ(far, 0u) << "vertex values that differ";
    // Compared exactly and in order: the same triangles listed differently, or starting at another
    // corner, count as a difference.
    EXPECT_EQ(ours.indices, library.indices);
    EXPECT_EQ(ours.faceSubsets, library.faceSubsets);
    ASSERT_EQ(ours.materials.size(), library.materials.size());
    for (size_t m = 0; m < ours.materials.size(); ++m) {
        const D3DMATERIAL8& a = ours.materials[m].material;
        const D3DMATERIAL8& b = library.materials[m].material;
        EXPECT_TRUE(close(a.Diffuse, b.Diffuse) && close(a.Ambient, b.Ambient) && close(a.Specular, b.Specular) &&
                    close(a.Emissive, b.Emissive) && close(a.Power, b.Power))
            << "material " << m;
        EXPECT_EQ(ours.materials[m].hasTexture, library.materials[m].hasTexture) << "material " << m;
        EXPECT_EQ(ours.materials[m].textureFileName, library.materials[m].textureFileName) << "material " << m;
    }
}

}  // namespace zarnith
