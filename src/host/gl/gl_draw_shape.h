// The state of one draw as far as it shapes code: ours (the program, GlProgramKey) and the
// driver's, which builds machine code of its own for each combination of program, blending,
// depth test, texture formats and filters and vertex layout the first time it is drawn
// with, and that takes far longer than a frame on a software rasteriser with a cold shader
// cache. A draw shape records those states without any data (no matrices, colours, light
// positions), so drawing one tiny triangle with it while loading has the driver build the
// same code the game's own draws need later.
#pragma once

#include "host/device_state_block.h"
#include "host/gl/gl_program_key.h"
#include "platform/graphics_device.h"

#include <cstdint>
#include <string>

namespace zarnith {

class GlDrawShape {
public:
    static constexpr UINT MaxStages = GlProgramKey::MaxStages;
    static constexpr UINT MaxLights = GlProgramKey::MaxLights;
    // The render and stage states kept, in the order of their text.
    static constexpr UINT RenderStateCount = 12;
    static const D3DRENDERSTATETYPE RenderStates[RenderStateCount];
    static constexpr UINT StageStateCount = 14;
    static const D3DTEXTURESTAGESTATETYPE StageStates[StageStateCount];

    // What a stage samples: the texture's format and kind, whether it has mip levels, and
    // whether its width (bit 0) and height (bit 1) are powers of two.
    static constexpr DWORD PowerOfTwoWidth = 1, PowerOfTwoHeight = 2;
    struct Texture {
        DWORD format = 0;
        DWORD kind = GlProgramKey::NoTexture;
        DWORD mipmapped = 0;
        DWORD powerOfTwo = PowerOfTwoWidth | PowerOfTwoHeight;
        bool operator==(const Texture&) const = default;
    };

    GlDrawShape() = default;
    // The shape of a draw with this state: fvf is the vertex format, textures[i] describes
    // what stage i has bound (kind NoTexture when nothing). What cannot change the code is
    // left out: states of disabled stages, textures no argument reads, lights while lighting
    // is off.
    static GlDrawShape of(const DeviceStateBlock& state, DWORD fvf, const Texture* textures);

    // Sets the shape's states into state (from its defaults: the caller resets it first);
    // the lights take the first slots, each a default light of its type.
    void apply(DeviceStateBlock& state) const;
    DWORD fvf() const { return fvf_; }
    UINT stages() const { return stages_; }
    const Texture& texture(UINT stage) const { return textures_[stage]; }
    // The program a draw of this shape uses.
    GlProgramKey programKey() const;

    // Text: "draw" and hexadecimal words (the vertex format, the render states, the lights,
    // the stage count, per stage its states and texture). parse accepts what format writes.
    std::string format() const;
    static bool parse(const std::string& text, GlDrawShape* shape);

    bool operator==(const GlDrawShape&) const = default;

private:
    DWORD fvf_ = 0;
    DWORD renderStates_[RenderStateCount] = {};
    UINT lightCount_ = 0;
    DWORD lightTypes_[MaxLights] = {};
    UINT stages_ = 0;
    DWORD stageStates_[MaxStages][StageStateCount] = {};
    Texture textures_[MaxStages];
};

}  // namespace zarnith
