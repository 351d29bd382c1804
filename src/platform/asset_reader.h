// What the file readers hand to the loaders: meshes, pictures and cube maps decoded into
// plain memory, independent of any device. The loaders (d3dx.cpp) turn them into device
// resources, so every device takes the same data. A host supplies the readers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graphics_device.h"

namespace zarnith {

// Largest width, height or cube edge a reader accepts.
constexpr UINT MaxImageDimension = 16384;

// One mip level of one face: rows of `pitch` bytes (rows of 4 x 4 blocks for DXT formats).
struct ImageLevel {
    UINT width = 0;
    UINT height = 0;
    UINT pitch = 0;
    std::vector<BYTE> bytes;
};

// A decoded picture: a 2D image (one face) or a cube map (six faces in D3DCUBEMAP_FACES
// order), each face with the same number of levels, largest first. `levels` holds
// faceCount x levelCount entries, face-major.
struct DecodedImage {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0;
    UINT height = 0;
    UINT levelCount = 0;
    UINT faceCount = 0;
    std::vector<ImageLevel> levels;

    bool isCube() const { return faceCount == 6; }
    const ImageLevel& level(UINT face, UINT index) const {
        return levels[static_cast<size_t>(face) * levelCount + index];
    }
};

// A material of a mesh file and the texture file name it gives (exactly as written).
struct DecodedMaterial {
    D3DMATERIAL8 material;
    bool hasTexture = false;
    std::string textureFileName;
};

// Indexed triangles with every frame transform already applied. Vertices are packed in
// `fvf` (D3DFVF_XYZ, then D3DFVF_NORMAL and D3DFVF_TEX1 when the file has them); each face
// carries the index of its material in `materials`, which is its subset number.
struct DecodedMesh {
    DWORD fvf = D3DFVF_XYZ;
    UINT vertexCount = 0;
    std::vector<float> vertices;  // vertexCount x (fvfVertexSize(fvf) / 4)
    std::vector<uint32_t> indices;  // 3 per face
    std::vector<DWORD> faceSubsets;  // 1 per face
    std::vector<DecodedMaterial> materials;

    DWORD faceCount() const { return static_cast<DWORD>(faceSubsets.size()); }
};

// Reads the files the loaders are asked for. Every call either fills its output completely
// and returns S_OK, or returns a failure and leaves the output empty:
// D3DXERR_INVALIDDATA for a file that is not a valid file of its kind, E_FAIL for one that
// cannot be opened or read, E_OUTOFMEMORY.
class AssetReader {
public:
    virtual ~AssetReader() = default;

    // A .x mesh file (text, binary or compressed).
    virtual HRESULT readMesh(const char* fileName, DecodedMesh& mesh) = 0;
    // A picture: PNG, JPEG, BMP or TGA (one level in D3DFMT_A8R8G8B8 when it has an alpha
    // channel, D3DFMT_X8R8G8B8 otherwise), or DDS (2D or cube, with its own levels and format).
    virtual HRESULT readImage(const char* fileName, DecodedImage& image) = 0;
};

}  // namespace zarnith
