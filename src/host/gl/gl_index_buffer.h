// An index buffer of the OpenGL device, 16 or 32 bits per index, kept in memory and in an
// OpenGL buffer like the vertex buffer (see GlBufferObject). It also keeps the largest index it holds,
// so a draw can check in constant time that its indices stay inside the vertex buffer.
#pragma once

#include "host/gl/gl_buffer_object.h"
#include "host/gl/gl_resource_link.h"
#include "host/storage/index_bounds.h"

namespace zarnith {

class GlIndexBuffer final : public IDirect3DIndexBuffer8 {
public:
    GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    bool valid() const { return buffer_.valid(); }
    unsigned glName() const { return buffer_.glName(); }
    UINT indexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }
    UINT indexCount() const { return buffer_.length() / indexSize(); }
    D3DFORMAT format() const { return format_; }
    GlDevice* device() const { return link_.device(); }
    // The largest index in the whole buffer.
    DWORD maxIndex() const { return maxIndex_; }
    // The smallest and the largest index in count indices from start (count > 0), scanned once
    // per range until the buffer is written.
    void indexRange(UINT start, UINT count, DWORD* lowest, DWORD* highest) const;

    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

private:
    ~GlIndexBuffer() override = default;

    // Declared first, so destroyed last: the device outlives the OpenGL buffer.
    GlResourceLink link_;
    GlBufferObject buffer_;
    DWORD usage_;
    D3DFORMAT format_;
    DWORD maxIndex_ = 0;
    IndexBounds bounds_;
};

}  // namespace zarnith
