// The display system in the browser: one adapter (the screen the page is on), whose modes are
// the usual game resolutions that fit the screen (the page scales the picture, full screen
// included), and one device type, the OpenGL ES device on the canvas's WebGL 2 context.
#pragma once

#include "platform/graphics_device.h"

namespace zarnith {

class WebWindowSystem;

class WebDisplay final : public IDirect3D8 {
public:
    explicit WebDisplay(WebWindowSystem& windows) : windows_(windows) {}

    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

private:
    ~WebDisplay() override = default;

    // S_OK when the type is the hardware device and the browser has WebGL 2 (asked once; the
    // run's log hears the renderer, or a warning without it).
    HRESULT available(UINT adapter, D3DDEVTYPE type);
    // The screen's mode and the game resolutions within it; count entries.
    UINT modes(D3DDISPLAYMODE* out, UINT capacity);

    WebWindowSystem& windows_;
    bool probed_ = false;
    bool webGl_ = false;
    DWORD maxTextureSize_ = 0;
};

}  // namespace zarnith
