/*
 * Tells whether the running program is the installed one by comparing its own folder with the
 * installed game folder, both resolved by realpath so that links do not hide a match. A failed
 * lookup gives an empty string and ends in no installed data folder.
 */
#include "host/data_folder.h"

#include <climits>
#include <cstdlib>

#include <unistd.h>

namespace zarnith {

namespace {

std::string realFolder(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace

std::string programFolder() {
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is kept back for it.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return {};
    path[length] = '\0';
    std::string file(path);
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return {};
    return realFolder(slash == 0 ? "/" : file.substr(0, slash));
}

std::string installedDataFolder(const std::string& installedGameDir, const std::string& installedDataDir) {
    if (installedGameDir.empty() || installedDataDir.empty()) return {};
    const std::string own = programFolder();
    const std::string installed = realFolder(installedGameDir);
    // Two failed lookups would compare equal, so empty results are refused first.
    if (own.empty() || installed.empty() || own != installed) return {};
    return installedDataDir;
}

}  // namespace zarnith
