// The fixed-function pipeline of the device on OpenGL: turns the device's transforms,
// lights, material, render states and texture-stage states into a program of the
// GlShaderProgram family, its uniforms and the OpenGL raster state of a draw.
//
// The device marks what a call changed (touch); prepare recomputes only those groups, and
// both uniforms and OpenGL state are sent only when they differ from what was sent last,
// so a frame of many similar draws costs few calls and never allocates (programs are made
// once per new key).
#pragma once

#include "host/device_state_block.h"
#include "host/gl/gl_shader_program.h"
#include "platform/graphics_device.h"

#include <array>

namespace zarnith {

class GlProgramSet;
class GlVertexBuffer;
class GlIndexBuffer;

// Everything the device keeps between calls that drawing depends on.
struct GlDeviceState {
    static constexpr DWORD MaxLights = GlShaderProgram::MaxLights;

    // Render and stage states, transforms, material, lights and the bound textures.
    DeviceStateBlock fixed{MaxLights};
    // Bound buffers are plain pointers, not references, so that a released resource never
    // keeps its device alive; a resource unbinds itself when it goes. Each stage's texture
    // is also kept as its OpenGL name and kind.
    unsigned textureNames[D3DTEXTURESTAGES] = {};
    GlShaderProgram::TextureKind textureKinds[D3DTEXTURESTAGES] = {};
    GlVertexBuffer* streamBuffer = nullptr;
    UINT streamStride = 0;
    GlIndexBuffer* indexBuffer = nullptr;
    UINT baseVertexIndex = 0;
    DWORD vertexShader = 0;
};

class GlPipelineState {
public:
    // A texture unit drawing never uses, for binding textures while storing their pixels.
    static constexpr unsigned UploadTextureUnit = 15;
    // OpenGL polygon offset per step of D3DRS_ZBIAS (0..16): slope factor and units. Units
    // of the depth buffer's smallest step lift a coplanar face facing the eye; the slope
    // term keeps faces seen at a grazing angle clear as well. At 16 that is 32 steps plus
    // one step per unit of depth slope, enough for every decal and flame over its hull and
    // too little to pull one object through another.
    static constexpr float BiasSlopePerStep = 0.0625f;
    static constexpr float BiasUnitsPerStep = 2.0f;

    enum Dirty : DWORD {
        DirtyTransforms = 1u << GlShaderProgram::Transforms,
        DirtyLighting = 1u << GlShaderProgram::Lighting,
        DirtyCombiner = 1u << GlShaderProgram::Combiner,
        DirtyCoordinates = 1u << GlShaderProgram::Coordinates,
        DirtyRaster = 1u << 4,
        DirtyAll = 0x1F,
    };

    GlPipelineState() = default;
    GlPipelineState(const GlPipelineState&) = delete;
    GlPipelineState& operator=(const GlPipelineState&) = delete;

    // Makes the vertex array, samplers and attribute defaults; the context must be current.
    bool init();
    // Frees what init and prepare made; the context must be current.
    void destroy();

    void touch(DWORD dirty) { dirty_ |= dirty; }
    // The back buffer's size and whether it has depth.
    void setTarget(UINT width, UINT height, bool depth);
    // Something outside the pipeline changed OpenGL bindings or masks: send everything anew.
    void forgetGlState();
    // A texture or buffer name is about to be deleted (OpenGL may hand it out again).
    void forgetTexture(unsigned name);
    void forgetBuffer(unsigned name);

    // Sets up program, uniforms, textures, samplers, raster state and vertex layout for a
    // draw from state's stream (and index buffer when indexed). False when no program could
    // be made (the reason is in error()).
    bool prepare(const GlDeviceState& state, bool indexed);
    const char* error() const { return error_; }
    // Number of programs held now.
    UINT programCount() const { return programCount_; }
    // The key of program index (below programCount()).
    const GlShaderProgram::Key& programKey(UINT index) const { return programs_[index].key(); }
    // Compiles every program of set not held yet, all handed to the driver before any is
    // waited for; answers how many were built. The context must be current.
    UINT precompile(const GlProgramSet& set);
    // From now on the device is drawing frames the player sees: a program compiled then
    // (one the set lacked) is counted and logged, since its frame waited for the compiler.
    void startDrawing() { drawing_ = true; }
    // Programs compiled in all, and those compiled after startDrawing.
    UINT compiles() const { return compiles_; }
    UINT lateCompiles() const { return lateCompiles_; }

private:
    struct Uniforms {
        // Transforms
        float worldView[16], projection[16], normalMatrix[16], viewport[4];
        // Lighting
        float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
        float materialPower, globalAmbient[3], lightingFlags[4];
        float lightDiffuse[8][4], lightSpecular[8][4], lightAmbient[8][4], lightPosition[8][4], lightDirection[8][4];
        float lightAttenuation[8][4], lightCone[8][4];
        // Combiner
        float textureFactor[4];
        // Coordinates
        float textureMatrix[8][16];
    };

    struct Sampler {
        int wrapS = 0, wrapT = 0, wrapR = 0, minFilter = 0, magFilter = 0;
    };

    // What OpenGL was last told; 0xFFFFFFFF / -1 mean unknown.
    struct Mirror {
        unsigned program = 0xFFFFFFFFu;
        int blend = -1, blendSource = -1, blendDest = -1;
        int depthTest = -1, depthFunc = -1, depthMask = -1;
        int cull = -1, cullFace = -1;
        int offset = -1;
        float offsetFactor = 0.0f, offsetUnits = 0.0f;
        int dither = -1;
        unsigned textures[D3DTEXTURESTAGES] = {};
        unsigned targets[D3DTEXTURESTAGES] = {};
        Sampler samplers[D3DTEXTURESTAGES];
        unsigned vertexBuffer = 0;
        DWORD fvf = 0;
        UINT stride = 0;
        UINT baseVertex = 0;  // OpenGL ES: the indexed draw's base vertex, in the pointers
        unsigned indexBuffer = 0;
    };

    void computeTransforms(const GlDeviceState& state);
    void computeLighting(const GlDeviceState& state);
    void computeCombiner(const GlDeviceState& state);
    void computeCoordinates(const GlDeviceState& state);
    void applyRaster(const GlDeviceState& state);
    void applyTextures(const GlDeviceState& state, const GlShaderProgram::Key& key);
    void applyVertexLayout(const GlDeviceState& state, bool indexed);
    GlShaderProgram* programFor(const GlShaderProgram::Key& key);
    GlShaderProgram* findProgram(const GlShaderProgram::Key& key);
    GlShaderProgram* freeSlot();
    void upload(GlShaderProgram& program);

    static constexpr UINT ProgramSlots = 96;

    std::array<GlShaderProgram, ProgramSlots> programs_;
    UINT programCount_ = 0;
    UINT compiles_ = 0;
    UINT lateCompiles_ = 0;
    bool drawing_ = false;
    UINT nextEvicted_ = 0;
    unsigned vertexArray_ = 0;
    unsigned samplers_[D3DTEXTURESTAGES] = {};
    UINT width_ = 1;
    UINT height_ = 1;
    bool depth_ = false;
    DWORD dirty_ = DirtyAll;
    uint32_t versions_[GlShaderProgram::GroupCount] = {1, 1, 1, 1};
    Uniforms uniforms_ = {};
    Mirror mirror_;
    char error_[512] = {};
};

}  // namespace zarnith
