/*
 * Owns the window, the Direct3D 8 objects and the frame loop, and calls the game through virtual
 * hooks. create builds everything and starts the game; run or runTurn then handles messages and
 * calls runFrame, which updates, renders and presents. Messages reach handleMessage through the
 * static windowProc and shellInstance. Two flags gate the frames: active falls when the window is
 * minimised or hidden, ready falls during pauses and resizes. The usual end is WM_CLOSE, which
 * tears down the graphics and posts the quit message.
 */
#include "shell/app_shell.h"

namespace zarnith {

namespace {

// The one shell of the process, for the window procedure.
AppShell* shellInstance = nullptr;

constexpr const char* WindowClassName = "D3D Window";
constexpr DWORD WindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr DWORD FullscreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;
constexpr LONG MinTrackSize = 100;

// Alt+Enter switches between windowed and full screen, Alt+F4 closes.
const ACCEL programAccelerators[] = {
    {FVIRTKEY | FALT, VK_RETURN, IDM_TOGGLEFULLSCREEN},
    {FVIRTKEY | FALT, VK_F4, IDM_EXIT},
};

}  // namespace

AppShell::AppShell() {
    // This must be set before the window is created, because Windows already sends messages during
    // CreateWindowExA.
    shellInstance = this;
    registerAcceleratorTable(AcceleratorTableId, programAccelerators,
                             static_cast<int>(sizeof(programAccelerators) / sizeof(programAccelerators[0])));
}

AppShell::~AppShell() {
    // The device goes before the display object that made it. After destroyGraphics has released
    // both, nothing is left to do here.
    safeRelease(device);
    safeRelease(direct3d);
    // A shell constructed later keeps its registration when this one is destroyed.
    if (shellInstance == this) shellInstance = nullptr;
}

AppShell* AppShell::instance() { return shellInstance; }

HRESULT AppShell::adjustWindowStyle() {
    const DWORD style = windowed ? windowStyle : FullscreenStyle;
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
    return S_OK;
}

// The defaults succeed, so a game overrides just the steps it needs. A failure from sceneInit
// stops create, and one from frameUpdate or frameRender closes the program.
HRESULT AppShell::acceptDevice(const D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT AppShell::sceneInit() { return S_OK; }
HRESULT AppShell::initDeviceResources() { return S_OK; }
HRESULT AppShell::restoreDeviceResources() { return S_OK; }
HRESULT AppShell::frameUpdate() { return S_OK; }
HRESULT AppShell::frameRender() { return S_OK; }
HRESULT AppShell::releaseDeviceResources() { return S_OK; }
HRESULT AppShell::deleteDeviceResources() { return S_OK; }
HRESULT AppShell::shutdown() { return S_OK; }

HRESULT AppShell::create(HINSTANCE instance) {
    direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (direct3d == nullptr) return showError(D3DAPPERR_NODIRECT3D, ErrorKind::Exit);

    HRESULT hr = buildDeviceCatalog();
    if (FAILED(hr)) {
        safeRelease(direct3d);
        return showError(hr, ErrorKind::Exit);
    }

    // A window that was set before create is kept, and no class is registered for it.
    if (window == nullptr) {
        WNDCLASSA windowClass;
        windowClass.style = 0;
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IconResourceId));
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = GetStockObject(BLACK_BRUSH);
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = WindowClassName;
        RegisterClassA(&windowClass);

        windowStyle = WindowedStyle;
        RECT bounds{0, 0, static_cast<LONG>(creationWidth), static_cast<LONG>(creationHeight)};
        // Grows the wanted client area by the caption and borders. The left and top edges become
        // negative, so the window's size is taken as differences.
        AdjustWindowRect(&bounds, windowStyle, FALSE);
        window = CreateWindowExA(0, WindowClassName, windowTitle, windowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                 bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr, instance,
                                 nullptr);
        // Without a window nothing can be shown; report it rather than run blind.
        if (window == nullptr) {
            safeRelease(direct3d);
            return showError(E_FAIL, ErrorKind::Exit);
        }
    }
    if (focusWindow == nullptr) focusWindow = window;

    // Read back from the window, so the values also hold for one that was supplied from outside.
    windowStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    GetWindowRect(window, &windowBounds);
    GetClientRect(window, &clientRect);

    // Runs with a window but before the device is created.
    hr = sceneInit();
    if (FAILED(hr)) {
        safeRelease(direct3d);
        return showError(hr, ErrorKind::Exit);
    }
    hr = createGraphicsDevice();
    if (FAILED(hr)) {
        safeRelease(direct3d);
        return showError(hr, ErrorKind::Exit);
    }

    ready = TRUE;
    // The clock starts after the device is made, so that setup time is not counted as play.
    frameTimer.start();
    newGame();
    return S_OK;
}

int AppShell::run() {
    HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(AcceleratorTableId));

    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // Clears what the peek may have copied: a WM_QUIT still waiting in the queue must be taken by
    // the loop, not end it before it starts.
    msg = MSG{};
    while (msg.message != WM_QUIT) {
        bool received;
        // An active game polls, so an empty queue leaves time for a frame. An inactive one sleeps
        // in GetMessageA, which answers 0 for WM_QUIT; the loop condition then ends the loop.
        if (active)
            received = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
        else
            received = GetMessageA(&msg, nullptr, 0, 0) != FALSE;

        if (received) {
            // A translated accelerator has already been delivered as WM_COMMAND and must not be
            // dispatched as a key too.
            if (accelerators == nullptr || TranslateAcceleratorA(window, accelerators, &msg) == 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else if (active && ready) {
            // SendMessageA runs the WM_CLOSE handling before it returns, and the quit message
            // posted there ends the loop.
            if (FAILED(runFrame())) SendMessageA(window, WM_CLOSE, 0, 0);
        }
    }
    return static_cast<int>(msg.wParam);
}

bool AppShell::runTurn(int* exitCode) {
    HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(AcceleratorTableId));
    MSG msg;
    // Empties the queue first, so the frame sees the effect of all waiting input.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        if (msg.message == WM_QUIT) {
            if (exitCode != nullptr) *exitCode = static_cast<int>(msg.wParam);
            return false;
        }
        if (accelerators == nullptr || TranslateAcceleratorA(window, accelerators, &msg) == 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (active && ready && FAILED(runFrame())) SendMessageA(window, WM_CLOSE, 0, 0);
    return true;
}

HRESULT AppShell::runFrame() {
    if (device == nullptr) return D3DERR_INVALIDCALL;

    HRESULT hr = device->TestCooperativeLevel();
    if (FAILED(hr)) {
        // A lost device cannot be reset yet. The frame is skipped as a success, since a failure
        // would close the program.
        if (hr == D3DERR_DEVICELOST) return S_OK;
        if (hr == D3DERR_DEVICENOTRESET) {
            // The desktop's format may have changed while the device was lost, and a windowed back
            // buffer follows it.
            if (windowed) {
                AdapterInfo& adapter = catalog.adapters[catalog.currentAdapter];
                direct3d->GetAdapterDisplayMode(catalog.currentAdapter, &adapter.desktopMode);
                presentParams.BackBufferFormat = adapter.desktopMode.Format;
            }
            return resetGraphicsDevice();
        }
        return hr;
    }

    const double seconds = frameTimer.elapsed();
    // The clock has not advanced since the last call, so there is no step to simulate.
    if (seconds == 0.0) return S_OK;

    elapsedTime = static_cast<float>(seconds);
    hr = frameUpdate();
    if (FAILED(hr)) return hr;
    hr = frameRender();
    if (FAILED(hr)) return hr;
    // The result is not needed: a device lost here is noticed by the cooperative level test of the
    // next frame.
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return S_OK;
}

void AppShell::pause(bool paused) {
    // An unpause without a matching pause has nothing to undo; counting below zero would
    // leave the shell paused for good.
    if (!paused && pauseCount == 0) return;

    // Two nested pauses count 1, 2. The first unpause goes back to 1 and the game stays stopped;
    // the second reaches 0, which sets ready and restarts the clock.
    pauseCount = paused ? pauseCount + 1 : pauseCount - 1;
    ready = pauseCount == 0 ? TRUE : FALSE;
    if (paused && pauseCount == 1) frameTimer.stop();
    if (pauseCount == 0) frameTimer.start();
}

HRESULT AppShell::destroyGraphics() {
    // Both flags fall first, so no frame starts during the teardown.
    active = FALSE;
    ready = FALSE;
    if (device != nullptr) {
        // The game's resources go while the device still exists, then the device, then the display
        // object.
        releaseDeviceResources();
        deleteDeviceResources();
        safeRelease(device);
        safeRelease(direct3d);
    }
    return shutdown();
}

LRESULT AppShell::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
                if (!windowed) ClipCursor(nullptr);
                active = FALSE;
            } else {
                active = TRUE;
            }
            break;

        case WM_PAINT:
            // While paused the loop renders nothing, so an uncovered window is redrawn here
            // without advancing the game. The default handling after the break validates the
            // painted area; without it WM_PAINT would keep coming.
            if (device != nullptr && !ready && windowed) {
                frameRender();
                device->Present(nullptr, nullptr, nullptr, nullptr);
            }
            break;

        case WM_CLOSE:
            // The graphics go before the window they present to.
            destroyGraphics();
            DestroyMenu(GetMenu(hwnd));
            DestroyWindow(hwnd);
            if (hwnd == window) window = nullptr;
            PostQuitMessage(0);
            return 0;

        case WM_SETCURSOR:
            if (active && ready && !windowed) {
                SetCursor(nullptr);
                // TRUE stops the default handling, which would bring the class's arrow back.
                return TRUE;
            }
            break;

        case WM_GETMINMAXINFO:
            if (lParam != 0) {
                MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize.x = MinTrackSize;
                info->ptMinTrackSize.y = MinTrackSize;
            }
            break;

        case WM_NCHITTEST:
            // The whole full-screen window counts as client area, so no border or caption can be
            // dragged.
            if (!windowed) return HTCLIENT;
            break;

        case WM_COMMAND:
            if (LOWORD(wParam) == IDM_TOGGLEFULLSCREEN) {
                if (active && ready) {
                    // The clock stands still during the switch. After a failure the pause stays in
                    // place, as the error is one that ends the program.
                    pause(true);
                    if (FAILED(toggleFullscreen()))
                        showError(D3DAPPERR_RESIZEFAILED, ErrorKind::Exit);
                    else
                        pause(false);
                }
                return 0;
            }
            if (LOWORD(wParam) == IDM_EXIT) {
                SendMessageA(hwnd, WM_CLOSE, 0, 0);
                return 0;
            }
            break;

        case WM_SYSCOMMAND:
            if (!windowed && (wParam == SC_SIZE || wParam == SC_MOVE || wParam == SC_MAXIMIZE ||
                              wParam == SC_KEYMENU || wParam == SC_MONITORPOWER))
                return TRUE;
            break;

        case WM_ENTERMENULOOP:
        case WM_ENTERSIZEMOVE:
            // Windows runs its own message loop while a menu is open or the frame is dragged, so
            // run gets no turns. Stopping the clock keeps that time out of the next frame.
            pause(true);
            break;

        case WM_EXITMENULOOP:
            pause(false);
            break;

        case WM_EXITSIZEMOVE:
            pause(false);
            if (active && windowed) {
                const RECT oldClient = clientRect;
                GetWindowRect(window, &windowBounds);
                GetClientRect(window, &clientRect);
                const LONG width = clientRect.right - clientRect.left;
                const LONG height = clientRect.bottom - clientRect.top;
                // A plain move needs no reset. Dragging a 400 x 300 client area to 500 x 300
                // resets the device with a 500 x 300 back buffer.
                if (width != oldClient.right - oldClient.left || height != oldClient.bottom - oldClient.top) {
                    // Stays FALSE if the reset fails, so no frame runs on that device.
                    ready = FALSE;
                    presentParams.BackBufferWidth = static_cast<UINT>(width);
                    presentParams.BackBufferHeight = static_cast<UINT>(height);
                    if (FAILED(resetGraphicsDevice())) {
                        showError(D3DAPPERR_RESIZEFAILED, ErrorKind::Exit);
                        return 0;
                    }
                    ready = TRUE;
                }
            }
            break;

        case WM_POWERBROADCAST:
            if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
            break;

        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT AppShell::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // With no shell alive, messages still need the default handling.
    if (shellInstance == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return shellInstance->handleMessage(window, message, wParam, lParam);
}

}  // namespace zarnith
