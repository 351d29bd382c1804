/*
 * Keeps a bounded list of distinct draw shapes and moves it to and from text. load reads a whole
 * file and hands it to parse, which passes each line's shape to add. Shapes and their program keys
 * share an index, so add must fill both entries before size_ grows.
 */
#include "host/gl/gl_program_set.h"

#include "platform/data_file.h"

#include <cstdio>

namespace zarnith {

bool GlProgramSet::add(const GlDrawShape& shape) {
    // Testing for a duplicate first means a full set still reports success for a shape it holds.
    if (contains(shape)) return true;
    if (size_ >= Capacity) return false;
    shapes_[size_] = shape;
    keys_[size_] = shape.programKey();
    ++size_;
    return true;
}

bool GlProgramSet::contains(const GlDrawShape& shape) const {
    for (UINT i = 0; i < size_; ++i)
        if (shapes_[i] == shape) return true;
    return false;
}

bool GlProgramSet::containsProgram(const GlProgramKey& key) const {
    for (UINT i = 0; i < size_; ++i)
        if (keys_[i] == key) return true;
    return false;
}

void GlProgramSet::parse(const std::string& text, UINT* skipped) {
    UINT bad = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        GlDrawShape shape;
        // The count covers malformed lines and shapes the full set has no room for; duplicates,
        // blank lines and comment lines are not counted.
        if (!GlDrawShape::parse(line, &shape) || !add(shape)) ++bad;
    }
    if (skipped != nullptr) *skipped = bad;
}

bool GlProgramSet::load(const char* path, UINT* skipped) {
    if (skipped != nullptr) *skipped = 0;
    DataFile file;
    if (FAILED(file.open(path))) return false;
    if (file.size() > MaxFileSize) {
        reportRefusedDataFile(path, "it is too large for a program set");
        return false;
    }
    std::string text(static_cast<size_t>(file.size()), '\0');
    // An empty file skips the read and loads successfully, adding nothing.
    if (!text.empty() && FAILED(file.read(0, text.data(), text.size()))) return false;
    parse(text, skipped);
    return true;
}

std::string GlProgramSet::format() const {
    std::string text;
    for (UINT i = 0; i < size_; ++i) text += shapes_[i].format() + "\n";
    return text;
}

}  // namespace zarnith
