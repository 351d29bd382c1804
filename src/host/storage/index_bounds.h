// The smallest and largest index of the ranges draws read from an index buffer, kept until the
// buffer is next written, so a draw that checks or culls by its indices scans a range once,
// not every frame. Both devices' index buffers keep one.
#pragma once

#include "platform/graphics_device.h"

#include <cstddef>
#include <cstdint>

namespace zarnith {

class IndexBounds {
public:
    // Smallest and largest of count indices from start in bytes of format (count > 0, the range
    // inside the buffer).
    void bounds(const BYTE* bytes, D3DFORMAT format, UINT start, UINT count, uint32_t* low, uint32_t* high) const;
    // The buffer's indices were written: every kept range is stale.
    void forget();

    // The index at position i of bytes in format.
    static uint32_t indexAt(const BYTE* bytes, D3DFORMAT format, UINT i);

private:
    struct RangeBounds {
        UINT start = 0;
        UINT count = 0;  // 0: an empty slot
        uint32_t low = 0;
        uint32_t high = 0;
    };
    // Enough for the subsets of any mesh the game draws; older ranges give way in turn.
    static constexpr size_t KeptRanges = 16;

    mutable RangeBounds ranges_[KeptRanges];
    mutable size_t nextRange_ = 0;
};

}  // namespace zarnith
