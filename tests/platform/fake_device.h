// A device for the library's tests: vertex and index buffers live in memory, geometry calls are
// recorded in order, and buffer creation can be made to fail. Everything else answers S_OK.
#pragma once

#include <cstring>
#include <vector>

#include "platform/graphics_device.h"

namespace zarnith::test {

class FakeDevice;

// A buffer held in a byte vector, shared by the vertex and index variants, which differ only in
// interface and description. It keeps a reference to its device for as long as it lives, so a
// leaked buffer shows up in the device's reference count.
template <typename Interface, typename Desc>
class FakeBuffer final : public Interface {
public:
    // New contents are 0xCD, as uninitialised memory would be anything.
    FakeBuffer(IDirect3DDevice8* device, UINT length, const Desc& desc)
        : device_(device), bytes_(length, 0xCD), desc_(desc) {
        device_->AddRef();
    }

    HRESULT GetDevice(IDirect3DDevice8** device) override {
        // The caller receives a reference of its own and has to release it.
        device_->AddRef();
        *device = device_;
        return S_OK;
    }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        // Subtracting the offset first avoids the overflow that offset + size could have. With 100
        // bytes and offset 60, a size of 41 is refused because only 40 remain. A second lock
        // before Unlock is refused too.
        if (locked_ || offset > bytes_.size() || size > bytes_.size() - offset) return D3DERR_INVALIDCALL;
        locked_ = true;
        lastLockFlags = flags;
        *data = bytes_.data() + offset;
        return S_OK;
    }
    HRESULT Unlock() override {
        // Refusing an unlock without a lock makes unbalanced pairs visible to the code under test.
        if (!locked_) return D3DERR_INVALIDCALL;
        locked_ = false;
        return S_OK;
    }
    HRESULT GetDesc(Desc* desc) override {
        *desc = desc_;
        return S_OK;
    }

    bool locked() const { return locked_; }
    // Direct access that bypasses Lock, so tests can inspect contents without disturbing the lock
    // state.
    std::vector<BYTE>& bytes() { return bytes_; }
    // Reads the element at an index counted in units of T, so read<uint16_t>(4) takes bytes 8 and
    // 9. There is no range check, and the element must lie inside the buffer. Copying avoids
    // alignment demands on the byte storage.
    template <typename T>
    T read(size_t element) const {
        T value;
        std::memcpy(&value, bytes_.data() + element * sizeof(T), sizeof(T));
        return value;
    }
    // Plants a value behind the mesh's back: no lock is taken, so the mesh does not notice the
    // change.
    template <typename T>
    void write(size_t element, T value) {
        std::memcpy(bytes_.data() + element * sizeof(T), &value, sizeof(T));
    }

    // Flags of the last lock that succeeded; a refused lock leaves them as they were.
    DWORD lastLockFlags = 0;

private:
    // Private, so a buffer cannot live on the stack or be deleted directly; it has to go through
    // its reference count.
    ~FakeBuffer() override { device_->Release(); }

    IDirect3DDevice8* device_;
    // Sized once by the constructor and not resized by the class, which keeps pointers handed out
    // by Lock valid.
    std::vector<BYTE> bytes_;
    Desc desc_;
    bool locked_ = false;
};

using FakeVertexBuffer = FakeBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using FakeIndexBuffer = FakeBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

// One recorded geometry call; unused fields stay 0.
struct DeviceCall {
    enum Kind { StreamSource, Indices, VertexShader, DrawIndexed } kind;
    // Untyped so that it can hold either kind of buffer; it serves for comparing identity.
    const void* buffer = nullptr;
    UINT a = 0;  // stride, base vertex index, FVF, or primitive type
    UINT minIndex = 0;
    UINT vertexCount = 0;
    UINT startIndex = 0;
    UINT primitiveCount = 0;
};

// Records only the calls that bind geometry or draw indexed primitives, so a test can check their
// exact order and arguments. State calls are accepted and forgotten.
class FakeDevice final : public IDirect3DDevice8 {
public:
    // Grows until a test clears it, so setup calls have to be cleared before counting.
    std::vector<DeviceCall> calls;
    std::vector<FakeVertexBuffer*> vertexBuffers;  // not owned: for inspection while alive
    // Entries stay after a buffer is released and then dangle. From that point only the number of
    // entries may be used.
    std::vector<FakeIndexBuffer*> indexBuffers;
    // While set, the matching create call fails and leaves a null output.
    bool failVertexBuffers = false;
    bool failIndexBuffers = false;

    HRESULT TestCooperativeLevel() override { return S_OK; }
    HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return S_OK; }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override { return S_OK; }
    // Calls that would have to hand back an object answer E_NOTIMPL, since S_OK would promise a
    // pointer that is not there.
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) override { return E_NOTIMPL; }
    // Getters such as this one succeed without writing to their output, so its contents are
    // whatever the caller put there.
    HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return S_OK; }
    HRESULT GetDeviceCaps(D3DCAPS8*) override { return S_OK; }
    HRESULT BeginScene() override { return S_OK; }
    HRESULT EndScene() override { return S_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return S_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return S_OK; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return S_OK; }
    HRESULT SetMaterial(const D3DMATERIAL8*) override { return S_OK; }
    HRESULT GetMaterial(D3DMATERIAL8*) override { return S_OK; }
    HRESULT SetLight(DWORD, const D3DLIGHT8*) override { return S_OK; }
    HRESULT LightEnable(DWORD, BOOL) override { return S_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return S_OK; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return S_OK; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return S_OK; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return S_OK; }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return S_OK; }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**) override {
        return E_NOTIMPL;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override {
        return E_NOTIMPL;
    }

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override {
        *buffer = nullptr;
        if (failVertexBuffers) return D3DERR_OUTOFVIDEOMEMORY;
        D3DVERTEXBUFFER_DESC desc;
        desc.Usage = usage;
        desc.Pool = pool;
        desc.Size = length;
        desc.FVF = fvf;
        // The creation reference goes to the caller. The list below keeps a plain pointer and adds
        // no reference.
        auto* created = new FakeVertexBuffer(this, length, desc);
        vertexBuffers.push_back(created);
        *buffer = created;
        return S_OK;
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override {
        *buffer = nullptr;
        if (failIndexBuffers) return D3DERR_OUTOFVIDEOMEMORY;
        D3DINDEXBUFFER_DESC desc;
        desc.Format = format;
        desc.Usage = usage;
        desc.Pool = pool;
        desc.Size = length;
        auto* created = new FakeIndexBuffer(this, length, desc);
        indexBuffers.push_back(created);
        *buffer = created;
        return S_OK;
    }

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
        // Only stream 0 exists here, and a refused call is not recorded.
        if (stream != 0) return D3DERR_INVALIDCALL;
        // The stride lands in the field a; the base vertex index, vertex format and primitive type
        // of the other calls share that field.
        calls.push_back({DeviceCall::StreamSource, buffer, stride});
        return S_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override {
        calls.push_back({DeviceCall::Indices, buffer, baseVertexIndex});
        return S_OK;
    }
    HRESULT SetVertexShader(DWORD fvf) override {
        calls.push_back({DeviceCall::VertexShader, nullptr, fvf});
        return S_OK;
    }
    // Accepted but not recorded, so a non-indexed draw does not appear in calls.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return S_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount) override {
        calls.push_back({DeviceCall::DrawIndexed, nullptr, type, minIndex, vertexCount, startIndex, primitiveCount});
        return S_OK;
    }

    // Public, unlike the buffers' destructor, so tests can keep the device as a local or a member.
    ~FakeDevice() override = default;
};

}  // namespace zarnith::test
