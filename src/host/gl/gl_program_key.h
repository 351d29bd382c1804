// What shapes one program of the family that emulates the fixed-function pipeline: vertex
// kind, lighting with the kind of each enabled light, and per texture stage the texture
// kind, the colour and alpha operations with their arguments and where the texture
// coordinates come from. Everything else (matrices, colours, light positions, factors) is
// uniform data. Programs specialised this far have no loops and no dynamic indexing, so
// they compile quickly, and the set a game draws with stays small enough to compile while
// it loads.
//
// The key is a pure function of the device state (programKeyFor), so any device that keeps
// a DeviceStateBlock, the recording device included, can tell which program a draw needs;
// the words are the stored form of a program set (text) as well.
#pragma once

#include "host/device_state_block.h"
#include "platform/graphics_device.h"

#include <cstddef>
#include <cstdint>

namespace zarnith {

class GlProgramKey {
public:
    static constexpr UINT MaxStages = D3DTEXTURESTAGES;
    static constexpr UINT MaxLights = 8;
    static constexpr UINT MaxTextureSets = 8;

    enum TextureKind : uint32_t { NoTexture = 0, Texture2D = 1, TextureCube = 2 };
    // What one stage's colour or alpha operation does, and what it reads. CURRENT on the
    // first stage is already DIFFUSE here.
    enum CombineOp : uint32_t { Modulate, Modulate2x, Modulate4x, SelectArg1, SelectArg2, Add };
    enum CombineArg : uint32_t { ArgTexture, ArgDiffuse, ArgCurrent, ArgFactor, ArgSpecular };
    // Where a stage's coordinates come from: one of the vertex's sets, or generated in camera
    // space (the D3DTSS_TCI_ modes, in their order).
    enum CoordinateSource : uint32_t { VertexSet = 0, CameraNormal = 1, CameraPosition = 2, CameraReflection = 3 };
    // The D3DLIGHTTYPE values.
    enum LightKind : uint32_t { PointLight = 1, SpotLight = 2, DirectionalLight = 3 };

    struct StageCombiner {
        CombineOp colorOp = Modulate;
        CombineArg colorArg1 = ArgTexture, colorArg2 = ArgCurrent;
        CombineOp alphaOp = SelectArg1;
        CombineArg alphaArg1 = ArgTexture, alphaArg2 = ArgCurrent;
        bool operator==(const StageCombiner&) const = default;
    };

    struct StageCoordinates {
        CoordinateSource source = VertexSet;
        UINT set = 0;              // VertexSet only
        bool transformed = false;  // the stage's texture transform applies
        bool operator==(const StageCoordinates&) const = default;
    };

    // The unpacked form, which programs are generated from.
    struct Description {
        bool pretransformed = false;
        bool lighting = false;  // never with pretransformed vertices
        bool specularAdd = false;
        UINT lightCount = 0;
        LightKind lights[MaxLights] = {};
        UINT stages = 0;
        TextureKind kinds[MaxStages] = {};
        StageCombiner combiners[MaxStages];
        StageCoordinates coordinates[MaxStages];  // VertexSet 0 for a stage that samples nothing
    };

    GlProgramKey() = default;
    // Fields out of range are clamped; what cannot affect the program is dropped, so two
    // descriptions of the same program give the same key.
    explicit GlProgramKey(const Description& description);
    Description describe() const;
    // The two fields a draw reads for binding textures, without unpacking the rest.
    UINT stages() const { return (shape_ >> StageCountShift) & StageCountMask; }
    TextureKind kind(UINT stage) const {
        return stage < MaxStages ? static_cast<TextureKind>((stages_[stage] >> KindShift) & KindMask) : NoTexture;
    }

    // The key as text, "xxxxxxxx xxxxxxxx" and one word a stage, in hexadecimal; parse
    // accepts exactly what format writes (plus surrounding blanks) and refuses keys no
    // description makes.
    static constexpr size_t TextSize = 9 * (2 + MaxStages) + 1;
    void format(char (&text)[TextSize]) const;
    static bool parse(const char* text, GlProgramKey* key);

    bool operator==(const GlProgramKey&) const = default;

private:
    // shape_: the vertex, lighting and stage count fields.
    static constexpr uint32_t PretransformedBit = 1u << 0;
    static constexpr uint32_t LightingBit = 1u << 1;
    static constexpr uint32_t SpecularAddBit = 1u << 2;
    static constexpr uint32_t StageCountShift = 3, StageCountMask = 0xFu;
    static constexpr uint32_t ShapeBits = 7;
    // lights_: the light count, then each light's kind.
    static constexpr uint32_t LightCountShift = 0, LightCountMask = 0xFu;
    static constexpr uint32_t LightKindShift = 4, LightKindBits = 2, LightKindMask = 0x3u;
    static constexpr uint32_t LightsBits = LightKindShift + LightKindBits * MaxLights;
    // stages_[i]: one stage's texture kind, combiner and coordinate fields.
    static constexpr uint32_t CombineFieldBits = 3, CombineFieldMask = 0x7u;
    static constexpr uint32_t ColorOpShift = 0, ColorArg1Shift = 3, ColorArg2Shift = 6;
    static constexpr uint32_t AlphaOpShift = 9, AlphaArg1Shift = 12, AlphaArg2Shift = 15;
    static constexpr uint32_t KindShift = 18, KindMask = 0x3u;
    static constexpr uint32_t SourceShift = 20, SourceMask = 0x3u;
    static constexpr uint32_t SetShift = 22, SetMask = 0x7u;
    static constexpr uint32_t TransformedBit = 1u << 25;
    static constexpr uint32_t StageBits = 26;
    static_assert(StageCountShift + 4 <= ShapeBits && LightsBits <= 32 && StageBits <= 32);
    static_assert(AlphaArg2Shift + CombineFieldBits <= KindShift && (TransformedBit >> StageBits) == 0);

    uint32_t shape_ = 0;
    uint32_t lights_ = 0;
    uint32_t stages_[MaxStages] = {};
};

// The program a draw with this state needs. fvf is the vertex format set; kinds[i] is the
// kind of texture bound at stage i as the device can sample it (NoTexture when none).
GlProgramKey programKeyFor(const DeviceStateBlock& state, DWORD fvf, const GlProgramKey::TextureKind* kinds);

}  // namespace zarnith
