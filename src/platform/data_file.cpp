/*
 * Opens a regular file by descriptor, notes its size, and then serves exact byte ranges from it.
 * open checks the name first and then what was really opened, and stores descriptor and size only
 * when both pass, so a failed open leaves the object closed. read needs a successful open before
 * it and measures its request against the stored size. Trouble with the file itself is reported to
 * the host under the stored name.
 */
#include "platform/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zarnith {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

void refuse(const char* name, const char* what, int error) {
    char reason[160];
    std::snprintf(reason, sizeof reason, "%s: %s", what, std::strerror(error));
    reportRefusedDataFile(name, reason);
}

void refuseKind(const char* name, mode_t mode) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "it is %s, not a regular file", kindOf(mode));
    reportRefusedDataFile(name, reason);
}

}  // namespace

DataFile::~DataFile() { close(); }

void DataFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

HRESULT DataFile::open(const char* path) {
    close();
    if (path == nullptr || path[0] == '\0') return E_FAIL;
    // Only reports use this copy, so a path cut to 259 characters here is still opened in full.
    std::snprintf(name_, sizeof name_, "%s", path);

    // What the name is, before anything opens it: opening some devices has effects of its own.
    struct stat named {};
    if (::stat(path, &named) != 0) {
        // ENOTDIR means that a part of the path is no folder, so the file is missing just as with
        // ENOENT.
        if (errno == ENOENT || errno == ENOTDIR) {
            reportMissingDataFile(name_);
            return NotFound;
        }
        refuse(name_, "it cannot be opened", errno);
        return E_FAIL;
    }
    if (!S_ISREG(named.st_mode)) {
        refuseKind(name_, named.st_mode);
        return E_FAIL;
    }

    // Non-blocking, and checked again on what was opened: the name may have been replaced
    // by a pipe in between.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        refuse(name_, "it cannot be opened", errno);
        return E_FAIL;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        // The report comes before the close, which may change errno.
        refuse(name_, "it cannot be read", errno);
        ::close(fd);
        return E_FAIL;
    }
    if (!S_ISREG(opened.st_mode)) {
        refuseKind(name_, opened.st_mode);
        ::close(fd);
        return E_FAIL;
    }
    if (opened.st_size < 0 || static_cast<uint64_t>(opened.st_size) > MaxSize) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "it is larger than the %u MiB a data file may be",
                      static_cast<unsigned>(MaxSize >> 20));
        reportRefusedDataFile(name_, reason);
        ::close(fd);
        return E_FAIL;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(opened.st_size);
    return S_OK;
}

HRESULT DataFile::read(uint64_t offset, void* destination, size_t count) {
    // The offset is compared first so that size_ - offset cannot wrap. With a size of 100, offset
    // 90 and count 10 pass, while count 11 fails.
    if (fd_ < 0 || offset > size_ || count > size_ - offset || (destination == nullptr && count > 0)) return E_FAIL;
    auto* bytes = static_cast<char*>(destination);
    size_t done = 0;
    while (done < count) {
        // One call may return fewer bytes than asked. If 4 of 10 arrive, the next turn asks for 6
        // at offset + 4.
        const ssize_t got = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            refuse(name_, "it cannot be read", errno);
            return E_FAIL;
        }
        if (got == 0) {
            reportRefusedDataFile(name_, "it became shorter while it was read");
            return E_FAIL;
        }
        done += static_cast<size_t>(got);
    }
    return S_OK;
}

}  // namespace zarnith
