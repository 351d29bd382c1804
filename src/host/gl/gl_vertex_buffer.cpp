/*
 * Ties a vertex buffer to its device link and its OpenGL buffer object, and answers GetDesc from
 * the usage, format code, pool and length those were given when it was constructed.
 */
#include "host/gl/gl_vertex_buffer.h"

namespace zarnith {

GlVertexBuffer::GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : link_(device, this, pool),
      buffer_(device, length, usage, GlBufferObject::Kind::Vertices),
      usage_(usage),
      fvf_(fvf) {}

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_UNKNOWN;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = link_.pool();
    desc->Size = buffer_.length();
    desc->FVF = fvf_;
    return S_OK;
}

}  // namespace zarnith
