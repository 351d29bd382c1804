/*
 * Answers a surface's description and pixel locks from a single SurfaceLevel, adding the usage and
 * pool that the level does not hold itself.
 */
#include "host/recording/recording_surface.h"

namespace zarnith {

RecordingSurface::RecordingSurface(RecordingDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage,
                                   D3DPOOL pool)
    : link_(device, this, pool, ResourceDescription::surface(width, height, format)), usage_(usage) {
    level_.init(width, height, format, true);
}

HRESULT RecordingSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    level_.describe(desc, D3DRTYPE_SURFACE, usage_, link_.pool());
    return S_OK;
}

// The flags are ignored, and unlike the texture and buffer locks, this one is not reported to the
// device.
HRESULT RecordingSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    return level_.lock(locked, rect);
}

HRESULT RecordingSurface::UnlockRect() { return level_.unlock(); }

}  // namespace zarnith
