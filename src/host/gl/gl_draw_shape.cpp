/*
 * Reduces a draw's state to the parts that shape code, and turns that into a line of text and
 * back. The of method takes the live state and clears what has no effect, so that equal shapes
 * compare equal; apply puts a shape back into a state block, and programKey uses it to find the
 * shape's program. The format and parse methods must agree word for word. The two state tables fix
 * the order of the stored values, of the text and of the index enums, so all of these change
 * together.
 */
#include "host/gl/gl_draw_shape.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zarnith {

namespace {

// Index of a state in the lists below.
enum : UINT { AddressU = 8, AddressV, AddressW, MagFilter, MinFilter, MipFilter };
// AlphaBlend is entry 3 of RenderStates, with the two blend factors right after it. In StageStates
// the sampler states run from entry 8 to the last, 13, which lets the code treat them as one
// range.
enum : UINT { AlphaBlend = 3, SourceBlend, DestBlend };

// The longest word is a space, eight digits and the terminator, 10 characters in all. The digits
// are lower case, the only letters readWord takes.
void appendWord(std::string& text, DWORD word) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), " %x", word);
    text += hex;
}

// The next hexadecimal word of text at *at; false at the end or on anything else.
bool readWord(const std::string& text, size_t* at, DWORD* word) {
    // Works on a copy of the position, so a failed read leaves both *at and *word untouched.
    size_t i = *at;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    DWORD value = 0;
    // Eight digits fill a 32-bit word. Each digit shifts the value up by four bits, so "1f" gives
    // 1 and then 31.
    for (; i < text.size() && i - start < 8; ++i) {
        const char c = text[i];
        DWORD nibble = 0;
        if (c >= '0' && c <= '9')
            nibble = static_cast<DWORD>(c - '0');
        else if (c >= 'a' && c <= 'f')
            nibble = static_cast<DWORD>(c - 'a' + 10);
        else
            break;
        value = (value << 4) | nibble;
    }
    // A word must have at least one digit and end at a blank, a line end or the end of the text.
    // This refuses "12g", and also a ninth digit, which the loop leaves unread.
    if (i == start || (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n'))
        return false;
    *at = i;
    *word = value;
    return true;
}

}  // namespace

// The text holds values without names, so moving or adding an entry changes the meaning of lines
// already written.
const D3DRENDERSTATETYPE GlDrawShape::RenderStates[RenderStateCount] = {
    D3DRS_LIGHTING,         D3DRS_SPECULARENABLE, D3DRS_NORMALIZENORMALS,
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,       D3DRS_DESTBLEND,
    D3DRS_ZENABLE,          D3DRS_ZFUNC,          D3DRS_ZWRITEENABLE,
    D3DRS_CULLMODE,         D3DRS_ZBIAS,          D3DRS_DITHERENABLE,
};

const D3DTEXTURESTAGESTATETYPE GlDrawShape::StageStates[StageStateCount] = {
    D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS,
    D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,  D3DTSS_ADDRESSW,      D3DTSS_MAGFILTER,
    D3DTSS_MINFILTER, D3DTSS_MIPFILTER,
};

GlDrawShape GlDrawShape::of(const DeviceStateBlock& state, DWORD fvf, const Texture* textures) {
    GlDrawShape shape;
    shape.fvf_ = fvf;
    for (UINT i = 0; i < RenderStateCount; ++i) shape.renderStates_[i] = state.renderState(RenderStates[i]);
    // With blending off the factors have no effect; zeroing them makes draws that differ only
    // there the same shape.
    if (shape.renderStates_[AlphaBlend] == FALSE) shape.renderStates_[SourceBlend] = shape.renderStates_[DestBlend] = 0;
    GlProgramKey::TextureKind kinds[MaxStages] = {};
    for (UINT i = 0; i < MaxStages; ++i) kinds[i] = static_cast<GlProgramKey::TextureKind>(textures[i].kind);
    // The program key has already dropped lights and textures that do not matter, so its
    // description, not the raw state, decides which lights and stages are kept.
    const GlProgramKey key = programKeyFor(state, fvf, kinds);
    const GlProgramKey::Description d = key.describe();
    shape.lightCount_ = d.lightCount;
    for (UINT i = 0; i < d.lightCount; ++i) shape.lightTypes_[i] = d.lights[i];
    shape.stages_ = std::min(d.stages, MaxStages);
    for (UINT s = 0; s < shape.stages_; ++s) {
        DWORD* states = shape.stageStates_[s];
        for (UINT i = 0; i < StageStateCount; ++i) states[i] = state.textureStageState(s, StageStates[i]);
        if (d.kinds[s] == GlProgramKey::NoTexture) {
            // Nothing sampled: the sampler's states do not matter.
            for (UINT i = AddressU; i <= MipFilter; ++i) states[i] = 0;
        } else {
            // Only a sampled stage records its texture. The others keep the default record,
            // whatever happened to be bound there.
            shape.textures_[s] = textures[s];
        }
    }
    return shape;
}

void GlDrawShape::apply(DeviceStateBlock& state) const {
    // The blend factors are skipped while blending is off, because their zeros mean "not kept" and
    // are not real factors.
    for (UINT i = 0; i < RenderStateCount; ++i)
        if ((i != SourceBlend && i != DestBlend) || renderStates_[AlphaBlend] != FALSE)
            state.setRenderState(RenderStates[i], renderStates_[i]);
    // Type is all that the shape knows of a light. The range and constant attenuation of 1 are
    // fillers that keep the attenuation divisor's constant term from being zero.
    for (UINT i = 0; i < lightCount_; ++i) {
        D3DLIGHT8 light = DeviceStateBlock::defaultLight();
        light.Type = static_cast<D3DLIGHTTYPE>(lightTypes_[i]);
        light.Range = 1.0f;
        light.Attenuation0 = 1.0f;
        state.setLight(i, &light);
        state.lightEnable(i, TRUE);
    }
    // Sampler states of a stage without a texture were zeroed by the of method, so they are left
    // as the caller's reset set them.
    for (UINT s = 0; s < stages_; ++s)
        for (UINT i = 0; i < StageStateCount; ++i)
            if (i < AddressU || textures_[s].kind != GlProgramKey::NoTexture)
                state.setTextureStageState(s, StageStates[i], stageStates_[s][i]);
    // Ends the stage cascade just after the last kept stage. It matters most for a shape of no
    // stages, since stage 0 is enabled by default.
    if (stages_ < MaxStages) state.setTextureStageState(stages_, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// Replays the shape into a scratch state block and derives the key the same way as the of method
// does, so no device is needed.
GlProgramKey GlDrawShape::programKey() const {
    DeviceStateBlock state(MaxLights);
    state.resetToDefaults(true);
    apply(state);
    GlProgramKey::TextureKind kinds[MaxStages] = {};
    for (UINT i = 0; i < MaxStages; ++i) kinds[i] = static_cast<GlProgramKey::TextureKind>(textures_[i].kind);
    return programKeyFor(state, fvf_, kinds);
}

// Each count comes before its list, so parse knows how many words follow. A shape with one light
// and one stage has 1 + 12 + 1 + 1 + 1 + 18 = 34 words after "draw".
std::string GlDrawShape::format() const {
    std::string text = "draw";
    appendWord(text, fvf_);
    for (DWORD value : renderStates_) appendWord(text, value);
    appendWord(text, lightCount_);
    for (UINT i = 0; i < lightCount_; ++i) appendWord(text, lightTypes_[i]);
    appendWord(text, stages_);
    for (UINT s = 0; s < stages_; ++s) {
        for (DWORD value : stageStates_[s]) appendWord(text, value);
        appendWord(text, textures_[s].format);
        appendWord(text, textures_[s].kind);
        appendWord(text, textures_[s].mipmapped);
        appendWord(text, textures_[s].powerOfTwo);
    }
    return text;
}

// Fills a local shape and copies it out only once the whole text has passed, so the caller's shape
// is unchanged on failure.
bool GlDrawShape::parse(const std::string& text, GlDrawShape* shape) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text.compare(at, 4, "draw") != 0) return false;
    at += 4;
    GlDrawShape s;
    DWORD count = 0;
    if (!readWord(text, &at, &s.fvf_)) return false;
    for (DWORD& value : s.renderStates_)
        if (!readWord(text, &at, &value)) return false;
    // The counts index fixed arrays, so each is checked before its loop runs.
    if (!readWord(text, &at, &count) || count > MaxLights) return false;
    s.lightCount_ = count;
    for (UINT i = 0; i < s.lightCount_; ++i)
        if (!readWord(text, &at, &s.lightTypes_[i]) || s.lightTypes_[i] < D3DLIGHT_POINT ||
            s.lightTypes_[i] > D3DLIGHT_DIRECTIONAL)
            return false;
    if (!readWord(text, &at, &count) || count > MaxStages) return false;
    s.stages_ = count;
    for (UINT st = 0; st < s.stages_; ++st) {
        for (DWORD& value : s.stageStates_[st])
            if (!readWord(text, &at, &value)) return false;
        Texture& t = s.textures_[st];
        // The kind is later cast to an enum, so values beyond the last kind are refused here.
        if (!readWord(text, &at, &t.format) || !readWord(text, &at, &t.kind) || !readWord(text, &at, &t.mipmapped) ||
            !readWord(text, &at, &t.powerOfTwo) || t.kind > GlProgramKey::TextureCube || t.mipmapped > 1 ||
            t.powerOfTwo > (PowerOfTwoWidth | PowerOfTwoHeight))
            return false;
    }
    // Blanks and line ends may follow, so a line read with its "\r\n" still parses; further words
    // make it fail.
    if (text.find_first_not_of(" \t\r\n", at) != std::string::npos) return false;
    *shape = s;
    return true;
}

}  // namespace zarnith
