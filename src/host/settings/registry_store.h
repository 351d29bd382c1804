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
//
// Files are read as UTF-8 (with or without its mark) or UTF-16 in either byte order (with
// or without a byte-order mark), with lines ending in LF, CR LF or a lone CR. The values
// the program asks for and sets are always read and always saved, whatever else the file
// holds: a value limit drops only the file's other values, and says so once.
#pragma once

#include "platform/registry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarnith {

class RegistryStore : public SettingsStore {
public:
    // Longest value name, string (without its terminator) and binary value accepted;
    // longer ones are refused by set and skipped when read from a file.
    static constexpr size_t MaxNameLength = 255;
    static constexpr size_t MaxStringLength = 4096;
    static constexpr size_t MaxBinaryLength = 4096;
    // Most of the file's values kept (unless a store is made with another limit, as the fuzz
    // target does to reach the limit with small inputs); the program's own values come on top.
    static constexpr size_t MaxValues = 1024;
    // A settings file is read up to this size; a larger one is never overwritten, since
    // its rest would be lost.
    static constexpr size_t MaxFileSize = 1 << 20;

    // Where a save can be made to fail, for tests of interrupted saves.
    enum class SaveFault { None, CreateTemporary, Write, Sync, Rename };

    // An empty path keeps the values in memory only.
    explicit RegistryStore(std::string path = {}, size_t valueLimit = MaxValues);

    // Reads the file the first time (a missing file is an empty key); a later open of the
    // same key keeps what is in memory. Fails with ERROR_INVALID_PARAMETER for a key name
    // that is empty or holds control characters or brackets. A file that cannot be read,
    // is larger than MaxFileSize or is not in the editor's format is said so on standard
    // error (and in the run's log) and is never overwritten; values left out for the limits
    // are said so once too.
    LONG open(const char* subKey) override;
    // ERROR_FILE_NOT_FOUND for a missing value; ERROR_MORE_DATA with *size = the stored size
    // and nothing copied when the buffer is too small. A null data asks only for type and size.
    // A value the file holds beyond MaxValues is found too, and kept from then on.
    LONG query(const char* name, DWORD* type, BYTE* data, DWORD* size) override;
    // Stores in memory; ERROR_INVALID_PARAMETER for a name longer than MaxNameLength or
    // holding bytes outside printable ASCII, or data beyond the limits above. The program's
    // values are never refused for the number of values the file held.
    LONG set(const char* name, DWORD type, const BYTE* data, DWORD size) override;
    // Writes the file when anything changed since it was read or last written. A failed
    // save leaves the previous file untouched, prints one line to standard error and
    // answers ERROR_ACCESS_DENIED; the values stay in memory for a later attempt. A save
    // removes what earlier saves that were interrupted left behind (our own temporary
    // files of this file's name in its folder).
    LONG close() override;

    const std::string& path() const { return path_; }
    bool isOpen() const { return open_; }
    bool hasUnsavedChanges() const { return dirty_; }
    size_t valueCount() const { return values_.size(); }
    // Name of the value at index (insertion order), for inspection.
    const std::string& valueName(size_t index) const { return values_[index].name; }

    // The file format without the file: parse replaces the values with those of the
    // section of subKey found in text (and makes subKey the store's key, as open would);
    // format renders the values as a file would hold them: all of the program's, and of the
    // others as many as fit in MaxValues, so that a file saved here is always read in full.
    void parse(std::string_view text, std::string_view subKey);
    std::string format() const;
    // What the last parse left out for the limits, and whether its text made sense as a
    // file of the editor's format (an empty text does).
    size_t droppedValueCount() const { return dropped_; }
    bool parsedTextMadeSense() const { return madeSense_; }

    void injectSaveFault(SaveFault fault) { fault_ = fault; }

private:
    struct Value {
        std::string name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        // Set by the program, or asked for beyond the file's limit: always kept, always saved.
        bool program = false;
    };

    // Who a value comes from: the file's values count against MaxValues, the program's
    // (set, or asked for) do not.
    enum class Origin { File, Program };

    Value* find(std::string_view name);
    // Adds a value at the end, or takes one out, keeping the index by name.
    void append(Value value);
    void remove(std::string_view name);
    void clearValues();
    // Stores a value parsed or set; false when it breaks a limit.
    bool store(std::string_view name, DWORD type, const BYTE* data, size_t size, bool markDirty, Origin origin);
    // Applies the value lines of the section in text: all of them, or only those of one name.
    void readValues(std::string_view text, const std::string* onlyName);
    // A value of the file that was left out for MaxValues, looked up when the program asks.
    Value* findLeftOut(std::string_view name);
    void load();
    bool save();

    std::string path_;
    size_t valueLimit_;
    std::string subKey_;
    std::vector<Value> values_;
    // Position in values_ by lower-case name.
    std::unordered_map<std::string, size_t> index_;
    bool open_ = false;
    bool loaded_ = false;
    bool dirty_ = false;
    // Why the file as it is must never be written over (it could not be read, or not in
    // full); null when a save may replace it.
    const char* keepReason_ = nullptr;
    // The decoded text of a file that held more values than MaxValues, for findLeftOut.
    std::string leftOutText_;
    size_t dropped_ = 0;
    bool madeSense_ = true;
    SaveFault fault_ = SaveFault::None;
};

// Where the settings file lives: $XDG_CONFIG_HOME/zarnith/settings.reg when XDG_CONFIG_HOME
// is set and absolute, else $HOME/.config/zarnith/settings.reg when HOME is set and
// absolute, else empty (settings kept in memory only).
std::string defaultSettingsPath();

}  // namespace zarnith
