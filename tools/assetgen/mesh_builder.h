// Builds a triangle mesh with materials and writes it as a text .x file: Mesh with
// MeshNormals, MeshTextureCoords and MeshMaterialList, each Material naming its texture.
//
// Conventions of the game's device: left-handed coordinates, and front faces wound clockwise
// as seen by the viewer. The add* helpers take the side a face must show (an outward
// direction or a point it faces away from) and wind each triangle to match, so callers never
// count corners.
#pragma once

#include <string>
#include <vector>

#include "assetgen/vector3.h"

namespace zarnith::assetgen {

struct MeshMaterial {
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float power = 0.0f;
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float emissive[3] = {0.0f, 0.0f, 0.0f};
    std::string texture;  // empty: no TextureFilename
};

// Neutral white material with the given emissive grey and texture.
MeshMaterial plainMaterial(const std::string& texture, float emissive = 0.0f);

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
};

class MeshBuilder {
public:
    // Returns the material's index (its subset number).
    int addMaterial(const MeshMaterial& material);
    void useMaterial(int index) { current_ = index; }
    int materialCount() const { return static_cast<int>(materials_.size()); }

    // One triangle with its own vertices, wound so its geometric normal points along facing.
    void addTriangle(MeshVertex a, MeshVertex b, MeshVertex c, const Vector3& facing);
    // Flat-shaded triangle facing along facing; texture coordinates given.
    void addFlatTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& facing,
                         float ua, float va, float ub, float vb, float uc, float vc);
    // Flat quad a-b-c-d (a ring of corners in either order) facing along facing, with texture
    // coordinates (0,0) at a, (1,0) at b, (1,1) at c, (0,1) at d unless uv is given.
    void addQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& facing,
                 const float uv[8] = nullptr);
    // A quad visible from both sides (two faces with opposite normals).
    void addDoubleSidedQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                            const Vector3& facing, const float uv[8] = nullptr);
    // Axis-aligned box, faces outward, each face mapped 0..1.
    void addBox(const Vector3& centre, const Vector3& half);

    const std::vector<MeshVertex>& vertices() const { return vertices_; }
    size_t triangleCount() const { return materialOfFace_.size(); }

    // The whole .x file text.
    std::string toXFile(const std::string& meshName) const;

private:
    std::vector<MeshMaterial> materials_;
    std::vector<MeshVertex> vertices_;  // three per triangle, in winding order
    std::vector<int> materialOfFace_;
    int current_ = 0;
};

}  // namespace zarnith::assetgen
