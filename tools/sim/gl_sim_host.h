// The simulator's host for `device gl`: the desktop's display system with the OpenGL device
// on a real window (no waiting for the display's refresh), and everything else as on the
// headless host: scripted keyboard and mouse, the injected clock and message driver,
// recorded message boxes, and a settings store in memory or at the script's file.
#pragma once

#include "host/desktop_host.h"
#include "host/headless/headless_audio.h"
#include "host/headless/headless_input.h"
#include "host/headless/headless_window_system.h"
#include "host/settings/registry_store.h"
#include "platform/host.h"
#include "sim/scripted_window_system.h"

#include <memory>
#include <string>

namespace zarnith {

class GlSimHost : public Host {
public:
    // An empty settings path keeps the settings in memory.
    explicit GlSimHost(std::string settingsPath);
    ~GlSimHost() override;
    GlSimHost(const GlSimHost&) = delete;
    GlSimHost& operator=(const GlSimHost&) = delete;

    // False when no display could be opened; the game then finds no display system.
    bool hasDisplay() const { return desktop_.hasDisplay(); }

    IDirect3D8* createDirect3D() override;
    HRESULT createInput(IDirectInput8** input) override;
    // The headless host's silent sound and music, on the injected clock.
    HRESULT createSound(IDirectSound8** sound) override;
    HRESULT createMusicObject(const GUID& classId, void** object) override;
    void rumblePad(float strength, DWORD milliseconds) override { input_->rumble(strength, milliseconds); }
    WindowSystem& windows() override { return windows_; }
    SettingsStore& settings() override { return settings_; }
    // The desktop's file readers: the game's meshes, textures and cube map come from the
    // working directory, as on the recording device.
    AssetReader* assetReader() override { return desktop_.assetReader(); }
    void dataFileMissing(const char* fileName) override { desktop_.dataFileMissing(fileName); }
    void dataFileRefused(const char* fileName, const char* reason) override {
        desktop_.dataFileRefused(fileName, reason);
    }

    HeadlessWindowSystem& control() { return control_; }
    InputState& inputState() { return *input_; }
    HeadlessAudio& audio() { return audio_; }

    // In a build with the address sanitizer: keeps every library loaded now (the OpenGL
    // driver's modules among them, once a device exists) loaded for the rest of the
    // process. The driver unloads its modules when its last context goes, and the leak
    // checker cannot name a module that is gone, so the driver's own leaks could not be told
    // from ours. Does nothing in other builds.
    static void pinLibrariesForLeakCheck();

    // Installs this host for the platform calls with a fresh window state.
    void install();
    void uninstall();

private:
    DesktopHost desktop_;
    HeadlessWindowSystem control_;
    HeadlessAudio audio_{control_};
    ScriptedWindowSystem windows_;
    std::shared_ptr<InputState> input_;
    RegistryStore settings_;
};

}  // namespace zarnith
