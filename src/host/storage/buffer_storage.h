// The bytes of a vertex or index buffer and their lock rules.
#pragma once

#include "platform/graphics_device.h"

#include <cstddef>
#include <vector>

namespace zarnith {

class BufferStorage {
public:
    // What a D3DLOCK_DISCARD lock leaves in the buffer: the old contents are gone, and code
    // that reads them back sees this pattern rather than what it wrote before.
    static constexpr BYTE DiscardFill = 0xCD;

    explicit BufferStorage(UINT length) : bytes_(length, 0) {}

    // Size 0 locks from offset to the end. D3DERR_INVALIDCALL for a null output or a range
    // outside the buffer. Locks nest; each needs its unlock.
    HRESULT lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT unlock();

    UINT length() const { return static_cast<UINT>(bytes_.size()); }
    const BYTE* data() const { return bytes_.data(); }
    int lockCount() const { return locks_; }

private:
    std::vector<BYTE> bytes_;
    int locks_ = 0;
};

}  // namespace zarnith
