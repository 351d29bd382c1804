#include "host/desktop_host.h"

#include "host/sdl/sdl_desktop_input_source.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_input.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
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
    if (input == nullptr) return E_INVALIDARG;
    *input = video_ ? new (std::nothrow) SdlInput(std::make_shared<SdlDesktopInputSource>(windows_)) : nullptr;
    return *input != nullptr ? S_OK : DIERR_NOTINITIALIZED;
}

HRESULT DesktopHost::createSound(IDirectSound8** sound) { return audio_.createSound(sound); }

HRESULT DesktopHost::createMusicObject(const GUID& classId, void** object) {
    return audio_.createMusicObject(classId, object);
}

}  // namespace zarnith
