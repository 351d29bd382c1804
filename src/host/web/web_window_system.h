// The browser's window system: the page's one canvas is the game's one window. The html5
// event callbacks turn the browser's keyboard, mouse, focus, visibility and full-screen
// events into the shell's messages and into the key and button state the keyboard and mouse
// devices read; the canvas carries the WebGL 2 context the graphics device draws with.
//
// The canvas's drawing buffer is the game's picture size; the page scales it to the browser
// window with its aspect kept, in a window and in the browser's full screen alike.
#pragma once

#include "platform/windowing.h"

#include <cstdint>

namespace zarnith {

class WebWindowSystem final : public WindowSystem {
public:
    // The page's canvas and the element that goes full screen (the canvas with its frame).
    static constexpr const char* CanvasTarget = "#canvas";
    static constexpr const char* StageTarget = "#stage";
    static constexpr int KeyCount = 512;

    WebWindowSystem();
    ~WebWindowSystem() override;
    WebWindowSystem(const WebWindowSystem&) = delete;
    WebWindowSystem& operator=(const WebWindowSystem&) = delete;

    // The one window; a second while it exists is refused.
    HWND createWindow(const char* title, DWORD style, int clientWidth, int clientHeight) override;
    void destroyWindow(HWND window) override;
    void setStyle(HWND, DWORD) override {}
    void setMinimumSize(HWND, int, int) override {}
    RECT windowRect(HWND window) override;
    RECT clientRect(HWND window) override;
    // Only the size counts: the canvas's drawing buffer takes it.
    void setWindowRect(HWND window, const RECT& screenRect) override;
    // Any rectangle asks for the pointer lock (granted at the player's next click or key),
    // null gives it back.
    void clipCursor(const RECT* rect) override;
    void showCursor(bool visible) override;
    // The page shows the text over the canvas (and the browser's console gets it).
    int messageBox(HWND window, const char* text, const char* caption, UINT type) override;
    // The callbacks post as events come; a waiting caller gets a null message, since the
    // browser's thread must never block.
    void pumpEvents(bool wait) override;

    bool performanceCounter(int64_t* count) override;
    bool performanceFrequency(int64_t* frequency) override;
    DWORD milliseconds() override;
    // The browser's thread cannot sleep; frames are paced by the browser.
    void sleep(DWORD) override {}

    bool isWindow(HWND window) const { return open_ && window == Handle; }
    bool hasFocus() const { return focused_ && !hidden_; }
    bool isHidden() const { return hidden_; }
    // Whether the browser shows the page full screen.
    bool isFullScreen() const;
    // The canvas's drawing buffer.
    void setCanvasSize(int width, int height);
    void canvasSize(int& width, int& height) const;
    // The game's full-screen state: asked for (granted with the player's next key or click,
    // as browsers require), or left. Leaving the browser's full screen by its own key (Esc)
    // while the game is full screen switches the game back to a window, as Alt+Enter would.
    void requestFullScreen();
    void leaveFullScreen();

    // The WebGL 2 context of the canvas, made at the first call; 0 when the browser has none.
    // It lives as long as the page: a canvas has one context.
    intptr_t glContext();

    // What the keyboard and mouse devices read: SDL scancode states, SDL's button mask, the
    // motion since the previous call, and the pointer lock as asked for.
    const uint8_t* keyState(int* count) const;
    uint32_t mouseButtons() const { return buttons_; }
    void takeMotion(int* dx, int* dy);
    bool pointerLockWanted() const { return lockWanted_; }
    void setPointerLock(bool on);

    // The event callbacks' work (public for the callbacks, which are plain functions).
    bool keyChanged(const char* code, bool down, bool repeat, bool alt, bool control, bool shift);
    void buttonChanged(int button, bool down);
    void moved(long dx, long dy);
    void focusChanged(bool focused);
    void visibilityChanged(bool hidden);
    void fullScreenChanged(bool fullScreen);

    // Called when the page goes out of sight: a tab switched away or closed, the browser
    // minimised. A page may never come back from there, so it is the moment to keep things.
    void setHiddenHandler(void (*handler)()) { hiddenHandler_ = handler; }

private:
    static inline const HWND Handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(1));

    void post(UINT message, WPARAM wParam, LPARAM lParam);

    bool open_ = false;
    bool focused_ = true;
    bool hidden_ = false;
    bool fullScreenWanted_ = false;
    bool lockWanted_ = false;
    void (*hiddenHandler_)() = nullptr;
    intptr_t context_ = 0;
    bool contextTried_ = false;
    uint8_t keys_[KeyCount] = {};
    uint32_t buttons_ = 0;
    long motionX_ = 0;
    long motionY_ = 0;
};

}  // namespace zarnith
