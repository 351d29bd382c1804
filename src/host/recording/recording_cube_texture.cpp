/*
 * Stores the faces of a cube texture as one flat array of mip levels, face after face. find()
 * turns a face and a level into an entry or null, and the lock methods pass the request to that
 * entry and report the outcome to the device's log.
 */
#include "host/recording/recording_cube_texture.h"

#include "host/recording/recording_device.h"
#include "host/recording/recording_texture.h"
#include "platform/pixel_converter.h"

namespace zarnith {

// A level count of 0 asks for the full mip chain. The resolved count goes into the description
// first, and levelCount_ is read back from there, so both agree.
RecordingCubeTexture::RecordingCubeTexture(RecordingDevice* device, UINT edge, UINT levels, DWORD usage,
                                           D3DFORMAT format, D3DPOOL pool)
    : link_(device, this, pool,
            ResourceDescription::cubeTexture(edge, levels == 0 ? PixelConverter::fullChain(edge, edge) : levels,
                                             format)),
      usage_(usage),
      levelCount_(link_.description().levels) {
    levels_.resize(static_cast<size_t>(FaceCount) * levelCount_);
    for (UINT face = 0; face < FaceCount; ++face) {
        UINT size = edge;
        for (UINT index = 0; index < levelCount_; ++index) {
            levels_[static_cast<size_t>(face) * levelCount_ + index].init(size, size, format);
            // Edges halve and stop at 1: an edge of 8 gives 8, 4, 2, 1.
            size = size > 1 ? size / 2 : 1;
        }
    }
}

SurfaceLevel* RecordingCubeTexture::find(D3DCUBEMAP_FACES face, UINT level) {
    if (static_cast<UINT>(face) >= FaceCount || level >= levelCount_) return nullptr;
    // With 4 levels, level 1 of face 2 is entry 2 * 4 + 1 = 9.
    return &levels_[static_cast<size_t>(face) * levelCount_ + level];
}

HRESULT RecordingCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (desc == nullptr || level >= levelCount_) return D3DERR_INVALIDCALL;
    // Entry number level belongs to face 0, which can stand for all faces since they share sizes
    // and format.
    levels_[level].describe(desc, D3DRTYPE_SURFACE, usage_, link_.pool());
    return S_OK;
}

HRESULT RecordingCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                       DWORD flags) {
    SurfaceLevel* surface = find(face, level);
    const HRESULT result = surface != nullptr ? surface->lock(locked, rect) : D3DERR_INVALIDCALL;
    // Refused locks are logged too, with their result.
    link_.device()->logLock(DeviceOp::LockTexture, this, level, static_cast<uint32_t>(face), flags, 0, result);
    return result;
}

HRESULT RecordingCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    SurfaceLevel* surface = find(face, level);
    const HRESULT result = surface != nullptr ? surface->unlock() : D3DERR_INVALIDCALL;
    link_.device()->logLock(DeviceOp::UnlockTexture, this, level, static_cast<uint32_t>(face), 0, 0, result);
    return result;
}

}  // namespace zarnith
