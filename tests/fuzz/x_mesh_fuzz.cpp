// Feeds arbitrary bytes to the .x reader. Whatever it accepts must be a consistent mesh: every
// index inside the vertices, every subset a material (or 0 without materials), the vertex
// array exactly the size its format says.
#include "host/files/x_mesh_reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zarnith;
    DecodedMesh mesh;
    const HRESULT hr = XMeshReader::read(data, size, mesh);
    if (FAILED(hr)) {
        if (mesh.vertexCount != 0 || !mesh.indices.empty() || !mesh.materials.empty()) std::abort();
        return 0;
    }
    if (mesh.faceCount() == 0 || mesh.indices.size() != static_cast<size_t>(mesh.faceCount()) * 3) std::abort();
    if (mesh.vertices.size() != static_cast<size_t>(mesh.vertexCount) * (fvfVertexSize(mesh.fvf) / 4)) std::abort();
    for (uint32_t index : mesh.indices)
        if (index >= mesh.vertexCount) std::abort();
    for (DWORD subset : mesh.faceSubsets)
        if (mesh.materials.empty() ? subset != 0 : subset >= mesh.materials.size()) std::abort();
    return 0;
}
