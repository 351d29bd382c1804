/*
 * Answers the Direct3D 8 enumeration and format queries from adapter records held in memory, and
 * creates recording devices from those same records. Most queries find the adapter first and the
 * device type second, so a bad index gives D3DERR_INVALIDCALL while a type that is not offered
 * gives D3DERR_NOTAVAILABLE. The format checks and CreateDevice share one test of display formats.
 * A created device is remembered until it reports its own destruction through a callback.
 */
#include "host/headless/headless_display.h"

#include "host/storage/surface_level.h"

#include <algorithm>

namespace zarnith {

namespace {

bool contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

}  // namespace

std::vector<D3DDISPLAYMODE> HeadlessDisplay::standardModes() {
    static const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
    // Each size adds two neighbouring entries, so even indices are D3DFMT_X8R8G8B8 and odd ones
    // D3DFMT_R5G6B5: EnumAdapterModes index 4 is 1024x768 in D3DFMT_X8R8G8B8.
    std::vector<D3DDISPLAYMODE> modes;
    for (const auto& size : sizes) {
        modes.push_back(D3DDISPLAYMODE{size[0], size[1], 60, D3DFMT_X8R8G8B8});
        modes.push_back(D3DDISPLAYMODE{size[0], size[1], 60, D3DFMT_R5G6B5});
    }
    return modes;
}

HeadlessDeviceType HeadlessDisplay::halDevice(UINT adapter) {
    HeadlessDeviceType type;
    type.type = D3DDEVTYPE_HAL;
    type.caps = RecordingDevice::hardwareCaps(adapter);
    return type;
}

HeadlessDeviceType HeadlessDisplay::refDevice(UINT adapter) {
    HeadlessDeviceType type;
    type.type = D3DDEVTYPE_REF;
    type.caps = RecordingDevice::nullReferenceCaps(adapter);
    return type;
}

HeadlessAdapter HeadlessDisplay::standardAdapter(UINT adapter) {
    HeadlessAdapter record;
    record.modes = standardModes();
    record.deviceTypes.push_back(halDevice(adapter));
    record.deviceTypes.push_back(refDevice(adapter));
    return record;
}

HeadlessDisplay::HeadlessDisplay() { adapters_.push_back(standardAdapter(0)); }

HeadlessDisplay::HeadlessDisplay(std::vector<HeadlessAdapter> adapters) : adapters_(std::move(adapters)) {}

const HeadlessAdapter* HeadlessDisplay::adapter(UINT index) const {
    // The pointer reaches into adapters_, so adding or removing adapters through adapters() can
    // invalidate it; the methods here look it up afresh on each call.
    return index < adapters_.size() ? &adapters_[index] : nullptr;
}

HeadlessDeviceType* HeadlessDisplay::deviceType(UINT adapter, D3DDEVTYPE type) {
    if (adapter >= adapters_.size()) return nullptr;
    // The first match wins, so a second record of the same type on one adapter is not reached.
    for (HeadlessDeviceType& offered : adapters_[adapter].deviceTypes)
        if (offered.type == type) return &offered;
    return nullptr;
}

bool HeadlessDisplay::acceptsDisplayFormat(const HeadlessAdapter& adapter, const HeadlessDeviceType& type,
                                           D3DFORMAT format) const {
    // A non-empty list replaces the adapter's formats instead of adding to them. If it holds just
    // D3DFMT_R5G6B5 on a D3DFMT_X8R8G8B8 desktop, windowed use of this type is refused, because a
    // window needs the desktop format.
    if (!type.displayFormats.empty()) return contains(type.displayFormats, format);
    if (format == adapter.desktopMode.Format) return true;
    return std::any_of(adapter.modes.begin(), adapter.modes.end(),
                       [format](const D3DDISPLAYMODE& mode) { return mode.Format == format; });
}

UINT HeadlessDisplay::GetAdapterCount() { return static_cast<UINT>(adapters_.size()); }

HRESULT HeadlessDisplay::GetAdapterDisplayMode(UINT index, D3DDISPLAYMODE* mode) {
    const HeadlessAdapter* record = adapter(index);
    if (record == nullptr || mode == nullptr) return D3DERR_INVALIDCALL;
    *mode = record->desktopMode;
    return S_OK;
}

UINT HeadlessDisplay::GetAdapterModeCount(UINT index) {
    const HeadlessAdapter* record = adapter(index);
    // An unknown adapter reports no modes, so a caller's loop over them simply does not run.
    return record != nullptr ? static_cast<UINT>(record->modes.size()) : 0;
}

HRESULT HeadlessDisplay::EnumAdapterModes(UINT index, UINT modeIndex, D3DDISPLAYMODE* mode) {
    const HeadlessAdapter* record = adapter(index);
    if (record == nullptr || mode == nullptr || modeIndex >= record->modes.size()) return D3DERR_INVALIDCALL;
    *mode = record->modes[modeIndex];
    return S_OK;
}

HRESULT HeadlessDisplay::CheckDeviceType(UINT index, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                         D3DFORMAT backBufferFormat, BOOL windowed) {
    const HeadlessAdapter* record = adapter(index);
    if (record == nullptr) return D3DERR_INVALIDCALL;
    const HeadlessDeviceType* offered = deviceType(index, type);
    if (offered == nullptr) return D3DERR_NOTAVAILABLE;
    // A window shares the desktop's mode, so no other display format can apply to it, even one the
    // adapter lists for full screen.
    if (windowed != FALSE && displayFormat != record->desktopMode.Format) return D3DERR_NOTAVAILABLE;
    if (!acceptsDisplayFormat(*record, *offered, displayFormat)) return D3DERR_NOTAVAILABLE;
    // The alpha exception works one way: a D3DFMT_A8R8G8B8 back buffer passes on a D3DFMT_X8R8G8B8
    // display, but not the reverse, and D3DFMT_R5G6B5 pairs with itself alone.
    const bool matching = backBufferFormat == displayFormat ||
                          (displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8);
    return matching ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT HeadlessDisplay::CheckDeviceFormat(UINT index, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                           D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    const HeadlessAdapter* record = adapter(index);
    if (record == nullptr) return D3DERR_INVALIDCALL;
    const HeadlessDeviceType* offered = deviceType(index, type);
    if (offered == nullptr || !acceptsDisplayFormat(*record, *offered, adapterFormat)) return D3DERR_NOTAVAILABLE;
    // Depth usage is decided here and returns, so depth formats are not held against the colour
    // formats below. Depth textures are refused, since only the plain surface type passes.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
        const bool surface = resourceType == D3DRTYPE_SURFACE;
        return surface && contains(offered->depthFormats, checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
    }
    // Passing this test is not enough: a render target still goes through the switch, so a cube
    // target also needs the cube map capability.
    if ((usage & D3DUSAGE_RENDERTARGET) != 0 && !SurfaceLevel::isRenderTargetFormat(checkFormat))
        return D3DERR_NOTAVAILABLE;
    switch (resourceType) {
        case D3DRTYPE_SURFACE:
        case D3DRTYPE_TEXTURE:
            return SurfaceLevel::isTextureFormat(checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
        case D3DRTYPE_CUBETEXTURE:
            return (offered->caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0 &&
                           SurfaceLevel::isTextureFormat(checkFormat)
                       ? S_OK
                       : D3DERR_NOTAVAILABLE;
        case D3DRTYPE_VERTEXBUFFER:
        case D3DRTYPE_INDEXBUFFER:
            // Buffers hold no pixels, so checkFormat plays no part in the answer.
            return S_OK;
        default:
            return D3DERR_NOTAVAILABLE;
    }
}

HRESULT HeadlessDisplay::CheckDepthStencilMatch(UINT index, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    const HeadlessAdapter* record = adapter(index);
    if (record == nullptr) return D3DERR_INVALIDCALL;
    const HeadlessDeviceType* offered = deviceType(index, type);
    if (offered == nullptr || !acceptsDisplayFormat(*record, *offered, adapterFormat)) return D3DERR_NOTAVAILABLE;
    if (!SurfaceLevel::isRenderTargetFormat(renderTargetFormat)) return D3DERR_NOTAVAILABLE;
    // Colour and depth sizes are not compared: with the default depth list, D3DFMT_R5G6B5 with
    // D3DFMT_D24S8 succeeds.
    return contains(offered->depthFormats, depthStencilFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT HeadlessDisplay::GetDeviceCaps(UINT index, D3DDEVTYPE type, D3DCAPS8* caps) {
    if (adapter(index) == nullptr || caps == nullptr) return D3DERR_INVALIDCALL;
    const HeadlessDeviceType* offered = deviceType(index, type);
    if (offered == nullptr) return D3DERR_NOTAVAILABLE;
    *caps = offered->caps;
    return S_OK;
}

HRESULT HeadlessDisplay::CreateDevice(UINT index, D3DDEVTYPE type, HWND, DWORD behaviorFlags,
                                      D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
    // Stored before any check, so refused calls are remembered too.
    lastRequestedType_ = type;
    if (device != nullptr) *device = nullptr;
    // The lambda gathers every early return into one result, so each call raises exactly one of
    // the two counters below.
    const HRESULT result = [&]() -> HRESULT {
        const HeadlessAdapter* record = adapter(index);
        if (record == nullptr || device == nullptr || params == nullptr) return D3DERR_INVALIDCALL;
        const HeadlessDeviceType* offered = deviceType(index, type);
        if (offered == nullptr) return D3DERR_NOTAVAILABLE;
        // Tested ahead of the flags and the present parameters, so a configured failure is
        // returned whatever those hold.
        if (FAILED(offered->createResult)) return offered->createResult;

        // Exactly one kind of vertex processing, and only kinds the device has.
        const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                  D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                  D3DCREATE_MIXED_VERTEXPROCESSING);
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            processing != D3DCREATE_MIXED_VERTEXPROCESSING)
            return D3DERR_INVALIDCALL;
        const bool hardwareTnl = (offered->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
        // Mixed processing needs the hardware capability as well; software processing is accepted
        // without it.
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hardwareTnl) return D3DERR_INVALIDCALL;
        // A pure device needs both its own capability and hardware processing; mixed processing is
        // refused even when the capability is present.
        if ((behaviorFlags & D3DCREATE_PUREDEVICE) != 0 &&
            ((offered->caps.DevCaps & D3DDEVCAPS_PUREDEVICE) == 0 ||
             processing != D3DCREATE_HARDWARE_VERTEXPROCESSING))
            return D3DERR_INVALIDCALL;

        if (params->Windowed != FALSE && (offered->caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) == 0)
            return D3DERR_NOTAVAILABLE;
        // Full screen, the back buffer's format becomes the display's. On the standard adapter a
        // full-screen D3DFMT_A8R8G8B8 back buffer is therefore refused here, as no mode has that
        // format.
        const D3DFORMAT displayFormat = params->Windowed != FALSE ? record->desktopMode.Format : params->BackBufferFormat;
        if (!acceptsDisplayFormat(*record, *offered, displayFormat)) return D3DERR_NOTAVAILABLE;

        RecordingDeviceSetup setup;
        setup.deviceType = type;
        setup.adapter = index;
        setup.caps = offered->caps;
        setup.desktopMode = record->desktopMode;
        setup.fullscreenModes = record->modes;
        setup.depthFormats = offered->depthFormats;
        setup.parent = this;
        // The callback gets the display as a plain pointer, which relies on the device's reference
        // to its parent keeping the display alive until then.
        setup.destroyed = &HeadlessDisplay::deviceDestroyed;
        setup.destroyedContext = this;
        setup.frameRecord = frameRecord_;
        RecordingDevice* made = nullptr;
        const HRESULT created = RecordingDevice::create(setup, params, &made);
        // On failure *device stays null and lastDevice_ still names the earlier device.
        if (FAILED(created)) return created;
        lastDevice_ = made;
        *device = made;
        return S_OK;
    }();
    if (SUCCEEDED(result))
        ++devicesCreated_;
    else
        ++failedCreations_;
    return result;
}

void HeadlessDisplay::deviceDestroyed(void* context, RecordingDevice* device) {
    auto* display = static_cast<HeadlessDisplay*>(context);
    // The comparison protects a newer device: after making A and then B, destroying A leaves B
    // remembered. Destroying B sets null and does not go back to A, even if A is alive.
    if (display->lastDevice_ == device) display->lastDevice_ = nullptr;
}

}  // namespace zarnith
