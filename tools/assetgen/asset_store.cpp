/*
 * Writes the collected files into a folder, deciding for each one by comparing three things: the
 * new bytes, the bytes on disk and the checksum and size noted on the previous run. The commit
 * reads the old manifest, walks the map in name order while building the next manifest, and saves
 * that one last. Reading and writing of single files sit in local helpers that report failure by
 * returning false, so errors travel up to the caller as text.
 */
#include "assetgen/asset_store.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zarnith::assetgen {

namespace fs = std::filesystem;

namespace {

// Fingerprint of a file as last recorded; a file on disk has to match both fields to count as
// untouched.
struct ManifestEntry {
    uint64_t checksum = 0;
    uint64_t size = 0;
};

// A missing or unreadable manifest gives an empty map, and then existing files with different
// content are left in place. If a name occurs twice, the later line wins.
std::map<std::string, ManifestEntry> readManifest(const fs::path& path) {
    std::map<std::string, ManifestEntry> entries;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string sum;
        uint64_t size = 0;
        std::string name;
        // Reading the name with >> works because plain names contain no spaces. The 16 digits
        // match the zero-padded form that commit prints, so a shortened checksum is rejected.
        if (!(fields >> sum >> size >> name) || sum.size() != 16 || !AssetStore::isPlainName(name)) {
            continue;  // a damaged line only forgets that one file
        }
        char* end = nullptr;
        uint64_t value = std::strtoull(sum.c_str(), &end, 16);
        // strtoull stops at the first character that is not a hex digit, so a sum such as
        // 00000000000000zz ends early and the line is dropped.
        if (end != sum.c_str() + sum.size()) {
            continue;
        }
        entries[name] = {value, size};
    }
    return entries;
}

// An empty file succeeds with an empty vector; false means that it could not be opened or read.
bool readFile(const fs::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes through a temporary file and a rename, so the name never holds half a file.
bool writeFileAtomically(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    fs::path temp = path;
    // The += appends to the file name itself, so ship.x becomes ship.x.tmp-assetgen in the same
    // folder and the rename stays within one file system.
    temp += ".tmp-assetgen";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot create " + temp.string();
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may reach the disk only on closing, so the stream is tested after close
        // to catch a late failure such as a full disk.
        out.close();
        if (!out) {
            error = "cannot write " + temp.string();
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot rename " + temp.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

// Names are not checked here; commit refuses the bad ones.
void AssetStore::add(const std::string& name, std::vector<uint8_t> bytes) { files_[name] = std::move(bytes); }

// The pointer leads into the map, so adding the same name again changes the vector it points to.
const std::vector<uint8_t>* AssetStore::find(const std::string& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

// The multiplication wraps modulo 2^64 by design, and empty input returns the starting value.
uint64_t AssetStore::checksum(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// An allow-list of characters keeps out path separators, and also the spaces and line breaks that
// would break a manifest line. The manifest's own name is refused so that no asset can overwrite
// it.
bool AssetStore::isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name == ManifestName) {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// A failure part way leaves the files already written in place beside the old manifest. The next
// run finds those files identical and records them then.
bool AssetStore::commit(const std::string& folder, Summary& summary, std::string& error) const {
    summary = {};
    fs::path root(folder);
    std::error_code ec;
    fs::create_directories(root, ec);
    // The result of creating the folder is judged by whether a folder is there now, which also
    // covers one that already existed.
    if (!fs::is_directory(root, ec)) {
        error = "cannot create the folder " + folder;
        return false;
    }
    const fs::path manifestPath = root / ManifestName;
    std::map<std::string, ManifestEntry> previous = readManifest(manifestPath);
    std::map<std::string, ManifestEntry> next;

    for (const auto& [name, bytes] : files_) {
        if (!isPlainName(name)) {
            error = "refusing the file name \"" + name + "\"";
            return false;
        }
        const fs::path path = root / name;
        const uint64_t sum = checksum(bytes);
        // symlink_status does not follow links, so a link is seen as a link and is kept, whatever
        // it points to.
        fs::file_status status = fs::symlink_status(path, ec);
        bool exists = fs::exists(status);
        if (exists) {
            // A link or a folder is never ours.
            bool ours = false;
            bool identical = false;
            if (fs::is_regular_file(status)) {
                std::vector<uint8_t> current;
                if (readFile(path, current)) {
                    uint64_t currentSum = checksum(current);
                    identical = current == bytes;
                    auto it = previous.find(name);
                    ours = it != previous.end() && it->second.checksum == currentSum &&
                           it->second.size == current.size();
                }
            }
            // Tested before ownership: a file that already holds the new bytes enters the manifest
            // even if it was not listed, and may be updated on later runs.
            if (identical) {
                next[name] = {sum, bytes.size()};
                ++summary.unchanged;
                continue;
            }
            // No entry goes into next, which is how a replaced file drops out of the manifest.
            if (!ours) {
                ++summary.kept;
                summary.keptNames.push_back(name);
                continue;
            }
        }
        if (!writeFileAtomically(path, bytes, error)) {
            return false;
        }
        next[name] = {sum, bytes.size()};
        ++summary.written;
    }

    // Entries of files this version no longer makes are kept, so a later version that makes
    // them again still recognises them as ours.
    for (const auto& [name, entry] : previous) {
        // The second test keeps out the stale entries of files that were just left in place.
        if (next.count(name) == 0 && files_.count(name) == 0) {
            next[name] = entry;
        }
    }
    std::string text;
    for (const auto& [name, entry] : next) {
        // The longest prefix is 16 digits, a space, 20 digits, a space and the terminator, 39
        // bytes. The name has no length limit, so it is appended separately.
        char line[64];
        std::snprintf(line, sizeof line, "%016" PRIx64 " %" PRIu64 " ", entry.checksum, entry.size);
        text += line;
        text += name;
        text += '\n';
    }
    // Saved last, so the new manifest lists only files whose writing has finished.
    return writeFileAtomically(manifestPath, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace zarnith::assetgen
