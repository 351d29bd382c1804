/*
 * Hands out pointers into one byte vector after checking the requested range, and counts open
 * locks so that an unlock without a lock is refused.
 */
#include "host/storage/buffer_storage.h"

#include <cstring>

namespace zarnith {

HRESULT BufferStorage::lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    *data = nullptr;
    const UINT length = this->length();
    if (offset > length || (size == 0 && offset == length)) return D3DERR_INVALIDCALL;
    if (size == 0) size = length - offset;
    // Subtracting cannot wrap, since offset is at most length here; offset + size could.
    if (size > length - offset) return D3DERR_INVALIDCALL;
    if ((flags & D3DLOCK_DISCARD) != 0) std::memset(bytes_.data(), DiscardFill, bytes_.size());
    *data = bytes_.data() + offset;
    ++locks_;
    return S_OK;
}

HRESULT BufferStorage::unlock() {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    --locks_;
    return S_OK;
}

}  // namespace zarnith
