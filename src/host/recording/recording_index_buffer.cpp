#include "host/recording/recording_index_buffer.h"

#include "host/recording/recording_device.h"

#include <cstring>

namespace zarnith {

RecordingIndexBuffer::RecordingIndexBuffer(RecordingDevice* device, UINT length, DWORD usage, D3DFORMAT format,
                                           D3DPOOL pool)
    : link_(device, this, pool, ResourceDescription::indexBuffer(length, format)),
      storage_(length),
      usage_(usage),
      format_(format) {}

uint32_t RecordingIndexBuffer::index(UINT i) const {
    if (format_ == D3DFMT_INDEX32) {
        uint32_t value = 0;
        std::memcpy(&value, storage_.data() + static_cast<size_t>(i) * 4, 4);
        return value;
    }
    uint16_t value = 0;
    std::memcpy(&value, storage_.data() + static_cast<size_t>(i) * 2, 2);
    return value;
}

void RecordingIndexBuffer::bounds(UINT start, UINT count, uint32_t* low, uint32_t* high) const {
    for (const RangeBounds& range : ranges_) {
        if (range.count == count && range.start == start) {
            *low = range.low;
            *high = range.high;
            return;
        }
    }
    uint32_t smallest = index(start);
    uint32_t largest = smallest;
    for (UINT i = 1; i < count; ++i) {
        const uint32_t value = index(start + i);
        smallest = value < smallest ? value : smallest;
        largest = value > largest ? value : largest;
    }
    ranges_[nextRange_] = RangeBounds{start, count, smallest, largest};
    nextRange_ = (nextRange_ + 1) % KeptRanges;
    *low = smallest;
    *high = largest;
}

HRESULT RecordingIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    const HRESULT result = storage_.lock(offset, size, data, flags);
    // Whatever the lock writes makes the kept bounds stale.
    if (SUCCEEDED(result) && (flags & D3DLOCK_READONLY) == 0)
        for (RangeBounds& range : ranges_) range.count = 0;
    link_.device()->logLock(DeviceOp::LockIndexBuffer, this, offset, size, flags, 0, result);
    return result;
}

HRESULT RecordingIndexBuffer::Unlock() {
    const HRESULT result = storage_.unlock();
    link_.device()->logLock(DeviceOp::UnlockIndexBuffer, this, 0, 0, 0, 0, result);
    return result;
}

HRESULT RecordingIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = link_.pool();
    desc->Size = storage_.length();
    return S_OK;
}

}  // namespace zarnith
