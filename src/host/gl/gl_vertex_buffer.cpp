#include "host/gl/gl_vertex_buffer.h"

#include "host/gl/gl_device.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace zarnith {

void GlBufferUpload::locked(UINT offset, UINT size, UINT length, DWORD flags) {
    if (size == 0) size = length - offset;
    if ((flags & D3DLOCK_READONLY) != 0) return;
    if (end_ == begin_) {
        begin_ = offset;
        end_ = offset + size;
    } else {
        begin_ = std::min(begin_, offset);
        end_ = std::max(end_, offset + size);
    }
    if ((flags & D3DLOCK_DISCARD) != 0) discard_ = true;
}

void GlBufferUpload::unlocked(unsigned name, const BufferStorage& storage) {
    if (storage.lockCount() > 0 || end_ == begin_) return;
    // Uploads go through the copy target so that neither the vertex array nor the index
    // binding of drawing is disturbed.
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    if (discard_) {
        // New storage holding the whole buffer: what a discard left undefined stays undefined.
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(storage.length()), storage.data(), GL_STREAM_DRAW);
    } else {
        glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(begin_), static_cast<GLsizeiptr>(end_ - begin_),
                        storage.data() + begin_);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    begin_ = end_ = 0;
    discard_ = false;
}

GlVertexBuffer::GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : link_(device, this, pool), storage_(length), usage_(usage), fvf_(fvf) {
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

GlVertexBuffer::~GlVertexBuffer() {
    if (name_ != 0) {
        link_.device()->forgetBuffer(name_);
        if (link_.device()->makeCurrent()) glDeleteBuffers(1, &name_);
    }
}

HRESULT GlVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    const HRESULT hr = storage_.lock(offset, size, data, flags);
    if (SUCCEEDED(hr)) upload_.locked(offset, size, storage_.length(), flags);
    return hr;
}

HRESULT GlVertexBuffer::Unlock() {
    const HRESULT hr = storage_.unlock();
    if (FAILED(hr) || name_ == 0) return hr;
    if (!link_.device()->makeCurrent()) return D3DERR_DEVICELOST;
    upload_.unlocked(name_, storage_);
    return S_OK;
}

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_UNKNOWN;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = link_.pool();
    desc->Size = storage_.length();
    desc->FVF = fvf_;
    return S_OK;
}

}  // namespace zarnith
