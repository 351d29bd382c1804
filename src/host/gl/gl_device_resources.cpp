// The OpenGL device's resources: creating textures, cube textures and buffers, and what the
// device forgets of a resource when it is destroyed.
#include "host/gl/gl_device.h"

#include "host/resource_rules.h"

#include "host/gl/gl_cube_texture.h"
#include "host/gl/gl_index_buffer.h"
#include "host/gl/gl_texture.h"
#include "host/gl/gl_vertex_buffer.h"

#include <new>

namespace zarnith {

void GlDevice::resourceCreated(D3DPOOL pool) {
    ++liveResources_;
    if (pool == D3DPOOL_DEFAULT) ++liveDefaultPool_;
}

// Called when a resource goes, so the address serves only to find and clear the plain pointers
// that the device state holds to it. The pool must be the one passed to resourceCreated, or the
// count of default-pool resources drifts from what is alive.
void GlDevice::resourceDestroyed(IDirect3DResource8* resource, D3DPOOL pool) {
    --liveResources_;
    if (pool == D3DPOOL_DEFAULT) --liveDefaultPool_;
    // One texture may be bound at several stages, so forgetTexture answers with a mask of one bit
    // per stage. A mask of 5 (binary 101) clears the names and kinds of stages 0 and 2 and leaves
    // the other stages as they were.
    const DWORD unbound = state_.fixed.forgetTexture(resource);
    for (DWORD stage = 0; stage < D3DTEXTURESTAGES; ++stage) {
        if ((unbound & (1u << stage)) == 0) continue;
        state_.textureNames[stage] = 0;
        state_.textureKinds[stage] = GlShaderProgram::NoTexture;
    }
    // The stride goes with the buffer, so no later draw finds a stride without a stream.
    if (state_.streamBuffer != nullptr && static_cast<IDirect3DResource8*>(state_.streamBuffer) == resource) {
        state_.streamBuffer = nullptr;
        state_.streamStride = 0;
    }
    if (state_.indexBuffer != nullptr && static_cast<IDirect3DResource8*>(state_.indexBuffer) == resource)
        state_.indexBuffer = nullptr;
}

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture) {
    // The result is nulled before the other checks, so each failure after this one leaves the
    // caller a null pointer.
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Arguments are judged before the context is touched, so a bad call gives D3DERR_INVALIDCALL
    // even while the context cannot be made current.
    if (!textureArgumentsValid(width, height, levels, usage, format, pool, maxTextureSize_, maxTextureSize_))
        return D3DERR_INVALIDCALL;
    if (!current()) return D3DERR_DEVICELOST;
    GlTexture* made = new (std::nothrow) GlTexture(this, width, height, levels, usage, format, pool);
    if (made == nullptr) return E_OUTOFMEMORY;
    // An allocated object may still have failed to set itself up. It is then given up through
    // Release, as its holder would do, and never reaches the caller.
    if (!made->valid()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *texture = made;
    return S_OK;
}

HRESULT GlDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture8** texture) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // A cube's faces are square, so one edge is checked against one limit.
    if (!cubeTextureArgumentsValid(edge, levels, usage, format, pool, maxTextureSize_)) return D3DERR_INVALIDCALL;
    if (!current()) return D3DERR_DEVICELOST;
    GlCubeTexture* made = new (std::nothrow) GlCubeTexture(this, edge, levels, usage, format, pool);
    if (made == nullptr) return E_OUTOFMEMORY;
    if (!made->valid()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *texture = made;
    return S_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) {
    if (buffer == nullptr) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (!vertexBufferArgumentsValid(length, usage, fvf, pool)) return D3DERR_INVALIDCALL;
    // A length can be well formed and still exceed what the device takes; that is reported as a
    // lack of video memory, before the context is made current or anything is allocated.
    if (length > MaxDeviceBufferLength) return D3DERR_OUTOFVIDEOMEMORY;
    if (!current()) return D3DERR_DEVICELOST;
    GlVertexBuffer* made = new (std::nothrow) GlVertexBuffer(this, length, usage, fvf, pool);
    if (made == nullptr) return E_OUTOFMEMORY;
    if (!made->valid()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *buffer = made;
    return S_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer) {
    if (buffer == nullptr) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (!indexBufferArgumentsValid(length, usage, format, pool)) return D3DERR_INVALIDCALL;
    // The same limit as for vertex buffers, with the same answer.
    if (length > MaxDeviceBufferLength) return D3DERR_OUTOFVIDEOMEMORY;
    if (!current()) return D3DERR_DEVICELOST;
    GlIndexBuffer* made = new (std::nothrow) GlIndexBuffer(this, length, usage, format, pool);
    if (made == nullptr) return E_OUTOFMEMORY;
    if (!made->valid()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *buffer = made;
    return S_OK;
}

}  // namespace zarnith
