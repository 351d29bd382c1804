#include "host/gl/gl_program_set.h"

#include "platform/data_file.h"

#include <cstdio>

namespace zarnith {

bool GlProgramSet::add(const GlProgramKey& key) {
    if (contains(key)) return true;
    if (size_ >= Capacity) return false;
    keys_[size_++] = key;
    return true;
}

bool GlProgramSet::contains(const GlProgramKey& key) const {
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
        GlProgramKey key;
        if (!GlProgramKey::parse(line.c_str(), &key) || !add(key)) ++bad;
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
    if (!text.empty() && FAILED(file.read(0, text.data(), text.size()))) return false;
    parse(text, skipped);
    return true;
}

std::string GlProgramSet::format() const {
    std::string text;
    for (UINT i = 0; i < size_; ++i) {
        char line[GlProgramKey::TextSize];
        keys_[i].format(line);
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace zarnith
