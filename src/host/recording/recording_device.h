// A graphics device that draws nothing and remembers everything: every call with its
// arguments, in order, and the state those calls leave behind. Tests ask it what was drawn,
// in which order, with which states and transforms; the simulator runs the game on it; the
// desktop host offers it as the null reference device where OpenGL is missing.
// Resources live in memory with real storage, so loaders and lock round trips work.
#pragma once

#include "host/device_state_block.h"
#include "platform/graphics_device.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace zarnith {

class FrameRecord;
class ResourceLink;

// Every operation the log can hold: the device's own calls, then the resource calls that
// touch contents (they are logged on the device that made the resource).
enum class DeviceOp : uint8_t {
    TestCooperativeLevel,
    Reset,
    Present,
    GetBackBuffer,
    GetDisplayMode,
    GetDeviceCaps,
    BeginScene,
    EndScene,
    Clear,
    SetTransform,
    GetTransform,
    SetMaterial,
    GetMaterial,
    SetLight,
    LightEnable,
    SetRenderState,
    GetRenderState,
    SetTexture,
    SetTextureStageState,
    GetTextureStageState,
    CreateTexture,
    CreateCubeTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    SetStreamSource,
    SetIndices,
    SetVertexShader,
    DrawPrimitive,
    DrawIndexedPrimitive,
    LockVertexBuffer,
    UnlockVertexBuffer,
    LockIndexBuffer,
    UnlockIndexBuffer,
    LockTexture,
    UnlockTexture,
    Count
};

// The call's name as the interface spells it ("SetRenderState"); the lock operations read
// "VertexBuffer::Lock" and so on.
const char* deviceOpName(DeviceOp op);

// One logged call. args holds the integer arguments in the order of the call's parameter
// list (pointers left out; see object), floats the float ones (Clear's z); object is the
// texture, buffer or surface pointer the call passed or created. The matrix of
// SetTransform / GetTransform, the material of SetMaterial / GetMaterial and the light of
// SetLight sit in payload. The args of each op:
//   Reset                 width, height, format, windowed, depth format (as validated)
//   GetBackBuffer         index, type                        object: the surface handed out
//   GetDisplayMode        width, height, refresh rate, format (the mode reported)
//   Clear                 rect count, flags, colour, stencil  floats[0]: z
//   SetTransform          state                               payload: matrix
//   SetLight              index                               payload: light
//   LightEnable           index, enable
//   SetRenderState        state, value       (GetRenderState: state, value read)
//   SetTexture            stage                               object: the texture
//   SetTextureStageState  stage, type, value (GetTextureStageState: stage, type, value read)
//   CreateTexture         width, height, levels, usage, format, pool   object: the texture
//   CreateCubeTexture     edge, levels, usage, format, pool            object: the texture
//   CreateVertexBuffer    length, usage, fvf, pool                     object: the buffer
//   CreateIndexBuffer     length, usage, format, pool                  object: the buffer
//   SetStreamSource       stream, stride                      object: the buffer
//   SetIndices            base vertex index                   object: the buffer
//   SetVertexShader       fvf
//   DrawPrimitive         type, start vertex, primitive count, then the vertex format and
//                         stream stride drawn with            object: the stream buffer
//   DrawIndexedPrimitive  type, min index, vertex count, start index, primitive count,
//                         then the vertex format drawn with   object: the index buffer
//   Lock/UnlockVertexBuffer, Lock/UnlockIndexBuffer   offset, size, flags   object: buffer
//   Lock/UnlockTexture    level, cube face (0 for a 2D texture), flags      object: texture
struct DeviceCall {
    static constexpr int MaxArgs = 6;

    DeviceOp op = DeviceOp::Count;
    HRESULT result = S_OK;
    uint32_t args[MaxArgs] = {};
    float floats[2] = {};
    const void* object = nullptr;

    const char* name() const { return deviceOpName(op); }
    Mat44 matrix() const { return read<Mat44>(); }
    D3DMATERIAL8 material() const { return read<D3DMATERIAL8>(); }
    D3DLIGHT8 light() const { return read<D3DLIGHT8>(); }

    // Clear: the D3DRECT list is not kept, only its count (args[0]).
    alignas(4) std::array<std::byte, sizeof(D3DLIGHT8)> payload{};

    template <typename T>
    T read() const {
        static_assert(sizeof(T) <= sizeof(D3DLIGHT8));
        T value;
        std::memcpy(static_cast<void*>(&value), payload.data(), sizeof(T));
        return value;
    }
    template <typename T>
    void write(const T& value) {
        static_assert(sizeof(T) <= sizeof(D3DLIGHT8));
        std::memcpy(payload.data(), &value, sizeof(T));
    }
};

// What a recording device is and reports, independent of any display.
struct RecordingDeviceSetup {
    D3DDEVTYPE deviceType = D3DDEVTYPE_REF;
    UINT adapter = 0;
    D3DCAPS8 caps;
    // Reported by GetDisplayMode while windowed; a windowed back buffer must have its format.
    D3DDISPLAYMODE desktopMode{1280, 720, 60, D3DFMT_X8R8G8B8};
    // Full-screen modes Reset accepts (width, height, format); empty accepts any size in
    // D3DFMT_X8R8G8B8, D3DFMT_R5G6B5 or D3DFMT_X1R5G5B5.
    std::vector<D3DDISPLAYMODE> fullscreenModes;
    // Automatic depth-stencil formats the device can make.
    std::vector<D3DFORMAT> depthFormats{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    // Held for the device's lifetime (the display that made it), may be null.
    RefCounted* parent = nullptr;
    // Told when the device is destroyed, with the context given here.
    void (*destroyed)(void* context, class RecordingDevice* device) = nullptr;
    void* destroyedContext = nullptr;
    // Given every presented frame and told of every resource, may be null (see FrameRecord).
    FrameRecord* frameRecord = nullptr;
};

class RecordingDevice : public IDirect3DDevice8 {
public:
    // How much of the log is kept: everything (up to the limit), only the calls since the
    // last Present (the log is cleared at the first call after a Present, so the frame just
    // presented stays readable), or nothing. The state is kept in every mode. A device
    // made with a frame record hands the log to the record at every Present instead, so
    // its log holds the calls since the last Present in All and CurrentFrame alike.
    enum class LogMode { All, CurrentFrame, Off };
    static constexpr size_t DefaultLogLimit = size_t(1) << 18;

    // Capabilities of a capable hardware device: windowed rendering, hardware transform
    // and lighting, pure device, cube maps, 8 stages, 8 lights.
    static D3DCAPS8 hardwareCaps(UINT adapter);
    // Capabilities of the reduced reference device that renders nothing: the same features
    // with software vertex processing and D3DPMISCCAPS_NULLREFERENCE.
    static D3DCAPS8 nullReferenceCaps(UINT adapter);

    // Validates the present parameters as Reset does and makes the device; the answer is
    // D3DERR_INVALIDCALL for unusable parameters. A windowed back buffer of size 0 takes
    // the client size of hDeviceWindow.
    static HRESULT create(const RecordingDeviceSetup& setup, D3DPRESENT_PARAMETERS* params, RecordingDevice** device);

    // --- IDirect3DDevice8
    HRESULT TestCooperativeLevel() override;
    // Fails with D3DERR_DEVICELOST while the device is lost, and with D3DERR_INVALIDCALL
    // when the parameters are unusable or a D3DPOOL_DEFAULT resource (a back-buffer surface
    // included) is still alive, as the original platform does; a failed Reset leaves the
    // device needing one (TestCooperativeLevel answers D3DERR_DEVICENOTRESET).
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirty) override;
    // A surface describing the current back buffer (size and format of the parameters).
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
    // The desktop mode while windowed, the full-screen mode otherwise.
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    // The device does not hold references to bound textures and buffers (a resource holds
    // one to its device, so the other way would keep both alive); a resource that is
    // destroyed while bound is unbound.
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    // Drawing outside BeginScene/EndScene fails with D3DERR_INVALIDCALL, as does drawing
    // from a missing or too short stream source.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount) override;

    // --- The log
    const std::vector<DeviceCall>& calls() const { return log_; }
    void clearLog();
    void setLogMode(LogMode mode);
    LogMode logMode() const { return logMode_; }
    // At most this many calls are kept; later ones are counted in droppedCalls().
    void setLogLimit(size_t maxCalls);
    size_t droppedCalls() const { return dropped_; }
    size_t countOf(DeviceOp op) const;
    // Indices into calls() of every call of op, in order.
    std::vector<size_t> indicesOf(DeviceOp op) const;
    // The last logged call of op, or null.
    const DeviceCall* lastCallOf(DeviceOp op) const;
    // The value the last SetRenderState of state logged before call index `before` set;
    // false when the log holds none.
    bool renderStateBefore(size_t before, D3DRENDERSTATETYPE state, DWORD* value) const;
    bool transformBefore(size_t before, D3DTRANSFORMSTATETYPE state, Mat44* matrix) const;
    // Every Present call since the device was made, logged or not.
    size_t presentCount() const { return presents_; }

    // --- The current state
    DWORD renderState(D3DRENDERSTATETYPE state) const { return state_.renderState(state); }
    DWORD textureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
        return state_.textureStageState(stage, type);
    }
    Mat44 transform(D3DTRANSFORMSTATETYPE state) const { return state_.transform(state); }
    const D3DMATERIAL8& material() const { return state_.material(); }
    static constexpr DWORD MaxLights = DeviceStateBlock::LightSlots;
    // The light last set at index (a default light when none was).
    D3DLIGHT8 light(DWORD index) const { return state_.light(index); }
    bool lightEnabled(DWORD index) const { return state_.lightEnabled(index); }
    IDirect3DBaseTexture8* texture(DWORD stage) const { return state_.texture(stage); }
    // The whole fixed-function state, for code that reads it the way another device would.
    const DeviceStateBlock& stateBlock() const { return state_; }
    IDirect3DVertexBuffer8* streamSource() const { return stream_; }
    UINT streamStride() const { return streamStride_; }
    IDirect3DIndexBuffer8* indices() const { return indices_; }
    UINT baseVertexIndex() const { return baseVertexIndex_; }
    DWORD vertexShader() const { return vertexShader_; }
    bool inScene() const { return inScene_; }
    const D3DPRESENT_PARAMETERS& presentParameters() const { return params_; }
    const RecordingDeviceSetup& setup() const { return setup_; }
    D3DDEVTYPE deviceType() const { return setup_.deviceType; }

    // --- Test controls
    // What TestCooperativeLevel answers from now on: S_OK, D3DERR_DEVICELOST or
    // D3DERR_DEVICENOTRESET. While lost, Present fails with D3DERR_DEVICELOST; a successful
    // Reset from the not-reset state brings back S_OK.
    void setCooperativeLevel(HRESULT result) { cooperativeLevel_ = result; }
    // Makes every resource creation fail with code (S_OK: creation works again).
    void failResourceCreation(HRESULT code) { creationFailure_ = code; }
    // Called at every draw the device accepts, before it returns, with the state the draw
    // uses (tools that ask what the game draws with); null stops it.
    using DrawObserver = void (*)(void* context, const RecordingDevice& device);
    void observeDraws(DrawObserver observer, void* context) {
        drawObserver_ = observer;
        drawObserverContext_ = context;
    }
    // Resources of this device alive now: all of them, and those in D3DPOOL_DEFAULT (back
    // buffer surfaces counted).
    size_t liveResourceCount() const { return liveResources_; }
    size_t liveDefaultPoolCount() const { return liveDefaultPool_; }

    // Bookkeeping of the device's resources (called by them).
    void resourceCreated(const ResourceLink& link);
    void resourceDestroyed(const ResourceLink& link);
    void logLock(DeviceOp op, const void* object, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, HRESULT result);

private:
    explicit RecordingDevice(const RecordingDeviceSetup& setup);
    ~RecordingDevice() override;

    // A slot of the log for op, or null when the call is not kept.
    DeviceCall* record(DeviceOp op, HRESULT result);
    // What a Create call answers before anything is made: refused arguments, a buffer longer
    // than video memory would hold, or the failure a test asked for.
    HRESULT creationResult(bool valid, UINT length = 0) const;
    // Records a Create call with its arguments and what it made (null when it failed).
    void recordCreation(DeviceOp op, HRESULT result, const void* made, std::initializer_list<uint32_t> args);
    HRESULT validate(D3DPRESENT_PARAMETERS* params) const;
    void resetState();
    bool streamCovers(UINT firstVertex, UINT vertexCount) const;

    RecordingDeviceSetup setup_;
    D3DPRESENT_PARAMETERS params_;

    std::vector<DeviceCall> log_;
    LogMode logMode_ = LogMode::All;
    size_t logLimit_ = DefaultLogLimit;
    size_t dropped_ = 0;
    size_t droppedInFrame_ = 0;  // since the last Present, for the frame record
    bool clearAtNextCall_ = false;
    size_t presents_ = 0;

    DeviceStateBlock state_{MaxLights};
    IDirect3DVertexBuffer8* stream_ = nullptr;
    UINT streamStride_ = 0;
    IDirect3DIndexBuffer8* indices_ = nullptr;
    UINT baseVertexIndex_ = 0;
    DWORD vertexShader_ = 0;
    DrawObserver drawObserver_ = nullptr;
    void* drawObserverContext_ = nullptr;
    bool inScene_ = false;

    HRESULT cooperativeLevel_ = S_OK;
    HRESULT creationFailure_ = S_OK;
    size_t liveResources_ = 0;
    size_t liveDefaultPool_ = 0;
};

}  // namespace zarnith
