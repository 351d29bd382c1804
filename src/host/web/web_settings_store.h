// The settings file in the browser: the same file as on the desktop, in a folder of the
// virtual file system kept in the browser's IndexedDB. Each save the game makes is written
// through to IndexedDB, so the settings and the hall of fame survive a reload.
#pragma once

#include "host/settings/registry_store.h"

#include <string>

namespace zarnith {

class WebSettingsStore final : public SettingsStore {
public:
    explicit WebSettingsStore(std::string path) : file_(std::move(path)) {}

    LONG open(const char* subKey) override { return file_.open(subKey); }
    LONG query(const char* name, DWORD* type, BYTE* data, DWORD* size) override {
        return file_.query(name, type, data, size);
    }
    LONG set(const char* name, DWORD type, const BYTE* data, DWORD size) override {
        return file_.set(name, type, data, size);
    }
    // Saves the file as the desktop does; a save that wrote anything is then handed on to
    // IndexedDB (which finishes in the background).
    LONG close() override;

    const std::string& path() const { return file_.path(); }

private:
    RegistryStore file_;
};

// Hands the virtual file system's persistent folders on to IndexedDB.
void saveBrowserStorage();

}  // namespace zarnith
