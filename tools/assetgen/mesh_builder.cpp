/*
 * Gathers triangles as a flat list of corners plus one material index per triangle, and turns them
 * into indexed .x text only at the end. The quad and box helpers break their shapes down to flat
 * triangles, and these all go through addTriangle, the one place that settles winding and stores
 * geometry. A triangle takes the material current at that moment, so a material has to be added or
 * selected before the faces that use it. toXFile changes nothing, so it can be called again after
 * more faces are added.
 */
#include "assetgen/mesh_builder.h"

#include <cstdio>
#include <map>
#include <tuple>

namespace zarnith::assetgen {

namespace {

// Every float with a decimal point, as the text .x readers expect.
std::string number(float v) {
    // Half of the last printed digit: -0.0000003 would otherwise print as -0.000000. Negative zero
    // passes this test too and becomes plain zero.
    if (v > -0.0000005f && v < 0.0000005f) {
        v = 0.0f;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(v));
    return buffer;
}

}  // namespace

MeshMaterial plainMaterial(const std::string& texture, float emissive) {
    MeshMaterial m;
    m.texture = texture;
    m.emissive[0] = m.emissive[1] = m.emissive[2] = emissive;
    return m;
}

// The new material becomes current at once. Equal materials are not merged, so the cockpit can add
// the same panel texture twice and get two separate subsets.
int MeshBuilder::addMaterial(const MeshMaterial& material) {
    materials_.push_back(material);
    current_ = static_cast<int>(materials_.size()) - 1;
    return current_;
}

void MeshBuilder::addTriangle(MeshVertex a, MeshVertex b, MeshVertex c, const Vector3& facing) {
    // Left-handed with clockwise front faces: cross(b - a, c - a) points at the viewer.
    Vector3 n = cross(b.position - a.position, c.position - a.position);
    // Only the sign counts, so facing need not be a unit vector; at exactly zero the given order
    // stands. Whole vertices are swapped, so each corner keeps its normal and texture coordinates.
    if (dot(n, facing) < 0.0f) {
        std::swap(b, c);
    }
    vertices_.push_back(a);
    vertices_.push_back(b);
    vertices_.push_back(c);
    // Three corners and one material index are stored together; toXFile relies on this when it
    // reads the corners of face f at f * 3 to f * 3 + 2.
    materialOfFace_.push_back(current_);
}

void MeshBuilder::addFlatTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& facing,
                                  float ua, float va, float ub, float vb, float uc, float vc) {
    // The flip here uses the same test as addTriangle, so the stored normal and the winding agree.
    // Sharing one normal among the three corners keeps edges hard, since corners of differently
    // tilted faces do not merge later.
    Vector3 n = cross(b - a, c - a).normalized();
    if (dot(n, facing) < 0.0f) {
        n = -n;
    }
    addTriangle({a, n, ua, va}, {b, n, ub, vb}, {c, n, uc, vc}, facing);
}

void MeshBuilder::addQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                          const Vector3& facing, const float uv[8]) {
    static const float defaultUv[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    const float* t = uv ? uv : defaultUv;
    // The quad is cut along the diagonal a-c, so it should be convex. Corner k has its coordinates
    // at t[2k] and t[2k + 1], hence 0, 1, 4, 5, 6, 7 for a, c, d.
    addFlatTriangle(a, b, c, facing, t[0], t[1], t[2], t[3], t[4], t[5]);
    addFlatTriangle(a, c, d, facing, t[0], t[1], t[4], t[5], t[6], t[7]);
}

void MeshBuilder::addDoubleSidedQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                                     const Vector3& facing, const float uv[8]) {
    addQuad(a, b, c, d, facing, uv);
    // Corners keep their texture coordinates, so the picture appears mirrored from this side.
    addQuad(a, b, c, d, -facing, uv);
}

void MeshBuilder::addBox(const Vector3& centre, const Vector3& half) {
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 n = axes[axis];
        Vector3 u = axes[(axis + 1) % 3];
        Vector3 v = axes[(axis + 2) % 3];
        // The half sizes follow the same rotation of axes as n, u and v. For axis 1, n is y, u is
        // z and v is x, so hn, hu and hv are half.y, half.z and half.x.
        float hn = axis == 0 ? half.x : (axis == 1 ? half.y : half.z);
        float hu = (axis + 1) % 3 == 0 ? half.x : ((axis + 1) % 3 == 1 ? half.y : half.z);
        float hv = (axis + 2) % 3 == 0 ? half.x : ((axis + 2) % 3 == 1 ? half.y : half.z);
        for (float side : {1.0f, -1.0f}) {
            Vector3 c = centre + n * (hn * side);
            addQuad(c - u * hu - v * hv, c + u * hu - v * hv, c + u * hu + v * hv, c - u * hu + v * hv, n * side);
        }
    }
}

std::string MeshBuilder::toXFile(const std::string& meshName) const {
    // Shared vertices: identical position, normal and texture coordinate merge into one.
    std::map<std::tuple<float, float, float, float, float, float, float, float>, int> index;
    std::vector<const MeshVertex*> unique;
    std::vector<int> corner(vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i) {
        const MeshVertex& v = vertices_[i];
        auto key = std::make_tuple(v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                                   v.u, v.v);
        // The next free index is offered, and an existing entry wins. Corners a, b, c, a, c, d of
        // a flat quad thus become 0, 1, 2, 0, 2, 3 with four unique vertices.
        auto [it, inserted] = index.emplace(key, static_cast<int>(unique.size()));
        if (inserted) {
            unique.push_back(&v);
        }
        corner[i] = it->second;
    }
    const size_t faces = materialOfFace_.size();
    std::string out = "xof 0303txt 0032\n\n";
    // Used for both the mesh and its normals: normals are listed per unique vertex, so the same
    // indices fit both. Each face closes with its own semicolon, then a comma, or a second
    // semicolon after the last.
    auto faceList = [&](std::string& text) {
        text += "  " + std::to_string(faces) + ";\n";
        for (size_t f = 0; f < faces; ++f) {
            text += "  3;" + std::to_string(corner[f * 3]) + "," + std::to_string(corner[f * 3 + 1]) + "," +
                    std::to_string(corner[f * 3 + 2]) + ";" + (f + 1 == faces ? ";\n" : ",\n");
        }
    };

    out += "Mesh " + meshName + " {\n";
    out += "  " + std::to_string(unique.size()) + ";\n";
    for (size_t i = 0; i < unique.size(); ++i) {
        const Vector3& p = unique[i]->position;
        out += "  " + number(p.x) + ";" + number(p.y) + ";" + number(p.z) + ";" +
               (i + 1 == unique.size() ? ";\n" : ",\n");
    }
    faceList(out);

    out += "\n  MeshNormals {\n  " + std::to_string(unique.size()) + ";\n";
    for (size_t i = 0; i < unique.size(); ++i) {
        const Vector3& n = unique[i]->normal;
        out += "  " + number(n.x) + ";" + number(n.y) + ";" + number(n.z) + ";" +
               (i + 1 == unique.size() ? ";\n" : ",\n");
    }
    faceList(out);
    out += "  }\n";

    // No face list here: texture coordinates follow the mesh's vertex order, which works because a
    // position with two different coordinates was kept as two vertices.
    out += "\n  MeshTextureCoords {\n  " + std::to_string(unique.size()) + ";\n";
    for (size_t i = 0; i < unique.size(); ++i) {
        out += "  " + number(unique[i]->u) + ";" + number(unique[i]->v) + ";" +
               (i + 1 == unique.size() ? ";\n" : ",\n");
    }
    out += "  }\n";

    out += "\n  MeshMaterialList {\n  " + std::to_string(materials_.size()) + ";\n  " + std::to_string(faces) + ";\n";
    for (size_t f = 0; f < faces; ++f) {
        out += "  " + std::to_string(materialOfFace_[f]) + (f + 1 == faces ? ";\n" : ",\n");
    }
    // Written in the order they were added, since the face indices above are positions in this
    // list.
    for (const MeshMaterial& m : materials_) {
        out += "\n    Material {\n";
        out += "    " + number(m.diffuse[0]) + ";" + number(m.diffuse[1]) + ";" + number(m.diffuse[2]) + ";" +
               number(m.diffuse[3]) + ";;\n";
        out += "    " + number(m.power) + ";\n";
        out += "    " + number(m.specular[0]) + ";" + number(m.specular[1]) + ";" + number(m.specular[2]) + ";;\n";
        out += "    " + number(m.emissive[0]) + ";" + number(m.emissive[1]) + ";" + number(m.emissive[2]) + ";;\n";
        if (!m.texture.empty()) {
            out += "      TextureFilename {\n      \"" + m.texture + "\";\n      }\n";
        }
        out += "    }\n";
    }
    out += "  }\n}\n";
    return out;
}

}  // namespace zarnith::assetgen
