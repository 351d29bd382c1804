// The programs a game draws with: made by running the game itself (zarnith-programset runs
// it through every screen and wave on the recording device and writes the keys its draws
// need into the data set), read by the OpenGL device when it is made so that it compiles
// them all before the first frame. A key the set lacks is still compiled when first drawn,
// so a stale set costs a slow frame, never a wrong one.
//
// The file is text: one key a line as GlProgramKey::format writes it, '#' starts a comment.
#pragma once

#include "host/gl/gl_program_key.h"

#include <cstddef>
#include <string>

namespace zarnith {

class GlProgramSet {
public:
    // The file's name in the data folder (the game's working directory).
    static constexpr const char* FileName = "gl-programs.txt";
    static constexpr UINT Capacity = 64;
    // Larger files are not a set this program wrote.
    static constexpr size_t MaxFileSize = 64 * 1024;

    // Adds key unless it is held already; false when the set is full.
    bool add(const GlProgramKey& key);
    bool contains(const GlProgramKey& key) const;
    UINT size() const { return size_; }
    const GlProgramKey& operator[](UINT index) const { return keys_[index]; }

    // Adds the keys of text; lines that are not keys are skipped and counted.
    void parse(const std::string& text, UINT* skipped);
    // Adds the keys of the file at path; false when it cannot be read or is too large.
    bool load(const char* path, UINT* skipped);
    // The set as the file holds it, keys in the order added.
    std::string format() const;

private:
    GlProgramKey keys_[Capacity];
    UINT size_ = 0;
};

}  // namespace zarnith
