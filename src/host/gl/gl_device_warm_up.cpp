// The OpenGL device's warm-up while it is made: every program of the data folder's program
// set compiled, and one tiny triangle drawn with each of its draw shapes, so that the driver
// has built its own code for each before the game's first frame (see GlDrawShape). All of it
// goes through the device's own calls; afterwards the device is as freshly made: default
// states, nothing bound, the back buffer black with the far depth.
#include "host/gl/gl_device.h"

#include "host/gl/gl_program_set.h"
#include "host/run_log.h"

#include <cstring>
#include <memory>
#include <new>

namespace zarnith {

namespace {

// The largest vertex a format describes: position with rhw, normal, two colours, eight sets.
constexpr UINT MaxVertexBytes = 4 * 4 + 3 * 4 + 2 * 4 + 8 * 2 * 4;
// Warm-up textures: 4 x 4 (one block of a compressed format), or 12 (three blocks) where the
// game's texture is not a power of two, with or without mip levels.
constexpr UINT WarmTextureSize = 4;
constexpr UINT WarmOtherSize = 12;
constexpr UINT WarmTextureLevels = 3;
constexpr UINT MaxWarmTextures = 32;

// Three vertices of format fvf covering the whole target: untransformed ones with the
// device's identity transforms, pre-transformed ones in pixels. Colours are opaque white.
void fillTriangle(BYTE* out, DWORD fvf, UINT width, UINT height) {
    const UINT size = fvfVertexSize(fvf);
    std::memset(out, 0, size * 3);
    const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float corners[3][4] = {{-1.0f, -1.0f, 0.5f, 1.0f}, {3.0f, -1.0f, 0.5f, 1.0f}, {-1.0f, 3.0f, 0.5f, 1.0f}};
    const float pixels[3][4] = {{0.0f, 0.0f, 0.5f, 1.0f}, {2.0f * w, 0.0f, 0.5f, 1.0f}, {0.0f, 2.0f * h, 0.5f, 1.0f}};
    for (UINT v = 0; v < 3; ++v) {
        BYTE* vertex = out + v * size;
        std::memcpy(vertex, rhw ? pixels[v] : corners[v], (rhw ? 4 : 3) * sizeof(float));
        UINT offset = (rhw ? 4 : 3) * sizeof(float) + ((fvf & D3DFVF_NORMAL) != 0 ? 3 * sizeof(float) : 0);
        const D3DCOLOR white = 0xFFFFFFFFu;
        if ((fvf & D3DFVF_DIFFUSE) != 0) {
            std::memcpy(vertex + offset, &white, sizeof(white));
            offset += sizeof(white);
        }
        if ((fvf & D3DFVF_SPECULAR) != 0) std::memcpy(vertex + offset, &white, sizeof(white));
    }
}

}  // namespace

void GlDevice::compileProgramSet() {
    std::unique_ptr<GlProgramSet> set(new (std::nothrow) GlProgramSet);
    if (set == nullptr) return;
    UINT skipped = 0;
    if (!set->load(GlProgramSet::FileName, &skipped)) return;
    if (skipped > 0)
        logInfo("%s: %u lines are not draw shapes of this version, skipped", GlProgramSet::FileName, skipped);
    const UINT built = pipeline_.precompile(*set);
    const UINT drawn = drawShapes(*set);
    logInfo("compiled %u programs and drew %u of the %u draw shapes of %s", built, drawn, set->size(),
            GlProgramSet::FileName);
}

UINT GlDevice::drawShapes(const GlProgramSet& set) {
    struct Warm {
        GlDrawShape::Texture desc;
        IDirect3DBaseTexture8* texture;
    };
    Warm textures[MaxWarmTextures] = {};
    UINT textureCount = 0;
    auto textureFor = [&](const GlDrawShape::Texture& desc) -> IDirect3DBaseTexture8* {
        for (UINT i = 0; i < textureCount; ++i)
            if (textures[i].desc == desc) return textures[i].texture;
        if (textureCount == MaxWarmTextures) return nullptr;
        const UINT levels = desc.mipmapped != 0 ? WarmTextureLevels : 1;
        const D3DFORMAT format = static_cast<D3DFORMAT>(desc.format);
        const UINT width = (desc.powerOfTwo & GlDrawShape::PowerOfTwoWidth) != 0 ? WarmTextureSize : WarmOtherSize;
        const UINT height = (desc.powerOfTwo & GlDrawShape::PowerOfTwoHeight) != 0 ? WarmTextureSize : WarmOtherSize;
        IDirect3DBaseTexture8* made = nullptr;
        if (desc.kind == GlProgramKey::TextureCube) {
            IDirect3DCubeTexture8* cube = nullptr;
            if (SUCCEEDED(CreateCubeTexture(width, levels, 0, format, D3DPOOL_MANAGED, &cube))) made = cube;
        } else {
            IDirect3DTexture8* flat = nullptr;
            if (SUCCEEDED(CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &flat))) made = flat;
        }
        if (made != nullptr) textures[textureCount++] = Warm{desc, made};
        return made;
    };

    IDirect3DVertexBuffer8* buffer = nullptr;
    if (FAILED(
            CreateVertexBuffer(3 * MaxVertexBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer)))
        return 0;
    UINT drawn = 0;
    for (UINT i = 0; i < set.size(); ++i) {
        const GlDrawShape& shape = set[i];
        const UINT vertexSize = fvfVertexSize(shape.fvf());
        if (vertexSize == 0 || vertexSize > MaxVertexBytes) continue;
        resetStates();
        shape.apply(state_.fixed);
        // Culling happens before the driver's per-pixel code; the triangle must reach it.
        state_.fixed.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        bool bound = true;
        for (UINT stage = 0; stage < shape.stages() && bound; ++stage) {
            if (shape.texture(stage).kind == GlProgramKey::NoTexture) continue;
            IDirect3DBaseTexture8* texture = textureFor(shape.texture(stage));
            bound = texture != nullptr && SUCCEEDED(SetTexture(stage, texture));
        }
        BYTE* vertices = nullptr;
        if (!bound || FAILED(buffer->Lock(0, 0, &vertices, D3DLOCK_DISCARD))) continue;
        fillTriangle(vertices, shape.fvf(), params_.BackBufferWidth, params_.BackBufferHeight);
        buffer->Unlock();
        SetStreamSource(0, buffer, vertexSize);
        SetVertexShader(shape.fvf());
        BeginScene();
        if (SUCCEEDED(DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1))) ++drawn;
        EndScene();
    }
    for (UINT i = 0; i < textureCount; ++i) textures[i].texture->Release();
    buffer->Release();
    resetStates();
    DWORD clear = D3DCLEAR_TARGET;
    if (depthBuffer_ != 0) clear |= D3DCLEAR_ZBUFFER;
    if (hasStencil_) clear |= D3DCLEAR_STENCIL;
    Clear(0, nullptr, clear, 0x00000000u, 1.0f, 0);
    pipeline_.forgetGlState();
    return drawn;
}

}  // namespace zarnith
