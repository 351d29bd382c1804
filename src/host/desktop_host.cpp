#include "host/desktop_host.h"

#include "host/sdl/sdl_display.h"

#include <SDL.h>

#include <cstdio>
#include <new>
#include <utility>

namespace zarnith {

DesktopHost::DesktopHost(std::string settingsPath)
    : settings_(settingsPath.empty() ? defaultSettingsPath() : std::move(settingsPath)) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0) {
        video_ = true;
        timer_ = true;
        return;
    }
    std::fprintf(stderr, "zarnith: no display available (SDL: %s)\n", SDL_GetError());
    // The clocks still run without a display.
    timer_ = SDL_Init(SDL_INIT_TIMER) == 0;
}

DesktopHost::~DesktopHost() {
    if (video_ || timer_) SDL_Quit();
}

IDirect3D8* DesktopHost::createDirect3D() {
    if (!video_) return nullptr;
    return new (std::nothrow) SdlDisplay(windows_);
}

HRESULT DesktopHost::createInput(IDirectInput8** input) {
    if (input != nullptr) *input = nullptr;
    return DIERR_NOTINITIALIZED;
}

HRESULT DesktopHost::createSound(IDirectSound8** sound) {
    if (sound != nullptr) *sound = nullptr;
    return DSERR_NODRIVER;
}

HRESULT DesktopHost::createMusicObject(const GUID&, void** object) {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
}

}  // namespace zarnith
