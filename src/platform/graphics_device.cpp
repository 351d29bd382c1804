#include "platform/graphics_device.h"

namespace zarnith {

namespace {

constexpr DWORD KnownFlags = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                             D3DFVF_TEXCOUNT_MASK;
constexpr DWORD MaxTextureSets = 8;

}  // namespace

// 0 answers a format this platform cannot lay out (an unknown flag, a position kind other than
// XYZ or XYZRHW, more than eight texture sets), so callers can refuse it.
UINT fvfVertexSize(DWORD fvf) {
    if ((fvf & ~KnownFlags) != 0) return 0;
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0:
        break;
    case D3DFVF_XYZ:
        size += 3 * sizeof(float);
        break;
    case D3DFVF_XYZRHW:
        size += 4 * sizeof(float);
        break;
    default:
        return 0;
    }
    if ((fvf & D3DFVF_NORMAL) != 0) size += 3 * sizeof(float);
    if ((fvf & D3DFVF_DIFFUSE) != 0) size += sizeof(D3DCOLOR);
    if ((fvf & D3DFVF_SPECULAR) != 0) size += sizeof(D3DCOLOR);
    const DWORD textureSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (textureSets > MaxTextureSets) return 0;
    size += textureSets * 2 * sizeof(float);
    return size;
}

}  // namespace zarnith
