#include "platform/memory_buffer.h"

#include <new>

namespace zarnith {

MemoryBuffer* MemoryBuffer::create(DWORD size) {
    // A buffer of 0 bytes still gets a valid (empty) block, so its pointer is never null.
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[size == 0 ? 1 : size]());
    if (!bytes) return nullptr;
    return new (std::nothrow) MemoryBuffer(std::move(bytes), size);
}

}  // namespace zarnith
