// An index buffer of a recording device, its bytes kept in memory.
#pragma once

#include "host/headless/buffer_storage.h"
#include "host/headless/resource_link.h"

namespace zarnith {

// Joins the device link and the byte storage into one Direct3D index buffer: link_ answers for the
// device and the pool, storage_ for the bytes, and format_ decides how those bytes divide into
// indices.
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
    // Every format other than D3DFMT_INDEX32 counts as 16-bit.
    UINT indexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }
    // The division drops an incomplete index at the end: 7 bytes of 16-bit indices count as 3.
    UINT indexCount() const { return length() / indexSize(); }
    // The index at position i (i < indexCount()).
    uint32_t index(UINT i) const;
    D3DPOOL pool() const { return link_.pool(); }
    RecordingDevice* device() const { return link_.device(); }
    ResourceLink& link() { return link_; }

private:
    ~RecordingIndexBuffer() override = default;

    ResourceLink link_;
    BufferStorage storage_;
    DWORD usage_;
    D3DFORMAT format_;
};

}  // namespace zarnith
