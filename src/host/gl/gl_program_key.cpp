/*
 * Reduces Direct3D device state to packed words that identify one shader program, and turns those
 * words back into a description or into text. State flows from programKeyFor into a Description,
 * which the constructor normalises and packs; describe unpacks it with counts and enumerators
 * brought into range. parse depends on that pair: it unpacks and repacks the words it read and
 * refuses them if they change, so a field added to one side must be added to the other.
 */
#include "host/gl/gl_program_key.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zarnith {

namespace {

using Key = GlProgramKey;

// The low bits of a texture argument select the colour it reads.
constexpr DWORD ArgumentSelectMask = 0xF;

// Modifier bits above the mask are dropped and do not change the key; a selector not listed reads
// as the current colour.
Key::CombineArg combineArg(DWORD argument, UINT stage) {
    switch (argument & ArgumentSelectMask) {
        case D3DTA_DIFFUSE:
            return Key::ArgDiffuse;
        case D3DTA_TEXTURE:
            return Key::ArgTexture;
        case D3DTA_TFACTOR:
            return Key::ArgFactor;
        case D3DTA_SPECULAR:
            return Key::ArgSpecular;
        case D3DTA_CURRENT:
        default:
            // The first stage's current colour is the diffuse colour.
            return stage == 0 ? Key::ArgDiffuse : Key::ArgCurrent;
    }
}

// An operation not listed becomes Modulate. programKeyFor handles disabled stages and alpha
// operations before calling, so D3DTOP_DISABLE does not reach the default.
Key::CombineOp combineOp(DWORD op) {
    switch (op) {
        case D3DTOP_SELECTARG1:
            return Key::SelectArg1;
        case D3DTOP_SELECTARG2:
            return Key::SelectArg2;
        case D3DTOP_MODULATE2X:
            return Key::Modulate2x;
        case D3DTOP_MODULATE4X:
            return Key::Modulate4x;
        case D3DTOP_ADD:
            return Key::Add;
        case D3DTOP_MODULATE:
        default:
            return Key::Modulate;
    }
}

// A select operation reads one argument, so a texture named in the other does not count:
// SELECTARG2 with texture first and diffuse second gives false for colour.
bool usesTexture(const DWORD* states) {
    auto isTexture = [](DWORD argument) { return (argument & ArgumentSelectMask) == D3DTA_TEXTURE; };
    const DWORD colorOp = states[D3DTSS_COLOROP];
    const DWORD alphaOp = states[D3DTSS_ALPHAOP];
    bool uses = false;
    if (colorOp != D3DTOP_SELECTARG2) uses = uses || isTexture(states[D3DTSS_COLORARG1]);
    if (colorOp != D3DTOP_SELECTARG1) uses = uses || isTexture(states[D3DTSS_COLORARG2]);
    if (alphaOp != D3DTOP_DISABLE) {
        if (alphaOp != D3DTOP_SELECTARG2) uses = uses || isTexture(states[D3DTSS_ALPHAARG1]);
        if (alphaOp != D3DTOP_SELECTARG1) uses = uses || isTexture(states[D3DTSS_ALPHAARG2]);
    }
    return uses;
}

// The generated lighting treats a light as directional from type 3, spot at 2, else point.
Key::LightKind lightKind(D3DLIGHTTYPE type) {
    if (type >= D3DLIGHT_DIRECTIONAL) return Key::DirectionalLight;
    if (type == D3DLIGHT_SPOT) return Key::SpotLight;
    return Key::PointLight;
}

// Needs an enum whose values run from 0 to last without gaps. A three-bit operation field can hold
// 6 or 7, past Add at 5, and either becomes Modulate.
template <typename E>
E clampEnum(uint32_t value, E last, E fallback) {
    return value <= static_cast<uint32_t>(last) ? static_cast<E>(value) : fallback;
}

// Masking before the shift keeps an oversized value from spilling into the neighbouring field.
uint32_t put(uint32_t value, uint32_t shift, uint32_t mask) { return (value & mask) << shift; }
uint32_t get(uint32_t word, uint32_t shift, uint32_t mask) { return (word >> shift) & mask; }

}  // namespace

GlProgramKey::GlProgramKey(const Description& d) {
    const bool pretransformed = d.pretransformed;
    const bool lighting = d.lighting && !pretransformed;
    const UINT stages = std::min(d.stages, MaxStages);
    shape_ = (pretransformed ? PretransformedBit : 0u) | (lighting ? LightingBit : 0u) |
             (d.specularAdd ? SpecularAddBit : 0u) | put(stages, StageCountShift, StageCountMask);
    if (lighting) {
        const UINT count = std::min(d.lightCount, MaxLights);
        lights_ = put(count, LightCountShift, LightCountMask);
        // The kinds sit above the count, two bits each: a directional then a point light give 2 |
        // 3 << 4 | 1 << 6, or 0x72.
        for (UINT i = 0; i < count; ++i) lights_ |= put(d.lights[i], LightKindShift + LightKindBits * i, LightKindMask);
    }
    for (UINT i = 0; i < stages; ++i) {
        const StageCombiner& c = d.combiners[i];
        // With a Texture2D kind, the default combiner and default coordinates pack to 0x80 + 0x600
        // + 0x10000 + 0x40000 = 0x50680.
        uint32_t word = put(c.colorOp, ColorOpShift, CombineFieldMask) |
                        put(c.colorArg1, ColorArg1Shift, CombineFieldMask) |
                        put(c.colorArg2, ColorArg2Shift, CombineFieldMask) |
                        put(c.alphaOp, AlphaOpShift, CombineFieldMask) |
                        put(c.alphaArg1, AlphaArg1Shift, CombineFieldMask) |
                        put(c.alphaArg2, AlphaArg2Shift, CombineFieldMask) | put(d.kinds[i], KindShift, KindMask);
        // Coordinates matter only to a stage that samples a texture.
        if (d.kinds[i] != NoTexture) {
            const StageCoordinates& t = d.coordinates[i];
            word |= put(t.source, SourceShift, SourceMask) | (t.transformed ? TransformedBit : 0u);
            // A generated source ignores the set, so the field stays 0 and descriptions differing
            // only there share a key.
            if (t.source == VertexSet) word |= put(std::min(t.set, MaxTextureSets - 1), SetShift, SetMask);
        }
        stages_[i] = word;
    }
}

GlProgramKey::Description GlProgramKey::describe() const {
    Description d;
    d.pretransformed = (shape_ & PretransformedBit) != 0;
    d.lighting = (shape_ & LightingBit) != 0;
    d.specularAdd = (shape_ & SpecularAddBit) != 0;
    // A four-bit count can hold up to 15 in words parse has not checked yet, so both counts are
    // capped before they bound the loops over eight-entry arrays.
    d.stages = std::min<UINT>(get(shape_, StageCountShift, StageCountMask), MaxStages);
    d.lightCount = std::min<UINT>(get(lights_, LightCountShift, LightCountMask), MaxLights);
    for (UINT i = 0; i < d.lightCount; ++i) {
        const uint32_t kind = get(lights_, LightKindShift + LightKindBits * i, LightKindMask);
        // Only 0 needs replacing, as the other two-bit values are all LightKind enumerators.
        d.lights[i] = kind == 0 ? PointLight : static_cast<LightKind>(kind);
    }
    for (UINT i = 0; i < d.stages; ++i) {
        const uint32_t w = stages_[i];
        StageCombiner& c = d.combiners[i];
        c.colorOp = clampEnum(get(w, ColorOpShift, CombineFieldMask), Add, Modulate);
        c.colorArg1 = clampEnum(get(w, ColorArg1Shift, CombineFieldMask), ArgSpecular, ArgSpecular);
        c.colorArg2 = clampEnum(get(w, ColorArg2Shift, CombineFieldMask), ArgSpecular, ArgSpecular);
        c.alphaOp = clampEnum(get(w, AlphaOpShift, CombineFieldMask), Add, Modulate);
        c.alphaArg1 = clampEnum(get(w, AlphaArg1Shift, CombineFieldMask), ArgSpecular, ArgSpecular);
        c.alphaArg2 = clampEnum(get(w, AlphaArg2Shift, CombineFieldMask), ArgSpecular, ArgSpecular);
        d.kinds[i] = clampEnum(get(w, KindShift, KindMask), TextureCube, NoTexture);
        StageCoordinates& t = d.coordinates[i];
        t.source = static_cast<CoordinateSource>(get(w, SourceShift, SourceMask));
        t.set = get(w, SetShift, SetMask);
        t.transformed = (w & TransformedBit) != 0;
    }
    return d;
}

// The argument list spells out eight stages and has to change along with MaxStages.
void GlProgramKey::format(char (&text)[TextSize]) const {
    std::snprintf(text, TextSize, "%08x %08x %08x %08x %08x %08x %08x %08x %08x %08x", shape_, lights_, stages_[0],
                  stages_[1], stages_[2], stages_[3], stages_[4], stages_[5], stages_[6], stages_[7]);
}

// The caller's key is written only on success, so a failed parse leaves it as it was.
bool GlProgramKey::parse(const char* text, GlProgramKey* key) {
    if (text == nullptr || key == nullptr) return false;
    uint32_t words[2 + MaxStages] = {};
    const char* at = text;
    for (uint32_t& word : words) {
        while (*at == ' ' || *at == '\t') ++at;
        int digits = 0;
        uint32_t value = 0;
        for (; digits < 8; ++digits, ++at) {
            const char c = *at;
            uint32_t nibble = 0;
            if (c >= '0' && c <= '9')
                nibble = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                nibble = static_cast<uint32_t>(c - 'a' + 10);
            else
                break;
            value = (value << 4) | nibble;
        }
        if (digits != 8) return false;
        word = value;
    }
    while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n') ++at;
    if (*at != '\0') return false;
    GlProgramKey parsed;
    // The words go in unchecked: an operation field of 7 unpacks as Modulate and repacks as 0, so
    // the comparison below fails.
    parsed.shape_ = words[0];
    parsed.lights_ = words[1];
    for (UINT i = 0; i < MaxStages; ++i) parsed.stages_[i] = words[2 + i];
    // Only what a description makes: no stray bits, every field in range.
    if (GlProgramKey(parsed.describe()) != parsed) return false;
    *key = parsed;
    return true;
}

GlProgramKey programKeyFor(const DeviceStateBlock& state, DWORD fvf, const GlProgramKey::TextureKind* kinds) {
    GlProgramKey::Description d;
    d.pretransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    d.lighting = !d.pretransformed && state.renderState(D3DRS_LIGHTING) != FALSE;
    d.specularAdd = state.renderState(D3DRS_SPECULARENABLE) != FALSE;
    if (d.lighting) {
        // Enabled lights are packed together: with only lights 1 and 4 on, they become entries 0
        // and 1. The shader's light uniforms are indexed by entry, not by the device's light
        // index.
        for (DWORD i = 0; i < GlProgramKey::MaxLights; ++i)
            if (state.lightEnabled(i)) d.lights[d.lightCount++] = lightKind(state.light(i).Type);
    }
    UINT stages = 0;
    // The first disabled stage ends the cascade, so MODULATE, DISABLE, ADD counts one stage. The
    // index test comes first to keep stageStates within range.
    while (stages < D3DTEXTURESTAGES && state.stageStates(stages)[D3DTSS_COLOROP] != D3DTOP_DISABLE &&
           state.stageStates(stages)[D3DTSS_COLOROP] != 0)
        ++stages;
    d.stages = stages;
    for (UINT i = 0; i < stages; ++i) {
        const DWORD* s = state.stageStates(i);
        GlProgramKey::StageCombiner& c = d.combiners[i];
        c.colorOp = combineOp(s[D3DTSS_COLOROP]);
        c.colorArg1 = combineArg(s[D3DTSS_COLORARG1], i);
        c.colorArg2 = combineArg(s[D3DTSS_COLORARG2], i);
        if (s[D3DTSS_ALPHAOP] == D3DTOP_DISABLE || s[D3DTSS_ALPHAOP] == 0) {
            // Alpha passes through a stage whose alpha operation is off.
            c.alphaOp = GlProgramKey::SelectArg1;
            // Both arguments get a fixed value although SelectArg1 reads one, so leftover alpha
            // arguments do not split the key.
            c.alphaArg1 = c.alphaArg2 = combineArg(D3DTA_CURRENT, i);
        } else {
            c.alphaOp = combineOp(s[D3DTSS_ALPHAOP]);
            c.alphaArg1 = combineArg(s[D3DTSS_ALPHAARG1], i);
            c.alphaArg2 = combineArg(s[D3DTSS_ALPHAARG2], i);
        }
        d.kinds[i] = usesTexture(s) ? kinds[i] : GlProgramKey::NoTexture;
        const DWORD index = s[D3DTSS_TEXCOORDINDEX];
        // The high half picks the source and the low half the set: 0x00020001 is CameraPosition,
        // whose set 1 the constructor then drops. An unknown mode falls back to VertexSet.
        const DWORD mode = index >> 16;
        GlProgramKey::StageCoordinates& t = d.coordinates[i];
        t.source = mode <= GlProgramKey::CameraReflection ? static_cast<GlProgramKey::CoordinateSource>(mode)
                                                          : GlProgramKey::VertexSet;
        t.set = std::min<DWORD>(index & 0xFFFF, GlProgramKey::MaxTextureSets - 1);
        // The low byte holds the component count; the projected flag lies above it and does not
        // switch the transform on by itself.
        t.transformed = (s[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != 0;
    }
    return GlProgramKey(d);
}

}  // namespace zarnith
