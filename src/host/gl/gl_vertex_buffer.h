// A vertex buffer of the OpenGL device. Its bytes are kept in memory (what a lock hands out,
// so reading back after a lock is possible as on the original platform); the written range
// is stored into the OpenGL buffer when the last lock ends. A D3DLOCK_DISCARD lock gives the
// OpenGL buffer new storage first, so a dynamic buffer refilled every frame never waits for
// drawing that still reads the old contents.
#pragma once

#include "host/gl/gl_resource_link.h"
#include "host/headless/buffer_storage.h"

namespace zarnith {

class GlBufferUpload {
public:
    // Tracks the union of the ranges written during nested locks.
    void locked(UINT offset, UINT size, UINT length, DWORD flags);
    // Stores the written range of storage into the OpenGL buffer name (made with length
    // bytes) when the outermost lock ends.
    void unlocked(unsigned name, const BufferStorage& storage);

private:
    UINT begin_ = 0;
    UINT end_ = 0;
    bool discard_ = false;
};

class GlVertexBuffer final : public IDirect3DVertexBuffer8 {
public:
    GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    bool valid() const { return name_ != 0; }
    unsigned glName() const { return name_; }
    UINT length() const { return storage_.length(); }
    GlDevice* device() const { return link_.device(); }

    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
    ~GlVertexBuffer() override;

    GlResourceLink link_;
    BufferStorage storage_;
    GlBufferUpload upload_;
    DWORD usage_;
    DWORD fvf_;
    unsigned name_ = 0;
};

}  // namespace zarnith
