// The host the game runs on at the desktop: an SDL window and display with the OpenGL device,
// and the per-user settings file. Input, sound and music are not offered yet: the game sees
// them fail and runs without them.
#pragma once

#include "host/sdl/sdl_window_system.h"
#include "host/settings/registry_store.h"
#include "platform/host.h"

#include <string>

namespace zarnith {

class DesktopHost final : public Host {
public:
    // Starts SDL's video and timer; without a display it says so on standard error and the
    // game then finds no display system. settingsPath empty: defaultSettingsPath().
    explicit DesktopHost(std::string settingsPath = {});
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    bool hasDisplay() const { return video_; }

    // A new display system (the caller holds its reference), or null without a display.
    IDirect3D8* createDirect3D() override;
    HRESULT createInput(IDirectInput8** input) override;
    HRESULT createSound(IDirectSound8** sound) override;
    HRESULT createMusicObject(const GUID& classId, void** object) override;
    WindowSystem& windows() override { return windows_; }
    SettingsStore& settings() override { return settings_; }

private:
    bool video_ = false;
    bool timer_ = false;
    SdlWindowSystem windows_;
    RegistryStore settings_;
};

}  // namespace zarnith
