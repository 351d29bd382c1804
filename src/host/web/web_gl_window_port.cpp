/*
 * Turns the OpenGL device's window requests into calls on the web window system and keeps no state
 * of its own beyond the reference to it. Sizes are those of the canvas's drawing buffer, not of
 * the area it covers on the page.
 */
#include "host/web/web_gl_window_port.h"

#include "host/web/web_page.h"
#include "host/web/web_window_system.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace zarnith {

bool WebGlWindowPort::makeCurrent() {
    const intptr_t context = windows_.glContext();
    // The first call may create the context; 0 means that the one attempt failed.
    if (context <= 0) return false;
    const auto handle = static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context);
    // Skips the switch when the context is already current.
    if (emscripten_webgl_get_current_context() == handle) return true;
    return emscripten_webgl_make_context_current(handle) == EMSCRIPTEN_RESULT_SUCCESS;
}

bool WebGlWindowPort::screenMode(D3DDISPLAYMODE& mode) {
    const int width = zarnith_web_screen_width();
    const int height = zarnith_web_screen_height();
    // Fails before the mode is written, so the caller's copy stays untouched.
    if (width <= 0 || height <= 0) return false;
    mode.Width = static_cast<UINT>(width);
    mode.Height = static_cast<UINT>(height);
    // Browsers do not tell the refresh rate.
    mode.RefreshRate = 0;
    mode.Format = D3DFMT_X8R8G8B8;
    return true;
}

bool WebGlWindowPort::desktopMode(D3DDISPLAYMODE& mode) { return screenMode(mode); }

bool WebGlWindowPort::isMinimized() { return windows_.isHidden(); }

RECT WebGlWindowPort::clientRect() {
    int width = 0, height = 0;
    windows_.canvasSize(width, height);
    return RECT{0, 0, width, height};
}

bool WebGlWindowPort::enterFullScreen(int width, int height) {
    // The drawing buffer stays the picture's size; the page scales it onto the screen.
    windows_.setCanvasSize(width, height);
    // The browser may grant this later or refuse it, so returning true does not mean that the
    // screen is filled yet.
    windows_.requestFullScreen();
    return true;
}

bool WebGlWindowPort::enterWindowed(int clientWidth, int clientHeight) {
    // This also withdraws the wish for full screen, so the change that follows is not mistaken for
    // the player leaving it.
    windows_.leaveFullScreen();
    windows_.setCanvasSize(clientWidth, clientHeight);
    return true;
}

void WebGlWindowPort::drawableSize(int& width, int& height) { windows_.canvasSize(width, height); }

}  // namespace zarnith
