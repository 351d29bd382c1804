// The host the game runs on at the desktop: an SDL window and display with the OpenGL device,
// the per-user settings file, the keyboard and mouse through SDL, and sound and music on
// OpenAL Soft (without a playback device the game sees them fail and runs silent).
#pragma once

#include "host/audio/al_audio.h"
#include "host/data_file_log.h"
#include "host/files/file_asset_reader.h"
#include "host/sdl/sdl_desktop_input_source.h"
#include "host/sdl/sdl_window_system.h"
#include "host/settings/registry_store.h"
#include "platform/host.h"

#include <memory>
#include <string>

namespace zarnith {

class DesktopHost final : public Host {
public:
    // Starts SDL's video and timer; without a display it warns with the reason in the
    // desktop's terms and the game then finds no display system. The run's log hears the
    // display and the settings file. settingsPath empty: defaultSettingsPath().
    explicit DesktopHost(std::string settingsPath = {});
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    bool hasDisplay() const { return video_; }
    // The picture file windows made from now on show as their icon; false (and no icon)
    // when it cannot be read.
    bool loadWindowIcon(const char* fileName);

    // A new display system (the caller holds its reference), or null without a display. It
    // offers only the OpenGL device: the reference device draws nothing.
    IDirect3D8* createDirect3D() override;
    HRESULT createInput(IDirectInput8** input) override;
    HRESULT createSound(IDirectSound8** sound) override;
    HRESULT createMusicObject(const GUID& classId, void** object) override;
    WindowSystem& windows() override { return windows_; }
    SettingsStore& settings() override { return settings_; }
    AssetReader* assetReader() override { return &assetReader_; }
    // On standard error (and in the run's log), each file once.
    void dataFileMissing(const char* fileName) override { dataFileLog_.missing(fileName); }
    void dataFileRefused(const char* fileName, const char* reason) override { dataFileLog_.refused(fileName, reason); }

    // The driving pad of the input made last, while it exists.
    void rumblePad(float strength, DWORD milliseconds) override;

private:
    bool video_ = false;
    bool timer_ = false;
    SdlWindowSystem windows_;
    std::weak_ptr<SdlDesktopInputSource> inputSource_;
    RegistryStore settings_;
    FileAssetReader assetReader_;
    DataFileLog dataFileLog_;
    AlAudio audio_;
};

}  // namespace zarnith
