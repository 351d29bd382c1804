/*
 * Answers questions about keyboard, mouse and window state straight from SDL, keeping no copy of
 * its own. What it returns is therefore as fresh as SDL's last event pump.
 */
#include "host/sdl/sdl_desktop_input_source.h"

#include "host/sdl/sdl_window_system.h"

#include <SDL.h>

namespace zarnith {

bool SdlDesktopInputSource::hasFocus(HWND window) {
    SDL_Window* w = SdlWindowSystem::sdlWindow(window);
    return w != nullptr && SDL_GetKeyboardFocus() == w && !windows_.isMinimized(window);
}

bool SdlDesktopInputSource::isFullscreen(HWND window) {
    SDL_Window* w = SdlWindowSystem::sdlWindow(window);
    // SDL's desktop full-screen flag contains this bit, so both kinds of full screen count.
    return w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
}

const uint8_t* SdlDesktopInputSource::keyState(int* count) { return SDL_GetKeyboardState(count); }

uint32_t SdlDesktopInputSource::mouseButtons() { return SDL_GetMouseState(nullptr, nullptr); }

// SDL returns the motion since the previous call, so reading it also uses it up.
void SdlDesktopInputSource::takeMotion(int* dx, int* dy) { SDL_GetRelativeMouseState(dx, dy); }

bool SdlDesktopInputSource::relativeMode() { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

void SdlDesktopInputSource::setRelativeMode(bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }

}  // namespace zarnith
