// The per-user settings file that stands in for the registry key: one section of typed
// values in the registry editor's text format, so that players can read and edit it.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Zarnith]
//   "Windowed"=dword:00000001
//   "Name0"="ABC"
//   "Blob"=hex:01,02,ff
//   "Odd"=hex(1):41,0a,42,00
//
// Values keep the order in which they were first set (or read), so the file follows the
// game's own write order. A REG_SZ value is always stored with its terminating zero; one
// whose text holds bytes outside printable ASCII (or a REG_DWORD of another size than 4,
// or any other type) is written in the hex(type) form, so every value reads back
// byte-identical. Names are case-insensitive, as registry names are.
#pragma once

#include "platform/registry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarnith {

class RegistryStore : public SettingsStore {
public:
    // Longest value name, string (without its terminator) and binary value accepted;
    // longer ones are refused by set and skipped when read from a file.
    static constexpr size_t MaxNameLength = 255;
    static constexpr size_t MaxStringLength = 4096;
    static constexpr size_t MaxBinaryLength = 4096;
    static constexpr size_t MaxValues = 1024;
    // A settings file is read up to this size; the rest is ignored.
    static constexpr size_t MaxFileSize = 1 << 20;

    // Where a save can be made to fail, for tests of interrupted saves.
    enum class SaveFault { None, CreateTemporary, Write, Sync, Rename };

    // An empty path keeps the values in memory only.
    explicit RegistryStore(std::string path = {});

    // Reads the file the first time (a missing file is an empty key); a later open of the
    // same key keeps what is in memory. Fails with ERROR_INVALID_PARAMETER for a key name
    // that is empty or holds control characters or brackets.
    LONG open(const char* subKey) override;
    // ERROR_FILE_NOT_FOUND for a missing value; ERROR_MORE_DATA with *size = the stored size
    // and nothing copied when the buffer is too small. A null data asks only for type and size.
    LONG query(const char* name, DWORD* type, BYTE* data, DWORD* size) override;
    // Stores in memory; ERROR_INVALID_PARAMETER for a name longer than MaxNameLength or
    // holding bytes outside printable ASCII, or data beyond the limits above.
    LONG set(const char* name, DWORD type, const BYTE* data, DWORD size) override;
    // Writes the file when anything changed since it was read or last written. A failed
    // save leaves the previous file untouched, prints one line to standard error and
    // answers ERROR_ACCESS_DENIED; the values stay in memory for a later attempt.
    LONG close() override;

    const std::string& path() const { return path_; }
    bool isOpen() const { return open_; }
    bool hasUnsavedChanges() const { return dirty_; }
    size_t valueCount() const { return values_.size(); }
    // Name of the value at index (insertion order), for inspection.
    const std::string& valueName(size_t index) const { return values_[index].name; }

    // The file format without the file: parse replaces the values with those of the
    // section of subKey found in text (and makes subKey the store's key, as open would);
    // format renders the values as a file would hold them.
    void parse(std::string_view text, std::string_view subKey);
    std::string format() const;

    void injectSaveFault(SaveFault fault) { fault_ = fault; }

private:
    struct Value {
        std::string name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };

    Value* find(std::string_view name);
    // Stores a value parsed or set; false when it breaks a limit.
    bool store(std::string_view name, DWORD type, const BYTE* data, size_t size, bool markDirty);
    void load();
    bool save();

    std::string path_;
    std::string subKey_;
    std::vector<Value> values_;
    bool open_ = false;
    bool loaded_ = false;
    bool dirty_ = false;
    // The file exists but could not be read: never write over it.
    bool unreadable_ = false;
    SaveFault fault_ = SaveFault::None;
};

// Where the settings file lives: $XDG_CONFIG_HOME/zarnith/settings.reg when XDG_CONFIG_HOME
// is set and absolute, else $HOME/.config/zarnith/settings.reg when HOME is set and
// absolute, else empty (settings kept in memory only).
std::string defaultSettingsPath();

}  // namespace zarnith
