/*
 * Acts as a Direct3D 8 device that checks and logs calls instead of drawing. A method works out
 * its result, changes state_ or the bindings if the call is valid, and passes the result to
 * record(), which gives back a log entry for the arguments or null. Resources made here report
 * their locks, creation and destruction back to the device. Drawing needs an open scene and bound
 * buffers, Present a closed scene, and Reset the release of all default pool resources. At Present
 * the log goes to the frame record, if there is one.
 */
#include "host/recording/recording_device.h"

#include "host/resource_rules.h"

#include "host/recording/frame_record.h"
#include "host/recording/recording_cube_texture.h"
#include "host/recording/recording_index_buffer.h"
#include "host/recording/recording_surface.h"
#include "host/recording/recording_texture.h"
#include "host/recording/recording_vertex_buffer.h"
#include "host/recording/resource_link.h"
#include "platform/windowing.h"

#include <algorithm>

namespace zarnith {

namespace {

// Limit for each side of the back buffer, tested in validate(). Textures have their own lower
// limit, which reaches the checks through the caps.
constexpr UINT MaxSurfaceEdge = 16384;
constexpr UINT MaxTextureEdge = 4096;

// Indexed by DeviceOp, so the names must stand in the order of the enum.
const char* const opNames[] = {
    "TestCooperativeLevel",
    "Reset",
    "Present",
    "GetBackBuffer",
    "GetDisplayMode",
    "GetDeviceCaps",
    "BeginScene",
    "EndScene",
    "Clear",
    "SetTransform",
    "GetTransform",
    "SetMaterial",
    "GetMaterial",
    "SetLight",
    "LightEnable",
    "SetRenderState",
    "GetRenderState",
    "SetTexture",
    "SetTextureStageState",
    "GetTextureStageState",
    "CreateTexture",
    "CreateCubeTexture",
    "CreateVertexBuffer",
    "CreateIndexBuffer",
    "SetStreamSource",
    "SetIndices",
    "SetVertexShader",
    "DrawPrimitive",
    "DrawIndexedPrimitive",
    "VertexBuffer::Lock",
    "VertexBuffer::Unlock",
    "IndexBuffer::Lock",
    "IndexBuffer::Unlock",
    "Texture::LockRect",
    "Texture::UnlockRect",
};
// Catches a missing or surplus name, but not two names in the wrong order.
static_assert(sizeof(opNames) / sizeof(opNames[0]) == static_cast<size_t>(DeviceOp::Count));

// Vertices a primitive list of count primitives uses; 0 for an unknown type.
UINT verticesOf(D3DPRIMITIVETYPE type, UINT count) {
    // Also gives the number of indices for indexed draws. Ten triangles need 30 vertices as a list
    // and 12 as a strip or fan. A strip of 0 primitives still gives 1 or 2 here, so the draw
    // methods test primitiveCount themselves.
    switch (type) {
        case D3DPT_POINTLIST:
            return count;
        case D3DPT_LINELIST:
            return count * 2;
        case D3DPT_LINESTRIP:
            return count + 1;
        case D3DPT_TRIANGLELIST:
            return count * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return count + 2;
        default:
            return 0;
    }
}


// The limits both kinds of device share. Several are enforced by this device when they come back
// in through setup_.caps: the texture size at creation, MaxStreamStride in SetStreamSource,
// MaxPrimitiveCount in the draws.
D3DCAPS8 commonCaps(UINT adapter) {
    D3DCAPS8 caps;
    caps.AdapterOrdinal = adapter;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.TextureCaps = D3DPTEXTURECAPS_CUBEMAP;
    caps.MaxTextureWidth = MaxTextureEdge;
    caps.MaxTextureHeight = MaxTextureEdge;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = MaxTextureEdge;
    caps.MaxAnisotropy = 1;
    caps.MaxVertexW = 1e10f;
    caps.MaxTextureBlendStages = D3DTEXTURESTAGES;
    caps.MaxSimultaneousTextures = D3DTEXTURESTAGES;
    caps.MaxActiveLights = 8;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFF;
    caps.MaxStreams = 1;
    caps.MaxStreamStride = 255;
    return caps;
}

}  // namespace

// A value outside the enum gives "?" instead of reading past the table.
const char* deviceOpName(DeviceOp op) {
    const size_t index = static_cast<size_t>(op);
    return index < static_cast<size_t>(DeviceOp::Count) ? opNames[index] : "?";
}

// Describes a hardware device with its own transform and lighting.
D3DCAPS8 RecordingDevice::hardwareCaps(UINT adapter) {
    D3DCAPS8 caps = commonCaps(adapter);
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    return caps;
}

// Describes a reference device marked as the null reference one; unlike hardwareCaps(), it sets no
// DevCaps.
D3DCAPS8 RecordingDevice::nullReferenceCaps(UINT adapter) {
    D3DCAPS8 caps = commonCaps(adapter);
    caps.DeviceType = D3DDEVTYPE_REF;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_NULLREFERENCE;
    return caps;
}

// Takes a reference to the parent that the destructor gives back. The state gets defaults at once,
// though params_ is not filled in yet; create() sets it again when the parameters are known.
RecordingDevice::RecordingDevice(const RecordingDeviceSetup& setup) : setup_(setup) {
    if (setup_.parent != nullptr) setup_.parent->AddRef();
    log_.reserve(4096);
    resetState();
}

RecordingDevice::~RecordingDevice() {
    // The owner is told while the parent is still referenced. The pointer it gets is to an object
    // already being destroyed, so it serves to identify the device.
    if (setup_.destroyed != nullptr) setup_.destroyed(setup_.destroyedContext, this);
    if (setup_.parent != nullptr) setup_.parent->Release();
}

HRESULT RecordingDevice::create(const RecordingDeviceSetup& setup, D3DPRESENT_PARAMETERS* params,
                                RecordingDevice** device) {
    // With a valid device pointer, the caller's variable is null after every failure.
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *device = nullptr;
    // Made before the parameters are checked, because validate() reads the modes and formats of
    // setup_. On failure Release drops the reference of the new object.
    RecordingDevice* made = new RecordingDevice(setup);
    const HRESULT result = made->validate(params);
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    made->params_ = *params;
    // Repeated because the default depth state depends on EnableAutoDepthStencil, which was not
    // known in the constructor.
    made->resetState();
    *device = made;
    return S_OK;
}

// Shared by create() and Reset(). The sizes are worked out in local variables and written to
// params at the end, so refused parameters come back unchanged.
HRESULT RecordingDevice::validate(D3DPRESENT_PARAMETERS* params) const {
    if (params == nullptr) return D3DERR_INVALIDCALL;
    if (!presentArgumentsValid(*params)) return D3DERR_INVALIDCALL;

    UINT width = params->BackBufferWidth;
    UINT height = params->BackBufferHeight;
    if (params->Windowed != FALSE) {
        // A windowed back buffer must have the format of the desktop.
        if (params->BackBufferFormat != setup_.desktopMode.Format) return D3DERR_INVALIDCALL;
        if (width == 0 || height == 0) {
            // As on the original platform: a windowed back buffer of size 0 takes the window's.
            RECT client;
            if (params->hDeviceWindow == nullptr || GetClientRect(params->hDeviceWindow, &client) == FALSE)
                return D3DERR_INVALIDCALL;
            // Each side is replaced on its own: 800 x 0 in a window with a 640 x 480 client area
            // becomes 800 x 480.
            if (width == 0) width = static_cast<UINT>(std::max<LONG>(client.right - client.left, 0));
            if (height == 0) height = static_cast<UINT>(std::max<LONG>(client.bottom - client.top, 0));
        }
        // Still 0 when the client area is empty, as it can be for a minimised window.
        if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
    } else {
        if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
        // An empty mode list puts no limit on the full screen size here, just on the format.
        if (setup_.fullscreenModes.empty()) {
            const D3DFORMAT f = params->BackBufferFormat;
            if (f != D3DFMT_X8R8G8B8 && f != D3DFMT_R5G6B5 && f != D3DFMT_X1R5G5B5) return D3DERR_INVALIDCALL;
        } else {
            // Size and format must match a listed mode exactly. The refresh rate plays no part.
            const bool listed = std::any_of(setup_.fullscreenModes.begin(), setup_.fullscreenModes.end(),
                                            [&](const D3DDISPLAYMODE& mode) {
                                                return mode.Width == width && mode.Height == height &&
                                                       mode.Format == params->BackBufferFormat;
                                            });
            if (!listed) return D3DERR_INVALIDCALL;
        }
    }
    if (width > MaxSurfaceEdge || height > MaxSurfaceEdge) return D3DERR_INVALIDCALL;
    // The depth format matters just when the device is asked to make the depth buffer itself.
    if (params->EnableAutoDepthStencil != FALSE &&
        std::find(setup_.depthFormats.begin(), setup_.depthFormats.end(), params->AutoDepthStencilFormat) ==
            setup_.depthFormats.end())
        return D3DERR_INVALIDCALL;

    // The parameters are valid: fill in what the device chose, as the original platform does.
    params->BackBufferWidth = width;
    params->BackBufferHeight = height;
    // GetBackBuffer compares its index with this count, so a request for 0 buffers must become 1
    // for index 0 to work.
    if (params->BackBufferCount == 0) params->BackBufferCount = 1;
    return S_OK;
}

// Forgets bindings without releasing anything, since the device holds no references to bound
// buffers. The cooperative level is left alone; Reset sets it separately.
void RecordingDevice::resetState() {
    state_.resetToDefaults(params_.EnableAutoDepthStencil != FALSE);
    stream_ = nullptr;
    streamStride_ = 0;
    indices_ = nullptr;
    baseVertexIndex_ = 0;
    vertexShader_ = 0;
    inScene_ = false;
}

// --- The log

DeviceCall* RecordingDevice::record(DeviceOp op, HRESULT result) {
    // Present in CurrentFrame mode puts off the clearing until here, so that the finished frame
    // can be read until the next call comes in.
    if (clearAtNextCall_) {
        log_.clear();
        clearAtNextCall_ = false;
    }
    if (logMode_ == LogMode::Off) return nullptr;
    // A full log keeps its oldest calls and counts the rest, once for the whole log and once for
    // the frame that goes to the frame record.
    if (log_.size() >= logLimit_) {
        ++dropped_;
        ++droppedInFrame_;
        return nullptr;
    }
    DeviceCall& call = log_.emplace_back();
    call.op = op;
    call.result = result;
    // The pointer is good until the log next changes, as growing the vector can move its entries.
    // Callers fill it in at once and must accept null.
    return &call;
}

// Lets the resources log their locks and unlocks among the device's own calls, so the log shows
// the order in which data was written and drawn.
void RecordingDevice::logLock(DeviceOp op, const void* object, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3,
                              HRESULT result) {
    if (DeviceCall* call = record(op, result)) {
        call->object = object;
        call->args[0] = a0;
        call->args[1] = a1;
        call->args[2] = a2;
        call->args[3] = a3;
    }
}

void RecordingDevice::clearLog() {
    log_.clear();
    dropped_ = 0;
    clearAtNextCall_ = false;
}

// A clearing still due from the old mode is cancelled, so the calls logged so far survive a change
// between the modes that log.
void RecordingDevice::setLogMode(LogMode mode) {
    logMode_ = mode;
    clearAtNextCall_ = false;
    if (mode == LogMode::Off) log_.clear();
}

void RecordingDevice::setLogLimit(size_t maxCalls) {
    logLimit_ = maxCalls;
    // Cuts off the newest calls, in line with record(), which also keeps the oldest.
    if (log_.size() > logLimit_) log_.resize(logLimit_);
    // Reserves space for at most 65536 calls, so a huge limit doesn't claim its memory in advance;
    // a longer log grows as needed.
    log_.reserve(std::min<size_t>(logLimit_, size_t(1) << 16));
}

// Counts refused calls along with successful ones.
size_t RecordingDevice::countOf(DeviceOp op) const {
    return static_cast<size_t>(
        std::count_if(log_.begin(), log_.end(), [op](const DeviceCall& call) { return call.op == op; }));
}

std::vector<size_t> RecordingDevice::indicesOf(DeviceOp op) const {
    std::vector<size_t> found;
    for (size_t i = 0; i < log_.size(); ++i)
        if (log_[i].op == op) found.push_back(i);
    return found;
}

// Searches from the end and gives null when there is no such call. The pointer goes stale once the
// log changes.
const DeviceCall* RecordingDevice::lastCallOf(DeviceOp op) const {
    for (size_t i = log_.size(); i > 0; --i)
        if (log_[i - 1].op == op) return &log_[i - 1];
    return nullptr;
}

// Finds the value in force just before the call at index before, by walking back to the latest
// successful set: before = 10 looks at calls 9 down to 0. Refused calls are passed over because
// they changed nothing. False means the log holds no such set, not that the state has no value. An
// index past the end searches the whole log, and value may be null.
bool RecordingDevice::renderStateBefore(size_t before, D3DRENDERSTATETYPE state, DWORD* value) const {
    for (size_t i = std::min(before, log_.size()); i > 0; --i) {
        const DeviceCall& call = log_[i - 1];
        if (call.op == DeviceOp::SetRenderState && call.args[0] == state && SUCCEEDED(call.result)) {
            if (value != nullptr) *value = call.args[1];
            return true;
        }
    }
    return false;
}

// Works like renderStateBefore() for matrices. The matrix pointer may be null when the caller just
// wants to know whether one was set.
bool RecordingDevice::transformBefore(size_t before, D3DTRANSFORMSTATETYPE state, Mat44* matrix) const {
    for (size_t i = std::min(before, log_.size()); i > 0; --i) {
        const DeviceCall& call = log_[i - 1];
        if (call.op == DeviceOp::SetTransform && call.args[0] == state && SUCCEEDED(call.result)) {
            if (matrix != nullptr) *matrix = call.matrix();
            return true;
        }
    }
    return false;
}

// --- Resource bookkeeping

void RecordingDevice::resourceCreated(const ResourceLink& link) {
    ++liveResources_;
    // Counted apart because Reset refuses while any resource of this pool is alive.
    if (link.pool() == D3DPOOL_DEFAULT) ++liveDefaultPool_;
    if (setup_.frameRecord != nullptr) setup_.frameRecord->resourceCreated(link);
}

// Removes the dying resource from every place that could still point to it. The bindings hold no
// references, so without this a later draw would use freed memory.
void RecordingDevice::resourceDestroyed(const ResourceLink& link) {
    IDirect3DResource8* resource = link.resource();
    --liveResources_;
    if (link.pool() == D3DPOOL_DEFAULT) --liveDefaultPool_;
    // The current log length tells the record which calls of the frame came before the
    // destruction.
    if (setup_.frameRecord != nullptr) setup_.frameRecord->resourceDestroyed(link, log_.size());
    state_.forgetTexture(resource);
    // Both sides are compared as IDirect3DResource8 pointers, the type the link holds.
    if (stream_ != nullptr && static_cast<IDirect3DResource8*>(stream_) == resource) {
        stream_ = nullptr;
        streamStride_ = 0;
    }
    if (indices_ != nullptr && static_cast<IDirect3DResource8*>(indices_) == resource) indices_ = nullptr;
}

// --- Frame and presentation

HRESULT RecordingDevice::TestCooperativeLevel() {
    // The current level is both the answer and the logged result.
    record(DeviceOp::TestCooperativeLevel, cooperativeLevel_);
    return cooperativeLevel_;
}

// The checks run in order of weight: a lost device refuses before anything else, then live default
// pool resources do, and the parameters are looked at last. So params is filled in just when the
// first two tests pass.
HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    HRESULT result = S_OK;
    if (cooperativeLevel_ == D3DERR_DEVICELOST) {
        result = D3DERR_DEVICELOST;
    } else if (liveDefaultPool_ > 0) {
        result = D3DERR_INVALIDCALL;
    } else {
        result = validate(params);
    }
    if (SUCCEEDED(result)) {
        params_ = *params;
        resetState();
        // A successful Reset is what ends the not-reset condition.
        cooperativeLevel_ = S_OK;
    } else if (result == D3DERR_INVALIDCALL) {
        // An invalid Reset leaves the device unusable for Present until one succeeds. A lost
        // device doesn't come here and stays lost.
        cooperativeLevel_ = D3DERR_DEVICENOTRESET;
    }
    // Logged after validation, so a successful call shows the sizes the device chose in place of
    // zeros.
    if (DeviceCall* call = record(DeviceOp::Reset, result)) {
        if (params != nullptr) {
            call->args[0] = params->BackBufferWidth;
            call->args[1] = params->BackBufferHeight;
            call->args[2] = params->BackBufferFormat;
            call->args[3] = static_cast<uint32_t>(params->Windowed);
            call->args[4] = params->AutoDepthStencilFormat;
        }
    }
    return result;
}

HRESULT RecordingDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    // Counts every call, refused ones included.
    ++presents_;
    HRESULT result = S_OK;
    // A scene that is still open is reported ahead of a lost device. A device waiting for Reset
    // also answers D3DERR_DEVICELOST here; TestCooperativeLevel tells the two apart.
    if (inScene_)
        result = D3DERR_INVALIDCALL;
    else if (cooperativeLevel_ == D3DERR_DEVICELOST || cooperativeLevel_ == D3DERR_DEVICENOTRESET)
        result = D3DERR_DEVICELOST;
    // Must come before the hand-over, so that Present is the last call of its own frame.
    record(DeviceOp::Present, result);
    if (setup_.frameRecord != nullptr) {
        // Swaps the log away and leaves it empty, whatever the result was. No later clearing is
        // then due, and the count of dropped calls starts again for the next frame.
        setup_.frameRecord->framePresented(log_, droppedInFrame_);
        droppedInFrame_ = 0;
        clearAtNextCall_ = false;
    } else if (logMode_ == LogMode::CurrentFrame) {
        clearAtNextCall_ = true;
    }
    return result;
}

// Each successful call makes a new surface object with the size and format of the back buffer, so
// two calls for the same index give different pointers.
HRESULT RecordingDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    HRESULT result = S_OK;
    RecordingSurface* made = nullptr;
    if (surface == nullptr || index >= params_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO) {
        result = D3DERR_INVALIDCALL;
    } else {
        made = new RecordingSurface(this, params_.BackBufferWidth, params_.BackBufferHeight, params_.BackBufferFormat,
                                    D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
        *surface = made;
    }
    // A refused call clears the caller's pointer if there is one.
    if (surface != nullptr && made == nullptr) *surface = nullptr;
    if (DeviceCall* call = record(DeviceOp::GetBackBuffer, result)) {
        call->args[0] = index;
        call->args[1] = type;
        call->object = made;
    }
    return result;
}

HRESULT RecordingDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
    HRESULT result = S_OK;
    D3DDISPLAYMODE current = setup_.desktopMode;
    // Windowed, the answer is the desktop's mode; full screen, it is the mode made from the back
    // buffer.
    if (params_.Windowed == FALSE) {
        current.Width = params_.BackBufferWidth;
        current.Height = params_.BackBufferHeight;
        current.Format = params_.BackBufferFormat;
        current.RefreshRate = params_.FullScreen_RefreshRateInHz;
        // No rate was asked for: the first listed mode of the same size and format that names a
        // rate supplies it, otherwise 60 stands.
        if (current.RefreshRate == 0) {
            current.RefreshRate = 60;
            for (const D3DDISPLAYMODE& listed : setup_.fullscreenModes) {
                if (listed.Width == current.Width && listed.Height == current.Height &&
                    listed.Format == current.Format && listed.RefreshRate != 0) {
                    current.RefreshRate = listed.RefreshRate;
                    break;
                }
            }
        }
    }
    if (mode == nullptr)
        result = D3DERR_INVALIDCALL;
    else
        *mode = current;
    // The mode is logged even when the caller passed null and the call failed.
    if (DeviceCall* call = record(DeviceOp::GetDisplayMode, result)) {
        call->args[0] = current.Width;
        call->args[1] = current.Height;
        call->args[2] = current.RefreshRate;
        call->args[3] = current.Format;
    }
    return result;
}

// Returns the caps given at setup, the same ones the creation and draw checks use.
HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS8* caps) {
    const HRESULT result = caps != nullptr ? S_OK : D3DERR_INVALIDCALL;
    if (caps != nullptr) *caps = setup_.caps;
    record(DeviceOp::GetDeviceCaps, result);
    return result;
}

HRESULT RecordingDevice::BeginScene() {
    const HRESULT result = inScene_ ? D3DERR_INVALIDCALL : S_OK;
    // A second BeginScene fails, but the scene that was open stays open.
    inScene_ = true;
    record(DeviceOp::BeginScene, result);
    return result;
}

HRESULT RecordingDevice::EndScene() {
    const HRESULT result = inScene_ ? S_OK : D3DERR_INVALIDCALL;
    // The scene is closed afterwards in either case, so an unmatched EndScene does no lasting harm
    // to the state.
    inScene_ = false;
    record(DeviceOp::EndScene, result);
    return result;
}

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                               DWORD stencil) {
    HRESULT result = S_OK;
    // The depth buffer this device knows is the automatic one; without it, clearing depth or
    // stencil is refused.
    const bool hasDepth = params_.EnableAutoDepthStencil != FALSE;
    const bool hasStencil = hasDepth && (params_.AutoDepthStencilFormat == D3DFMT_D24S8 ||
                                         params_.AutoDepthStencilFormat == D3DFMT_D15S1 ||
                                         params_.AutoDepthStencilFormat == D3DFMT_D24X4S4);
    // Refuses missing rectangles, empty or unknown flags, and buffers that don't exist. The range
    // of z matters just when depth is cleared, and the negated comparison also refuses NaN, which
    // fails both tests.
    if ((count != 0 && rects == nullptr) || flags == 0 ||
        (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 ||
        ((flags & D3DCLEAR_ZBUFFER) != 0 && !hasDepth) || ((flags & D3DCLEAR_STENCIL) != 0 && !hasStencil) ||
        ((flags & D3DCLEAR_ZBUFFER) != 0 && !(z >= 0.0f && z <= 1.0f)))
        result = D3DERR_INVALIDCALL;
    if (DeviceCall* call = record(DeviceOp::Clear, result)) {
        call->args[0] = count;
        call->args[1] = flags;
        call->args[2] = color;
        call->args[3] = stencil;
        call->floats[0] = z;
    }
    return result;
}

// --- Transforms, lights and states

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // state_ decides whether the call is valid and keeps the value; this method adds the log
    // entry. The other state methods share that division of work.
    const HRESULT result = state_.setTransform(state, matrix);
    if (DeviceCall* call = record(DeviceOp::SetTransform, result)) {
        call->args[0] = state;
        // Written even for a refused call, so the log shows what was passed.
        if (matrix != nullptr) call->write(*matrix);
    }
    return result;
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    const HRESULT result = state_.getTransform(state, matrix);
    if (DeviceCall* call = record(DeviceOp::GetTransform, result)) {
        call->args[0] = state;
        // The output is read back just on success, since it may be null or unset otherwise.
        // GetMaterial does the same.
        if (SUCCEEDED(result)) call->write(*matrix);
    }
    return result;
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL8* material) {
    const HRESULT result = state_.setMaterial(material);
    if (DeviceCall* call = record(DeviceOp::SetMaterial, result))
        if (material != nullptr) call->write(*material);
    return result;
}

HRESULT RecordingDevice::GetMaterial(D3DMATERIAL8* material) {
    const HRESULT result = state_.getMaterial(material);
    if (DeviceCall* call = record(DeviceOp::GetMaterial, result))
        if (SUCCEEDED(result)) call->write(*material);
    return result;
}

HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    const HRESULT result = state_.setLight(index, light);
    if (DeviceCall* call = record(DeviceOp::SetLight, result)) {
        call->args[0] = index;
        // As with the other setters, a light that was refused is still logged in full.
        if (light != nullptr) call->write(*light);
    }
    return result;
}

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable) {
    const HRESULT result = state_.lightEnable(index, enable);
    if (DeviceCall* call = record(DeviceOp::LightEnable, result)) {
        call->args[0] = index;
        call->args[1] = static_cast<uint32_t>(enable);
    }
    return result;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    const HRESULT result = state_.setRenderState(state, value);
    if (DeviceCall* call = record(DeviceOp::SetRenderState, result)) {
        call->args[0] = state;
        call->args[1] = value;
    }
    return result;
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    const HRESULT result = state_.getRenderState(state, value);
    if (DeviceCall* call = record(DeviceOp::GetRenderState, result)) {
        call->args[0] = state;
        // A failed read logs 0, so a reader of the log must look at the result before trusting the
        // value.
        call->args[1] = SUCCEEDED(result) ? *value : 0;
    }
    return result;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    // The stage is tested first, and a bad one skips the ownership test. A null texture skips that
    // test too.
    HRESULT result = stage >= D3DTEXTURESTAGES ? D3DERR_INVALIDCALL : S_OK;
    if (SUCCEEDED(result) && texture != nullptr) {
        // Only this device's own textures can be bound.
        const auto* flat = dynamic_cast<RecordingTexture*>(texture);
        const auto* cube = dynamic_cast<RecordingCubeTexture*>(texture);
        // An object of some other class has no owner here, and null differs from this, so it is
        // refused like a texture of another device.
        const RecordingDevice* owner = flat != nullptr ? flat->device() : cube != nullptr ? cube->device() : nullptr;
        if (owner != this) result = D3DERR_INVALIDCALL;
    }
    if (SUCCEEDED(result)) result = state_.setTexture(stage, texture);
    if (DeviceCall* call = record(DeviceOp::SetTexture, result)) {
        call->args[0] = stage;
        // The log keeps the address even of a refused texture, as an identity to compare.
        call->object = texture;
    }
    return result;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    const HRESULT result = state_.setTextureStageState(stage, type, value);
    if (DeviceCall* call = record(DeviceOp::SetTextureStageState, result)) {
        call->args[0] = stage;
        call->args[1] = type;
        call->args[2] = value;
    }
    return result;
}

HRESULT RecordingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    const HRESULT result = state_.getTextureStageState(stage, type, value);
    if (DeviceCall* call = record(DeviceOp::GetTextureStageState, result)) {
        call->args[0] = stage;
        call->args[1] = type;
        // As in GetRenderState, 0 stands in for a value that could not be read.
        call->args[2] = SUCCEEDED(result) ? *value : 0;
    }
    return result;
}

// --- Resources

HRESULT RecordingDevice::creationResult(bool valid, UINT length) const {
    // The order matters: invalid arguments are reported as such even when a failure has been
    // arranged through creationFailure_, and too great a length comes before that failure. The
    // arranged failure replaces what would have been success.
    if (!valid) return D3DERR_INVALIDCALL;
    if (length > MaxDeviceBufferLength) return D3DERR_OUTOFVIDEOMEMORY;
    return FAILED(creationFailure_) ? creationFailure_ : S_OK;
}

void RecordingDevice::recordCreation(DeviceOp op, HRESULT result, const void* made,
                                     std::initializer_list<uint32_t> args) {
    DeviceCall* call = record(op, result);
    if (call == nullptr) return;
    // The list must fit into call->args; CreateTexture passes the most, six values.
    std::copy(args.begin(), args.end(), call->args);
    call->object = made;
}

// All four creation methods follow this pattern: decide the result, make the object on success,
// store it or null for the caller, then log. The size limits come from the caps of the setup, so a
// device with smaller caps refuses sooner.
HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DTexture8** texture) {
    const HRESULT result = creationResult(
        texture != nullptr && textureArgumentsValid(width, height, levels, usage, format, pool,
                                                    setup_.caps.MaxTextureWidth, setup_.caps.MaxTextureHeight));
    RecordingTexture* made = SUCCEEDED(result) ? new RecordingTexture(this, width, height, levels, usage, format, pool)
                                               : nullptr;
    if (texture != nullptr) *texture = made;
    recordCreation(DeviceOp::CreateTexture, result, made,
                   {width, height, levels, usage, static_cast<uint32_t>(format), static_cast<uint32_t>(pool)});
    return result;
}

HRESULT RecordingDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DCubeTexture8** texture) {
    // Besides the arguments, the caps must announce cube maps, so a setup without that bit refuses
    // every cube texture.
    const HRESULT result = creationResult(
        texture != nullptr &&
        cubeTextureArgumentsValid(edge, levels, usage, format, pool, setup_.caps.MaxTextureWidth) &&
        (setup_.caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0);
    RecordingCubeTexture* made = SUCCEEDED(result) ? new RecordingCubeTexture(this, edge, levels, usage, format, pool)
                                                   : nullptr;
    if (texture != nullptr) *texture = made;
    recordCreation(DeviceOp::CreateCubeTexture, result, made,
                   {edge, levels, usage, static_cast<uint32_t>(format), static_cast<uint32_t>(pool)});
    return result;
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer8** buffer) {
    // The length goes along so that an oversized buffer gets D3DERR_OUTOFVIDEOMEMORY instead of
    // D3DERR_INVALIDCALL.
    const HRESULT result = creationResult(buffer != nullptr && vertexBufferArgumentsValid(length, usage, fvf, pool),
                                          length);
    RecordingVertexBuffer* made = SUCCEEDED(result) ? new RecordingVertexBuffer(this, length, usage, fvf, pool)
                                                    : nullptr;
    if (buffer != nullptr) *buffer = made;
    recordCreation(DeviceOp::CreateVertexBuffer, result, made, {length, usage, fvf, static_cast<uint32_t>(pool)});
    return result;
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer8** buffer) {
    const HRESULT result = creationResult(buffer != nullptr && indexBufferArgumentsValid(length, usage, format, pool),
                                          length);
    RecordingIndexBuffer* made = SUCCEEDED(result) ? new RecordingIndexBuffer(this, length, usage, format, pool)
                                                   : nullptr;
    if (buffer != nullptr) *buffer = made;
    // On failure made is null, so the logged call names no resource.
    recordCreation(DeviceOp::CreateIndexBuffer, result, made,
                   {length, usage, static_cast<uint32_t>(format), static_cast<uint32_t>(pool)});
    return result;
}

// --- Geometry

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // Just stream 0 exists, in keeping with MaxStreams in the caps.
    HRESULT result = stream != 0 ? D3DERR_INVALIDCALL : S_OK;
    if (SUCCEEDED(result) && buffer != nullptr) {
        const auto* own = dynamic_cast<RecordingVertexBuffer*>(buffer);
        // Admitting just this device's own buffers is what lets streamCovers() use a static_cast
        // later.
        if (own == nullptr || own->device() != this || stride == 0 || stride > setup_.caps.MaxStreamStride)
            result = D3DERR_INVALIDCALL;
    }
    if (SUCCEEDED(result)) {
        stream_ = buffer;
        // Unbinding sets the stride to 0 whatever was passed, while the log keeps the caller's
        // value. A refused call leaves the old binding in place.
        streamStride_ = buffer != nullptr ? stride : 0;
    }
    if (DeviceCall* call = record(DeviceOp::SetStreamSource, result)) {
        call->args[0] = stream;
        call->args[1] = stride;
        call->object = buffer;
    }
    return result;
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    HRESULT result = S_OK;
    if (buffer != nullptr) {
        const auto* own = dynamic_cast<RecordingIndexBuffer*>(buffer);
        // The same ownership rule as for streams; DrawIndexedPrimitive relies on it for its cast.
        if (own == nullptr || own->device() != this) result = D3DERR_INVALIDCALL;
    }
    if (SUCCEEDED(result)) {
        indices_ = buffer;
        // The base is kept even with a null buffer, and it shifts the vertex range of later
        // indexed draws.
        baseVertexIndex_ = baseVertexIndex;
    }
    if (DeviceCall* call = record(DeviceOp::SetIndices, result)) {
        call->args[0] = baseVertexIndex;
        call->object = buffer;
    }
    return result;
}

HRESULT RecordingDevice::SetVertexShader(DWORD fvf) {
    const HRESULT result = vertexFormatDrawable(fvf) ? S_OK : D3DERR_INVALIDCALL;
    // A refused format leaves the previous one in force.
    if (SUCCEEDED(result)) vertexShader_ = fvf;
    if (DeviceCall* call = record(DeviceOp::SetVertexShader, result)) call->args[0] = fvf;
    return result;
}

// Tells whether the bound buffer holds the whole vertex range. Starting at vertex 10 with 20
// vertices of 32 bytes, it needs (10 + 20) * 32 = 960 bytes. The sum is made in 64 bits so that
// large arguments can't wrap round to a small one.
bool RecordingDevice::streamCovers(UINT firstVertex, UINT vertexCount) const {
    if (stream_ == nullptr || streamStride_ == 0) return false;
    const auto* buffer = static_cast<const RecordingVertexBuffer*>(stream_);
    const uint64_t end = (static_cast<uint64_t>(firstVertex) + vertexCount) * streamStride_;
    return end <= buffer->length();
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    HRESULT result = S_OK;
    const UINT vertices = verticesOf(type, primitiveCount);
    // An unknown type shows itself as 0 vertices for a count above 0. A draw of 0 primitives is
    // valid inside a scene and needs no bound buffer.
    if (!inScene_ || (primitiveCount != 0 && vertices == 0) || primitiveCount > setup_.caps.MaxPrimitiveCount ||
        (primitiveCount != 0 && !streamCovers(startVertex, vertices)))
        result = D3DERR_INVALIDCALL;
    if (DeviceCall* call = record(DeviceOp::DrawPrimitive, result)) {
        call->args[0] = type;
        call->args[1] = startVertex;
        call->args[2] = primitiveCount;
        // Format and stride are logged with the draw, so the entry can be read without looking for
        // the calls that set them.
        call->args[3] = vertexShader_;
        call->args[4] = streamStride_;
        call->object = stream_;
    }
    // Called after logging, so an observer that looks at the log finds this draw there. Refused
    // draws are not shown to it.
    if (result == S_OK && drawObserver_ != nullptr) drawObserver_(drawObserverContext_, *this);
    return result;
}

// Adds two checks to those of DrawPrimitive: the index buffer must hold every index read, and the
// indices must keep to the declared vertex range.
HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                              UINT startIndex, UINT primitiveCount) {
    HRESULT result = S_OK;
    const UINT indexCount = verticesOf(type, primitiveCount);
    if (!inScene_ || (primitiveCount != 0 && indexCount == 0) || primitiveCount > setup_.caps.MaxPrimitiveCount) {
        result = D3DERR_INVALIDCALL;
    } else if (primitiveCount != 0) {
        const auto* buffer = static_cast<const RecordingIndexBuffer*>(indices_);
        // Two listed triangles from startIndex 3 read 6 indices, so the buffer needs at least 9.
        // The base vertex index shifts the range that the stream must cover.
        if (buffer == nullptr || static_cast<uint64_t>(startIndex) + indexCount > buffer->indexCount() ||
            !streamCovers(baseVertexIndex_ + minIndex, vertexCount)) {
            result = D3DERR_INVALIDCALL;
        } else {
            // Every index must fall inside the vertex range the call declares.
            uint32_t low = 0, high = 0;
            buffer->bounds(startIndex, indexCount, &low, &high);
            // The limits are those of the raw indices, before the base is added: minIndex 4 with 8
            // vertices allows 4 to 11.
            if (low < minIndex || high >= static_cast<uint64_t>(minIndex) + vertexCount) result = D3DERR_INVALIDCALL;
        }
    }
    if (DeviceCall* call = record(DeviceOp::DrawIndexedPrimitive, result)) {
        call->args[0] = type;
        call->args[1] = minIndex;
        call->args[2] = vertexCount;
        call->args[3] = startIndex;
        call->args[4] = primitiveCount;
        call->args[5] = vertexShader_;
        // The entry names the index buffer; the vertex buffer has to be found from the last
        // successful SetStreamSource before it.
        call->object = indices_;
    }
    if (result == S_OK && drawObserver_ != nullptr) drawObserver_(drawObserverContext_, *this);
    return result;
}

}  // namespace zarnith
