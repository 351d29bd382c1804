// A vertex buffer of the OpenGL device: its bytes in memory and in an OpenGL buffer (see
// GlBufferObject for when they are stored).
#pragma once

#include "host/gl/gl_buffer_object.h"
#include "host/gl/gl_resource_link.h"

namespace zarnith {

class GlVertexBuffer final : public IDirect3DVertexBuffer8 {
public:
    GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    bool valid() const { return buffer_.valid(); }
    unsigned glName() const { return buffer_.glName(); }
    UINT length() const { return buffer_.length(); }
    // The bytes as last written (what the OpenGL buffer holds once no lock is open).
    const BYTE* bytes() const { return buffer_.storage().data(); }
    GlDevice* device() const { return link_.device(); }

    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        return buffer_.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return buffer_.unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
    ~GlVertexBuffer() override = default;

    // Declared first, so destroyed last: the device outlives the OpenGL buffer.
    GlResourceLink link_;
    GlBufferObject buffer_;
    DWORD usage_;
    DWORD fvf_;
};

}  // namespace zarnith
