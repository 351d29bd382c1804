// The draw shapes (GlDrawShape) a game draws with, and so the programs it needs: made by
// running the game itself (zarnith-programset runs it through every screen and wave on the
// recording device and writes the shape of every draw into the data set), read by the
// OpenGL device when it is made, which compiles every program and draws each shape once
// before the first frame. A shape the set lacks is still compiled when first drawn, so a
// stale set costs a slow frame, never a wrong one.
//
// The file is text: one shape a line as GlDrawShape::format writes it, '#' starts a comment.
#pragma once

#include "host/gl/gl_draw_shape.h"
#include "host/gl/gl_program_key.h"

#include <cstddef>
#include <string>

namespace zarnith {

class GlProgramSet {
public:
    // The file's name in the data folder (the game's working directory).
    static constexpr const char* FileName = "gl-programs.shapes";
    static constexpr UINT Capacity = 160;
    // Larger files are not a set this program wrote.
    static constexpr size_t MaxFileSize = 256 * 1024;

    // Adds shape unless it is held already; false when the set is full.
    bool add(const GlDrawShape& shape);
    bool contains(const GlDrawShape& shape) const;
    // Whether a shape of the set draws with the program of key.
    bool containsProgram(const GlProgramKey& key) const;
    UINT size() const { return size_; }
    const GlDrawShape& operator[](UINT index) const { return shapes_[index]; }
    // The program shape index draws with.
    const GlProgramKey& programKey(UINT index) const { return keys_[index]; }

    // Adds the shapes of text; lines that are not shapes are skipped and counted.
    void parse(const std::string& text, UINT* skipped);
    // Adds the shapes of the file at path; false when it cannot be read or is too large.
    bool load(const char* path, UINT* skipped);
    // The set as the file holds it, shapes in the order added.
    std::string format() const;

private:
    GlDrawShape shapes_[Capacity];
    GlProgramKey keys_[Capacity];  // each shape's program
    UINT size_ = 0;
};

}  // namespace zarnith
