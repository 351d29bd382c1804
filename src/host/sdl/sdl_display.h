// The display system on SDL: an adapter is an SDL video display, its modes are SDL's display
// modes in the formats the game knows, and the usual game resolutions that fit the desktop
// (full screen never switches the monitor's mode: it shows the game's resolution scaled). The hardware device is the OpenGL device, offered when
// an OpenGL 3.3 core context can be made (tried once, on a hidden window); the reference
// device is the headless recording device, which draws nothing, so the desktop program does
// not offer it: a game that cannot draw does not start.
#pragma once

#include "platform/graphics_device.h"

#include <string>
#include <vector>

struct SDL_Window;

namespace zarnith {

class SdlWindowSystem;

class SdlDisplay final : public IDirect3D8 {
public:
    // swapInterval is handed to every OpenGL device made here (1: wait for the refresh).
    // Without offerNullReference there is no reference device type.
    explicit SdlDisplay(SdlWindowSystem& windows, int swapInterval = 1, bool offerNullReference = true);

    // 24- and 32-bit SDL formats are D3DFMT_X8R8G8B8, 16-bit D3DFMT_R5G6B5, 15-bit
    // D3DFMT_X1R5G5B5; anything else D3DFMT_UNKNOWN (the mode is not offered).
    static D3DFORMAT formatFromSdl(uint32_t sdlFormat);
    // The SDL format a display mode of format runs in; 0 for a format that is no display format.
    static uint32_t sdlFormatOf(D3DFORMAT format);
    // Back-buffer formats a display format can present: itself or its alpha form.
    static bool isBackBufferFormatFor(D3DFORMAT display, D3DFORMAT backBuffer);
    static bool isDepthStencilFormat(D3DFORMAT format);

    UINT GetAdapterCount() override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

    // Whether an OpenGL 3.3 core context can be made here (tried at the first question). The
    // run's log hears the driver's renderer and version, or, as a warning, what it offers
    // instead.
    bool openGlAvailable();

    // "2.1" of "2.1 Mesa 22.3.6", "llvmpipe" of "llvmpipe (LLVM 15.0.6, 256 bits)": the
    // version number and the renderer's name as a player would quote them.
    static std::string shortVersion(const char* glVersion);
    static std::string shortRenderer(const char* glRenderer);

private:
    ~SdlDisplay() override = default;

    bool validAdapter(UINT adapter);
    // S_OK when the device type exists on this machine.
    HRESULT deviceTypeAvailable(D3DDEVTYPE type);
    bool adapterHasFormat(UINT adapter, D3DFORMAT format);
    // The OpenGL device on window, with its context made on the window first.
    HRESULT createOpenGlDevice(UINT adapter, HWND window, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                               IDirect3DDevice8** device);
    // SDL's display modes of the adapter in the formats the game knows, then the usual game
    // resolutions that fit its desktop and SDL does not list, in the desktop's format.
    std::vector<D3DDISPLAYMODE> modesOf(UINT adapter);
    void probe();
    // The warning of a machine without OpenGL 3.3 core, with what it offers instead.
    void reportMissingOpenGl(SDL_Window* window);

    SdlWindowSystem& windows_;
    int swapInterval_;
    bool offerNullReference_;
    bool probed_ = false;
    bool openGl_ = false;
    DWORD maxTextureSize_ = 0;
};

}  // namespace zarnith
