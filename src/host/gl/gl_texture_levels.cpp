/*
 * Tracks, for a set of surfaces, which levels hold real pixels in OpenGL and which still wait for
 * their first store. A lock brings the pixels into memory, and the unlock stores them and may free
 * the copy. Callers bind the texture first; written_ and unwritten_ must change together, since
 * the count ends the filling early.
 */
#include "host/gl/gl_texture_levels.h"

#include "host/gl/gl_texture_format.h"

namespace zarnith {

GlTextureLevels::GlTextureLevels(size_t count)
    : surfaces_(count), lockFlags_(count, 0), written_(count, false), unwritten_(count) {}

bool GlTextureLevels::allocate(unsigned (*targetOf)(size_t index, size_t levels), size_t levels) {
    bool made = true;
    for (size_t i = 0; i < surfaces_.size(); ++i)
        made = GlTextureFormat::allocate(targetOf(i, levels), static_cast<UINT>(i % levels), surfaces_[i]) && made;
    return made;
}

HRESULT GlTextureLevels::lock(size_t index, unsigned target, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                              DWORD flags) {
    SurfaceLevel& surface = surfaces_[index];
    if (surface.locked()) return D3DERR_INVALIDCALL;
    // The pixels a lock hands out are the texture's: read them back unless they are here.
    if (written_[index] && surface.bytes().empty() && !GlTextureFormat::readBack(target, level, surface))
        return D3DERR_INVALIDCALL;
    const HRESULT hr = surface.lock(locked, rect);
    // Kept for unlock, which receives no flags of its own.
    if (SUCCEEDED(hr)) lockFlags_[index] = flags;
    return hr;
}

HRESULT GlTextureLevels::unlock(size_t index, unsigned target, UINT level) {
    SurfaceLevel& surface = surfaces_[index];
    const HRESULT hr = surface.unlock();
    if (FAILED(hr)) return hr;
    // A read-only lock stores nothing. Testing written_ last means a rewritten level is still
    // stored but counted down only once.
    if ((lockFlags_[index] & D3DLOCK_READONLY) == 0 &&
        GlTextureFormat::store(target, level, surface, false, scratch_) && !written_[index]) {
        written_[index] = true;
        --unwritten_;
    }
    // Block-compressed levels keep their bytes because readBack refuses them where they are stored
    // decoded; other written levels can be fetched again.
    if (written_[index] && !SurfaceLevel::isBlockCompressed(surface.format())) surface.dropBytes();
    return S_OK;
}

void GlTextureLevels::defineUnwritten(unsigned (*targetOf)(size_t index, size_t levels), size_t levels) {
    for (size_t i = 0; i < surfaces_.size() && unwritten_ > 0; ++i) {
        // A locked level is left to its own unlock.
        if (written_[i] || surfaces_[i].locked()) continue;
        // Must come before store, which refuses a surface without bytes.
        surfaces_[i].storage();
        if (GlTextureFormat::store(targetOf(i, levels), static_cast<UINT>(i % levels), surfaces_[i], false, scratch_)) {
            written_[i] = true;
            --unwritten_;
        }
        if (!SurfaceLevel::isBlockCompressed(surfaces_[i].format())) surfaces_[i].dropBytes();
    }
}

}  // namespace zarnith
