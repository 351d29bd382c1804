/*
 * Turns the Direct3D-style state of a draw into OpenGL calls, leaving out those that would repeat
 * what OpenGL already has. prepare drives it: flagged groups are recomputed into uniforms_ and
 * given a new version, raster state is applied, then a program is found or built by key, its
 * outdated uniforms are sent, and textures and vertex layout are bound. Two records make the
 * skipping possible: mirror_ for context state and a version per uniform group in each program.
 * Code that changes OpenGL state elsewhere, or deletes a name, has to report it through the forget
 * methods, or later comparisons go wrong.
 */
#include "host/gl/gl_pipeline_state.h"

#include "host/run_log.h"

#include "host/gl/gl_index_buffer.h"
#include "host/gl/gl_program_set.h"
#include "host/gl/gl_vertex_buffer.h"

#include "host/gl/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zarnith {

namespace {

// Components of a vertex colour attribute: desktop OpenGL reads the bytes as BGRA.
#if defined(ZARNITH_GLES)
constexpr GLint VertexColourSize = 4;
#else
// Passing GL_BGRA as the size is allowed only with unsigned bytes that are normalised, which is
// how applyVertexLayout describes both colours.
constexpr GLint VertexColourSize = GL_BGRA;
#endif

// Where a pre-transformed vertex lands: the original platform puts a pixel's centre at whole
// coordinates, OpenGL at half ones. The extra 1/128 pixel settles vertices that fall exactly
// on pixel centres the way the original's top-left fill rule does (left and top edges in,
// right and bottom out) whatever tie rule the OpenGL rasteriser has.
constexpr float PixelShift = 0.5f - 1.0f / 128.0f;

// Rows are copied unchanged. The platform multiplies a row vector by the matrix, so its rows, read
// by OpenGL as columns, give the same result for a matrix times a column vector; that is why
// upload asks for no transpose.
void copyMatrix(float* out, const D3DMATRIX& m) { std::memcpy(out, m.m, sizeof(float) * 16); }

void colourOf(float* out, const D3DCOLORVALUE& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void set4(float* out, float x, float y, float z, float w) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// Row vector times matrix with w taken as 1, so the translation in the fourth row is added. The
// resulting w is not computed, which suits affine matrices such as a view matrix.
Vec3 transformPoint(const D3DVECTOR& v, const D3DMATRIX& m) {
    return Vec3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}

// Same product with w taken as 0: a direction turns and scales with the matrix but does not move
// with it.
Vec3 transformDirection(const D3DVECTOR& v, const D3DMATRIX& m) {
    return Vec3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Vec3 unit(Vec3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated comparison so that a NaN length also lands here. A zero vector comes
    // back as zero instead of being divided by zero.
    if (!(length > 0.0f)) return Vec3{};
    return Vec3{v.x / length, v.y / length, v.z / length};
}

// A value without a case gives GL_ONE.
GLenum blendFactor(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_ONE:
        default:
            return GL_ONE;
    }
}

// A value without a case gives GL_LEQUAL, the same as D3DCMP_LESSEQUAL.
GLenum depthFunction(DWORD func) {
    switch (func) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        case D3DCMP_ALWAYS:
            return GL_ALWAYS;
        case D3DCMP_LESSEQUAL:
        default:
            return GL_LEQUAL;
    }
}

GLint wrapMode(DWORD address) {
    switch (address) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
#if defined(ZARNITH_GLES)
            // WebGL 2 has no border colour; the edge is the nearest it has.
            return GL_CLAMP_TO_EDGE;
#else
            return GL_CLAMP_TO_BORDER;
#endif
        case D3DTADDRESS_WRAP:
        default:
            return GL_REPEAT;
    }
}

// OpenGL packs the minifying and the mipmap filter into one value. Linear min with point mip gives
// GL_LINEAR_MIPMAP_NEAREST; with any mip value other than point or linear the result names no
// mipmaps, so only the base level is sampled. Only D3DTEXF_LINEAR counts as linear.
GLint minFilter(DWORD min, DWORD mip) {
    const bool linear = min == D3DTEXF_LINEAR;
    if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == D3DTEXF_LINEAR) return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR : GL_NEAREST;
}

void enable(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

}  // namespace

bool GlPipelineState::init() {
    glGenVertexArrays(1, &vertexArray_);
    // OpenGL's core profile needs a vertex array bound before attributes can be set up or drawn
    // from.
    glBindVertexArray(vertexArray_);
    glGenSamplers(static_cast<GLsizei>(D3DTEXTURESTAGES), samplers_);
    // A sampler object overrides the filter and wrap settings of whatever texture is on its unit.
    // Each one stays on its own unit from here on, so applyTextures only has to change parameters,
    // never the sampler binding.
    for (UINT i = 0; i < D3DTEXTURESTAGES; ++i) glBindSampler(i, samplers_[i]);
    // What a vertex without the component reads: white diffuse, no specular, no normal,
    // coordinates (0, 0).
    glVertexAttrib4f(GlShaderProgram::NormalSlot, 0.0f, 0.0f, 0.0f, 1.0f);
    // These current values are context state, not part of the vertex array, and are read whenever
    // applyVertexLayout has disabled the slot's array.
    glVertexAttrib4f(GlShaderProgram::DiffuseSlot, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(GlShaderProgram::SpecularSlot, 0.0f, 0.0f, 0.0f, 0.0f);
    for (UINT i = 0; i < GlShaderProgram::MaxTextureSets; ++i)
        glVertexAttrib4f(GlShaderProgram::FirstTextureSlot + i, 0.0f, 0.0f, 0.0f, 1.0f);
    // Makes clockwise triangles the front ones, which applyRaster relies on when it picks the face
    // to cull. Mirror does not hold this setting, so forgetGlState does not cause it to be sent
    // again.
    glFrontFace(GL_CW);
    forgetGlState();
    dirty_ = DirtyAll;
    // glGetError also reports an error still pending from before init, so that makes the result
    // false too.
    return vertexArray_ != 0 && glGetError() == GL_NO_ERROR;
}

// Names are set to zero once deleted, so a second call does not delete them again. Clearing the
// mirror at the end keeps names OpenGL may hand out anew from matching old entries.
void GlPipelineState::destroy() {
    for (GlShaderProgram& program : programs_) program.destroy();
    programCount_ = 0;
    if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
    vertexArray_ = 0;
    if (samplers_[0] != 0) glDeleteSamplers(static_cast<GLsizei>(D3DTEXTURESTAGES), samplers_);
    std::fill(std::begin(samplers_), std::end(samplers_), 0u);
    forgetGlState();
}

void GlPipelineState::setTarget(UINT width, UINT height, bool depth) {
    // At least 1, because computeTransforms divides by both sizes.
    width_ = std::max<UINT>(width, 1);
    height_ = std::max<UINT>(height, 1);
    depth_ = depth;
    // The viewport scale depends on the size, and the depth test in applyRaster depends on whether
    // there is a depth buffer.
    dirty_ |= DirtyTransforms | DirtyRaster;
}

void GlPipelineState::forgetGlState() {
    // The fresh values match no real setting, so the next comparison fails and the call is made.
    // Only raster state needs a dirty flag for that: prepare compares program, textures and layout
    // at each draw, but enters applyRaster only when flagged.
    mirror_ = Mirror{};
    dirty_ |= DirtyRaster;
}

// Without this, a new texture given the same name would look already bound and applyTextures would
// skip the bind, though deleting the old one had unbound it.
void GlPipelineState::forgetTexture(unsigned name) {
    for (UINT i = 0; i < D3DTEXTURESTAGES; ++i)
        if (mirror_.textures[i] == name) {
            mirror_.textures[i] = 0;
            // A target of 0 equals no real target, so the stage is bound again even if its next
            // texture name is 0.
            mirror_.targets[i] = 0;
        }
}

void GlPipelineState::forgetBuffer(unsigned name) {
    if (mirror_.vertexBuffer == name) {
        // No live buffer is named 0, so this alone forces the attribute pointers to be set again
        // at the next draw.
        mirror_.vertexBuffer = 0;
        mirror_.fvf = 0;
        mirror_.stride = 0;
    }
    if (mirror_.indexBuffer == name) mirror_.indexBuffer = 0;
}

void GlPipelineState::computeTransforms(const GlDeviceState& state) {
    D3DMATRIX worldView;
    // World first, then view, in row-vector order; swapping the two would apply the camera before
    // the object's placement.
    D3DXMatrixMultiply(&worldView, &state.fixed.transform(D3DTS_WORLD), &state.fixed.transform(D3DTS_VIEW));
    copyMatrix(uniforms_.worldView, worldView);
    copyMatrix(uniforms_.projection, state.fixed.transform(D3DTS_PROJECTION));
    // Normals go through the inverse transpose of world x view; a singular matrix keeps its
    // own upper 3 x 3.
    D3DMATRIX inverse;
    // Starts as world x view, so that is what remains when the inverse below returns null for a
    // singular matrix.
    D3DMATRIX normal = worldView;
    if (D3DXMatrixInverse(&inverse, nullptr, &worldView) != nullptr) {
        // Swapping the indices transposes while copying. With a scale of 2 along x the inverse
        // holds 0.5 there, which keeps normals perpendicular to the stretched surface.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) normal.m[r][c] = inverse.m[c][r];
    }
    copyMatrix(uniforms_.normalMatrix, normal);
    // Scale from pixels to OpenGL's range of width 2, and the shift in pixels. For a target 640
    // wide the x scale is 2 / 640 = 0.003125, and PixelShift is 0.5 - 0.0078125 = 0.4921875.
    set4(uniforms_.viewport, 2.0f / static_cast<float>(width_), 2.0f / static_cast<float>(height_), PixelShift, 0.0f);
}

// Lights are stored in view space, and the flags depend on the vertex format. A change of the view
// matrix or of vertexShader therefore has to mark DirtyLighting as well, or the lights and flags
// stay those of the earlier state.
void GlPipelineState::computeLighting(const GlDeviceState& state) {
    Uniforms& u = uniforms_;
    const D3DMATERIAL8& material = state.fixed.material();
    colourOf(u.materialDiffuse, material.Diffuse);
    colourOf(u.materialAmbient, material.Ambient);
    colourOf(u.materialSpecular, material.Specular);
    colourOf(u.materialEmissive, material.Emissive);
    u.materialPower = material.Power;
    const DWORD ambient = state.fixed.renderState(D3DRS_AMBIENT);
    // The word is 0xAARRGGBB and its alpha is not used: 0x00336699 gives 0.2, 0.4, 0.6.
    u.globalAmbient[0] = static_cast<float>((ambient >> 16) & 0xFF) / 255.0f;
    u.globalAmbient[1] = static_cast<float>((ambient >> 8) & 0xFF) / 255.0f;
    u.globalAmbient[2] = static_cast<float>(ambient & 0xFF) / 255.0f;
    // With a colour in the vertex, it stands for the material's diffuse (first colour) and
    // specular (second colour), the platform's default colour sources.
    const DWORD fvf = state.vertexShader;
    set4(u.lightingFlags, state.fixed.renderState(D3DRS_NORMALIZENORMALS) != FALSE ? 1.0f : 0.0f,
         state.fixed.renderState(D3DRS_SPECULARENABLE) != FALSE ? 1.0f : 0.0f, (fvf & D3DFVF_DIFFUSE) != 0 ? 1.0f : 0.0f,
         (fvf & D3DFVF_SPECULAR) != 0 ? 1.0f : 0.0f);
    UINT count = 0;
    // Enabled lights are packed to the front: with lights 1 and 4 on, they fill entries 0 and 1.
    // Entries from count on are left as they were. The uniform arrays have 8 entries, so MaxLights
    // must not exceed 8.
    for (DWORD i = 0; i < GlDeviceState::MaxLights; ++i) {
        if (!state.fixed.lightEnabled(i)) continue;
        const D3DLIGHT8& light = state.fixed.light(i);
        colourOf(u.lightDiffuse[count], light.Diffuse);
        colourOf(u.lightSpecular[count], light.Specular);
        colourOf(u.lightAmbient[count], light.Ambient);
        const Vec3 position = transformPoint(light.Position, state.fixed.transform(D3DTS_VIEW));
        // Normalised after the transform, since a view matrix with scale would change the length.
        const Vec3 direction = unit(transformDirection(light.Direction, state.fixed.transform(D3DTS_VIEW)));
        // The fourth components carry scalars to save uniforms: the light's type here, its range
        // with the direction and its falloff with the attenuation.
        set4(u.lightPosition[count], position.x, position.y, position.z, static_cast<float>(light.Type));
        set4(u.lightDirection[count], direction.x, direction.y, direction.z, light.Range);
        set4(u.lightAttenuation[count], light.Attenuation0, light.Attenuation1, light.Attenuation2, light.Falloff);
        // Theta and Phi are full cone angles, so half of each is the angle from the axis. As
        // cosines they can be compared with a dot product: a Theta of 60 degrees gives cos 30,
        // about 0.866. A wider cone has the smaller cosine.
        set4(u.lightCone[count], std::cos(light.Theta * 0.5f), std::cos(light.Phi * 0.5f), 0.0f, 0.0f);
        ++count;
    }
}

void GlPipelineState::computeCombiner(const GlDeviceState& state) {
    Uniforms& u = uniforms_;
    const DWORD factor = state.fixed.renderState(D3DRS_TEXTUREFACTOR);
    // Reordered from 0xAARRGGBB to red, green, blue, alpha: 0x80FF4000 becomes about 1.0, 0.251,
    // 0.0, 0.502.
    set4(u.textureFactor, static_cast<float>((factor >> 16) & 0xFF) / 255.0f,
         static_cast<float>((factor >> 8) & 0xFF) / 255.0f, static_cast<float>(factor & 0xFF) / 255.0f,
         static_cast<float>((factor >> 24) & 0xFF) / 255.0f);
}

void GlPipelineState::computeCoordinates(const GlDeviceState& state) {
    Uniforms& u = uniforms_;
    // Which source and whether the transform applies are part of the program's key.
    for (UINT i = 0; i < D3DTEXTURESTAGES; ++i)
        copyMatrix(u.textureMatrix[i], state.fixed.transform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + i)));
}

// Hands out unused slots first and then takes back held ones from the front: with 96 slots full,
// the next new key gets slot 0, the one after it slot 1, and so on round. The slot may still hold
// an older program, which the caller replaces.
GlShaderProgram* GlPipelineState::freeSlot() {
    if (programCount_ < ProgramSlots) return &programs_[programCount_++];
    // Never expected in play (a few dozen keys at most); reuse slots in turn.
    GlShaderProgram* slot = &programs_[nextEvicted_];
    nextEvicted_ = (nextEvicted_ + 1) % ProgramSlots;
    return slot;
}

GlShaderProgram* GlPipelineState::findProgram(const GlShaderProgram::Key& key) {
    // The key alone is not enough: a slot keeps its place in the count even when its build failed,
    // and such a program must not be drawn with.
    for (UINT i = 0; i < programCount_; ++i)
        if (programs_[i].key() == key && programs_[i].built()) return &programs_[i];
    return nullptr;
}

// Builds on the spot when no held program fits, so the calling draw waits for the compiler. Null
// means the build failed, with the reason left in error_.
GlShaderProgram* GlPipelineState::programFor(const GlShaderProgram::Key& key) {
    if (GlShaderProgram* found = findProgram(key)) return found;
    GlShaderProgram* slot = freeSlot();
    ++compiles_;
    if (drawing_) {
        ++lateCompiles_;
        char text[GlProgramKey::TextSize];
        key.format(text);
        logInfo("a program the program set lacks was compiled while drawing: %s", text);
    }
    if (!slot->build(key, error_, sizeof(error_))) {
        std::fprintf(stderr, "zarnith: the drawing program failed to build: %s\n", error_);
        return nullptr;
    }
    // Records the new program as the current one, so prepare makes no glUseProgram call for it
    // before uploading its uniforms.
    mirror_.program = slot->name();
    return slot;
}

UINT GlPipelineState::precompile(const GlProgramSet& set) {
    // Every program is handed to the driver before any result is asked for, so a driver
    // that compiles in the background works on all of them at once.
#if !defined(ZARNITH_GLES)
    if (epoxy_has_gl_extension("GL_KHR_parallel_shader_compile")) glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);
#endif
    GlShaderProgram* started[ProgramSlots] = {};
    UINT count = 0;
    for (UINT i = 0; i < set.size() && count < ProgramSlots; ++i) {
        const GlShaderProgram::Key& key = set.programKey(i);
        // findProgram sees only built programs. Those started in this loop are not finished yet,
        // so they are compared separately; otherwise a key listed twice in the set would be
        // compiled twice.
        bool held = findProgram(key) != nullptr;
        for (UINT j = 0; j < count && !held; ++j) held = started[j]->key() == key;
        if (held) continue;
        GlShaderProgram* slot = freeSlot();
        slot->start(key);
        started[count++] = slot;
        ++compiles_;
    }
    UINT built = 0;
    for (UINT i = 0; i < count; ++i) {
        // Asking for a result may block until the driver is done, which is why this is a second
        // loop. A failure is printed and the remaining programs are still finished.
        if (started[i]->finish(error_, sizeof(error_)))
            ++built;
        else
            std::fprintf(stderr, "zarnith: the drawing program failed to build: %s\n", error_);
    }
    // finish leaves its program in use.
    mirror_.program = 0xFFFFFFFFu;
    return built;
}

// Uniform values belong to a program, so each program remembers which version of each group it
// last received. If the transforms are at version 5 and this program saw 3, it gets them once; a
// program not used meanwhile catches up when its turn comes. The program must be in use, since
// glUniform calls act on the current one.
void GlPipelineState::upload(GlShaderProgram& program) {
    const GlShaderProgram::Locations& l = program.locations();
    const Uniforms& u = uniforms_;
    uint32_t* seen = program.versions;
    if (seen[GlShaderProgram::Transforms] != versions_[GlShaderProgram::Transforms]) {
        glUniformMatrix4fv(l.worldView, 1, GL_FALSE, u.worldView);
        glUniformMatrix4fv(l.projection, 1, GL_FALSE, u.projection);
        glUniformMatrix4fv(l.normalMatrix, 1, GL_FALSE, u.normalMatrix);
        glUniform4fv(l.viewport, 1, u.viewport);
        seen[GlShaderProgram::Transforms] = versions_[GlShaderProgram::Transforms];
    }
    if (seen[GlShaderProgram::Lighting] != versions_[GlShaderProgram::Lighting]) {
        // One location stands for the whole group: a program without this uniform is taken to have
        // no lighting and skips all fourteen calls. Its version is still recorded below, so the
        // test is not repeated until the lighting changes.
        if (l.materialEmissive >= 0) {
            glUniform4fv(l.materialDiffuse, 1, u.materialDiffuse);
            glUniform4fv(l.materialAmbient, 1, u.materialAmbient);
            glUniform4fv(l.materialSpecular, 1, u.materialSpecular);
            glUniform4fv(l.materialEmissive, 1, u.materialEmissive);
            glUniform1f(l.materialPower, u.materialPower);
            glUniform3fv(l.globalAmbient, 1, u.globalAmbient);
            glUniform4fv(l.lightingFlags, 1, u.lightingFlags);
            const GLsizei n = static_cast<GLsizei>(GlShaderProgram::MaxLights);
            // The whole array goes out, including entries no enabled light filled.
            glUniform4fv(l.lightDiffuse, n, &u.lightDiffuse[0][0]);
            glUniform4fv(l.lightSpecular, n, &u.lightSpecular[0][0]);
            glUniform4fv(l.lightAmbient, n, &u.lightAmbient[0][0]);
            glUniform4fv(l.lightPosition, n, &u.lightPosition[0][0]);
            glUniform4fv(l.lightDirection, n, &u.lightDirection[0][0]);
            glUniform4fv(l.lightAttenuation, n, &u.lightAttenuation[0][0]);
            glUniform4fv(l.lightCone, n, &u.lightCone[0][0]);
        }
        seen[GlShaderProgram::Lighting] = versions_[GlShaderProgram::Lighting];
    }
    if (seen[GlShaderProgram::Combiner] != versions_[GlShaderProgram::Combiner]) {
        glUniform4fv(l.textureFactor, 1, u.textureFactor);
        seen[GlShaderProgram::Combiner] = versions_[GlShaderProgram::Combiner];
    }
    if (seen[GlShaderProgram::Coordinates] != versions_[GlShaderProgram::Coordinates]) {
        const GLsizei n = static_cast<GLsizei>(GlShaderProgram::MaxStages);
        glUniformMatrix4fv(l.textureMatrix, n, GL_FALSE, &u.textureMatrix[0][0]);
        seen[GlShaderProgram::Coordinates] = versions_[GlShaderProgram::Coordinates];
    }
}

// Reached only with DirtyRaster set, so a changed render state has no effect here until the device
// marks it. Each setting is then compared with the mirror and sent only if it differs.
void GlPipelineState::applyRaster(const GlDeviceState& state) {
    const DWORD* rs = state.fixed.renderStates();
    Mirror& m = mirror_;
    const int blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE ? 1 : 0;
    if (m.blend != blend) {
        enable(GL_BLEND, blend != 0);
        m.blend = blend;
    }
    // Factors have no effect while blending is off, so they are left alone and compared again when
    // it is turned on.
    if (blend != 0) {
        const int source = static_cast<int>(blendFactor(rs[D3DRS_SRCBLEND]));
        const int dest = static_cast<int>(blendFactor(rs[D3DRS_DESTBLEND]));
        if (m.blendSource != source || m.blendDest != dest) {
            glBlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(dest));
            m.blendSource = source;
            m.blendDest = dest;
        }
    }
    // Without a depth buffer the test stays off whatever the render state says, which is why
    // setTarget marks the raster group.
    const int depthTest = depth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE ? 1 : 0;
    if (m.depthTest != depthTest) {
        enable(GL_DEPTH_TEST, depthTest != 0);
        m.depthTest = depthTest;
    }
    const int func = static_cast<int>(depthFunction(rs[D3DRS_ZFUNC]));
    if (m.depthFunc != func) {
        glDepthFunc(static_cast<GLenum>(func));
        m.depthFunc = func;
    }
    const int mask = rs[D3DRS_ZWRITEENABLE] != FALSE ? 1 : 0;
    if (m.depthMask != mask) {
        glDepthMask(mask != 0 ? GL_TRUE : GL_FALSE);
        m.depthMask = mask;
    }
    // Clockwise faces are the front ones; D3DCULL_CCW drops counter-clockwise faces.
    const DWORD cullMode = rs[D3DRS_CULLMODE];
    const int cull = cullMode == D3DCULL_CW || cullMode == D3DCULL_CCW ? 1 : 0;
    if (m.cull != cull) {
        enable(GL_CULL_FACE, cull != 0);
        m.cull = cull;
    }
    if (cull != 0) {
        // Front faces are the clockwise ones, so D3DCULL_CW drops GL_FRONT.
        const int face = cullMode == D3DCULL_CW ? GL_FRONT : GL_BACK;
        if (m.cullFace != face) {
            glCullFace(static_cast<GLenum>(face));
            m.cullFace = face;
        }
    }
    // Larger values are held to 16, the top of the platform's range, so 20 acts as 16.
    const float bias = static_cast<float>(std::min<DWORD>(rs[D3DRS_ZBIAS], 16));
    const int offset = bias > 0.0f ? 1 : 0;
    if (m.offset != offset) {
        enable(GL_POLYGON_OFFSET_FILL, offset != 0);
        m.offset = offset;
    }
    if (offset != 0) {
        // Negative offsets pull a face towards the eye when smaller depth is nearer. A bias of 8
        // gives a factor of -0.5 and -16 units; 16 gives -1 and -32.
        const float factor = -BiasSlopePerStep * bias;
        const float units = -BiasUnitsPerStep * bias;
        if (m.offsetFactor != factor || m.offsetUnits != units) {
            glPolygonOffset(factor, units);
            m.offsetFactor = factor;
            m.offsetUnits = units;
        }
    }
    const int dither = rs[D3DRS_DITHERENABLE] != FALSE ? 1 : 0;
    if (m.dither != dither) {
        enable(GL_DITHER, dither != 0);
        m.dither = dither;
    }
}

void GlPipelineState::applyTextures(const GlDeviceState& state, const GlShaderProgram::Key& key) {
    // A stage samples when its operations read the texture and one is bound.
    for (UINT i = 0; i < key.stages(); ++i) {
        // The unit keeps its old binding, as the program for this key does not read it.
        if (key.kind(i) == GlShaderProgram::NoTexture) continue;
        const unsigned target =
            state.textureKinds[i] == GlShaderProgram::TextureCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        // Target and name are compared together, as a unit has separate 2D and cube bindings.
        if (mirror_.textures[i] != state.textureNames[i] || mirror_.targets[i] != target) {
            glActiveTexture(GL_TEXTURE0 + i);
            // A unit keeps one texture per target; drop the other kind so nothing stale lingers.
            if (mirror_.targets[i] != 0 && mirror_.targets[i] != target) glBindTexture(mirror_.targets[i], 0);
            glBindTexture(target, state.textureNames[i]);
            mirror_.textures[i] = state.textureNames[i];
            mirror_.targets[i] = target;
        }
        const DWORD* s = state.fixed.stageStates(i);
        Sampler wanted;
        wanted.wrapS = wrapMode(s[D3DTSS_ADDRESSU]);
        wanted.wrapT = wrapMode(s[D3DTSS_ADDRESSV]);
        wanted.wrapR = wrapMode(s[D3DTSS_ADDRESSW]);
        wanted.minFilter = minFilter(s[D3DTSS_MINFILTER], s[D3DTSS_MIPFILTER]);
        wanted.magFilter = s[D3DTSS_MAGFILTER] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
        // Fresh entries hold 0, which is none of the values used here, so all five parameters are
        // sent the first time.
        Sampler& have = mirror_.samplers[i];
        if (have.wrapS != wanted.wrapS) glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, wanted.wrapS);
        if (have.wrapT != wanted.wrapT) glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, wanted.wrapT);
        if (have.wrapR != wanted.wrapR) glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_R, wanted.wrapR);
        if (have.minFilter != wanted.minFilter)
            glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, wanted.minFilter);
        if (have.magFilter != wanted.magFilter)
            glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, wanted.magFilter);
        have = wanted;
    }
}

// Points the attribute slots at the fields of one interleaved vertex, in the fixed order the
// format prescribes. For position, normal, diffuse and one texture set the offsets are 0, 12, 24
// and 28, making 36 bytes. The pointers are set again only when buffer, format, stride or base
// vertex changes.
void GlPipelineState::applyVertexLayout(const GlDeviceState& state, bool indexed) {
    // Has to come first: attribute pointers and the index buffer binding are stored in whichever
    // vertex array is bound.
    glBindVertexArray(vertexArray_);
    const GlVertexBuffer* buffer = state.streamBuffer;
    const DWORD fvf = state.vertexShader;
    const UINT stride = state.streamStride;
#if defined(ZARNITH_GLES)
    // OpenGL ES 3.0 draws indices without a base vertex: the pointers start at it instead.
    const UINT baseVertex = indexed ? state.baseVertexIndex : 0;
#else
    const UINT baseVertex = 0;
#endif
    if (mirror_.vertexBuffer != buffer->glName() || mirror_.fvf != fvf || mirror_.stride != stride ||
        mirror_.baseVertex != baseVertex) {
        // glVertexAttribPointer captures the buffer bound at that moment, so this must precede the
        // pointers below.
        glBindBuffer(GL_ARRAY_BUFFER, buffer->glName());
        const GLsizei s = static_cast<GLsizei>(stride);
        // With a base vertex of 100 and a stride of 36, the attributes start at byte 3600.
        size_t offset = static_cast<size_t>(baseVertex) * stride;
        auto at = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
        // Pre-transformed positions carry a fourth float, so what follows starts at byte 16
        // instead of 12.
        const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
        glEnableVertexAttribArray(GlShaderProgram::PositionSlot);
        glVertexAttribPointer(GlShaderProgram::PositionSlot, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, s, at(offset));
        offset += (rhw ? 4 : 3) * sizeof(float);
        if ((fvf & D3DFVF_NORMAL) != 0) {
            glEnableVertexAttribArray(GlShaderProgram::NormalSlot);
            glVertexAttribPointer(GlShaderProgram::NormalSlot, 3, GL_FLOAT, GL_FALSE, s, at(offset));
            offset += 3 * sizeof(float);
        } else {
            // The vertex array remembers enabled slots from the previous format, so absent
            // components must be switched off to read the defaults set in init.
            glDisableVertexAttribArray(GlShaderProgram::NormalSlot);
        }
        // Colours are 0xAARRGGBB words: B, G, R, A bytes (OpenGL ES reads them in order and
        // its programs swap red and blue).
        if ((fvf & D3DFVF_DIFFUSE) != 0) {
            glEnableVertexAttribArray(GlShaderProgram::DiffuseSlot);
            glVertexAttribPointer(GlShaderProgram::DiffuseSlot, VertexColourSize, GL_UNSIGNED_BYTE, GL_TRUE, s,
                                  at(offset));
            offset += 4;
        } else {
            glDisableVertexAttribArray(GlShaderProgram::DiffuseSlot);
        }
        if ((fvf & D3DFVF_SPECULAR) != 0) {
            glEnableVertexAttribArray(GlShaderProgram::SpecularSlot);
            glVertexAttribPointer(GlShaderProgram::SpecularSlot, VertexColourSize, GL_UNSIGNED_BYTE, GL_TRUE, s,
                                  at(offset));
            offset += 4;
        } else {
            glDisableVertexAttribArray(GlShaderProgram::SpecularSlot);
        }
        const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
        for (UINT i = 0; i < GlShaderProgram::MaxTextureSets; ++i) {
            const GLuint slot = GlShaderProgram::FirstTextureSlot + i;
            // Each set is taken as two floats. Sets beyond MaxTextureSets are not read, and slots
            // the format does not fill are disabled.
            if (i < sets) {
                glEnableVertexAttribArray(slot);
                glVertexAttribPointer(slot, 2, GL_FLOAT, GL_FALSE, s, at(offset));
                offset += 2 * sizeof(float);
            } else {
                glDisableVertexAttribArray(slot);
            }
        }
        mirror_.vertexBuffer = buffer->glName();
        mirror_.fvf = fvf;
        mirror_.stride = stride;
        mirror_.baseVertex = baseVertex;
    }
    // The index buffer is compared on its own, so switching it leaves the attribute pointers
    // untouched. A draw without indices does not look at state.indexBuffer, which may then be
    // null.
    if (indexed && mirror_.indexBuffer != state.indexBuffer->glName()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, state.indexBuffer->glName());
        mirror_.indexBuffer = state.indexBuffer->glName();
    }
}

bool GlPipelineState::prepare(const GlDeviceState& state, bool indexed) {
    if ((dirty_ & DirtyTransforms) != 0) {
        computeTransforms(state);
        // The new number makes each program's recorded version outdated, so upload sends the group
        // to whichever program draws next and to the others when they are used.
        ++versions_[GlShaderProgram::Transforms];
    }
    if ((dirty_ & DirtyLighting) != 0) {
        computeLighting(state);
        ++versions_[GlShaderProgram::Lighting];
    }
    if ((dirty_ & DirtyCombiner) != 0) {
        computeCombiner(state);
        ++versions_[GlShaderProgram::Combiner];
    }
    if ((dirty_ & DirtyCoordinates) != 0) {
        computeCoordinates(state);
        ++versions_[GlShaderProgram::Coordinates];
    }
    if ((dirty_ & DirtyRaster) != 0) applyRaster(state);
    // Cleared even if no program can be made below: the computed values and their versions are
    // kept, and the raster state is already applied, so nothing has to be marked again.
    dirty_ = 0;

    // Looked up at each draw, without a dirty flag, from the fixed state, the vertex format and
    // the kinds of the bound textures.
    const GlShaderProgram::Key key = programKeyFor(state.fixed, state.vertexShader, state.textureKinds);
    GlShaderProgram* program = programFor(key);
    if (program == nullptr) return false;
    if (mirror_.program != program->name()) {
        glUseProgram(program->name());
        mirror_.program = program->name();
    }
    // Must follow glUseProgram, or the values would go to the program used before.
    upload(*program);
    applyTextures(state, key);
    applyVertexLayout(state, indexed);
    return true;
}

}  // namespace zarnith
