/*
 * Joins the OpenGL device to one desktop window, which it knows by two handles: the HWND for
 * questions to the window system and the SDL window for direct SDL calls. The context is made on
 * that window during construction, so valid() has to be asked before the port is used.
 */
#include "host/sdl/sdl_gl_window_port.h"

#include "host/run_log.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_window_system.h"

#include <SDL.h>

namespace zarnith {

SdlGlWindowPort::SdlGlWindowPort(SdlWindowSystem& windows, int display, HWND window, SDL_Window* native)
    : windows_(windows), display_(display), window_(window), native_(native), context_(native) {}

void SdlGlWindowPort::setSwapInterval(int interval) {
    // Drivers without a swap control keep their own pacing.
    if (SDL_GL_SetSwapInterval(interval) != 0 && interval != 0) SDL_GL_SetSwapInterval(0);
}

// On failure mode is left untouched. A refresh rate SDL does not know becomes 0, and a desktop
// format without a counterpart still succeeds, as D3DFMT_UNKNOWN.
bool SdlGlWindowPort::desktopMode(D3DDISPLAYMODE& mode) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display_, &desktop) != 0) return false;
    mode.Width = static_cast<UINT>(desktop.w);
    mode.Height = static_cast<UINT>(desktop.h);
    mode.RefreshRate = desktop.refresh_rate > 0 ? static_cast<UINT>(desktop.refresh_rate) : 0;
    mode.Format = SdlDisplay::formatFromSdl(desktop.format);
    return true;
}

bool SdlGlWindowPort::isMinimized() { return windows_.isMinimized(window_); }

RECT SdlGlWindowPort::clientRect() { return windows_.clientRect(window_); }

bool SdlGlWindowPort::enterFullScreen(int, int) {
    // The desktop flag contains the plain full-screen bit, so the whole mask is compared; one
    // shared bit would not prove desktop full screen.
    if ((SDL_GetWindowFlags(native_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) return true;
    // The window covers the display before it asks for the full-screen state: without a
    // window manager nobody else would resize it, and the picture would show cropped.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display_, &bounds) == 0) {
        SDL_SetWindowPosition(native_, bounds.x, bounds.y);
        SDL_SetWindowSize(native_, bounds.w, bounds.h);
    }
    if (SDL_SetWindowFullscreen(native_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        logWarning("could not switch to full screen (SDL: %s)", SDL_GetError());
        return false;
    }
    return true;
}

bool SdlGlWindowPort::enterWindowed(int clientWidth, int clientHeight) {
    // Full screen is left before the resize, so that the size applies to the windowed state. If
    // leaving fails, the size is not touched.
    if ((SDL_GetWindowFlags(native_) & SDL_WINDOW_FULLSCREEN) != 0 && SDL_SetWindowFullscreen(native_, 0) != 0)
        return false;
    windows_.setClientSize(window_, clientWidth, clientHeight);
    return true;
}

// Measured in pixels, which on a high-DPI display can be more than the window's size in screen
// units.
void SdlGlWindowPort::drawableSize(int& width, int& height) { SDL_GL_GetDrawableSize(native_, &width, &height); }

void SdlGlWindowPort::swap() { SDL_GL_SwapWindow(native_); }

}  // namespace zarnith
