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
uniform mat4 u_textureMatrix[8];

out vec4 v_diffuse;
out vec4 v_specular;

vec3 safeNormalize(vec3 v) {
    float len = length(v);
    return len > 0.0 ? v / len : vec3(0.0);
}
)";

const char* const VertexLighting = R"(
uniform vec4 u_materialDiffuse;
uniform vec4 u_materialAmbient;
uniform vec4 u_materialSpecular;
uniform vec4 u_materialEmissive;
uniform float u_materialPower;
uniform vec3 u_globalAmbient;
uniform vec4 u_lightingFlags;       // normalize normals, specular on, vertex diffuse, vertex specular
uniform vec4 u_lightDiffuse[8];
uniform vec4 u_lightSpecular[8];
uniform vec4 u_lightAmbient[8];
uniform vec4 u_lightPosition[8];    // camera space
uniform vec4 u_lightDirection[8];   // camera space, unit; w: range
uniform vec4 u_lightAttenuation[8]; // constant, linear, quadratic, falloff
uniform vec4 u_lightCone[8];        // cos(theta / 2), cos(phi / 2)
)";

// The fixed-function lighting equation per vertex, one block per enabled light:
// diffuse = emissive + ambient * (global + sum atten * spot * La) + Md * sum atten * spot * Ld * (N.L)
// specular = Ms * sum atten * spot * Ls * (N.H)^power, with H halfway to the eye.
const char* const LightingStart = R"(
void lightVertex(vec3 P, vec3 N) {
    vec4 Md = mix(u_materialDiffuse, a_diffuse, u_lightingFlags.z);
    vec4 Ms = mix(u_materialSpecular, a_specular, u_lightingFlags.w);
    vec3 ambient = u_globalAmbient;
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    vec3 toEye = -safeNormalize(P);
)";

// What one light adds once its direction L and its attenuation and spot factor f are known.
const char* const LightSum = R"(
        ambient += u_lightAmbient[@].rgb * f;
        float ndl = dot(N, L);
        if (ndl > 0.0) {
            diffuse += u_lightDiffuse[@].rgb * (ndl * f);
            if (u_lightingFlags.y > 0.5) {
                float ndh = max(dot(N, safeNormalize(toEye + L)), 0.0);
                float power = u_materialPower > 0.0 ? pow(ndh, u_materialPower) : 1.0;
                specular += u_lightSpecular[@].rgb * (power * f);
            }
        }
)";

const char* const DirectionalLight = R"(
    {
        vec3 L = -u_lightDirection[@].xyz;
        float f = 1.0;
)";

// A point or spot light out of its range adds nothing, ambient included.
const char* const PositionalLight = R"(
    {
        vec3 d = u_lightPosition[@].xyz - P;
        float dist = length(d);
        if (!(dist > u_lightDirection[@].w)) {
        vec3 L = dist > 0.0 ? d / dist : vec3(0.0);
        vec4 at = u_lightAttenuation[@];
        float f = 1.0 / max(at.x + at.y * dist + at.z * dist * dist, 1e-20);
)";

const char* const SpotCone = R"(
        float rho = dot(-L, u_lightDirection[@].xyz);
        vec2 cone = u_lightCone[@].xy;
        if (rho > cone.x) {
        } else if (rho > cone.y) {
            float s = (rho - cone.y) / (cone.x - cone.y);
            f *= at.w > 0.0 ? pow(s, at.w) : 1.0;
        } else {
            f = 0.0;
        }
)";

const char* const LightingEnd = R"(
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

// text with every '@' replaced by the number.
std::string numbered(const char* text, UINT number) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%u", number);
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '@')
            out += digits;
        else
            out += *c;
    }
    return out;
}

// The name of stage i's texture sample in the fragment program ("t0" ...).
std::string textureSampleName(UINT stage) { return numbered("t@", stage); }

// What an argument of stage i reads; a stage without a texture reads opaque white.
std::string argumentText(GlProgramKey::CombineArg arg, UINT stage, GlProgramKey::TextureKind kind) {
    switch (arg) {
        case GlProgramKey::ArgTexture:
            if (kind == GlProgramKey::NoTexture) return "vec4(1.0)";
            return textureSampleName(stage);
        case GlProgramKey::ArgDiffuse:
            return "v_diffuse";
        case GlProgramKey::ArgCurrent:
            return "current";
        case GlProgramKey::ArgFactor:
            return "u_textureFactor";
        case GlProgramKey::ArgSpecular:
        default:
            return "v_specular";
    }
}

// One operation on the components in part (".rgb" or ".a"). Arguments are never negative,
// so only the operations that can pass 1 saturate.
std::string operationText(GlProgramKey::CombineOp op, const std::string& a1, const std::string& a2, const char* part) {
    const std::string x = a1 + part, y = a2 + part;
    switch (op) {
        case GlProgramKey::SelectArg1:
            return x;
        case GlProgramKey::SelectArg2:
            return y;
        case GlProgramKey::Modulate2x:
            return "min(" + x + " * " + y + " * 2.0, 1.0)";
        case GlProgramKey::Modulate4x:
            return "min(" + x + " * " + y + " * 4.0, 1.0)";
        case GlProgramKey::Add:
            return "min(" + x + " + " + y + ", 1.0)";
        case GlProgramKey::Modulate:
        default:
            return x + " * " + y;
    }
}

std::string lightingSource(const GlProgramKey::Description& d) {
    std::string text = VertexLighting;
    text += LightingStart;
    for (UINT i = 0; i < d.lightCount; ++i) {
        const bool directional = d.lights[i] == GlProgramKey::DirectionalLight;
        text += numbered(directional ? DirectionalLight : PositionalLight, i);
        if (d.lights[i] == GlProgramKey::SpotLight) text += numbered(SpotCone, i);
        text += numbered(LightSum, i);
        text += directional ? "    }\n" : "        }\n    }\n";
    }
    text += LightingEnd;
    return text;
}

// Texture coordinates of a sampling stage: a coordinate set of the vertex, or one generated
// in camera space, then the stage's texture transform. Two-component coordinates enter the
// transform as (u, v, 1, 0), so its third row translates them; generated ones as (x, y, z, 1).
std::string coordinatesSource(const GlProgramKey::StageCoordinates& t, UINT stage) {
    std::string c;
    switch (t.source) {
        case GlProgramKey::CameraNormal:
            c = "vec4(N, 1.0)";
            break;
        case GlProgramKey::CameraPosition:
            c = "vec4(P, 1.0)";
            break;
        case GlProgramKey::CameraReflection:
            c = "reflected";
            break;
        case GlProgramKey::VertexSet:
        default:
            c = numbered("vec4(a_tex@, 1.0, 0.0)", t.set);
            break;
    }
    if (t.transformed) c = numbered("u_textureMatrix[@] * ", stage) + c;
    return numbered("    v_tex@ = ", stage) + c + ";\n";
}

std::string vertexSource(const GlProgramKey::Description& d) {
    std::string text = ProgramHeader;
    text += VertexCommon;
    if (d.lighting) text += lightingSource(d);
    bool reflects = false;
    for (UINT i = 0; i < d.stages; ++i) {
        if (d.kinds[i] == GlProgramKey::NoTexture) continue;
        text += numbered("out vec4 v_tex@;\n", i);
        reflects = reflects || d.coordinates[i].source == GlProgramKey::CameraReflection;
    }
    text += "void main() {\n";
    if (d.pretransformed) {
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
        if (d.lighting)
            text += "    if (u_lightingFlags.x > 0.5) N = safeNormalize(N);\n    lightVertex(P, N);\n";
        else
            text += "    v_diffuse = a_diffuse;\n    v_specular = a_specular;\n";
    }
    if (reflects) {
        text += "    vec3 E = safeNormalize(P);\n    vec3 n = safeNormalize(N);\n";
        text += "    vec4 reflected = vec4(E - 2.0 * dot(n, E) * n, 1.0);\n";
    }
    for (UINT i = 0; i < d.stages; ++i)
        if (d.kinds[i] != GlProgramKey::NoTexture) text += coordinatesSource(d.coordinates[i], i);
    text += "}\n";
    return text;
}

std::string fragmentSource(const GlProgramKey::Description& d) {
    std::string text = ProgramHeader;
    text += FragmentCommon;
    for (UINT i = 0; i < d.stages; ++i) {
        const GlProgramKey::TextureKind kind = d.kinds[i];
        if (kind == GlProgramKey::NoTexture) continue;
        text += numbered("in vec4 v_tex@;\n", i);
        text += numbered(kind == GlProgramKey::TextureCube ? "uniform samplerCube u_texture@;\n"
                                                           : "uniform sampler2D u_texture@;\n",
                         i);
    }
    text += "void main() {\n    vec4 current = v_diffuse;\n";
    for (UINT i = 0; i < d.stages; ++i) {
        const GlProgramKey::TextureKind kind = d.kinds[i];
        if (kind == GlProgramKey::Texture2D) text += numbered("    vec4 t@ = texture(u_texture@, v_tex@.xy);\n", i);
        if (kind == GlProgramKey::TextureCube) text += numbered("    vec4 t@ = texture(u_texture@, v_tex@.xyz);\n", i);
        const GlProgramKey::StageCombiner& c = d.combiners[i];
        const std::string colour = operationText(c.colorOp, argumentText(c.colorArg1, i, kind),
                                                 argumentText(c.colorArg2, i, kind), ".rgb");
        const std::string alpha = operationText(c.alphaOp, argumentText(c.alphaArg1, i, kind),
                                                argumentText(c.alphaArg2, i, kind), ".a");
        text += "    current = vec4(" + colour + ", " + alpha + ");\n";
    }
    if (d.specularAdd) text += "    current.rgb = min(current.rgb + v_specular.rgb, vec3(1.0));\n";
    text += "    fragColor = current;\n}\n";
    return text;
}

void compile(GLuint shader, const std::string& source) {
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
}

// The compiler's message for a shader that failed; false when it compiled.
bool compileFailed(GLuint shader, char* error, size_t errorSize) {
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return false;
    GLsizei length = 0;
    if (error != nullptr && errorSize > 0) glGetShaderInfoLog(shader, static_cast<GLsizei>(errorSize), &length, error);
    return true;
}

}  // namespace

bool GlShaderProgram::build(const Key& key, char* error, size_t errorSize) {
    start(key);
    return finish(error, errorSize);
}

void GlShaderProgram::start(const Key& key) {
    destroy();
    const GlProgramKey::Description description = key.describe();
    vertex_ = glCreateShader(GL_VERTEX_SHADER);
    fragment_ = glCreateShader(GL_FRAGMENT_SHADER);
    compile(vertex_, vertexSource(description));
    compile(fragment_, fragmentSource(description));
    pending_ = glCreateProgram();
    glAttachShader(pending_, vertex_);
    glAttachShader(pending_, fragment_);
    glLinkProgram(pending_);
    key_ = key;
}

bool GlShaderProgram::finish(char* error, size_t errorSize) {
    if (error != nullptr && errorSize > 0) error[0] = '\0';
    const GLuint program = pending_;
    if (program == 0) return name_ != 0;
    pending_ = 0;
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    bool ok = linked == GL_TRUE;
    if (!ok && !compileFailed(vertex_, error, errorSize) && !compileFailed(fragment_, error, errorSize)) {
        GLsizei length = 0;
        if (error != nullptr && errorSize > 0)
            glGetProgramInfoLog(program, static_cast<GLsizei>(errorSize), &length, error);
    }
    glDeleteShader(vertex_);
    glDeleteShader(fragment_);
    vertex_ = fragment_ = 0;
    if (!ok) {
        glDeleteProgram(program);
        key_ = Key{};
        return false;
    }

    const GlProgramKey::Description description = key_.describe();
    name_ = program;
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
    l.lightingFlags = at("u_lightingFlags");
    l.lightDiffuse = at("u_lightDiffuse");
    l.lightSpecular = at("u_lightSpecular");
    l.lightAmbient = at("u_lightAmbient");
    l.lightPosition = at("u_lightPosition");
    l.lightDirection = at("u_lightDirection");
    l.lightAttenuation = at("u_lightAttenuation");
    l.lightCone = at("u_lightCone");
    l.textureFactor = at("u_textureFactor");
    l.textureMatrix = at("u_textureMatrix");
    // Stage i samples texture unit i.
    glUseProgram(program);
    for (UINT i = 0; i < description.stages; ++i) {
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
    if (pending_ != 0) glDeleteProgram(pending_);
    if (vertex_ != 0) glDeleteShader(vertex_);
    if (fragment_ != 0) glDeleteShader(fragment_);
    pending_ = vertex_ = fragment_ = 0;
    key_ = Key{};
    locations_ = Locations{};
    for (uint32_t& version : versions) version = 0;
}

}  // namespace zarnith
