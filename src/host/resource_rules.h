// The argument rules both graphics devices apply when a resource is made, a vertex format is
// set or present parameters are taken, so the recording device the tests run on refuses
// exactly what the OpenGL device refuses. Limits that differ between devices (the largest
// texture, cube support) come from the device's caps and are checked by the device itself.
#pragma once

#include "host/storage/surface_level.h"
#include "platform/graphics_device.h"
#include "platform/pixel_converter.h"

namespace zarnith {

// Larger buffers than this are refused as the video memory a device would not have.
constexpr UINT MaxDeviceBufferLength = 64u << 20;

// What both devices take of present parameters before their own size and format checks: one
// back buffer (each device draws to a single one), no multisampling, a known swap effect.
inline bool presentArgumentsValid(const D3DPRESENT_PARAMETERS& params) {
    return params.BackBufferCount <= 1 && params.MultiSampleType == D3DMULTISAMPLE_NONE &&
           params.SwapEffect >= D3DSWAPEFFECT_DISCARD && params.SwapEffect <= D3DSWAPEFFECT_COPY;
}

inline bool validPool(D3DPOOL pool) { return pool <= D3DPOOL_SCRATCH; }

// Render targets and depth surfaces live in the default pool; a managed resource cannot be
// dynamic.
inline bool usageFitsPool(DWORD usage, D3DPOOL pool) {
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0 && pool != D3DPOOL_DEFAULT) return false;
    if ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED) return false;
    return true;
}

// Textures, cube textures and buffers are sampled or read only: a device draws into its back
// buffer alone, so no resource is made as a render target or depth surface.
inline bool usageFitsResource(DWORD usage, D3DPOOL pool) {
    return validPool(pool) && usageFitsPool(usage, pool) &&
           (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == 0;
}

// A vertex format a device can lay out: known flags, one position kind at most, no more
// texture sets than a vertex carries.
inline bool vertexFormatLaidOut(DWORD fvf) { return fvfVertexSize(fvf) != 0; }

// A vertex format a device can draw with: laid out and with a position.
inline bool vertexFormatDrawable(DWORD fvf) { return vertexFormatLaidOut(fvf) && (fvf & D3DFVF_POSITION_MASK) != 0; }

inline bool textureArgumentsValid(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  UINT maxWidth, UINT maxHeight) {
    return width != 0 && height != 0 && width <= maxWidth && height <= maxHeight &&
           levels <= PixelConverter::fullChain(width, height) && usageFitsResource(usage, pool) &&
           SurfaceLevel::isTextureFormat(format);
}

inline bool cubeTextureArgumentsValid(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      UINT maxEdge) {
    return textureArgumentsValid(edge, edge, levels, usage, format, pool, maxEdge, maxEdge);
}

// Format 0 is a buffer of plain bytes. Lengths above MaxDeviceBufferLength pass here: a device
// refuses them as out of memory.
inline bool vertexBufferArgumentsValid(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
    return length != 0 && (fvf == 0 || (vertexFormatLaidOut(fvf) && length >= fvfVertexSize(fvf))) &&
           usageFitsResource(usage, pool);
}

inline bool indexBufferArgumentsValid(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    return (format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32) && length >= (format == D3DFMT_INDEX32 ? 4u : 2u) &&
           usageFitsResource(usage, pool);
}

}  // namespace zarnith
