// The one way every reader of the game's data files opens them (meshes, pictures, DDS, the
// font's width table, sound effects and music): a regular file only, its size known and
// checked before anything is read, and nothing that can block. A named pipe, a device, a
// socket or a folder of that name is refused at once, without opening it for reading.
//
// Every file that cannot be used is told to the installed host with the reason (a missing
// file apart from one that is there but refused), so the player learns why it does not show.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/status.h"
#include "platform/win_types.h"

namespace zarnith {

class DataFile {
public:
    // Largest data file read at all.
    static constexpr uint64_t MaxSize = 256u << 20;
    // What open answers for a file that is not there (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)).
    static constexpr HRESULT NotFound = makeStatus(0x80070002u);

    DataFile() = default;
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Opens path (relative names from the working directory) for reading. NotFound when it
    // is missing, E_FAIL when it is not a regular file, is larger than MaxSize or cannot be
    // opened; the host is told which (reportMissingDataFile or reportRefusedDataFile).
    HRESULT open(const char* path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // The file's size as it was at open.
    uint64_t size() const { return size_; }
    // Exactly count bytes from offset, which must lie within size(); E_FAIL when the file
    // has shrunk since or cannot be read (and the host is told).
    HRESULT read(uint64_t offset, void* destination, size_t count);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    // The name the file was opened by, for reports.
    char name_[260] = {};
};

// A data file the game asked for is not there: the documented fallback (the mesh, texture
// or sound stays empty), worth a line in the run's log but no warning.
void reportMissingDataFile(const char* fileName);
// A data file is there but cannot be used; reason completes "<file name>: " as a sentence.
void reportRefusedDataFile(const char* fileName, const char* reason);

}  // namespace zarnith
