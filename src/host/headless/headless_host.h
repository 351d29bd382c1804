// The host the simulator and the tests run the game on: a display of recording devices,
// scripted keyboard and mouse, an injected clock and message driver, and a settings store
// in memory or in a file. Nothing here touches a desktop.
#pragma once

#include "host/data_file_log.h"
#include "host/files/file_asset_reader.h"
#include "host/headless/headless_audio.h"
#include "host/headless/headless_display.h"
#include "host/headless/headless_input.h"
#include "host/headless/headless_window_system.h"
#include "host/recording/recording_device.h"
#include "host/settings/registry_store.h"
#include "platform/host.h"

#include <memory>
#include <string>

namespace zarnith {

class HeadlessHost : public Host {
public:
    // An empty settings path keeps the settings in memory; a path loads them from that
    // file when the game opens its key and saves them there when it closes it.
    explicit HeadlessHost(std::string settingsPath = {});
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // A new reference to the host's one display (configure it through display()).
    IDirect3D8* createDirect3D() override;
    // A HeadlessInput on inputState().
    HRESULT createInput(IDirectInput8** input) override;
    // Silent sound buffers and music that keep time by the injected clock.
    HRESULT createSound(IDirectSound8** sound) override;
    HRESULT createMusicObject(const GUID& classId, void** object) override;
    WindowSystem& windows() override { return windows_; }
    SettingsStore& settings() override { return settings_; }
    // The same file readers as the desktop, so loading runs the game's real paths.
    AssetReader* assetReader() override { return &assetReader_; }
    // Names the recording device's resources after the files they were loaded from.
    void resourceLoaded(IDirect3DResource8* resource, const char* fileName) override;
    void resourceCopied(IDirect3DResource8* copy, IDirect3DResource8* original) override;
    // Recorded in inputState() while the pad is connected.
    void rumblePad(float strength, DWORD milliseconds) override { input_->rumble(strength, milliseconds); }
    // As on the desktop: each refused file once on standard error, missing ones in the log.
    void dataFileMissing(const char* fileName) override { dataFileLog_.missing(fileName); }
    void dataFileRefused(const char* fileName, const char* reason) override { dataFileLog_.refused(fileName, reason); }

    HeadlessDisplay& display() { return *display_; }
    // The device the display created last, while it is alive; null otherwise.
    RecordingDevice* device() const { return display_->lastDevice(); }
    HeadlessWindowSystem& windowSystem() { return windows_; }
    InputState& inputState() { return *input_; }
    RegistryStore& settingsStore() { return settings_; }
    HeadlessAudio& audio() { return audio_; }

    // The player switches to another window (false) or back (true): the keyboard and mouse
    // lose their input as on the desktop, and the newest window is told with WM_ACTIVATEAPP.
    void setFocus(bool focused);

    // Installs this host for the platform calls (and resets the shared window state);
    // uninstall puts back no host. The destructor uninstalls a host that is still installed.
    void install();
    void uninstall();

private:
    HeadlessDisplay* display_;
    HeadlessWindowSystem windows_;
    HeadlessAudio audio_{windows_};
    std::shared_ptr<InputState> input_;
    RegistryStore settings_;
    FileAssetReader assetReader_;
    DataFileLog dataFileLog_;
};

}  // namespace zarnith
