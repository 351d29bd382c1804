// A block of bytes handed out through ID3DXBuffer: material lists, vertex remaps.
#pragma once

#include <memory>

#include "platform/d3dx.h"

namespace zarnith {

class MemoryBuffer final : public ID3DXBuffer {
public:
    // A zeroed buffer of size bytes, or null when the memory is not there.
    static MemoryBuffer* create(DWORD size);

    void* GetBufferPointer() override { return bytes_.get(); }
    DWORD GetBufferSize() override { return size_; }

private:
    MemoryBuffer(std::unique_ptr<BYTE[]> bytes, DWORD size) : bytes_(std::move(bytes)), size_(size) {}
    ~MemoryBuffer() override = default;

    std::unique_ptr<BYTE[]> bytes_;
    DWORD size_;
};

}  // namespace zarnith
