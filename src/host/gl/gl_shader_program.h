// One program of the family that emulates the fixed-function pipeline. A key fixes what
// changes the shape of the code: pre-transformed or transformed vertices, lighting on or
// off, how many texture stages combine, which kind of texture each one samples, each
// stage's colour and alpha operations with their arguments, and whether specular is added
// at the end. The combiners are code rather than data because every pixel runs them: a
// stage that modulates a texture by the diffuse colour costs one multiply. All else
// (matrices, material, lights, texture factor, coordinate sources) is uniform data,
// grouped so that a group is uploaded only when it changed since this program last saw it.
#pragma once

#include "platform/graphics_device.h"

#include <cstddef>
#include <cstdint>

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

    // What one stage's colour or alpha operation does, and what it reads. CURRENT on the
    // first stage is already DIFFUSE here.
    enum CombineOp : uint32_t { Modulate, Modulate2x, Modulate4x, SelectArg1, SelectArg2, Add };
    enum CombineArg : uint32_t { ArgTexture, ArgDiffuse, ArgCurrent, ArgFactor, ArgSpecular };

    struct StageCombiner {
        CombineOp colorOp = Modulate;
        CombineArg colorArg1 = ArgTexture, colorArg2 = ArgCurrent;
        CombineOp alphaOp = SelectArg1;
        CombineArg alphaArg1 = ArgTexture, alphaArg2 = ArgCurrent;
    };

    class Key {
    public:
        Key() = default;
        Key(bool pretransformed, bool lighting, UINT stages, const TextureKind* kinds, const StageCombiner* combiners,
            bool specularAdd);

        bool pretransformed() const { return (shape_ & 1u) != 0; }
        bool lighting() const { return (shape_ & 2u) != 0; }
        UINT stages() const { return (shape_ >> 2) & 0xFu; }
        TextureKind kind(UINT stage) const { return static_cast<TextureKind>((shape_ >> (6 + 2 * stage)) & 3u); }
        bool specularAdd() const { return (shape_ & (1u << 22)) != 0; }
        StageCombiner combiner(UINT stage) const;

        bool operator==(const Key&) const = default;

    private:
        uint32_t shape_ = 0;
        uint32_t combiners_[MaxStages] = {};  // 3 bits each: colour op, args, alpha op, args
    };

    struct Locations {
        int worldView = -1, projection = -1, normalMatrix = -1, viewport = -1;
        int materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1, materialEmissive = -1;
        int materialPower = -1, globalAmbient = -1, lightCount = -1, lightingFlags = -1;
        int lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1;
        int lightAttenuation = -1, lightCone = -1;
        int textureFactor = -1;
        int textureSource = -1, textureMatrix = -1;
    };

    GlShaderProgram() = default;
    GlShaderProgram(const GlShaderProgram&) = delete;
    GlShaderProgram& operator=(const GlShaderProgram&) = delete;

    // Compiles and links the program of key (the context must be current). On failure the
    // compiler's message is in error and the program is empty.
    bool build(const Key& key, char* error, size_t errorSize);
    void destroy();

    bool built() const { return name_ != 0; }
    unsigned name() const { return name_; }
    const Key& key() const { return key_; }
    const Locations& locations() const { return locations_; }
    // The version of each uniform group last uploaded to this program (0: never).
    uint32_t versions[GroupCount] = {};

private:
    unsigned name_ = 0;
    Key key_;
    Locations locations_;
};

}  // namespace zarnith
