// A vertex buffer of a recording device, its bytes kept in memory.
#pragma once

#include "host/recording/resource_link.h"
#include "host/storage/buffer_storage.h"

namespace zarnith {

// Pairs the bytes of a vertex buffer with the vertex format and usage it was made with, and gives
// drawing code read access to them without a lock.
class RecordingVertexBuffer : public IDirect3DVertexBuffer8 {
public:
    RecordingVertexBuffer(RecordingDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const BYTE* data() const { return storage_.data(); }
    UINT length() const { return storage_.length(); }
    DWORD fvf() const { return fvf_; }
    DWORD usage() const { return usage_; }
    D3DPOOL pool() const { return link_.pool(); }
    RecordingDevice* device() const { return link_.device(); }
    ResourceLink& link() { return link_; }

private:
    // Private, so code outside cannot delete a buffer through this type or place one on the stack.
    ~RecordingVertexBuffer() override = default;

    // Declared first and so destroyed last: the reference to the device is held until the storage
    // is gone.
    ResourceLink link_;
    BufferStorage storage_;
    DWORD usage_;
    DWORD fvf_;
};

}  // namespace zarnith
