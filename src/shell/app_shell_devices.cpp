// The graphics-device half of AppShell: the device catalogue, device creation and reset,
// the switch between windowed and full screen, and the error messages.
#include "shell/app_shell.h"

#include <algorithm>
#include <cstdio>

namespace zarnith {

namespace {

// Modes below either limit are left out of the catalogue: 640 x 400 is kept, while 640 x 350 and
// 512 x 384 are dropped.
constexpr UINT MinModeWidth = 640;
constexpr UINT MinModeHeight = 400;
constexpr UINT FallbackModeWidth = 640;
constexpr UINT FallbackModeHeight = 480;
constexpr size_t ErrorTextSize = 512;

constexpr const char* ExitSuffix = "\n\nThis sample will now exit.";
constexpr const char* ReferenceSuffix =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";

// Lets chooseStartMode stop its search at the first 640 x 480 mode in one of these formats.
bool isSixteenBit(D3DFORMAT format) {
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// The refresh rate is not compared, because the catalogue stores none.
bool sameMode(const ModeInfo& mode, const D3DDISPLAYMODE& wanted) {
    return mode.width == wanted.Width && mode.height == wanted.Height && mode.format == wanted.Format;
}

// Catalogue order: format descending as a signed number, then width, then height ascending.
bool modeComesFirst(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    // R5G6B5 (23) therefore sorts before X8R8G8B8 (22). Equal modes compare false both ways, as
    // std::sort requires.
    const int32_t formatA = static_cast<int32_t>(a.Format);
    const int32_t formatB = static_cast<int32_t>(b.Format);
    if (formatA != formatB) return formatA > formatB;
    if (a.Width != b.Width) return a.Width < b.Width;
    return a.Height < b.Height;
}

// A depth format with the bits it offers, so that unsuitable ones are ruled out before Direct3D is
// asked about them.
struct DepthCandidate {
    D3DFORMAT format;
    UINT maxDepthBits;
    UINT maxStencilBits;
};

// Tried in this order; a candidate is only tried when it offers at least the bits asked for.
constexpr DepthCandidate depthCandidates[] = {
    {D3DFMT_D16, 16, 0},   {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
    {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
};

}  // namespace

// Each adapter goes through collectAdapterModes, then describeDevice once per device type. The
// hardware findings add up over all adapters examined, so that chooseWindowedDevice can explain
// why it had to settle for a reference device.
HRESULT AppShell::buildDeviceCatalog() {
    HardwareFindings hardware;
    catalog.adapterCount = 0;
    catalog.currentAdapter = 0;

    const UINT adapterTotal = direct3d->GetAdapterCount();
    for (UINT a = 0; a < adapterTotal; ++a) {
        // Adapters beyond the table's capacity are ignored.
        if (catalog.adapterCount == DeviceCatalog::MaxAdapters) break;
        // The entry is filled in place but counts only once adapterCount is raised below. An
        // adapter without a usable device leaves the count alone, and the next adapter overwrites
        // its entry.
        AdapterInfo& adapter = catalog.adapters[catalog.adapterCount];
        adapter.desktopMode = D3DDISPLAYMODE{};
        direct3d->GetAdapterDisplayMode(a, &adapter.desktopMode);
        adapter.deviceCount = 0;
        adapter.currentDevice = 0;

        AdapterModes modes;
        collectAdapterModes(a, adapter.desktopMode.Format, modes);

        // Hardware comes first, and chooseWindowedDevice takes the first device that fits, so this
        // order is what prefers hardware to the reference device within an adapter.
        const D3DDEVTYPE deviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
        for (const D3DDEVTYPE type : deviceTypes) {
            DeviceInfo& device = adapter.devices[adapter.deviceCount];
            describeDevice(a, type, modes, device, hardware);
            // A device with no modes is not counted, so the next type reuses its slot.
            if (device.modeCount > 0) ++adapter.deviceCount;
        }
        if (adapter.deviceCount > 0) ++catalog.adapterCount;
    }

    // From here on the catalogue holds at least one adapter, and every counted adapter has at
    // least one device with at least one mode.
    if (catalog.adapterCount == 0) return D3DAPPERR_NOCOMPATIBLEDEVICES;
    return chooseWindowedDevice(hardware);
}

// Gathers the distinct modes of one adapter and the distinct formats they use. The desktop format
// takes slot 0 even if no listed mode uses it, and describeDevice relies on that position to
// decide about windowed rendering.
void AppShell::collectAdapterModes(UINT adapter, D3DFORMAT desktopFormat, AdapterModes& out) {
    out.formatCount = 0;
    out.formats[out.formatCount++] = desktopFormat;
    out.modeCount = 0;

    const UINT modeTotal = direct3d->GetAdapterModeCount(adapter);
    for (UINT m = 0; m < modeTotal; ++m) {
        D3DDISPLAYMODE mode;
        if (FAILED(direct3d->EnumAdapterModes(adapter, m, &mode))) continue;
        if (mode.Width < MinModeWidth || mode.Height < MinModeHeight) continue;
        bool known = false;
        // Direct3D lists a mode once per refresh rate. The rate is not compared, so 800 x 600 at
        // 60 Hz and at 75 Hz in one format becomes a single entry.
        for (UINT i = 0; i < out.modeCount && !known; ++i)
            known = out.modes[i].Width == mode.Width && out.modes[i].Height == mode.Height &&
                    out.modes[i].Format == mode.Format;
        if (known) continue;
        bool formatKnown = false;
        for (UINT k = 0; k < out.formatCount && !formatKnown; ++k) formatKnown = out.formats[k] == mode.Format;
        // Modes beyond the capacities are ignored, and so is a mode whose format finds no place.
        if (out.modeCount == DeviceCatalog::MaxDistinctModes) continue;
        // Checked before anything is stored, so every mode kept has its format in the format list,
        // where describeDevice looks it up.
        if (!formatKnown && out.formatCount == DeviceCatalog::MaxDistinctFormats) continue;
        mode.RefreshRate = 0;
        out.modes[out.modeCount++] = mode;
        if (!formatKnown) out.formats[out.formatCount++] = mode.Format;
    }
    std::sort(out.modes, out.modes + out.modeCount, modeComesFirst);
}

// Works in two passes: each format is first tested once and its result kept in choices, then every
// mode copies the result for its own format. The costly device checks thus run per format and not
// per mode.
void AppShell::describeDevice(UINT adapter, D3DDEVTYPE type, const AdapterModes& modes, DeviceInfo& device,
                              HardwareFindings& hardware) {
    device.deviceType = type;
    device.caps = D3DCAPS8{};
    direct3d->GetDeviceCaps(adapter, type, &device.caps);
    device.modeCount = 0;
    device.currentMode = 0;
    device.canDoWindowed = FALSE;
    device.windowed = FALSE;
    device.multiSampleWindowed = D3DMULTISAMPLE_NONE;
    device.multiSampleFullscreen = D3DMULTISAMPLE_NONE;

    const bool rendersWindowed = (device.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;
    FormatChoice choices[DeviceCatalog::MaxDistinctFormats] = {};
    for (UINT k = 0; k < modes.formatCount; ++k) {
        const D3DFORMAT format = modes.formats[k];
        // The format serves as both display and back buffer format, and FALSE asks about full
        // screen. A rejected format leaves its choice unconfirmed, so its modes are dropped below.
        if (FAILED(direct3d->CheckDeviceType(adapter, type, format, format, FALSE))) continue;
        if (type == D3DDEVTYPE_HAL) {
            hardware.exists = true;
            if (rendersWindowed) {
                hardware.rendersWindowed = true;
                // Slot 0 is the desktop format, the one a windowed back buffer uses.
                if (k == 0) hardware.acceptsDesktopFormat = true;
            }
        }
        choices[k] = confirmFormat(adapter, type, format, device.caps);
    }

    for (UINT m = 0; m < modes.modeCount; ++m) {
        for (UINT k = 0; k < modes.formatCount; ++k) {
            // Formats are distinct in the list, so a mode matches one entry at most. With no more
            // than 100 modes collected, the 150 slots of the device are enough.
            if (modes.modes[m].Format != modes.formats[k] || !choices[k].confirmed) continue;
            if (device.modeCount < DeviceInfo::MaxModes) {
                device.modes[device.modeCount++] = ModeInfo{modes.modes[m].Width, modes.modes[m].Height,
                                                            modes.modes[m].Format, choices[k].behavior,
                                                            choices[k].depth};
            }
            if (type == D3DDEVTYPE_HAL) hardware.hasUsableMode = true;
        }
    }

    chooseStartMode(device);

    // Windowed use needs both the desktop format in slot 0 and a driver able to render into a
    // window. Setting windowed here is what makes chooseWindowedDevice consider the device.
    if (choices[0].confirmed && rendersWindowed) {
        device.canDoWindowed = TRUE;
        device.windowed = TRUE;
    }
}

// Settles vertex processing first and depth format second; a format is confirmed only if both
// succeed. The behavior and depth format found here end up in each ModeInfo of that format.
AppShell::FormatChoice AppShell::confirmFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, const D3DCAPS8& caps) {
    // The fastest vertex processing the game accepts, hardware first.
    FormatChoice choice;
    // Each attempt overwrites behavior, so once one is accepted the field holds exactly that one,
    // and the checks on confirmed below keep later attempts from replacing it.
    auto tryBehavior = [&](DWORD candidate) {
        choice.behavior = candidate;
        choice.confirmed = SUCCEEDED(acceptDevice(&caps, candidate, format));
    };
    // Without hardware transform and lighting the pure, hardware and mixed attempts are skipped
    // and only software processing is tried.
    if ((caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0) {
        if ((caps.DevCaps & D3DDEVCAPS_PUREDEVICE) != 0)
            tryBehavior(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
        if (!choice.confirmed) tryBehavior(D3DCREATE_HARDWARE_VERTEXPROCESSING);
        if (!choice.confirmed) tryBehavior(D3DCREATE_MIXED_VERTEXPROCESSING);
    }
    if (!choice.confirmed) tryBehavior(D3DCREATE_SOFTWARE_VERTEXPROCESSING);

    // When a depth buffer is in use, a format that has no matching depth format is given up, even
    // though its vertex processing was accepted.
    if (choice.confirmed && useDepthBuffer && !findDepthStencilFormat(adapter, type, format, &choice.depth))
        choice.confirmed = false;
    return choice;
}

// An exact match with preferredMode wins. If there is neither a match nor a 640 x 480 mode,
// currentMode stays at 0, the first mode in catalogue order.
void AppShell::chooseStartMode(DeviceInfo& device) {
    // The stored mode, else 640 x 480, preferably in a 16-bit format.
    for (UINT m = 0; m < device.modeCount; ++m) {
        if (sameMode(device.modes[m], preferredMode)) {
            device.currentMode = m;
            selectedModeIndex = m;
            return;
        }
    }
    if (sameMode(device.modes[device.currentMode], preferredMode)) return;
    for (UINT m = 0; m < device.modeCount; ++m) {
        const ModeInfo& mode = device.modes[m];
        if (mode.width != FallbackModeWidth || mode.height != FallbackModeHeight) continue;
        device.currentMode = m;
        selectedModeIndex = m;
        // Only the format of the stored mode changes, and devices described later are matched
        // against the new value.
        preferredMode.Format = mode.format;
        // Without a 16-bit format the loop runs on and the last 640 x 480 mode stays chosen. With
        // X1R5G5B5 (24), R5G6B5 (23) and X8R8G8B8 (22) on offer, the first one sorted, X1R5G5B5,
        // ends the search.
        if (isSixteenBit(mode.format)) break;
    }
}

// Makes the first device marked windowed current, in catalogue order. If that is a reference
// device, the user is told why before startup goes on.
HRESULT AppShell::chooseWindowedDevice(const HardwareFindings& hardware) {
    for (UINT a = 0; a < catalog.adapterCount; ++a) {
        AdapterInfo& adapter = catalog.adapters[a];
        for (UINT d = 0; d < adapter.deviceCount; ++d) {
            if (!adapter.devices[d].windowed) continue;
            adapter.currentDevice = d;
            catalog.currentAdapter = a;
            windowed = TRUE;
            if (adapter.devices[d].deviceType == D3DDEVTYPE_REF)
                showError(referenceReason(hardware), ErrorKind::Reference);
            return S_OK;
        }
    }
    return D3DAPPERR_NOWINDOWABLEDEVICES;
}

// The tests run from the broadest lack to the narrowest and the first one that applies is
// reported, so their order matters: with no hardware at all the later flags are false too and
// would give a misleading reason.
HRESULT AppShell::referenceReason(const HardwareFindings& hardware) {
    if (!hardware.exists) return D3DAPPERR_NOHARDWAREDEVICE;
    if (!hardware.hasUsableMode) return D3DAPPERR_HALNOTCOMPATIBLE;
    if (!hardware.rendersWindowed) return D3DAPPERR_NOWINDOWEDHAL;
    if (!hardware.acceptsDesktopFormat) return D3DAPPERR_NODESKTOPHAL;
    return D3DAPPERR_NOHALTHISMODE;
}

bool AppShell::findDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT target,
                                      D3DFORMAT* depthFormat) {
    for (const DepthCandidate& candidate : depthCandidates) {
        // For 16 depth bits and 1 stencil bit, D16 fails on stencil, D15S1 on depth and D24X8 on
        // stencil, so D24S8 is the first one put to Direct3D.
        if (minDepthBits > candidate.maxDepthBits || minStencilBits > candidate.maxStencilBits) continue;
        if (FAILED(direct3d->CheckDeviceFormat(adapter, deviceType, target, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                               candidate.format)))
            continue;
        // A depth format may exist on the device and still not work with this render target, so
        // the pairing is asked separately.
        if (FAILED(direct3d->CheckDepthStencilMatch(adapter, deviceType, target, target, candidate.format))) continue;
        // Callers that only want to know whether a format exists may pass null.
        if (depthFormat != nullptr) *depthFormat = candidate.format;
        return true;
    }
    return false;
}

void AppShell::refreshBackBufferDesc() {
    IDirect3DSurface8* backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer != nullptr) {
        backBuffer->GetDesc(&backBufferDesc);
        // GetBackBuffer adds a reference. Keeping it would make a later Reset fail and leave a
        // count on the device when it is released.
        backBuffer->Release();
    }
}

void AppShell::confineCursor() {
    if (windowed) {
        // A null rectangle lifts the confinement left from full screen.
        ClipCursor(nullptr);
        return;
    }
    RECT bounds;
    GetWindowRect(window, &bounds);
    ClipCursor(&bounds);
}

// Sets only the fields that differ between windowed and full screen. Buffer count, swap effect and
// the depth stencil switch are set in createGraphicsDevice and carry over when toggleFullscreen
// calls this again.
void AppShell::fillPresentParams(const AdapterInfo& adapter, const DeviceInfo& info, const ModeInfo& mode) {
    presentParams.Windowed = info.windowed;
    presentParams.MultiSampleType = info.windowed ? info.multiSampleWindowed : info.multiSampleFullscreen;
    presentParams.AutoDepthStencilFormat = mode.depthStencilFormat;
    presentParams.hDeviceWindow = window;
    if (info.windowed) {
        presentParams.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
        presentParams.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);
        // A window shares the desktop's display mode, so the back buffer takes the desktop format
        // and the client area's size, and the chosen mode's size and format are not used.
        presentParams.BackBufferFormat = adapter.desktopMode.Format;
    } else {
        presentParams.BackBufferWidth = mode.width;
        presentParams.BackBufferHeight = mode.height;
        presentParams.BackBufferFormat = mode.format;
    }
}

void AppShell::restoreWindowBounds() {
    // HWND_NOTOPMOST also takes the window out of the topmost layer. The call expects width and
    // height, hence the subtractions.
    SetWindowPos(window, HWND_NOTOPMOST, windowBounds.left, windowBounds.top, windowBounds.right - windowBounds.left,
                 windowBounds.bottom - windowBounds.top, SWP_SHOWWINDOW);
}

// Creates the current catalogue device and then its resources. If a hardware device fails at
// either stage, it switches to the first adapter's reference device and calls itself once more.
HRESULT AppShell::createGraphicsDevice() {
    AdapterInfo& adapter = catalog.adapters[catalog.currentAdapter];
    DeviceInfo& info = adapter.devices[adapter.currentDevice];
    const ModeInfo& mode = info.modes[info.currentMode];

    adjustWindowStyle();
    presentParams = D3DPRESENT_PARAMETERS{};
    info.windowed = startWindowed != 0 ? TRUE : FALSE;
    windowed = info.windowed;

    presentParams.BackBufferCount = 1;
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.EnableAutoDepthStencil = useDepthBuffer;
    fillPresentParams(adapter, info, mode);

    if ((info.caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) != 0)
        showError(D3DAPPERR_NULLREFDEVICE, ErrorKind::Warning);

    IDirect3DDevice8* created = nullptr;
    HRESULT hr = direct3d->CreateDevice(catalog.currentAdapter, info.deviceType, focusWindow, mode.behavior,
                                        &presentParams, &created);
    if (SUCCEEDED(hr) && created != nullptr) {
        device = created;
        if (windowed) restoreWindowBounds();
        refreshBackBufferDesc();
        confineCursor();
        // Resources are set up in two steps: init runs once per created device, while restore runs
        // again after every reset.
        hr = initDeviceResources();
        if (SUCCEEDED(hr)) hr = restoreDeviceResources();
        if (SUCCEEDED(hr)) {
            active = TRUE;
            return S_OK;
        }
        // Undone in reverse order, with the device last, since the resources hold on to it.
        releaseDeviceResources();
        deleteDeviceResources();
        safeRelease(device);
    } else if (SUCCEEDED(hr)) {
        // A success code without a device counts as a failure, so callers can trust that S_OK
        // means device is set.
        hr = E_FAIL;
    }

    // This also ends the recursion: the second call runs with a reference device, so its failure
    // returns here.
    if (info.deviceType != D3DDEVTYPE_HAL) return hr;

    // The hardware device failed: fall back to the reference device of the first adapter.
    catalog.currentAdapter = 0;
    AdapterInfo& first = catalog.adapters[0];
    for (UINT d = 0; d < first.deviceCount; ++d) {
        if (first.devices[d].deviceType == D3DDEVTYPE_REF) {
            first.currentDevice = d;
            windowed = first.devices[d].windowed;
            break;
        }
    }
    // The first adapter has no reference device to offer, so the original error goes back to the
    // caller.
    if (first.devices[first.currentDevice].deviceType != D3DDEVTYPE_REF) return hr;
    restoreWindowBounds();
    adjustWindowStyle();
    showError(hr, ErrorKind::Reference);
    return createGraphicsDevice();
}

// Applies presentParams to the existing device. Resources must be released first because Direct3D
// 8 refuses a Reset while default pool resources exist; on success they are restored after the
// back buffer description is refreshed.
HRESULT AppShell::resetGraphicsDevice() {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    HRESULT hr = releaseDeviceResources();
    if (FAILED(hr)) return hr;
    hr = device->Reset(&presentParams);
    if (FAILED(hr)) return hr;
    refreshBackBufferDesc();
    confineCursor();
    return restoreDeviceResources();
}

HRESULT AppShell::toggleFullscreen() {
    AdapterInfo& adapter = catalog.adapters[catalog.currentAdapter];
    DeviceInfo& info = adapter.devices[adapter.currentDevice];
    const ModeInfo& mode = info.modes[info.currentMode];

    // This device can only run full screen, so leaving full screen means moving to another device,
    // which forceWindowed looks for.
    if (!windowed && !info.canDoWindowed) return forceWindowed();

    // Stays FALSE during the switch and is set again only on success.
    ready = FALSE;
    windowed = windowed ? FALSE : TRUE;
    info.windowed = windowed;
    adjustWindowStyle();
    fillPresentParams(adapter, info, mode);

    // By now windowed holds the new state. A failed switch to a window is retried by rebuilding
    // the device; a failed switch to full screen returns E_FAIL.
    if (FAILED(resetGraphicsDevice())) return windowed ? forceWindowed() : E_FAIL;
    if (windowed) restoreWindowBounds();
    ready = TRUE;
    return S_OK;
}

// Keeps the current device if it can render into a window, otherwise takes the first one in the
// catalogue that can, then rebuilds everything through recreateGraphicsDevice.
HRESULT AppShell::forceWindowed() {
    AdapterInfo* adapter = &catalog.adapters[catalog.currentAdapter];
    DeviceInfo* info = &adapter->devices[adapter->currentDevice];
    if (!info->canDoWindowed) {
        info = nullptr;
        for (UINT a = 0; a < catalog.adapterCount && info == nullptr; ++a) {
            for (UINT d = 0; d < catalog.adapters[a].deviceCount; ++d) {
                if (!catalog.adapters[a].devices[d].canDoWindowed) continue;
                catalog.currentAdapter = a;
                catalog.adapters[a].currentDevice = d;
                info = &catalog.adapters[a].devices[d];
                break;
            }
        }
        if (info == nullptr) return E_FAIL;
    }

    info->windowed = TRUE;
    windowed = TRUE;
    ready = FALSE;

    const HRESULT hr = recreateGraphicsDevice();
    if (FAILED(hr)) return hr;
    ready = TRUE;
    return S_OK;
}

HRESULT AppShell::recreateGraphicsDevice() {
    releaseDeviceResources();
    deleteDeviceResources();
    if (device != nullptr) {
        // Release returns the references still held. Anything but zero means some object keeps the
        // old device alive, so no new one is created and the program exits.
        const ULONG remaining = device->Release();
        device = nullptr;
        if (remaining != 0) return showError(D3DAPPERR_NONZEROREFCOUNT, ErrorKind::Exit);
    }
    const HRESULT hr = createGraphicsDevice();
    if (FAILED(hr)) return showError(hr, ErrorKind::Exit);
    return S_OK;
}

// Returns the code it was given, so that callers can report and return in one statement.
HRESULT AppShell::showError(HRESULT code, ErrorKind kind) {
    char text[ErrorTextSize];
    const char* suffix = "";
    UINT icon = MB_ICONWARNING;
    if (kind == ErrorKind::Exit) {
        suffix = ExitSuffix;
        icon = MB_ICONERROR;
    } else if (kind == ErrorKind::Reference) {
        suffix = ReferenceSuffix;
    }
    std::snprintf(text, sizeof(text), "%s%s", errorMessageText(code), suffix);
    // The first fatal error is kept, later ones do not replace it. A success code is stored as
    // E_FAIL, so exitError cannot stay S_OK after a fatal message.
    if (kind == ErrorKind::Exit && exitError == S_OK) exitError = FAILED(code) ? code : E_FAIL;
    MessageBoxA(nullptr, text, windowTitle, icon);
    // Sent only after the user has dismissed the box, since MessageBoxA blocks until then.
    if (kind == ErrorKind::Exit && window != nullptr) SendMessageA(window, WM_CLOSE, 0, 0);
    return code;
}

}  // namespace zarnith
