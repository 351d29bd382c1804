/*
 * Brings SDL up and hands the game its display, input and sound objects. The constructor settles
 * once whether there is a display anyone can see; createDirect3D and createInput depend on that
 * answer, while sound and music go to audio_ without asking. The icon, the display and the input
 * source all work on the one window system held here. The input source made last is remembered so
 * that rumblePad can reach it.
 */
#include "host/desktop_host.h"

#include "host/sdl/sdl_desktop_input_source.h"
#include "host/sdl/sdl_display.h"
#include "host/pad_bindings.h"
#include "host/sdl/sdl_input.h"
#include "host/run_log.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace zarnith {

namespace {

// An unset variable reads as empty text, so callers can test the first character without a null
// check.
const char* environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Which display the desktop session names, for the log and for the warning without one.
void reportNoDisplay(const std::string& reason) {
    const char* x11 = environmentText("DISPLAY");
    const char* wayland = environmentText("WAYLAND_DISPLAY");
    if (x11[0] == '\0' && wayland[0] == '\0')
        logWarning("no display: neither DISPLAY nor WAYLAND_DISPLAY is set (start the game from a desktop session)");
    else
        logWarning("cannot open display %s%s", x11[0] != '\0' ? x11 : wayland, reason.c_str());
}

// SDL falls back to drivers that show nothing when no desktop answers; the game would then run
// where nobody can see it. Asked for by name, they are what the caller wants.
bool invisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return true;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
    const char* asked = environmentText("SDL_VIDEODRIVER");
    // The variable may list several drivers, so a substring is looked for: "x11,dummy" accepts
    // dummy. When it is unset nothing matches, and either of the two drivers counts as invisible.
    return std::strstr(asked, driver) == nullptr;
}

void reportDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* x11 = environmentText("DISPLAY");
    const char* wayland = environmentText("WAYLAND_DISPLAY");
    logInfo("display: %s (video driver %s), %d monitor(s)",
            x11[0] != '\0' ? x11 : (wayland[0] != '\0' ? wayland : "default"), driver != nullptr ? driver : "none",
            SDL_GetNumVideoDisplays());
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_DisplayMode mode{};
        // A monitor whose mode cannot be read is left out, but the others keep their SDL index, so
        // the logged numbers can have gaps.
        if (SDL_GetDesktopDisplayMode(i, &mode) != 0) continue;
        const char* name = SDL_GetDisplayName(i);
        logInfo("monitor %d: %s, %d x %d at %d Hz", i, name != nullptr ? name : "unnamed", mode.w, mode.h,
                mode.refresh_rate);
    }
}

}  // namespace

DesktopHost::DesktopHost(std::string settingsPath)
    : settings_(settingsPath.empty() ? defaultSettingsPath() : std::move(settingsPath)) {
    logInfo("settings file: %s", settings_.path().empty() ? "(none: kept in memory)" : settings_.path().c_str());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0) {
        if (!invisibleDriver()) {
            video_ = true;
            timer_ = true;
            reportDisplay();
            return;
        }
        // Shuts down the invisible video driver together with the timer, which is why the timer is
        // started again below. video_ stays false.
        SDL_Quit();
        reportNoDisplay("");
    } else {
        reportNoDisplay(std::string(" (SDL: ") + SDL_GetError() + ")");
    }
    // The clocks still run without a display.
    timer_ = SDL_Init(SDL_INIT_TIMER) == 0;
}

bool DesktopHost::loadWindowIcon(const char* fileName) {
    DecodedImage image;
    // The order matters: levels[0] is read only once the list is known not to be empty. The size
    // tests make sure setIcon gets four bytes per pixel and full rows; a 32 x 32 icon needs a
    // pitch of at least 128 and 4096 bytes.
    const bool usable = SUCCEEDED(assetReader_.readImage(fileName, image)) && !image.isCube() &&
                        !image.levels.empty() &&
                        (image.format == D3DFMT_A8R8G8B8 || image.format == D3DFMT_X8R8G8B8) &&
                        image.levels[0].pitch >= image.levels[0].width * 4 &&
                        image.levels[0].bytes.size() >= size_t(image.levels[0].pitch) * image.levels[0].height;
    if (!usable) {
        // An icon loaded earlier is dropped too, so a failed call does not leave the old picture
        // in place.
        windows_.setIcon(nullptr, 0, 0, 0);
        return false;
    }
    const ImageLevel& level = image.levels[0];
    windows_.setIcon(level.bytes.data(), static_cast<int>(level.width), static_cast<int>(level.height),
                     static_cast<int>(level.pitch));
    return true;
}

DesktopHost::~DesktopHost() {
    // Either flag means that an SDL_Init succeeded; with neither set there is nothing to shut
    // down.
    if (video_ || timer_) SDL_Quit();
}

IDirect3D8* DesktopHost::createDirect3D() {
    if (!video_) return nullptr;
    // A failed allocation gives null as well, just like a missing display.
    return new (std::nothrow) SdlDisplay(windows_, 1, false);
}

HRESULT DesktopHost::createInput(IDirectInput8** input) {
    if (input == nullptr) return E_INVALIDARG;
    if (!video_) {
        *input = nullptr;
        return DIERR_NOTINITIALIZED;
    }
    PadBindings pad;
    KeyBindings keys;
    loadInputBindings(&pad, &keys);
    auto source = std::make_shared<SdlDesktopInputSource>(windows_);
    // Only a weak reference is kept, so the host does not prolong the life of the source. If
    // making the input fails below, the source goes when this function returns.
    inputSource_ = source;
    *input = new (std::nothrow) SdlInput(source, pad, keys);
    return *input != nullptr ? S_OK : DIERR_NOTINITIALIZED;
}

void DesktopHost::rumblePad(float strength, DWORD milliseconds) {
    // The lock keeps the source alive during the call; without a living input the request is
    // dropped.
    if (const auto source = inputSource_.lock()) source->rumble(strength, milliseconds);
}

HRESULT DesktopHost::createSound(IDirectSound8** sound) { return audio_.createSound(sound); }

HRESULT DesktopHost::createMusicObject(const GUID& classId, void** object) {
    return audio_.createMusicObject(classId, object);
}

}  // namespace zarnith
