// An index buffer of a recording device, its bytes kept in memory. The smallest and largest
// index of the ranges draws read are kept until the next write, so checking a draw's
// indices is a lookup once the range has been seen.
#pragma once

#include "host/recording/resource_link.h"
#include "host/storage/buffer_storage.h"
#include "host/storage/index_bounds.h"

namespace zarnith {

class RecordingIndexBuffer : public IDirect3DIndexBuffer8 {
public:
    RecordingIndexBuffer(RecordingDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const BYTE* data() const { return storage_.data(); }
    UINT length() const { return storage_.length(); }
    D3DFORMAT format() const { return format_; }
    UINT indexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }
    UINT indexCount() const { return length() / indexSize(); }
    // The index at position i (i < indexCount()).
    uint32_t index(UINT i) const;
    // Smallest and largest index of count indices from start (start + count <= indexCount(),
    // count > 0).
    void bounds(UINT start, UINT count, uint32_t* low, uint32_t* high) const;
    D3DPOOL pool() const { return link_.pool(); }
    RecordingDevice* device() const { return link_.device(); }
    ResourceLink& link() { return link_; }

private:
    ~RecordingIndexBuffer() override = default;

    ResourceLink link_;
    BufferStorage storage_;
    DWORD usage_;
    D3DFORMAT format_;
    IndexBounds bounds_;
};

}  // namespace zarnith
