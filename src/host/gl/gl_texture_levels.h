// The mip levels of one OpenGL texture (a 2D texture, or every face of a cube map) as the
// device's locks see them. The driver holds the pixels: a level has bytes in memory only
// while it is locked, read back from the texture on the lock, and a write is stored when
// the level is unlocked. Block-compressed levels are an exception: OpenGL holds them
// decoded, so their blocks stay in memory for the next lock.
#pragma once

#include "host/storage/surface_level.h"

#include <vector>

namespace zarnith {

class GlTextureLevels {
public:
    // count surfaces; each is then given its size with surface(i).init.
    explicit GlTextureLevels(size_t count);

    SurfaceLevel& surface(size_t index) { return surfaces_[index]; }
    const SurfaceLevel& surface(size_t index) const { return surfaces_[index]; }
    size_t count() const { return surfaces_.size(); }

    // Makes the storage of every level of the texture bound to the active unit, without
    // pixels; targetOf(index) and levelOf(index) name the OpenGL image of a surface.
    bool allocate(unsigned (*targetOf)(size_t index, size_t levels), size_t levels);

    // The texture must be bound to the active unit for the three calls below.
    HRESULT lock(size_t index, unsigned target, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT unlock(size_t index, unsigned target, UINT level);
    // Levels no write has reached yet are stored as zeros, so nothing undefined is shown.
    void defineUnwritten(unsigned (*targetOf)(size_t index, size_t levels), size_t levels);
    bool allWritten() const { return unwritten_ == 0; }

private:
    std::vector<SurfaceLevel> surfaces_;
    std::vector<DWORD> lockFlags_;
    std::vector<bool> written_;
    size_t unwritten_;
    std::vector<BYTE> scratch_;
};

}  // namespace zarnith
