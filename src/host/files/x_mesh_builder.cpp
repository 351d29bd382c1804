/*
 * Flattens parsed meshes into one vertex and index buffer. The build first resolves each frame to
 * a file-space transform and each material use to a table index, then fixes the vertex format, and
 * only then appends the meshes, since the appender reads that format when constructed. Each mesh
 * is checked, its faces are sorted into material groups, and each group welds its corners through
 * a fresh welder before they are transformed and written out. A failure at any step ends the build
 * with whatever was already written still in the output.
 */
#include "host/files/x_mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "host/files/x_mesh_reader.h"

namespace zarnith {

namespace {

// Row-major, for row vectors: a point p moves to p * M.
struct Matrix {
    // Translation sits in m[12] to m[14]. Vertices use only the first three columns, so there is
    // no divide by w.
    float m[16];
};

// Applying the result is applying a first, then b. With a moving by 1 along x and b scaling by 2,
// the origin goes to 1 and then 2, and the product's m[12] is 2.
Matrix product(const float* a, const Matrix& b) {
    Matrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r * 4 + c] = a[r * 4] * b.m[c] + a[r * 4 + 1] * b.m[4 + c] + a[r * 4 + 2] * b.m[8 + c] +
                               a[r * 4 + 3] * b.m[12 + c];
    return out;
}

// Normals move by the inverse transpose of the transform's upper 3 x 3 part; for row vectors
// that is its inverse applied to the normal as a column. False when the part has no inverse.
bool normalTransform(const Matrix& t, float inverse[9]) {
    const float a = t.m[0], b = t.m[1], c = t.m[2];
    const float d = t.m[4], e = t.m[5], f = t.m[6];
    const float g = t.m[8], h = t.m[9], i = t.m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0f || !std::isfinite(det)) return false;
    // These are the cofactors already transposed, so dividing by the determinant gives the inverse
    // row by row.
    const float cofactors[9] = {e * i - f * h, c * h - b * i, b * f - c * e,
                                f * g - d * i, a * i - c * g, c * d - a * f,
                                d * h - e * g, b * g - a * h, a * e - b * d};
    for (int k = 0; k < 9; ++k) {
        inverse[k] = cofactors[k] / det;
        // A tiny determinant can overflow the division. The array is then half written, and the
        // caller must go by the result and not read it.
        if (!std::isfinite(inverse[k])) return false;
    }
    return true;
}

// Position, normal and texture coordinate of a corner.
struct Corner {
    float values[8];

    bool operator==(const Corner& other) const {
        for (int k = 0; k < 8; ++k)
            if (values[k] != other.values[k]) return false;
        return true;
    }
    // At the same position, with normal and texture coordinate each within WeldDistance.
    bool weldsWith(const Corner& other) const {
        for (int k = 0; k < 3; ++k)
            if (values[k] != other.values[k]) return false;
        // Squared distances are compared with the squared limit, which saves the roots. Normals
        // (0, 0, 1) and (0.000001, 0, 1) weld; texture coordinates 0.5 and 0.50002 do not.
        float normal = 0.0f;
        float coordinate = 0.0f;
        for (int k = 3; k < 6; ++k) normal += (values[k] - other.values[k]) * (values[k] - other.values[k]);
        for (int k = 6; k < 8; ++k) coordinate += (values[k] - other.values[k]) * (values[k] - other.values[k]);
        return normal <= WeldDistance * WeldDistance && coordinate <= WeldDistance * WeldDistance;
    }

    // Files write their numbers to six decimals, so values meant to be equal (a normal's 0
    // and another's 0.000001) differ by about that much.
    static constexpr float WeldDistance = 1e-5f;
};

// Over the first n values; -0 hashes as 0, which it equals.
template <int n>
struct ValuesHash {
    size_t operator()(const Corner& corner) const {
        size_t hash = 0;
        for (int k = 0; k < n; ++k) {
            // Keys that compare equal must hash equal, yet 0 and -0 differ in their sign bit, and
            // the bits are what is hashed.
            const float value = corner.values[k] == 0.0f ? 0.0f : corner.values[k];
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            hash = hash * 1000003u ^ std::hash<uint32_t>{}(bits);
        }
        return hash;
    }
};

// Goes with ValuesHash<3>: both ignore normal and texture coordinate, so all corners at one point
// share one map entry.
struct SamePosition {
    bool operator()(const Corner& a, const Corner& b) const {
        return a.values[0] == b.values[0] && a.values[1] == b.values[1] && a.values[2] == b.values[2];
    }
};

// The vertices of one group: a corner takes the latest vertex at its position that it welds
// with (around a point, that of the face before it), or one exactly equal to it, or a new one.
class VertexWelder {
public:
    // How many of the latest vertices at one position a corner is compared with, so that a
    // file putting thousands of corners on one point cannot make the search take long; with
    // the earlier ones only an exactly equal corner shares.
    static constexpr size_t MaxWeldCandidates = 64;

    // The group's index of the corner's vertex; added is set when it is new.
    uint32_t find(const Corner& corner, bool& added) {
        // A position not met before gets an empty list here, which skips both searches below.
        std::vector<uint32_t>& here = atPosition_[corner];
        const size_t candidates = std::min(here.size(), MaxWeldCandidates);
        // Newest first, k being one past the entry tested so that the unsigned count cannot wrap.
        // With 70 entries k runs from 70 to 7, testing here[69] down to here[6]; the oldest six
        // are left to the exact lookup.
        for (size_t k = here.size(); k > here.size() - candidates; --k) {
            if (vertices_[here[k - 1]].weldsWith(corner)) {
                added = false;
                return here[k - 1];
            }
        }
        if (here.size() > MaxWeldCandidates) {
            const auto same = exact_.find(corner);
            if (same != exact_.end()) {
                added = false;
                return same->second;
            }
        }
        const uint32_t index = static_cast<uint32_t>(vertices_.size());
        vertices_.push_back(corner);
        here.push_back(index);
        exact_.emplace(corner, index);
        added = true;
        return index;
    }

private:
    // Corners as the file gave them, before any transform, so the weld distance is measured in the
    // mesh's own space.
    std::vector<Corner> vertices_;
    // Indices into vertices_ for each position, oldest first.
    std::unordered_map<Corner, std::vector<uint32_t>, ValuesHash<3>, SamePosition> atPosition_;
    std::unordered_map<Corner, uint32_t, ValuesHash<8>> exact_;
};

bool draws(const XMeshData& mesh) {
    for (size_t f = 0; f < mesh.faceCount(); ++f)
        if (mesh.faceStarts[f + 1] - mesh.faceStarts[f] >= 3) return true;
    return false;
}

class MeshAppender {
public:
    // The format decides how many floats each vertex takes, so it must be final before this runs
    // and stay unchanged while meshes are appended.
    explicit MeshAppender(DecodedMesh& out) : out_(out) {
        normals_ = (out.fvf & D3DFVF_NORMAL) != 0;
        coordinates_ = (out.fvf & D3DFVF_TEX1) != 0;
    }

    // The mesh's faces with their subsets (the table index of each of its materials).
    bool append(const XMeshData& mesh, const Matrix& transform, const std::vector<DWORD>& subsets) {
        // The code below indexes the mesh's arrays unchecked and relies on this test.
        if (!holdsTogether(mesh, subsets)) return false;
        transform_ = transform;
        // Without an inverse, for example when a frame scales an axis to 0, the mesh is still
        // drawn but its normals are written as zero.
        turnsNormals_ = normalTransform(transform, normalMatrix_);
        std::vector<uint32_t> faces;
        for (uint32_t f = 0; f < mesh.faceCount(); ++f)
            if (mesh.faceStarts[f + 1] - mesh.faceStarts[f] >= 3) faces.push_back(f);
        const auto materialOf = [&](uint32_t face) -> uint32_t {
            if (!mesh.hasMaterialList) return 0;
            // Faces past the end of the list take its last material: with the list {0, 3}, face 5
            // gets 3.
            return mesh.faceMaterials[std::min<size_t>(face, mesh.faceMaterials.size() - 1)];
        };
        // Stability keeps file order within a material. Faces 0 to 3 with materials 2, 0, 2, 0
        // come out as 1, 3, 0, 2.
        std::stable_sort(faces.begin(), faces.end(),
                         [&](uint32_t a, uint32_t b) { return materialOf(a) < materialOf(b); });
        for (size_t start = 0; start < faces.size();) {
            size_t end = start;
            while (end < faces.size() && materialOf(faces[end]) == materialOf(faces[start])) ++end;
            // Groups follow the mesh's own material index, so two entries that lead to the same
            // table index still form two groups with separate vertices.
            const DWORD subset = mesh.hasMaterialList ? subsets[materialOf(faces[start])] : 0;
            if (!appendGroup(mesh, faces.data() + start, end - start, subset)) return false;
            start = end;
        }
        return true;
    }

private:
    // Every index within what it indexes, as the parser leaves a mesh.
    static bool holdsTogether(const XMeshData& mesh, const std::vector<DWORD>& subsets) {
        const size_t vertices = mesh.positions.size() / 3;
        // faceStarts holds one entry more than there are faces: a triangle and a quad give {0, 3,
        // 7}, with 7 corners in all.
        if (mesh.faceStarts.empty() || mesh.faceStarts.front() != 0 || mesh.faceStarts.back() != mesh.corners.size())
            return false;
        for (size_t f = 0; f + 1 < mesh.faceStarts.size(); ++f)
            if (mesh.faceStarts[f] > mesh.faceStarts[f + 1]) return false;
        for (uint32_t vertex : mesh.corners)
            if (vertex >= vertices) return false;
        if (mesh.hasNormals) {
            if (mesh.normalCorners.size() != mesh.corners.size()) return false;
            for (uint32_t normal : mesh.normalCorners)
                if (normal >= mesh.normals.size() / 3) return false;
        }
        // Texture coordinates go by vertex, two for each position, whereas normals have their own
        // index for each corner.
        if (mesh.hasCoordinates && mesh.coordinates.size() != vertices * 2) return false;
        if (mesh.hasMaterialList) {
            // An empty list would make the size() - 1 in materialOf wrap around.
            if (mesh.faceMaterials.empty() && mesh.faceCount() > 0) return false;
            for (uint32_t material : mesh.faceMaterials)
                if (material >= subsets.size()) return false;
        }
        return true;
    }

    bool appendGroup(const XMeshData& mesh, const uint32_t* faces, size_t count, DWORD subset) {
        // The welder numbers each group from 0, so the vertices already written are added to its
        // indices. This must be read before the group appends its first vertex.
        const UINT base = out_.vertexCount;
        VertexWelder welder;
        std::vector<uint32_t> ids;
        for (size_t n = 0; n < count; ++n) {
            const uint32_t first = mesh.faceStarts[faces[n]];
            const uint32_t corners = mesh.faceStarts[faces[n] + 1] - first;
            ids.clear();
            for (uint32_t k = 0; k < corners; ++k) {
                const Corner corner = cornerOf(mesh, first + k);
                bool added = false;
                const uint32_t vertex = welder.find(corner, added);
                if (added) {
                    // The count runs over all meshes, so the limit holds for the whole file.
                    if (out_.vertexCount == XMeshReader::MaxVertices) return false;
                    // Appending at once, in the order the welder numbers new corners, keeps its
                    // indices in step with the output.
                    appendVertex(corner);
                }
                ids.push_back(base + vertex);
            }
            // A polygon of n corners gives n - 2 triangles: five corners become (0, 1, 2), (0, 2,
            // 3) and (0, 3, 4), all keeping the polygon's winding.
            for (uint32_t k = 1; k + 1 < corners; ++k) {
                if (out_.faceSubsets.size() == XMeshReader::MaxFaces) return false;
                out_.indices.push_back(ids[0]);
                out_.indices.push_back(ids[k]);
                out_.indices.push_back(ids[k + 1]);
                out_.faceSubsets.push_back(subset);
            }
        }
        return true;
    }

    static Corner cornerOf(const XMeshData& mesh, uint32_t at) {
        // Starts at zero, so a mesh without normals or texture coordinates yields zeros where
        // another mesh brought them into the format.
        Corner corner{};
        const uint32_t vertex = mesh.corners[at];
        std::copy_n(mesh.positions.data() + static_cast<size_t>(vertex) * 3, 3, corner.values);
        if (mesh.hasNormals)
            std::copy_n(mesh.normals.data() + static_cast<size_t>(mesh.normalCorners[at]) * 3, 3, corner.values + 3);
        if (mesh.hasCoordinates)
            std::copy_n(mesh.coordinates.data() + static_cast<size_t>(vertex) * 2, 2, corner.values + 6);
        return corner;
    }

    // Writes position, normal and texture coordinate in that order, 3 to 8 floats depending on the
    // format; vertexCount counts vertices, not floats.
    void appendVertex(const Corner& corner) {
        const float* m = transform_.m;
        const float x = corner.values[0], y = corner.values[1], z = corner.values[2];
        out_.vertices.push_back(m[0] * x + m[4] * y + m[8] * z + m[12]);
        out_.vertices.push_back(m[1] * x + m[5] * y + m[9] * z + m[13]);
        out_.vertices.push_back(m[2] * x + m[6] * y + m[10] * z + m[14]);
        if (normals_) {
            const float* given = corner.values + 3;
            float n[3] = {0.0f, 0.0f, 0.0f};
            if (turnsNormals_) {
                const float* inv = normalMatrix_;
                // Each row of the inverse meets the normal as a column. If x is scaled by 2, (1,
                // 1, 0) becomes (0.5, 1, 0), and rescaling to the given length makes it about
                // (0.63, 1.26, 0).
                for (int r = 0; r < 3; ++r) n[r] = inv[r * 3] * given[0] + inv[r * 3 + 1] * given[1] + inv[r * 3 + 2] * given[2];
                // Turned, the normal keeps the length the file gave it.
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // A zero normal stays zero instead of dividing by zero.
                if (length > 0.0f) {
                    const float scale =
                        std::sqrt(given[0] * given[0] + given[1] * given[1] + given[2] * given[2]) / length;
                    for (float& c : n) c *= scale;
                }
            }
            out_.vertices.insert(out_.vertices.end(), n, n + 3);
        }
        if (coordinates_) out_.vertices.insert(out_.vertices.end(), corner.values + 6, corner.values + 8);
        ++out_.vertexCount;
    }

    DecodedMesh& out_;
    bool normals_;
    bool coordinates_;
    Matrix transform_{};
    bool turnsNormals_ = false;
    float normalMatrix_[9] = {};
};

}  // namespace

bool XMeshBuilder::build(const XFileContent& content, DecodedMesh& mesh) {
    mesh = DecodedMesh{};
    // Each frame's transform in the file's space: its own, then its parent's.
    std::vector<Matrix> world(content.frames.size());
    for (size_t i = 0; i < content.frames.size(); ++i) {
        const XFrameData& frame = content.frames[i];
        if (i == 0) {
            std::copy_n(frame.transform, 16, world[0].m);
        } else {
            // A parent must come before its child, so its world matrix is complete when used and
            // one pass is enough. This also rules out cycles.
            if (frame.parent >= i) return false;
            world[i] = product(frame.transform, world[frame.parent]);
        }
    }

    // Shared by all meshes, so a name used in several lists keeps the table index of its first
    // use. Materials written inline get a new entry each time, even when equal.
    std::map<std::string, DWORD, std::less<>> referenced;
    std::vector<std::vector<DWORD>> subsets(content.meshes.size());
    for (size_t m = 0; m < content.meshes.size(); ++m) {
        for (const XMaterialUse& use : content.meshes[m].materials) {
            if (use.reference) {
                const auto known = referenced.find(use.name);
                if (known != referenced.end()) {
                    subsets[m].push_back(known->second);
                    continue;
                }
                const auto named = content.namedMaterials.find(use.name);
                if (named == content.namedMaterials.end()) return false;
                referenced.emplace(use.name, static_cast<DWORD>(mesh.materials.size()));
                subsets[m].push_back(static_cast<DWORD>(mesh.materials.size()));
                mesh.materials.push_back(named->second);
            } else {
                subsets[m].push_back(static_cast<DWORD>(mesh.materials.size()));
                mesh.materials.push_back(use.material);
            }
        }
    }

    bool normals = false;
    bool coordinates = false;
    for (const XMeshData& part : content.meshes) {
        // A mesh with nothing to draw adds no vertices, so it must not widen the format for the
        // others.
        if (!draws(part)) continue;
        normals = normals || part.hasNormals;
        coordinates = coordinates || part.hasCoordinates;
    }
    mesh.fvf = D3DFVF_XYZ | (normals ? D3DFVF_NORMAL : 0) | (coordinates ? D3DFVF_TEX1 : 0);

    MeshAppender appender(mesh);
    for (size_t m = 0; m < content.meshes.size(); ++m) {
        const XMeshData& part = content.meshes[m];
        // Also rejects any mesh when the content has no frames at all.
        if (part.frame >= world.size()) return false;
        if (!appender.append(part, world[part.frame], subsets[m])) return false;
    }
    return !mesh.faceSubsets.empty();
}

}  // namespace zarnith
