/*
 * Holds index data in a buffer object and answers which index values a run of it spans. A lock
 * that may write drops the kept ranges, and the closing Unlock finds the highest index anew before
 * it hands the data on through storeWritten.
 */
#include "host/gl/gl_index_buffer.h"

#include <algorithm>
#include <cstring>

namespace zarnith {

GlIndexBuffer::GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : link_(device, this, pool),
      buffer_(device, length, usage, GlBufferObject::Kind::Indices),
      usage_(usage),
      format_(format) {}

// The kept ranges in bounds_ are valid only while the storage is unchanged, which is why Lock must
// forget them.
void GlIndexBuffer::indexRange(UINT start, UINT count, DWORD* lowest, DWORD* highest) const {
    uint32_t low = 0, high = 0;
    bounds_.bounds(buffer_.storage().data(), format_, start, count, &low, &high);
    *lowest = low;
    *highest = high;
}

HRESULT GlIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    const HRESULT hr = buffer_.lock(offset, size, data, flags);
    // Whatever the lock writes makes the kept ranges stale.
    if (SUCCEEDED(hr) && (flags & D3DLOCK_READONLY) == 0) bounds_.forget();
    return hr;
}

HRESULT GlIndexBuffer::Unlock() {
    const HRESULT hr = buffer_.unlockStorage();
    if (FAILED(hr)) return hr;
    // Locks can nest, so the scan waits for the last unlock. A buffer without indices gets 0.
    if (buffer_.storage().lockCount() == 0) {
        DWORD lowest = 0;
        maxIndex_ = 0;
        if (indexCount() > 0) indexRange(0, indexCount(), &lowest, &maxIndex_);
    }
    return buffer_.storeWritten();
}

HRESULT GlIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = link_.pool();
    desc->Size = buffer_.length();
    return S_OK;
}

}  // namespace zarnith
