// The desktop window system on SDL: real windows that carry an OpenGL context, their events
// turned into the shell's messages, message boxes and the clocks.
//
// A window handle is the SDL window id, so a stale or foreign handle resolves to no window
// instead of a dangling pointer. Windows ask for the high-density drawable, and client sizes
// (created, reported, set and minimum) are drawable pixels: the client rectangle is the size
// of the picture the graphics device presents into, so on a scaled desktop the game draws at
// the screen's own resolution. Window rectangles (position and outer size) stay in the
// desktop's window units, as the desktop places windows.
#pragma once

#include "platform/windowing.h"

#include <cstdint>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace zarnith {

class SdlWindowSystem final : public WindowSystem {
public:
    static constexpr int MaxWindows = 4;

    static HWND handleOf(SDL_Window* window);
    // Null for a handle that names no live SDL window.
    static SDL_Window* sdlWindow(HWND window);

    HWND createWindow(const char* title, DWORD style, int clientWidth, int clientHeight) override;
    void destroyWindow(HWND window) override;
    // WS_POPUP is borderless; other styles are bordered, resizable with WS_THICKFRAME.
    // WS_VISIBLE shows the window, its absence hides it.
    void setStyle(HWND window, DWORD style) override;
    void setMinimumSize(HWND window, int clientWidth, int clientHeight) override;
    RECT windowRect(HWND window) override;
    RECT clientRect(HWND window) override;
    void setWindowRect(HWND window, const RECT& screenRect) override;
    // Any rectangle confines the pointer to the first open window; null frees it.
    void clipCursor(const RECT* rect) override;
    void showCursor(bool visible) override;
    // SDL's message box, or standard error when there is no display to show one on or
    // message boxes are not wanted.
    int messageBox(HWND window, const char* text, const char* caption, UINT type) override;
    // SDL's message box waits for a click; scripts and tests that start the game set this
    // variable (to anything but 0) to read the text on standard error instead.
    static constexpr const char* NoMessageBoxVariable = "ZARNITH_NO_MESSAGE_BOX";
    static bool messageBoxesWanted();
    void pumpEvents(bool wait) override;

    bool performanceCounter(int64_t* count) override;
    bool performanceFrequency(int64_t* frequency) override;
    DWORD milliseconds() override;
    void sleep(DWORD milliseconds) override;

    // Window state as the events reported it, for the graphics device (a minimised full
    // screen loses the device) and for input (keys count only with focus).
    bool isMinimized(HWND window) const;
    bool hasFocus(HWND window) const;

    // Resizes a window so that its drawable is clientWidth x clientHeight pixels (as near as
    // the desktop's scale allows).
    void setClientSize(HWND window, int clientWidth, int clientHeight);
    // The picture every window made from now on shows as its icon: 32-bit pixels in
    // blue-green-red-alpha byte order, rows of pitch bytes. An empty picture: no icon.
    void setIcon(const uint8_t* pixels, int width, int height, int pitch);

    // Window units for a size in drawable pixels, given the window's size in both; at least 1.
    static int unitsForPixels(int pixels, int windowUnits, int drawablePixels);

private:
    struct WindowState {
        uint32_t id = 0;
        bool minimized = false;
        bool focused = false;
    };
    // What one pump has already posted, so repeated events collapse into one message.
    struct PumpState {
        int posted = 0;
        bool closed[MaxWindows] = {};
        bool painted[MaxWindows] = {};
        bool resized[MaxWindows] = {};
    };

    int slotOf(uint32_t id) const;
    int freeSlot() const;
    int firstOpenSlot() const;
    void post(PumpState& pump, uint32_t id, UINT message, WPARAM wParam, LPARAM lParam);
    void translate(const SDL_Event& event, PumpState& pump);
    void translateWindowEvent(const SDL_Event& event, PumpState& pump);
    void translateKey(const SDL_Event& event, PumpState& pump);

    WindowState windows_[MaxWindows];
    std::vector<uint8_t> icon_;
    int iconWidth_ = 0;
    int iconHeight_ = 0;
};

}  // namespace zarnith
