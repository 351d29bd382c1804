// Creation rules both devices apply to a resource's pool and usage.
#pragma once

#include "platform/graphics_device.h"

namespace zarnith {

inline bool validPool(D3DPOOL pool) { return pool <= D3DPOOL_SCRATCH; }

// Render targets and depth surfaces live in the default pool; a managed resource cannot be
// dynamic.
inline bool usageFitsPool(DWORD usage, D3DPOOL pool) {
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0 && pool != D3DPOOL_DEFAULT) return false;
    if ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED) return false;
    return true;
}

}  // namespace zarnith
