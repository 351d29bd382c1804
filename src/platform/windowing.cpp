/*
 * Implements the desktop's window, message, cursor, accelerator and timing calls on top of the
 * current host's WindowSystem. Classes, windows and accelerator tables sit in fixed arrays, and a
 * window can be created only from a class registered before. Posted messages wait in a ring that
 * PeekMessageA and GetMessageA empty, while SendMessageA and DispatchMessageA look up the window
 * by its handle and call its procedure directly. The tables, the ring and the cursor flag are
 * shared by these calls without a lock, so they belong on one thread.
 */
#include "platform/windowing.h"

#include "platform/host.h"

#include <cstdio>
#include <cstring>

namespace zarnith {

namespace {

constexpr int MaxClasses = 8;
constexpr int MaxWindows = 4;
constexpr int MaxAcceleratorTables = 4;
constexpr int QueueCapacity = 512;
constexpr size_t ClassNameLength = 64;

// Hosts report the modifier keys of a key message in lParam: Alt in bit 29 as the original
// platform does, Ctrl and Shift in the otherwise unused bits 25 and 26.
constexpr LPARAM AltBit = LPARAM(1) << 29;
constexpr LPARAM ControlBit = LPARAM(1) << 25;
constexpr LPARAM ShiftBit = LPARAM(1) << 26;

// A slot is free while procedure is null; RegisterClassA refuses a null procedure, so a taken slot
// has one.
struct WindowClass {
    char name[ClassNameLength] = {};
    WNDPROC procedure = nullptr;
};

// A slot is free while handle is null. style is the copy that GetWindowLongA answers from without
// asking the host.
struct Window {
    HWND handle = nullptr;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
};

// Only the pointer to the entries is kept, so the array must outlive its registration. A null
// pointer marks a free slot.
struct AcceleratorTable {
    WORD resourceId = 0;
    const ACCEL* entries = nullptr;
    int count = 0;
};

WindowClass classes[MaxClasses];
Window windows[MaxWindows];
AcceleratorTable acceleratorTables[MaxAcceleratorTables];

// A ring of pending messages, fixed in size so that no message allocates.
MSG queue[QueueCapacity];
// Index of the oldest message. The next one goes to (queueHead + queueCount) % 512: with head 510
// and 3 pending, to index 1.
int queueHead = 0;
int queueCount = 0;

bool cursorVisible = true;
HCURSOR const arrowCursor = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(32512));
HINSTANCE const programInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
// Only its address is used, as the non-null answer of GetStockObject().
int stockObject = 0;

// Null while no host is current, which callers test before they use it.
WindowSystem* system() {
    Host* host = currentHost();
    return host != nullptr ? &host->windows() : nullptr;
}

// A null handle has to be refused first: free slots hold null and would otherwise match.
Window* findWindow(HWND handle) {
    if (handle == nullptr) return nullptr;
    for (Window& window : windows)
        if (window.handle == handle) return &window;
    return nullptr;
}

// Without remove the message stays at the head, and the next call sees it again.
bool popMessage(MSG* msg, bool remove) {
    if (queueCount == 0) return false;
    *msg = queue[queueHead];
    if (remove) {
        queueHead = (queueHead + 1) % QueueCapacity;
        --queueCount;
    }
    return true;
}

// A resource name can be a 16-bit number carried in the pointer itself; such a value must not be
// read as a string. Null counts as number 0.
bool isResourceId(const char* name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

}  // namespace

// A full ring keeps its 512 messages and drops the new one.
void postMessageToQueue(const MSG& msg) {
    if (queueCount == QueueCapacity) {
        std::fprintf(stderr, "zarnith: message queue full, message 0x%04x dropped\n", msg.message);
        return;
    }
    queue[(queueHead + queueCount) % QueueCapacity] = msg;
    ++queueCount;
}

// Only forgets the windows: no WM_DESTROY is sent and the host is not told to destroy anything.
void resetWindowing() {
    for (WindowClass& entry : classes) entry = WindowClass{};
    for (Window& window : windows) window = Window{};
    for (AcceleratorTable& table : acceleratorTables) table = AcceleratorTable{};
    queueHead = 0;
    queueCount = 0;
    cursorVisible = true;
}

BOOL RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr)
        return FALSE;
    // The longest name is 63 characters, which leaves room for the terminator in the strcpy below.
    if (std::strlen(windowClass->lpszClassName) >= ClassNameLength) return FALSE;
    // The whole table is searched for the name before a slot is taken, so a second registration of
    // a name is refused and the first procedure stays.
    for (WindowClass& entry : classes) {
        if (entry.procedure != nullptr && std::strcmp(entry.name, windowClass->lpszClassName) == 0) return FALSE;
    }
    for (WindowClass& entry : classes) {
        if (entry.procedure == nullptr) {
            std::strcpy(entry.name, windowClass->lpszClassName);
            entry.procedure = windowClass->lpfnWndProc;
            return TRUE;
        }
    }
    return FALSE;
}

HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD style, int, int, int width, int height,
                     HWND, HMENU, HINSTANCE, void*) {
    if (className == nullptr || system() == nullptr || width <= 0 || height <= 0) return nullptr;
    const WindowClass* found = nullptr;
    for (const WindowClass& entry : classes)
        if (entry.procedure != nullptr && std::strcmp(entry.name, className) == 0) found = &entry;
    if (found == nullptr) return nullptr;
    // This lookup answers null for a null handle, so slot starts out empty and the loop picks the
    // first free window.
    Window* slot = findWindow(nullptr);
    for (Window& window : windows)
        if (window.handle == nullptr && slot == nullptr) slot = &window;
    if (slot == nullptr) return nullptr;
    HWND handle = system()->createWindow(title != nullptr ? title : "", style, width, height);
    if (handle == nullptr) return nullptr;
    // The slot must be filled before WM_GETMINMAXINFO goes out, because SendMessageA finds the
    // procedure through it and would otherwise answer 0 without calling anything.
    slot->handle = handle;
    slot->procedure = found->procedure;
    slot->style = style;
    // As on the original platform, the new window's procedure is asked for its size limits.
    MINMAXINFO limits;
    SendMessageA(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // The host hears of a minimum size only when both sides are positive.
    if (limits.ptMinTrackSize.x > 0 && limits.ptMinTrackSize.y > 0)
        system()->setMinimumSize(handle, static_cast<int>(limits.ptMinTrackSize.x),
                                 static_cast<int>(limits.ptMinTrackSize.y));
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    // WM_DESTROY goes first, while the slot still leads to the procedure and the host's window
    // still exists. The slot is cleared last; from then on messages for this handle are ignored.
    SendMessageA(handle, WM_DESTROY, 0, 0);
    if (system() != nullptr) system()->destroyWindow(handle);
    *window = Window{};
    return TRUE;
}

// The desktop draws the frame outside the client area, so outer and client size agree.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect != nullptr ? TRUE : FALSE; }

// Only the style is stored. An unknown window or another index gives 0, the same answer as a style
// of 0.
LONG GetWindowLongA(HWND handle, int index) {
    const Window* window = findWindow(handle);
    if (window == nullptr || index != GWL_STYLE) return 0;
    return static_cast<LONG>(window->style);
}

LONG SetWindowLongA(HWND handle, int index, LONG value) {
    Window* window = findWindow(handle);
    if (window == nullptr || index != GWL_STYLE) return 0;
    const LONG previous = static_cast<LONG>(window->style);
    window->style = static_cast<DWORD>(value);
    if (system() != nullptr) system()->setStyle(handle, window->style);
    return previous;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    if (rect == nullptr || findWindow(handle) == nullptr || system() == nullptr) return FALSE;
    *rect = system()->windowRect(handle);
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    if (rect == nullptr || findWindow(handle) == nullptr || system() == nullptr) return FALSE;
    *rect = system()->clientRect(handle);
    return TRUE;
}

// The stacking argument is ignored. Position and size are chosen separately from the arguments or
// the current rectangle: with SWP_NOMOVE, a window at (100, 50) set to 800 x 600 gets the
// rectangle 100, 50, 900, 650.
BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    if (findWindow(handle) == nullptr || system() == nullptr) return FALSE;
    RECT current = system()->windowRect(handle);
    RECT target = current;
    if ((flags & SWP_NOMOVE) == 0) {
        target.left = x;
        target.top = y;
    }
    const LONG newWidth = (flags & SWP_NOSIZE) != 0 ? current.right - current.left : width;
    const LONG newHeight = (flags & SWP_NOSIZE) != 0 ? current.bottom - current.top : height;
    target.right = target.left + newWidth;
    target.bottom = target.top + newHeight;
    system()->setWindowRect(handle, target);
    return TRUE;
}

HMENU GetMenu(HWND) { return nullptr; }

BOOL DestroyMenu(HMENU menu) { return menu != nullptr ? TRUE : FALSE; }

BOOL ClipCursor(const RECT* rect) {
    if (system() == nullptr) return FALSE;
    system()->clipCursor(rect);
    return TRUE;
}

// The handle only decides between shown and hidden: a non-null one shows the cursor, null hides
// it. The answer is the arrow if the cursor was visible before, otherwise null.
HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = cursorVisible ? arrowCursor : nullptr;
    cursorVisible = cursor != nullptr;
    if (system() != nullptr) system()->showCursor(cursorVisible);
    return previous;
}

HCURSOR LoadCursorA(HINSTANCE, const char*) { return arrowCursor; }

// The program carries no icon resource; the window keeps the desktop's default.
void* LoadIconA(HINSTANCE, const char*) { return nullptr; }

void* GetStockObject(int) { return &stockObject; }

HINSTANCE GetModuleHandleA(const char*) { return programInstance; }

// Without a host the text goes to standard error and the call answers 1 at once.
int MessageBoxA(HWND window, const char* text, const char* caption, UINT type) {
    if (system() != nullptr) return system()->messageBox(window, text, caption, type);
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    return 1;
}

// The host is pumped only when the ring is empty, so messages already waiting are served first.
// The window and range filters are ignored.
BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT remove) {
    if (msg == nullptr) return FALSE;
    if (queueCount == 0 && system() != nullptr) system()->pumpEvents(false);
    return popMessage(msg, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    if (msg == nullptr) return FALSE;
    // Pumping may queue nothing, hence the loop. With no host nothing could ever arrive, so the
    // caller gets WM_QUIT and its message loop ends.
    while (queueCount == 0) {
        if (system() == nullptr) {
            *msg = MSG{nullptr, WM_QUIT, 0, 0};
            return FALSE;
        }
        system()->pumpEvents(true);
    }
    popMessage(msg, true);
    return msg->message != WM_QUIT ? TRUE : FALSE;
}

// Adds nothing to the queue, so no character message results from a key message here.
BOOL TranslateMessage(const MSG* msg) { return msg != nullptr ? TRUE : FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) return 0;
    const Window* window = findWindow(msg->hwnd);
    // Reached by messages without a window, such as the one from PostQuitMessage(), and by those
    // whose window was destroyed while they waited; they are dropped.
    if (window == nullptr) return 0;
    return window->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Runs the procedure at once, ahead of anything in the ring, and returns its answer. A procedure
// that sends messages itself is therefore entered again before its first call ends.
LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    const Window* window = findWindow(handle);
    if (window == nullptr) return 0;
    return window->procedure(handle, message, wParam, lParam);
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    postMessageToQueue(MSG{handle, message, wParam, lParam});
    return TRUE;
}

// The quit message queues behind those already posted, so they are handled first. The exit code
// travels in wParam, and GetMessageA answers FALSE on reaching it.
void PostQuitMessage(int exitCode) {
    postMessageToQueue(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_CLOSE:
            // Closing destroys the window only by default: a procedure that handles WM_CLOSE
            // without passing it here keeps its window.
            DestroyWindow(handle);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system and masked off
            // before comparing. The request becomes WM_CLOSE, so the window's procedure can still
            // decide on it.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(handle, WM_CLOSE, 0, 0);
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        default:
            return 0;
    }
}

// Takes the first slot that is free or has the same id. Slots fill from the front, so with ids 5
// and 7 registered, 7 again replaces slot 1 and handles already loaded for it see the new entries.
// Once all four slots hold other ids, the call changes nothing.
void registerAcceleratorTable(WORD resourceId, const ACCEL* entries, int count) {
    for (AcceleratorTable& table : acceleratorTables) {
        if (table.entries == nullptr || table.resourceId == resourceId) {
            table = AcceleratorTable{resourceId, entries, count};
            return;
        }
    }
}

HACCEL LoadAcceleratorsA(HINSTANCE, const char* tableName) {
    if (!isResourceId(tableName)) return nullptr;
    const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(tableName));
    for (int i = 0; i < MaxAcceleratorTables; ++i) {
        // The handle is the slot index plus 1, so that slot 0 does not yield a null handle;
        // TranslateAcceleratorA subtracts the 1 again.
        if (acceleratorTables[i].entries != nullptr && acceleratorTables[i].resourceId == id)
            return reinterpret_cast<HACCEL>(static_cast<uintptr_t>(i + 1));
    }
    return nullptr;
}

int TranslateAcceleratorA(HWND window, HACCEL handle, const MSG* msg) {
    if (msg == nullptr || handle == nullptr) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    const uintptr_t index = reinterpret_cast<uintptr_t>(handle) - 1;
    if (index >= static_cast<uintptr_t>(MaxAcceleratorTables)) return 0;
    const AcceleratorTable& table = acceleratorTables[index];
    const bool alt = (msg->lParam & AltBit) != 0;
    const bool control = (msg->lParam & ControlBit) != 0;
    const bool shift = (msg->lParam & ShiftBit) != 0;
    for (int i = 0; i < table.count; ++i) {
        const ACCEL& entry = table.entries[i];
        if (entry.key != msg->wParam) continue;
        // Modifiers must match exactly, both ways: an entry for Ctrl with a key does not fire
        // while Shift is held as well.
        if (((entry.fVirt & FALT) != 0) != alt) continue;
        if (((entry.fVirt & FCONTROL) != 0) != control) continue;
        if (((entry.fVirt & FSHIFT) != 0) != shift) continue;
        // The 1 in the high word marks a command that came from an accelerator: cmd 40 arrives as
        // 0x10028. It is handled before this call returns, and the answer 1 tells the message loop
        // not to dispatch the key as well.
        SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(entry.cmd) | (WPARAM(1) << 16), 0);
        return 1;
    }
    return 0;
}

BOOL QueryPerformanceCounter(int64_t* count) {
    if (count == nullptr || system() == nullptr) return FALSE;
    return system()->performanceCounter(count) ? TRUE : FALSE;
}

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    if (frequency == nullptr || system() == nullptr) return FALSE;
    return system()->performanceFrequency(frequency) ? TRUE : FALSE;
}

// The 32-bit count can wrap, after about 49.7 days of milliseconds, so intervals should be taken
// by unsigned subtraction. Without a host it stays at 0.
DWORD timeGetTime() { return system() != nullptr ? system()->milliseconds() : 0; }

void Sleep(DWORD milliseconds) {
    if (system() != nullptr) system()->sleep(milliseconds);
}

}  // namespace zarnith
