// Collects the generated files and writes them into the data folder without ever replacing a
// file that a player put there.
//
// The folder keeps a manifest, ".assetgen-manifest", with one line per file the generator
// wrote: its FNV-1a 64-bit checksum, its size and its name. On the next run a file is (re)written
// only when it is missing, when it still has exactly the content the manifest records (ours,
// untouched), or when it already holds the new content. Any other file of the same name is a
// replacement from the player and is left alone; it stays out of the manifest, so it survives
// every later run too. Files are written to a temporary name and renamed into place, so an
// interrupted run never leaves a half-written file behind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zarnith::assetgen {

class AssetStore {
public:
    static constexpr const char* ManifestName = ".assetgen-manifest";

    struct Summary {
        int written = 0;    // new or changed files
        int unchanged = 0;  // already had the new content
        int kept = 0;       // player's files left in place
        std::vector<std::string> keptNames;
    };

    // Adds one file; a second file with the same name replaces the first. Names are plain file
    // names (no folders, no "..").
    void add(const std::string& name, std::vector<uint8_t> bytes);
    bool has(const std::string& name) const { return files_.count(name) != 0; }
    const std::vector<uint8_t>* find(const std::string& name) const;
    const std::map<std::string, std::vector<uint8_t>>& files() const { return files_; }

    // Writes every file into folder (created if needed). Returns false with a message in error
    // when the folder or a file cannot be written.
    bool commit(const std::string& folder, Summary& summary, std::string& error) const;

    static uint64_t checksum(const std::vector<uint8_t>& bytes);
    static bool isPlainName(const std::string& name);

private:
    std::map<std::string, std::vector<uint8_t>> files_;
};

}  // namespace zarnith::assetgen
