/*
 * Holds a texture as a row of SurfaceLevel objects, largest first, and forwards description and
 * lock calls to the one asked for. Locks and unlocks are also reported to the device, with the
 * level number where the buffers pass their offset.
 */
#include "host/recording/recording_texture.h"

#include "host/recording/recording_device.h"
#include "platform/pixel_converter.h"

namespace zarnith {

RecordingTexture::RecordingTexture(RecordingDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                                   D3DFORMAT format, D3DPOOL pool)
    : link_(device, this, pool,
            ResourceDescription::texture(width, height, levels == 0 ? PixelConverter::fullChain(width, height) : levels,
                                         format)),
      usage_(usage) {
    // The initializer list worked out the same count for the description, but the parameter still
    // holds 0 here.
    if (levels == 0) levels = PixelConverter::fullChain(width, height);
    levels_.resize(levels);
    for (SurfaceLevel& level : levels_) {
        level.init(width, height, format);
        // Each side halves on its own and stops at 1, so 8x2 goes on as 4x1, 2x1 and 1x1.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

HRESULT RecordingTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (desc == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
    levels_[level].describe(desc, D3DRTYPE_SURFACE, usage_, link_.pool());
    return S_OK;
}

HRESULT RecordingTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // A level outside the chain is refused without touching levels_, yet the refusal is still
    // logged.
    const HRESULT result = level < levels_.size() ? levels_[level].lock(locked, rect) : D3DERR_INVALIDCALL;
    link_.device()->logLock(DeviceOp::LockTexture, this, level, 0, flags, 0, result);
    return result;
}

HRESULT RecordingTexture::UnlockRect(UINT level) {
    const HRESULT result = level < levels_.size() ? levels_[level].unlock() : D3DERR_INVALIDCALL;
    link_.device()->logLock(DeviceOp::UnlockTexture, this, level, 0, 0, 0, result);
    return result;
}

}  // namespace zarnith
