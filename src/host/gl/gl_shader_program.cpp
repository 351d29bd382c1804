#include "host/gl/gl_shader_program.h"

#include "host/gl/gl_api.h"

#include <cstdio>
#include <string>

namespace zarnith {

namespace {

// The first lines of every program: GLSL 3.30 core on the desktop; GLSL ES 3.00 in the browser,
// at full float precision, with vertex colours read in byte order (B, G, R, A) and swapped.
#if defined(ZARNITH_GLES)
const char* const ProgramHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n#define VERTEX_COLOUR(c) ((c).bgra)\n";
#else
const char* const ProgramHeader = "#version 330 core\n#define VERTEX_COLOUR(c) (c)\n";
#endif

// Camera space is left-handed like the rest of the game: the eye at the origin looking
// along +z. Matrices arrive as the platform stores them (row-major, row vectors); read by
// OpenGL as column-major they are transposed, so M * v here is v * M there.
const char* const VertexCommon = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuseBytes;
layout(location = 3) in vec4 a_specularBytes;
#define a_diffuse VERTEX_COLOUR(a_diffuseBytes)
#define a_specular VERTEX_COLOUR(a_specularBytes)
layout(location = 4) in vec2 a_tex0;
layout(location = 5) in vec2 a_tex1;
layout(location = 6) in vec2 a_tex2;
layout(location = 7) in vec2 a_tex3;
layout(location = 8) in vec2 a_tex4;
layout(location = 9) in vec2 a_tex5;
layout(location = 10) in vec2 a_tex6;
layout(location = 11) in vec2 a_tex7;

uniform mat4 u_worldView;
uniform mat4 u_projection;
uniform mat4 u_normalMatrix;
uniform vec4 u_viewport;          // 2 / width, 2 / height, pixel shift
uniform vec4 u_textureSource[8];  // coordinate set, generation mode, transform count
uniform mat4 u_textureMatrix[8];

out vec4 v_diffuse;
out vec4 v_specular;

vec3 safeNormalize(vec3 v) {
    float len = length(v);
    return len > 0.0 ? v / len : vec3(0.0);
}

// Texture coordinates of a stage: a coordinate set of the vertex, or one generated in
// camera space, then the stage's texture transform. Two-component coordinates enter the
// transform as (u, v, 1, 0), so its third row translates them; generated ones as (x, y, z, 1).
vec4 stageCoordinates(int stage, vec3 P, vec3 N) {
    vec4 source = u_textureSource[stage];
    int mode = int(source.y + 0.5);
    vec4 c;
    if (mode == 1) {
        c = vec4(N, 1.0);
    } else if (mode == 2) {
        c = vec4(P, 1.0);
    } else if (mode == 3) {
        vec3 E = safeNormalize(P);
        vec3 n = safeNormalize(N);
        c = vec4(E - 2.0 * dot(n, E) * n, 1.0);
    } else {
        vec2 sets[8] = vec2[8](a_tex0, a_tex1, a_tex2, a_tex3, a_tex4, a_tex5, a_tex6, a_tex7);
        c = vec4(sets[int(source.x + 0.5)], 1.0, 0.0);
    }
    if (source.z > 0.5) c = u_textureMatrix[stage] * c;
    return c;
}
)";

const char* const VertexLighting = R"(
uniform vec4 u_materialDiffuse;
uniform vec4 u_materialAmbient;
uniform vec4 u_materialSpecular;
uniform vec4 u_materialEmissive;
uniform float u_materialPower;
uniform vec3 u_globalAmbient;
uniform int u_lightCount;
uniform vec4 u_lightingFlags;       // normalize normals, specular on, vertex diffuse, vertex specular
uniform vec4 u_lightDiffuse[8];
uniform vec4 u_lightSpecular[8];
uniform vec4 u_lightAmbient[8];
uniform vec4 u_lightPosition[8];    // camera space; w: 1 point, 2 spot, 3 directional
uniform vec4 u_lightDirection[8];   // camera space, unit; w: range
uniform vec4 u_lightAttenuation[8]; // constant, linear, quadratic, falloff
uniform vec4 u_lightCone[8];        // cos(theta / 2), cos(phi / 2)

// The fixed-function lighting equation per vertex:
// diffuse = emissive + ambient * (global + sum atten * spot * La) + Md * sum atten * spot * Ld * (N.L)
// specular = Ms * sum atten * spot * Ls * (N.H)^power, with H halfway to the eye.
void lightVertex(vec3 P, vec3 N) {
    vec4 Md = mix(u_materialDiffuse, a_diffuse, u_lightingFlags.z);
    vec4 Ms = mix(u_materialSpecular, a_specular, u_lightingFlags.w);
    vec3 ambient = u_globalAmbient;
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    vec3 toEye = -safeNormalize(P);
    for (int i = 0; i < 8; ++i) {
        if (i >= u_lightCount) break;
        vec4 position = u_lightPosition[i];
        vec4 direction = u_lightDirection[i];
        vec3 L;
        float f = 1.0;
        if (position.w > 2.5) {
            L = -direction.xyz;
        } else {
            vec3 d = position.xyz - P;
            float dist = length(d);
            if (dist > direction.w) continue;
            L = dist > 0.0 ? d / dist : vec3(0.0);
            vec4 at = u_lightAttenuation[i];
            f = 1.0 / max(at.x + at.y * dist + at.z * dist * dist, 1e-20);
            if (position.w > 1.5) {
                float rho = dot(-L, direction.xyz);
                vec2 cone = u_lightCone[i].xy;
                if (rho > cone.x) {
                } else if (rho > cone.y) {
                    float s = (rho - cone.y) / (cone.x - cone.y);
                    f *= at.w > 0.0 ? pow(s, at.w) : 1.0;
                } else {
                    f = 0.0;
                }
            }
        }
        ambient += u_lightAmbient[i].rgb * f;
        float ndl = dot(N, L);
        if (ndl > 0.0) {
            diffuse += u_lightDiffuse[i].rgb * (ndl * f);
            if (u_lightingFlags.y > 0.5) {
                float ndh = max(dot(N, safeNormalize(toEye + L)), 0.0);
                float power = u_materialPower > 0.0 ? pow(ndh, u_materialPower) : 1.0;
                specular += u_lightSpecular[i].rgb * (power * f);
            }
        }
    }
    v_diffuse = vec4(clamp(u_materialEmissive.rgb + u_materialAmbient.rgb * ambient + Md.rgb * diffuse, 0.0, 1.0),
                     clamp(Md.a, 0.0, 1.0));
    v_specular = vec4(clamp(Ms.rgb * specular, 0.0, 1.0), 0.0);
}
)";

const char* const FragmentCommon = R"(
in vec4 v_diffuse;
in vec4 v_specular;
out vec4 fragColor;

uniform vec4 u_textureFactor;
)";

// The name of stage i's texture sample in the fragment program ("t0" ...).
std::string textureSampleName(UINT stage) {
    char name[16];
    std::snprintf(name, sizeof(name), "t%u", stage);
    return name;
}

// What an argument of stage i reads; a stage without a texture reads opaque white.
std::string argumentText(GlShaderProgram::CombineArg arg, UINT stage, GlShaderProgram::TextureKind kind) {
    switch (arg) {
        case GlShaderProgram::ArgTexture:
            if (kind == GlShaderProgram::NoTexture) return "vec4(1.0)";
            return textureSampleName(stage);
        case GlShaderProgram::ArgDiffuse:
            return "v_diffuse";
        case GlShaderProgram::ArgCurrent:
            return "current";
        case GlShaderProgram::ArgFactor:
            return "u_textureFactor";
        case GlShaderProgram::ArgSpecular:
        default:
            return "v_specular";
    }
}

// One operation on the components in part (".rgb" or ".a"). Arguments are never negative,
// so only the operations that can pass 1 saturate.
std::string operationText(GlShaderProgram::CombineOp op, const std::string& a1, const std::string& a2,
                          const char* part) {
    const std::string x = a1 + part, y = a2 + part;
    switch (op) {
        case GlShaderProgram::SelectArg1:
            return x;
        case GlShaderProgram::SelectArg2:
            return y;
        case GlShaderProgram::Modulate2x:
            return "min(" + x + " * " + y + " * 2.0, 1.0)";
        case GlShaderProgram::Modulate4x:
            return "min(" + x + " * " + y + " * 4.0, 1.0)";
        case GlShaderProgram::Add:
            return "min(" + x + " + " + y + ", 1.0)";
        case GlShaderProgram::Modulate:
        default:
            return x + " * " + y;
    }
}

void append(std::string& text, const char* format, UINT value) {
    char line[160];
    std::snprintf(line, sizeof(line), format, value, value, value, value);
    text += line;
}

std::string vertexSource(const GlShaderProgram::Key& key) {
    const UINT stages = key.stages();
    std::string text = ProgramHeader;
    text += VertexCommon;
    const bool lighting = key.lighting();
    if (lighting) text += VertexLighting;
    for (UINT i = 0; i < stages; ++i) append(text, "out vec4 v_tex%u;\n", i);
    text += "void main() {\n";
    if (key.pretransformed()) {
        // Pixels with y down; the pixel shift puts pixel centres where the original platform
        // has them. 1 / rhw restores w for perspective-correct interpolation.
        text += R"(
    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 p = (a_position.xy + vec2(u_viewport.z)) * u_viewport.xy;
    gl_Position = vec4((p.x - 1.0) * w, (1.0 - p.y) * w, (2.0 * a_position.z - 1.0) * w, w);
    vec3 P = vec3(0.0);
    vec3 N = vec3(0.0);
    v_diffuse = a_diffuse;
    v_specular = a_specular;
)";
    } else {
        // Depth runs 0..1 in clip space here; OpenGL's -1..1 gets z' = 2z - w.
        text += R"(
    vec4 camera = u_worldView * vec4(a_position.xyz, 1.0);
    vec3 P = camera.xyz;
    vec3 N = (u_normalMatrix * vec4(a_normal, 0.0)).xyz;
    vec4 clip = u_projection * camera;
    gl_Position = vec4(clip.xy, 2.0 * clip.z - clip.w, clip.w);
)";
        if (lighting)
            text += "    if (u_lightingFlags.x > 0.5) N = safeNormalize(N);\n    lightVertex(P, N);\n";
        else
            text += "    v_diffuse = a_diffuse;\n    v_specular = a_specular;\n";
    }
    for (UINT i = 0; i < stages; ++i) append(text, "    v_tex%u = stageCoordinates(%u, P, N);\n", i);
    text += "}\n";
    return text;
}

std::string fragmentSource(const GlShaderProgram::Key& key) {
    const UINT stages = key.stages();
    std::string text = ProgramHeader;
    text += FragmentCommon;
    for (UINT i = 0; i < stages; ++i) {
        append(text, "in vec4 v_tex%u;\n", i);
        const GlShaderProgram::TextureKind kind = key.kind(i);
        if (kind == GlShaderProgram::Texture2D) append(text, "uniform sampler2D u_texture%u;\n", i);
        if (kind == GlShaderProgram::TextureCube) append(text, "uniform samplerCube u_texture%u;\n", i);
    }
    text += "void main() {\n    vec4 current = v_diffuse;\n";
    for (UINT i = 0; i < stages; ++i) {
        const GlShaderProgram::TextureKind kind = key.kind(i);
        if (kind == GlShaderProgram::Texture2D) append(text, "    vec4 t%u = texture(u_texture%u, v_tex%u.xy);\n", i);
        if (kind == GlShaderProgram::TextureCube) append(text, "    vec4 t%u = texture(u_texture%u, v_tex%u.xyz);\n", i);
        const GlShaderProgram::StageCombiner c = key.combiner(i);
        const std::string colour = operationText(c.colorOp, argumentText(c.colorArg1, i, kind),
                                                 argumentText(c.colorArg2, i, kind), ".rgb");
        const std::string alpha = operationText(c.alphaOp, argumentText(c.alphaArg1, i, kind),
                                                argumentText(c.alphaArg2, i, kind), ".a");
        text += "    current = vec4(" + colour + ", " + alpha + ");\n";
    }
    if (key.specularAdd()) text += "    current.rgb = min(current.rgb + v_specular.rgb, vec3(1.0));\n";
    text += "    fragColor = current;\n}\n";
    return text;
}

bool compile(GLuint shader, const std::string& source, char* error, size_t errorSize) {
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLsizei length = 0;
    if (error != nullptr && errorSize > 0) glGetShaderInfoLog(shader, static_cast<GLsizei>(errorSize), &length, error);
    return false;
}

constexpr uint32_t FieldBits = 3;
constexpr uint32_t FieldMask = (1u << FieldBits) - 1;

uint32_t field(uint32_t value, UINT index) { return (value & FieldMask) << (FieldBits * index); }
uint32_t fieldOf(uint32_t packed, UINT index) { return (packed >> (FieldBits * index)) & FieldMask; }

}  // namespace

GlShaderProgram::Key::Key(bool pretransformed, bool lighting, UINT stages, const TextureKind* kinds,
                          const StageCombiner* combiners, bool specularAdd) {
    if (stages > MaxStages) stages = MaxStages;
    shape_ = (pretransformed ? 1u : 0u) | (lighting && !pretransformed ? 2u : 0u) | (stages << 2) |
             (specularAdd ? 1u << 22 : 0u);
    for (UINT i = 0; i < stages; ++i) {
        shape_ |= (static_cast<uint32_t>(kinds[i]) & 3u) << (6 + 2 * i);
        const StageCombiner& c = combiners[i];
        combiners_[i] = field(c.colorOp, 0) | field(c.colorArg1, 1) | field(c.colorArg2, 2) | field(c.alphaOp, 3) |
                        field(c.alphaArg1, 4) | field(c.alphaArg2, 5);
    }
}

GlShaderProgram::StageCombiner GlShaderProgram::Key::combiner(UINT stage) const {
    const uint32_t packed = stage < MaxStages ? combiners_[stage] : 0;
    StageCombiner c;
    c.colorOp = static_cast<CombineOp>(fieldOf(packed, 0));
    c.colorArg1 = static_cast<CombineArg>(fieldOf(packed, 1));
    c.colorArg2 = static_cast<CombineArg>(fieldOf(packed, 2));
    c.alphaOp = static_cast<CombineOp>(fieldOf(packed, 3));
    c.alphaArg1 = static_cast<CombineArg>(fieldOf(packed, 4));
    c.alphaArg2 = static_cast<CombineArg>(fieldOf(packed, 5));
    return c;
}

bool GlShaderProgram::build(const Key& key, char* error, size_t errorSize) {
    destroy();
    if (error != nullptr && errorSize > 0) error[0] = '\0';
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    bool ok = compile(vertex, vertexSource(key), error, errorSize) &&
              compile(fragment, fragmentSource(key), error, errorSize);
    GLuint program = 0;
    if (ok) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            GLsizei length = 0;
            if (error != nullptr && errorSize > 0)
                glGetProgramInfoLog(program, static_cast<GLsizei>(errorSize), &length, error);
            glDeleteProgram(program);
            program = 0;
            ok = false;
        }
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!ok) return false;

    name_ = program;
    key_ = key;
    Locations& l = locations_;
    auto at = [program](const char* uniform) { return glGetUniformLocation(program, uniform); };
    l.worldView = at("u_worldView");
    l.projection = at("u_projection");
    l.normalMatrix = at("u_normalMatrix");
    l.viewport = at("u_viewport");
    l.materialDiffuse = at("u_materialDiffuse");
    l.materialAmbient = at("u_materialAmbient");
    l.materialSpecular = at("u_materialSpecular");
    l.materialEmissive = at("u_materialEmissive");
    l.materialPower = at("u_materialPower");
    l.globalAmbient = at("u_globalAmbient");
    l.lightCount = at("u_lightCount");
    l.lightingFlags = at("u_lightingFlags");
    l.lightDiffuse = at("u_lightDiffuse");
    l.lightSpecular = at("u_lightSpecular");
    l.lightAmbient = at("u_lightAmbient");
    l.lightPosition = at("u_lightPosition");
    l.lightDirection = at("u_lightDirection");
    l.lightAttenuation = at("u_lightAttenuation");
    l.lightCone = at("u_lightCone");
    l.textureFactor = at("u_textureFactor");
    l.textureSource = at("u_textureSource");
    l.textureMatrix = at("u_textureMatrix");
    // Stage i samples texture unit i.
    glUseProgram(program);
    for (UINT i = 0; i < key.stages(); ++i) {
        char uniform[32];
        std::snprintf(uniform, sizeof(uniform), "u_texture%u", i);
        const GLint location = at(uniform);
        if (location >= 0) glUniform1i(location, static_cast<GLint>(i));
    }
    for (uint32_t& version : versions) version = 0;
    return true;
}

void GlShaderProgram::destroy() {
    if (name_ != 0) glDeleteProgram(name_);
    name_ = 0;
    key_ = Key{};
    locations_ = Locations{};
    for (uint32_t& version : versions) version = 0;
}

}  // namespace zarnith
