/*
 * Serves a vertex buffer from bytes held in storage_. Lock and Unlock take their result from the
 * storage, report it to the device even when it is a failure, and return it unchanged. Nothing is
 * derived from the contents, so a write has no kept values to drop.
 */
#include "host/recording/recording_vertex_buffer.h"

#include "host/recording/recording_device.h"

namespace zarnith {

RecordingVertexBuffer::RecordingVertexBuffer(RecordingDevice* device, UINT length, DWORD usage, DWORD fvf,
                                             D3DPOOL pool)
    : link_(device, this, pool, ResourceDescription::vertexBuffer(length, fvf)),
      storage_(length),
      usage_(usage),
      fvf_(fvf) {}

HRESULT RecordingVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    const HRESULT result = storage_.lock(offset, size, data, flags);
    link_.device()->logLock(DeviceOp::LockVertexBuffer, this, offset, size, flags, 0, result);
    return result;
}

HRESULT RecordingVertexBuffer::Unlock() {
    const HRESULT result = storage_.unlock();
    link_.device()->logLock(DeviceOp::UnlockVertexBuffer, this, 0, 0, 0, 0, result);
    return result;
}

HRESULT RecordingVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    // Vertices have no D3DFORMAT; their layout is told by FVF below, which is 0 for a buffer of
    // plain bytes.
    desc->Format = D3DFMT_UNKNOWN;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = link_.pool();
    desc->Size = storage_.length();
    desc->FVF = fvf_;
    return S_OK;
}

}  // namespace zarnith
