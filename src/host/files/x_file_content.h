// What the .x parser takes from a file for the mesh builder: the frames with their own
// transforms, the meshes as the file writes them, and the named materials that material
// lists may refer to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/asset_reader.h"

namespace zarnith {

// A material of a mesh's list: written inline, or a reference to a named Material object.
struct XMaterialUse {
    bool reference = false;
    std::string name;          // of the referenced object
    DecodedMaterial material;  // the inline material
};

struct XMeshData {
    size_t frame = 0;                  // the frame the mesh stands in (0: none)
    std::vector<float> positions;      // 3 per vertex
    std::vector<uint32_t> faceStarts;  // where each face's corners start; one entry more than faces
    std::vector<uint32_t> corners;     // vertex indices of all faces
    bool hasNormals = false;
    std::vector<float> normals;           // 3 per normal
    std::vector<uint32_t> normalCorners;  // normal indices, one for each entry of corners
    bool hasCoordinates = false;
    std::vector<float> coordinates;  // 2 per vertex
    bool hasMaterialList = false;
    // The material of each face, as an index into materials; when the list is shorter than
    // the faces, its last entry applies to the rest.
    std::vector<uint32_t> faceMaterials;
    std::vector<XMaterialUse> materials;

    size_t faceCount() const { return faceStarts.empty() ? 0 : faceStarts.size() - 1; }
};

// A frame's transform is its own (row vectors, translation in the last row), relative to its parent.
struct XFrameData {
    size_t parent = 0;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct XFileContent {
    std::vector<XFrameData> frames{XFrameData{}};  // frame 0 is the file itself, never moved
    std::vector<XMeshData> meshes;                 // in file order
    std::map<std::string, DecodedMaterial, std::less<>> namedMaterials;  // the first of each name
};

}  // namespace zarnith
