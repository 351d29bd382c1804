// The display system of the headless host: adapters with chosen modes and device types,
// consistent format checks, and devices that record instead of drawing. Tests configure
// the adapters (and failures) before the shell builds its catalogue.
#pragma once

#include "host/recording/recording_device.h"
#include "platform/graphics_device.h"

#include <vector>

namespace zarnith {

// One device type an adapter offers.
struct HeadlessDeviceType {
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    D3DCAPS8 caps;
    // Display formats CheckDeviceType accepts for this type; empty: every format the
    // adapter has (its modes' formats and the desktop format).
    std::vector<D3DFORMAT> displayFormats;
    // Depth-stencil formats CheckDeviceFormat / CheckDepthStencilMatch accept.
    std::vector<D3DFORMAT> depthFormats{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    // A failure code makes CreateDevice of this type fail with it (the fallback tests).
    HRESULT createResult = S_OK;
};

struct HeadlessAdapter {
    D3DDISPLAYMODE desktopMode{1280, 720, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes;
    // In the order they are offered.
    std::vector<HeadlessDeviceType> deviceTypes;
};

class HeadlessDisplay : public IDirect3D8 {
public:
    // One standard adapter.
    HeadlessDisplay();
    explicit HeadlessDisplay(std::vector<HeadlessAdapter> adapters);

    // 640x480, 800x600, 1024x768, 1280x720 and 1920x1080, each in D3DFMT_X8R8G8B8 and
    // D3DFMT_R5G6B5 at 60 Hz; desktop 1280x720 D3DFMT_X8R8G8B8.
    static std::vector<D3DDISPLAYMODE> standardModes();
    // HAL with hardwareCaps, then REF with nullReferenceCaps.
    static HeadlessDeviceType halDevice(UINT adapter = 0);
    static HeadlessDeviceType refDevice(UINT adapter = 0);
    static HeadlessAdapter standardAdapter(UINT adapter = 0);

    // The adapters, to change before (or between) uses.
    std::vector<HeadlessAdapter>& adapters() { return adapters_; }
    // The device type record of adapter, or null when it does not offer the type.
    HeadlessDeviceType* deviceType(UINT adapter, D3DDEVTYPE type);

    // The device most recently created and still alive, or null.
    RecordingDevice* lastDevice() const { return lastDevice_; }
    // Devices created so far, and CreateDevice calls that failed.
    UINT devicesCreated() const { return devicesCreated_; }
    UINT failedCreations() const { return failedCreations_; }
    // Type of the last CreateDevice call (successful or not).
    D3DDEVTYPE lastRequestedType() const { return lastRequestedType_; }
    // Devices made from now on keep their presented frames in record (null: none do).
    void setFrameRecord(FrameRecord* record) { frameRecord_ = record; }

    // --- IDirect3D8
    UINT GetAdapterCount() override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) override;
    // Succeeds when the adapter offers the type, the display format is one the type
    // accepts (windowed: the desktop format) and the back buffer has the display format
    // (or D3DFMT_A8R8G8B8 on D3DFMT_X8R8G8B8).
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    // Depth-stencil usage: the type's depth formats; render targets: X8R8G8B8, A8R8G8B8,
    // R5G6B5, X1R5G5B5; textures and cube textures (cube only with D3DPTEXTURECAPS_CUBEMAP):
    // the colour formats above plus A1R5G5B5, A4R4G4B4, A8, L8 and DXT1/3/5.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    // Checks the adapter, the type, the behaviour flags against the caps and the present
    // parameters against the adapter's modes, then makes a RecordingDevice that holds a
    // reference to this display.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

private:
    ~HeadlessDisplay() override = default;

    const HeadlessAdapter* adapter(UINT index) const;
    bool acceptsDisplayFormat(const HeadlessAdapter& adapter, const HeadlessDeviceType& type,
                              D3DFORMAT format) const;
    static void deviceDestroyed(void* context, RecordingDevice* device);

    std::vector<HeadlessAdapter> adapters_;
    RecordingDevice* lastDevice_ = nullptr;
    UINT devicesCreated_ = 0;
    UINT failedCreations_ = 0;
    D3DDEVTYPE lastRequestedType_ = static_cast<D3DDEVTYPE>(0);
    FrameRecord* frameRecord_ = nullptr;
};

}  // namespace zarnith
