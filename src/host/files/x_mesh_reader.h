// Reads .x meshes (text, binary and compressed) into one flat triangle list: frames and
// their transforms applied to positions and normals, faces numbered by the material lists of
// the file, materials with their colours, power and texture file names.
#pragma once

#include <cstddef>

#include "platform/asset_reader.h"

namespace zarnith {

class XMeshReader {
public:
    // Most vertices and triangles a file may give (32-bit indices beyond 65536 vertices).
    static constexpr UINT MaxVertices = 1u << 22;
    static constexpr UINT MaxFaces = 1u << 22;

    // The vertex format is D3DFVF_XYZ, plus D3DFVF_NORMAL when any mesh of the file has
    // normals and D3DFVF_TEX1 when any has texture coordinates (zero where a mesh lacks
    // them). Positions, normals, texture coordinates and the corner order of faces are the
    // file's own (left-handed, as the format is); polygons become triangle fans, faces with
    // fewer than three corners are dropped. Material colours: Diffuse is the file's face
    // colour with its alpha, Specular and Emissive the file's colours with alpha 1, Power its
    // power, and Ambient stays zero, since the file has no ambient colour. A file without
    // materials gives none (every face in subset 0). How meshes, faces, vertices and
    // materials are ordered: XMeshBuilder.
    // A damaged or hostile file: D3DXERR_INVALIDDATA, mesh left empty.
    static HRESULT read(const BYTE* data, size_t size, DecodedMesh& mesh);
};

}  // namespace zarnith
