// The base of the game object: the window, the graphics device, the main loop, the frame
// timer and the device catalogue. It drives the game through its table of operations.
#pragma once

#include "platform/graphics_device.h"
#include "platform/windowing.h"
#include "shell/device_catalog.h"
#include "shell/frame_timer.h"

namespace zarnith {

// Accelerator table of the program: 40003 switches windowed / full screen, 40006 closes.
constexpr WORD AcceleratorTableId = 113;
constexpr WORD IDM_TOGGLEFULLSCREEN = 40003;
constexpr WORD IDM_EXIT = 40006;
constexpr WORD IconResourceId = 101;

class AppShell {
public:
    // Becomes the instance windowProc forwards to and registers the accelerator table.
    AppShell();
    // Releases a device and display system that are still held.
    virtual ~AppShell();

    // The operation table, in its order.
    virtual HRESULT newGame() = 0;
    virtual HRESULT adjustWindowStyle();
    virtual HRESULT acceptDevice(const D3DCAPS8* caps, DWORD behavior, D3DFORMAT format);
    virtual HRESULT sceneInit();
    virtual HRESULT initDeviceResources();
    virtual HRESULT restoreDeviceResources();
    virtual HRESULT frameUpdate();
    virtual HRESULT frameRender();
    virtual HRESULT releaseDeviceResources();
    virtual HRESULT deleteDeviceResources();
    virtual HRESULT shutdown();
    virtual HRESULT create(HINSTANCE instance);
    virtual int run();
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Nestable: the first pause stops the clock, the matching last unpause restarts it. An
    // unpause without a pause to undo is ignored.
    virtual void pause(bool paused);

    // One turn of the frame loop; public so that hosts without a blocking loop can drive it.
    HRESULT runFrame();
    // The main loop of run() in turns, for hosts whose own loop calls back once a frame (the
    // browser's animation frames): handles every message waiting, then runs a frame while
    // active and ready, never blocking (an inactive game just skips its frames). False once
    // the program has been asked to end, with run()'s result in *exitCode.
    bool runTurn(int* exitCode);

    // Device selection.
    HRESULT buildDeviceCatalog();
    bool findDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT target, D3DFORMAT* depthFormat);
    HRESULT createGraphicsDevice();
    HRESULT resetGraphicsDevice();
    HRESULT toggleFullscreen();
    HRESULT forceWindowed();
    // Drops the device with everything the game made on it and creates it again for the
    // catalogue's current choice. An exit-kind error when something still holds the old device
    // or the new one cannot be made; S_OK otherwise.
    HRESULT recreateGraphicsDevice();
    HRESULT destroyGraphics();
    HRESULT showError(HRESULT code, ErrorKind kind);

    static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The single instance windowProc forwards to.
    static AppShell* instance();

    // Members the game reads and sets.
    BYTE startWindowed = 0;
    UINT selectedModeIndex = 0;
    DeviceCatalog catalog;
    BOOL windowed = FALSE;
    BOOL active = FALSE;
    BOOL ready = FALSE;
    D3DPRESENT_PARAMETERS presentParams;
    HWND window = nullptr;
    HWND focusWindow = nullptr;
    IDirect3D8* direct3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DSURFACE_DESC backBufferDesc;
    DWORD windowStyle = 0;
    RECT windowBounds;
    RECT clientRect;
    float elapsedTime = 0.0f;
    const char* windowTitle = "D3D8 Application";
    BOOL useDepthBuffer = FALSE;
    UINT minDepthBits = 16;
    UINT minStencilBits = 0;
    UINT creationWidth = 400;
    UINT creationHeight = 300;
    D3DDISPLAYMODE preferredMode;

    FrameTimer frameTimer;
    UINT pauseCount = 0;
    // The first error that ended the program (an exit-kind message), S_OK while none did: the
    // program then ends as a failure, not a success.
    HRESULT exitError = S_OK;

private:
    // The steps of buildDeviceCatalog.
    // What the catalogue learned of the hardware devices, for the message shown when only the
    // reference device can run the game windowed.
    struct HardwareFindings {
        bool exists = false;                // a format a hardware device accepts
        bool rendersWindowed = false;       // ... on one that renders in a window
        bool acceptsDesktopFormat = false;  // ... with the desktop's format among them
        bool hasUsableMode = false;         // a mode the game can run in
    };
    // An adapter's formats (the desktop's first) and distinct modes of at least 640 x 400,
    // in catalogue order.
    struct AdapterModes {
        D3DFORMAT formats[DeviceCatalog::MaxDistinctFormats];
        UINT formatCount = 0;
        D3DDISPLAYMODE modes[DeviceCatalog::MaxDistinctModes];
        UINT modeCount = 0;
    };
    // How the game would create a device in one format, if it can.
    struct FormatChoice {
        bool confirmed = false;
        DWORD behavior = 0;
        D3DFORMAT depth = D3DFMT_UNKNOWN;
    };
    void collectAdapterModes(UINT adapter, D3DFORMAT desktopFormat, AdapterModes& out);
    // One device type of an adapter: caps, the modes it can run, its start mode, windowed.
    void describeDevice(UINT adapter, D3DDEVTYPE type, const AdapterModes& modes, DeviceInfo& device,
                        HardwareFindings& hardware);
    FormatChoice confirmFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, const D3DCAPS8& caps);
    void chooseStartMode(DeviceInfo& device);
    // The first device that runs windowed becomes the current one.
    HRESULT chooseWindowedDevice(const HardwareFindings& hardware);
    static HRESULT referenceReason(const HardwareFindings& hardware);

    void refreshBackBufferDesc();
    // Full screen: the cursor stays inside the window; windowed: it is free.
    void confineCursor();
    // The present parameters that depend on the windowed state of a device and its mode.
    void fillPresentParams(const AdapterInfo& adapter, const DeviceInfo& info, const ModeInfo& mode);
    // Puts the window back at its saved windowed bounds.
    void restoreWindowBounds();
};

}  // namespace zarnith
