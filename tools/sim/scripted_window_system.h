// A window system whose windows are real (so the OpenGL device has somewhere to draw) while
// its clock, its events and its message boxes are the headless ones: the script decides when
// time passes and which messages arrive, and no message box ever waits for a click.
// Desktop events are not read at all, so nothing the desktop does can reach the game.
#pragma once

#include "host/headless/headless_window_system.h"
#include "platform/windowing.h"

namespace zarnith {

class ScriptedWindowSystem : public WindowSystem {
public:
    // windows makes the windows; control runs the clock, the driver and the message boxes.
    ScriptedWindowSystem(WindowSystem& windows, HeadlessWindowSystem& control) : windows_(windows), control_(control) {}

    HWND createWindow(const char* title, DWORD style, int clientWidth, int clientHeight) override {
        return windows_.createWindow(title, style, clientWidth, clientHeight);
    }
    void destroyWindow(HWND window) override { windows_.destroyWindow(window); }
    void setStyle(HWND window, DWORD style) override { windows_.setStyle(window, style); }
    void setMinimumSize(HWND window, int clientWidth, int clientHeight) override {
        windows_.setMinimumSize(window, clientWidth, clientHeight);
    }
    RECT windowRect(HWND window) override { return windows_.windowRect(window); }
    RECT clientRect(HWND window) override { return windows_.clientRect(window); }
    void setWindowRect(HWND window, const RECT& screenRect) override { windows_.setWindowRect(window, screenRect); }
    void clipCursor(const RECT* rect) override { control_.clipCursor(rect); }
    void showCursor(bool visible) override { control_.showCursor(visible); }
    int messageBox(HWND window, const char* text, const char* caption, UINT type) override {
        return control_.messageBox(window, text, caption, type);
    }
    void pumpEvents(bool wait) override { control_.pumpEvents(wait); }

    bool performanceCounter(int64_t* count) override { return control_.performanceCounter(count); }
    bool performanceFrequency(int64_t* frequency) override { return control_.performanceFrequency(frequency); }
    DWORD milliseconds() override { return control_.milliseconds(); }
    void sleep(DWORD milliseconds) override { control_.sleep(milliseconds); }

private:
    WindowSystem& windows_;
    HeadlessWindowSystem& control_;
};

}  // namespace zarnith
