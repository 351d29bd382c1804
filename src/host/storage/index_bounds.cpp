/*
 * Answers from a small ring of remembered scans and reads the indices only on a miss, so forget
 * must follow a write to the buffer or old bounds come back.
 */
#include "host/storage/index_bounds.h"

#include <cstring>

namespace zarnith {

uint32_t IndexBounds::indexAt(const BYTE* bytes, D3DFORMAT format, UINT i) {
    if (format == D3DFMT_INDEX32) {
        uint32_t value = 0;
        // Copying bytes needs no alignment of the source pointer.
        std::memcpy(&value, bytes + static_cast<size_t>(i) * 4, 4);
        return value;
    }
    uint16_t value = 0;
    std::memcpy(&value, bytes + static_cast<size_t>(i) * 2, 2);
    return value;
}

void IndexBounds::bounds(const BYTE* bytes, D3DFORMAT format, UINT start, UINT count, uint32_t* low,
                         uint32_t* high) const {
    for (const RangeBounds& range : ranges_) {
        if (range.count == count && range.start == start) {
            *low = range.low;
            *high = range.high;
            return;
        }
    }
    uint32_t smallest = indexAt(bytes, format, start);
    uint32_t largest = smallest;
    for (UINT i = 1; i < count; ++i) {
        const uint32_t value = indexAt(bytes, format, start + i);
        smallest = value < smallest ? value : smallest;
        largest = value > largest ? value : largest;
    }
    ranges_[nextRange_] = RangeBounds{start, count, smallest, largest};
    // After slot 15 comes slot 0, so the oldest scan is overwritten first.
    nextRange_ = (nextRange_ + 1) % KeptRanges;
    *low = smallest;
    *high = largest;
}

void IndexBounds::forget() {
    // Callers ask for count > 0, so a zeroed slot matches no request; nextRange_ can stay where it
    // is.
    for (RangeBounds& range : ranges_) range.count = 0;
}

}  // namespace zarnith
