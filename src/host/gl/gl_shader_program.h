// One program of the family that emulates the fixed-function pipeline, made from its key
// (GlProgramKey): the shape of the code. The combiners are code rather than data because
// every pixel runs them: a stage that modulates a texture by the diffuse colour costs one
// multiply; lights and coordinate sources are code too, so nothing loops or indexes by a
// uniform. All else (matrices, material, lights' data, texture factor) is uniform data,
// grouped so that a group is uploaded only when it changed since this program last saw it.
#pragma once

#include "host/gl/gl_program_key.h"
#include "platform/graphics_device.h"

#include <cstddef>
#include <cstdint>

namespace zarnith {

class GlShaderProgram {
public:
    static constexpr UINT MaxStages = GlProgramKey::MaxStages;
    static constexpr UINT MaxLights = GlProgramKey::MaxLights;
    static constexpr UINT MaxTextureSets = GlProgramKey::MaxTextureSets;

    using Key = GlProgramKey;
    using TextureKind = GlProgramKey::TextureKind;
    static constexpr TextureKind NoTexture = GlProgramKey::NoTexture;
    static constexpr TextureKind Texture2D = GlProgramKey::Texture2D;
    static constexpr TextureKind TextureCube = GlProgramKey::TextureCube;
    enum Group : uint32_t { Transforms, Lighting, Combiner, Coordinates, GroupCount };

    // Vertex attribute slots.
    static constexpr unsigned PositionSlot = 0;
    static constexpr unsigned NormalSlot = 1;
    static constexpr unsigned DiffuseSlot = 2;
    static constexpr unsigned SpecularSlot = 3;
    static constexpr unsigned FirstTextureSlot = 4;

    struct Locations {
        int worldView = -1, projection = -1, normalMatrix = -1, viewport = -1;
        int materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1, materialEmissive = -1;
        int materialPower = -1, globalAmbient = -1, lightingFlags = -1;
        int lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1;
        int lightAttenuation = -1, lightCone = -1;
        int textureFactor = -1;
        int textureMatrix = -1;
    };

    GlShaderProgram() = default;
    GlShaderProgram(const GlShaderProgram&) = delete;
    GlShaderProgram& operator=(const GlShaderProgram&) = delete;

    // Compiles and links the program of key (the context must be current). On failure the
    // compiler's message is in error and the program is empty.
    bool build(const Key& key, char* error, size_t errorSize);
    // build in two halves, so that a driver that compiles in the background
    // (GL_KHR_parallel_shader_compile) can work on many programs at once: start hands the
    // sources to the driver, finish waits for the result, as build answers.
    void start(const Key& key);
    bool finish(char* error, size_t errorSize);
    bool started() const { return pending_ != 0; }
    void destroy();

    bool built() const { return name_ != 0; }
    unsigned name() const { return name_; }
    const Key& key() const { return key_; }
    const Locations& locations() const { return locations_; }
    // The version of each uniform group last uploaded to this program (0: never).
    uint32_t versions[GroupCount] = {};

private:
    unsigned name_ = 0;
    unsigned pending_ = 0, vertex_ = 0, fragment_ = 0;  // between start and finish
    Key key_;
    Locations locations_;
};

}  // namespace zarnith
