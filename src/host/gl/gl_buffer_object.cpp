#include "host/gl/gl_buffer_object.h"

#include "host/gl/gl_device.h"

#include "host/gl/gl_api.h"

#include <algorithm>

namespace zarnith {

GlBufferObject::GlBufferObject(GlDevice* device, UINT length, DWORD usage, [[maybe_unused]] Kind kind)
    : device_(device), storage_(length) {
    if (!device->makeCurrent()) return;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(1, &name_);
#if defined(ZARNITH_GLES)
    // WebGL gives a buffer its kind at its first binding, and one first bound to a copy target
    // can never hold indices: the first binding is to its own target, outside the device's
    // vertex array so that none of its bindings change.
    GLint vertexArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glBindVertexArray(0);
    const GLenum target = kind == Kind::Indices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    GLint bound = 0;
    glGetIntegerv(kind == Kind::Indices ? GL_ELEMENT_ARRAY_BUFFER_BINDING : GL_ARRAY_BUFFER_BINDING, &bound);
    glBindBuffer(target, name_);
    glBindBuffer(target, static_cast<GLuint>(bound));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
#endif
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), storage_.data(),
                 (usage & D3DUSAGE_DYNAMIC) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &name_);
        name_ = 0;
    }
}

GlBufferObject::~GlBufferObject() {
    if (name_ != 0) {
        device_->forgetBuffer(name_);
        if (device_->makeCurrent()) glDeleteBuffers(1, &name_);
    }
}

HRESULT GlBufferObject::lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    const HRESULT hr = storage_.lock(offset, size, data, flags);
    if (FAILED(hr) || (flags & D3DLOCK_READONLY) != 0) return hr;
    if (size == 0) size = storage_.length() - offset;
    if (end_ == begin_) {
        begin_ = offset;
        end_ = offset + size;
    } else {
        begin_ = std::min(begin_, offset);
        end_ = std::max(end_, offset + size);
    }
    if ((flags & D3DLOCK_DISCARD) != 0) discard_ = true;
    return hr;
}

HRESULT GlBufferObject::unlock() {
    const HRESULT hr = unlockStorage();
    return FAILED(hr) ? hr : storeWritten();
}

HRESULT GlBufferObject::storeWritten() {
    if (name_ == 0) return S_OK;
    if (!device_->makeCurrent()) return D3DERR_DEVICELOST;
    if (storage_.lockCount() > 0 || end_ == begin_) return S_OK;
    // Uploads go through the copy target so that neither the vertex array nor the index
    // binding of drawing is disturbed.
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    if (discard_) {
        // New storage holding the whole buffer: what a discard left undefined stays undefined.
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(storage_.length()), storage_.data(),
                     GL_STREAM_DRAW);
    } else {
        glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(begin_), static_cast<GLsizeiptr>(end_ - begin_),
                        storage_.data() + begin_);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    begin_ = end_ = 0;
    discard_ = false;
    return S_OK;
}

}  // namespace zarnith
