#include "host/gl/gl_index_buffer.h"

#include "host/gl/gl_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace zarnith {

GlIndexBuffer::GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : link_(device, this, pool), storage_(length), usage_(usage), format_(format) {
    if (!device->makeCurrent()) return;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(1, &name_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), storage_.data(),
                 (usage & D3DUSAGE_DYNAMIC) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &name_);
        name_ = 0;
    }
}

GlIndexBuffer::~GlIndexBuffer() {
    if (name_ != 0) {
        link_.device()->forgetBuffer(name_);
        if (link_.device()->makeCurrent()) glDeleteBuffers(1, &name_);
    }
}

DWORD GlIndexBuffer::maxIndex(UINT start, UINT count) const {
    DWORD largest = 0;
    const BYTE* bytes = storage_.data();
    for (UINT i = start; i < start + count; ++i) {
        if (format_ == D3DFMT_INDEX32) {
            uint32_t value;
            std::memcpy(&value, bytes + static_cast<size_t>(i) * 4, 4);
            largest = std::max<DWORD>(largest, value);
        } else {
            uint16_t value;
            std::memcpy(&value, bytes + static_cast<size_t>(i) * 2, 2);
            largest = std::max<DWORD>(largest, value);
        }
    }
    return largest;
}

HRESULT GlIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    const HRESULT hr = storage_.lock(offset, size, data, flags);
    if (SUCCEEDED(hr)) upload_.locked(offset, size, storage_.length(), flags);
    return hr;
}

HRESULT GlIndexBuffer::Unlock() {
    const HRESULT hr = storage_.unlock();
    if (FAILED(hr)) return hr;
    if (storage_.lockCount() == 0) maxIndex_ = maxIndex(0, indexCount());
    if (name_ == 0) return hr;
    if (!link_.device()->makeCurrent()) return D3DERR_DEVICELOST;
    upload_.unlocked(name_, storage_);
    return S_OK;
}

HRESULT GlIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = link_.pool();
    desc->Size = storage_.length();
    return S_OK;
}

}  // namespace zarnith
