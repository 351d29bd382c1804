/*
 * Hosts the simulator with real drawing but headless input and sound. The display comes from the
 * desktop host's SDL windows, while the input device shares a state object with this host.
 * Installing makes this object the current host, and destruction withdraws it.
 */
#include "sim/gl_sim_host.h"

#include "host/leak_check.h"
#include "host/pad_bindings.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_window_system.h"

#include <new>
#include <utility>

namespace zarnith {

namespace {

// Frames are presented as fast as the script runs them.
constexpr int NoSwapWait = 0;

}  // namespace

// The desktop host only opens the display here; its own settings store is never opened.
GlSimHost::GlSimHost(std::string settingsPath)
    : desktop_(settingsPath),
      windows_(desktop_.windows(), control_),
      input_(std::make_shared<InputState>()),
      settings_(std::move(settingsPath)) {}

GlSimHost::~GlSimHost() { uninstall(); }

IDirect3D8* GlSimHost::createDirect3D() {
    if (!desktop_.hasDisplay()) return nullptr;
    // The cast goes to the desktop's own window system, not the windows_ member built around it,
    // because SdlDisplay needs the SDL type.
    SdlWindowSystem* sdl = dynamic_cast<SdlWindowSystem*>(&desktop_.windows());
    if (sdl == nullptr) return nullptr;
    return new (std::nothrow) SdlDisplay(*sdl, NoSwapWait);
}

HRESULT GlSimHost::createInput(IDirectInput8** input) {
    if (input == nullptr) return E_INVALIDARG;
    PadBindings pad;
    KeyBindings keys;
    // Bindings are loaded into the shared state before the device that uses it is created.
    loadInputBindings(&pad, &keys);
    input_->padMapper.setBindings(pad, keys);
    *input = new (std::nothrow) HeadlessInput(input_);
    return *input != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT GlSimHost::createSound(IDirectSound8** sound) { return audio_.createSound(sound); }

HRESULT GlSimHost::createMusicObject(const GUID& classId, void** object) {
    return audio_.createMusicObject(classId, object);
}

void GlSimHost::pinLibrariesForLeakCheck() { pinLoadedLibrariesForLeakCheck(); }

void GlSimHost::install() {
    resetWindowing();
    installHost(this);
}

void GlSimHost::uninstall() {
    // If another host has been installed since, it is left alone; this also makes a repeated call
    // harmless.
    if (currentHost() == this) {
        resetWindowing();
        installHost(nullptr);
    }
}

}  // namespace zarnith
