// Turns the meshes of a .x file into the one indexed triangle list the loaders take: every
// mesh moved by the transforms of the frames it stands in, its faces grouped by material as
// an attribute-sorted mesh keeps them, each group with its own run of vertices, and the
// materials of all lists in one table.
#pragma once

#include "host/files/x_file_content.h"
#include "platform/asset_reader.h"

namespace zarnith {

class XMeshBuilder {
public:
    // Meshes in file order. Within a mesh the faces of each material, lowest material first,
    // in file order, each polygon a fan of triangles from its first corner (faces of fewer
    // than three corners draw nothing). A group's vertices come in the order its faces first
    // use them. A corner shares the latest vertex at its position whose normal and texture
    // coordinate each lie within 1e-5 of its own (files write six decimals, so values meant to
    // be equal differ by that much); a vertex keeps the values of the corner that made it.
    // The material table holds each list's materials in order, a material referred to by
    // name once however many lists refer to it; a mesh without a list draws in subset 0.
    // False when a reference names no material, the limits of XMeshReader are passed or
    // nothing is left to draw; mesh is then partial.
    static bool build(const XFileContent& content, DecodedMesh& mesh);
};

}  // namespace zarnith
