// The host the game runs on in a browser: the page's canvas as the window with the WebGL 2
// device, the keyboard and mouse through the html5 events (the desktop's keyboard and mouse
// devices on the browser's state), sound and music on emscripten's OpenAL (the browser lets it
// play from the player's first key or click), the data set preloaded into the virtual file
// system, and the settings file kept in IndexedDB.
#pragma once

#include "host/audio/al_audio.h"
#include "host/data_file_log.h"
#include "host/files/file_asset_reader.h"
#include "host/web/web_settings_store.h"
#include "host/web/web_window_system.h"
#include "platform/host.h"

#include <string>

namespace zarnith {

class WebHost final : public Host {
public:
    explicit WebHost(std::string settingsPath);

    IDirect3D8* createDirect3D() override;
    HRESULT createInput(IDirectInput8** input) override;
    HRESULT createSound(IDirectSound8** sound) override { return audio_.createSound(sound); }
    HRESULT createMusicObject(const GUID& classId, void** object) override {
        return audio_.createMusicObject(classId, object);
    }
    WindowSystem& windows() override { return windows_; }
    SettingsStore& settings() override { return settings_; }
    AssetReader* assetReader() override { return &assetReader_; }
    void dataFileMissing(const char* fileName) override { dataFileLog_.missing(fileName); }
    void dataFileRefused(const char* fileName, const char* reason) override { dataFileLog_.refused(fileName, reason); }

    WebWindowSystem& webWindows() { return windows_; }

private:
    WebWindowSystem windows_;
    WebSettingsStore settings_;
    FileAssetReader assetReader_;
    DataFileLog dataFileLog_;
    AlAudio audio_;
};

}  // namespace zarnith
