// Reads .x meshes (text, binary and compressed) through Assimp into one flat triangle list:
// frames and their transforms applied to positions and normals, faces numbered by the
// material list of the file, materials with their colours, power and texture file names.
#pragma once

#include <cstddef>

#include "platform/asset_reader.h"

namespace zarnith {

class XMeshReader {
public:
    // Most vertices and faces a mesh may have (32-bit indices beyond 65536 vertices).
    static constexpr UINT MaxVertices = 1u << 22;
    static constexpr UINT MaxFaces = 1u << 22;

    // The vertex format is D3DFVF_XYZ, plus D3DFVF_NORMAL when any mesh of the file has
    // normals and D3DFVF_TEX1 when any has texture coordinates (zero where a mesh lacks
    // them). Faces with fewer than three corners are dropped; polygons become triangle
    // fans. Material colours: Diffuse is the file's face colour with its alpha, Specular and
    // Emissive the file's colours, Power its power, and Ambient stays zero, since the file
    // has no ambient colour. A file without materials gives none (every face in subset 0).
    // A damaged or hostile file: D3DXERR_INVALIDDATA, mesh left empty.
    static HRESULT read(const BYTE* data, size_t size, DecodedMesh& mesh);
};

}  // namespace zarnith
