// The OpenGL device's window in the browser: the canvas with its WebGL 2 context. The
// browser shows what the frame drew when the frame's callback returns, so a swap is nothing
// more; full screen is the browser's, asked of the page's stage element.
#pragma once

#include "host/gl/gl_window_port.h"

namespace zarnith {

class WebWindowSystem;

class WebGlWindowPort final : public GlWindowPort {
public:
    explicit WebGlWindowPort(WebWindowSystem& windows) : windows_(windows) {}

    bool makeCurrent() override;
    // The browser paces frames itself.
    void setSwapInterval(int) override {}
    bool desktopMode(D3DDISPLAYMODE& mode) override;
    bool isMinimized() override;
    RECT clientRect() override;
    bool enterFullScreen(int width, int height) override;
    bool enterWindowed(int clientWidth, int clientHeight) override;
    void drawableSize(int& width, int& height) override;
    void swap() override {}

    // The screen's size in device pixels, as the desktop mode of the browser's display.
    static bool screenMode(D3DDISPLAYMODE& mode);

private:
    WebWindowSystem& windows_;
};

}  // namespace zarnith
