// The window and its messages, message boxes, the cursor and the clocks, in the shape the
// shell was written against. Window classes, the message queue, dispatch and accelerator
// translation live here; the host supplies the native window, its events and the clocks.
#pragma once

#include "platform/status.h"
#include "platform/win_types.h"

namespace zarnith {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct WNDCLASSA {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    void* hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    void* hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// Accelerator entry: fVirt modifier flags, virtual key, command id.
struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXSHOW = 3;
constexpr WPARAM SIZE_MAXHIDE = 4;

// WM_SYSCOMMAND requests.
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

constexpr WPARAM PBT_APMQUERYSUSPEND = 0;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;

constexpr LRESULT HTCLIENT = 1;

// Virtual keys the accelerators name.
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_F4 = 0x73;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_THICKFRAME = 0x00040000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
constexpr int GWL_STYLE = -16;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Message-box kinds.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;

inline const char* MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(id)); }
inline WORD LOWORD(WPARAM value) { return static_cast<WORD>(value & 0xFFFF); }
inline WORD HIWORD(WPARAM value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }

inline const char* const IDC_ARROW = MAKEINTRESOURCEA(32512);
constexpr int BLACK_BRUSH = 4;

// Windows, classes and messages.
BOOL RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
HMENU GetMenu(HWND window);
BOOL DestroyMenu(HMENU menu);
BOOL ClipCursor(const RECT* rect);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
void* LoadIconA(HINSTANCE instance, const char* name);
void* GetStockObject(int object);
HINSTANCE GetModuleHandleA(const char* name);
int MessageBoxA(HWND window, const char* text, const char* caption, UINT type);

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Blocks until a message arrives; answers 0 for WM_QUIT.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The program's accelerator tables are registered by the program itself.
void registerAcceleratorTable(WORD resourceId, const ACCEL* entries, int count);
HACCEL LoadAcceleratorsA(HINSTANCE instance, const char* tableName);
int TranslateAcceleratorA(HWND window, HACCEL table, const MSG* msg);

// Clocks.
BOOL QueryPerformanceCounter(int64_t* count);
BOOL QueryPerformanceFrequency(int64_t* frequency);
DWORD timeGetTime();
void Sleep(DWORD milliseconds);

// What a host supplies for the calls above.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // A window with the given client size; null when none can be made.
    virtual HWND createWindow(const char* title, DWORD style, int clientWidth, int clientHeight) = 0;
    virtual void destroyWindow(HWND window) = 0;
    virtual void setStyle(HWND window, DWORD style) = 0;
    // The smallest client size the player may drag the window to.
    virtual void setMinimumSize(HWND window, int clientWidth, int clientHeight) = 0;
    // Screen rectangle of the window's client area, and the client size from (0, 0).
    virtual RECT windowRect(HWND window) = 0;
    virtual RECT clientRect(HWND window) = 0;
    virtual void setWindowRect(HWND window, const RECT& screenRect) = 0;
    virtual void clipCursor(const RECT* rect) = 0;
    virtual void showCursor(bool visible) = 0;
    virtual int messageBox(HWND window, const char* text, const char* caption, UINT type) = 0;
    // Turns pending native events into messages through post; with wait it blocks until
    // at least one message has been posted.
    virtual void pumpEvents(bool wait) = 0;

    virtual bool performanceCounter(int64_t* count) = 0;
    virtual bool performanceFrequency(int64_t* frequency) = 0;
    virtual DWORD milliseconds() = 0;
    virtual void sleep(DWORD milliseconds) = 0;
};

// Hosts put native events into the queue with this (the same queue PostMessageA uses).
void postMessageToQueue(const MSG& msg);
// Drops queued messages, window classes and the registered window: a fresh process state
// for tests and the simulator.
void resetWindowing();

}  // namespace zarnith
