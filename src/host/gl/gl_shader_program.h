// One program of the family that emulates the fixed-function pipeline. A key fixes what
// changes the shape of the code: pre-transformed or transformed vertices, lighting on or
// off, how many texture stages combine and which kind of texture each one samples. All
// else (matrices, material, lights, stage operations and arguments, coordinate sources)
// is uniform data, grouped so that a group is uploaded only when it changed since this
// program last saw it.
#pragma once

#include "platform/graphics_device.h"

#include <cstddef>

namespace zarnith {

class GlShaderProgram {
public:
    static constexpr UINT MaxStages = D3DTEXTURESTAGES;
    static constexpr UINT MaxLights = 8;
    static constexpr UINT MaxTextureSets = 8;

    enum TextureKind : uint32_t { NoTexture = 0, Texture2D = 1, TextureCube = 2 };
    enum Group : uint32_t { Transforms, Lighting, Combiner, Coordinates, GroupCount };

    // Vertex attribute slots.
    static constexpr unsigned PositionSlot = 0;
    static constexpr unsigned NormalSlot = 1;
    static constexpr unsigned DiffuseSlot = 2;
    static constexpr unsigned SpecularSlot = 3;
    static constexpr unsigned FirstTextureSlot = 4;

    static uint32_t makeKey(bool pretransformed, bool lighting, UINT stages, const TextureKind* kinds);
    static bool keyPretransformed(uint32_t key) { return (key & 1u) != 0; }
    static bool keyLighting(uint32_t key) { return (key & 2u) != 0; }
    static UINT keyStages(uint32_t key) { return (key >> 2) & 0xFu; }
    static TextureKind keyKind(uint32_t key, UINT stage) {
        return static_cast<TextureKind>((key >> (6 + 2 * stage)) & 3u);
    }

    struct Locations {
        int worldView = -1, projection = -1, normalMatrix = -1, viewport = -1;
        int materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1, materialEmissive = -1;
        int materialPower = -1, globalAmbient = -1, lightCount = -1, lightingFlags = -1;
        int lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1;
        int lightAttenuation = -1, lightCone = -1;
        int textureFactor = -1, colorArg1 = -1, colorArg2 = -1, alphaArg1 = -1, alphaArg2 = -1, argSpecular = -1;
        int colorOp = -1, alphaOp = -1, specularAdd = -1;
        int textureSource = -1, textureMatrix = -1;
    };

    GlShaderProgram() = default;
    GlShaderProgram(const GlShaderProgram&) = delete;
    GlShaderProgram& operator=(const GlShaderProgram&) = delete;

    // Compiles and links the program of key (the context must be current). On failure the
    // compiler's message is in error and the program is empty.
    bool build(uint32_t key, char* error, size_t errorSize);
    void destroy();

    bool built() const { return name_ != 0; }
    unsigned name() const { return name_; }
    uint32_t key() const { return key_; }
    const Locations& locations() const { return locations_; }
    // The version of each uniform group last uploaded to this program (0: never).
    uint32_t versions[GroupCount] = {};

private:
    unsigned name_ = 0;
    uint32_t key_ = 0;
    Locations locations_;
};

}  // namespace zarnith
