// The OpenGL device's window on the desktop: an SDL window with its OpenGL 3.3 core context,
// full screen as a borderless window over the whole display (SDL's desktop full screen).
#pragma once

#include "host/gl/gl_context.h"
#include "host/gl/gl_window_port.h"

#include <memory>

struct SDL_Window;

namespace zarnith {

class SdlWindowSystem;

class SdlGlWindowPort final : public GlWindowPort {
public:
    // The context on window (made current); valid() tells whether it could be made, error()
    // why not.
    SdlGlWindowPort(SdlWindowSystem& windows, int display, HWND window, SDL_Window* native);

    bool valid() const { return context_.valid(); }
    const char* error() const { return context_.error(); }

    bool makeCurrent() override { return context_.makeCurrent(); }
    void setSwapInterval(int interval) override;
    bool desktopMode(D3DDISPLAYMODE& mode) override;
    bool isMinimized() override;
    RECT clientRect() override;
    bool enterFullScreen(int width, int height) override;
    bool enterWindowed(int clientWidth, int clientHeight) override;
    void drawableSize(int& width, int& height) override;
    void swap() override;

private:
    SdlWindowSystem& windows_;
    int display_;
    HWND window_;
    SDL_Window* native_;
    GlContext context_;
};

}  // namespace zarnith
