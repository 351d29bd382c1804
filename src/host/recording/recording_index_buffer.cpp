/*
 * Serves an index buffer from bytes held in storage_ and reports locks to the device that made it.
 * Lock and Unlock let the storage decide the result, pass it to the device's logLock whether it
 * succeeded or not, and return it unchanged. Index reads and range queries go through IndexBounds
 * over those same bytes, read in the buffer's own format, so a lock that may write also has to
 * drop what bounds_ remembers.
 */
#include "host/recording/recording_index_buffer.h"

#include "host/recording/recording_device.h"

namespace zarnith {

RecordingIndexBuffer::RecordingIndexBuffer(RecordingDevice* device, UINT length, DWORD usage, D3DFORMAT format,
                                           D3DPOOL pool)
    : link_(device, this, pool, ResourceDescription::indexBuffer(length, format)),
      storage_(length),
      usage_(usage),
      format_(format) {}

uint32_t RecordingIndexBuffer::index(UINT i) const { return IndexBounds::indexAt(storage_.data(), format_, i); }

void RecordingIndexBuffer::bounds(UINT start, UINT count, uint32_t* low, uint32_t* high) const {
    bounds_.bounds(storage_.data(), format_, start, count, low, high);
}

HRESULT RecordingIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    // The storage goes first because its result decides whether the bounds are dropped and is what
    // gets logged. A failed or read-only lock leaves the bounds kept.
    const HRESULT result = storage_.lock(offset, size, data, flags);
    // Whatever the lock writes makes the kept bounds stale.
    if (SUCCEEDED(result) && (flags & D3DLOCK_READONLY) == 0) bounds_.forget();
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
