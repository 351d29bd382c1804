#include "host/gl/gl_index_buffer.h"

#include <algorithm>
#include <cstring>

namespace zarnith {

GlIndexBuffer::GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : link_(device, this, pool),
      buffer_(device, length, usage, GlBufferObject::Kind::Indices),
      usage_(usage),
      format_(format) {}

DWORD GlIndexBuffer::maxIndex(UINT start, UINT count) const {
    DWORD largest = 0;
    const BYTE* bytes = buffer_.storage().data();
    for (UINT i = start; i < start + count; ++i) {
        if (format_ == D3DFMT_INDEX32) {
            uint32_t value;
            std::memcpy(&value, bytes + static_cast<size_t>(i) * 4, 4);
            largest = std::max<DWORD>(largest, value);
        } else {
            uint16_t value;
            std::memcpy(&value, bytes + static_cast<size_t>(i) * 2, 2);
            largest = std::max<DWORD>(largest, value);
        }
    }
    return largest;
}

void GlIndexBuffer::indexRange(UINT start, UINT count, DWORD* lowest, DWORD* highest) const {
    DWORD low = 0xFFFFFFFFu, high = 0;
    const BYTE* bytes = buffer_.storage().data();
    for (UINT i = start; i < start + count; ++i) {
        DWORD value = 0;
        if (format_ == D3DFMT_INDEX32) {
            uint32_t index;
            std::memcpy(&index, bytes + static_cast<size_t>(i) * 4, 4);
            value = index;
        } else {
            uint16_t index;
            std::memcpy(&index, bytes + static_cast<size_t>(i) * 2, 2);
            value = index;
        }
        low = std::min(low, value);
        high = std::max(high, value);
    }
    *lowest = low;
    *highest = high;
}

HRESULT GlIndexBuffer::Unlock() {
    const HRESULT hr = buffer_.unlockStorage();
    if (FAILED(hr)) return hr;
    if (buffer_.storage().lockCount() == 0) maxIndex_ = maxIndex(0, indexCount());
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
