/*
 * Builds JSON text in one string by appending pieces in call order. Each value, container start
 * and key first passes through beforeValue, which decides whether a comma is due from a per-level
 * flag and from whether a key was just written. Callers must pair begins with ends and follow each
 * key with one value, as neither is checked.
 */
#include "sim/json_writer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zarnith {

void JsonWriter::clear() {
    text_.clear();
    depth_ = 0;
    afterKey_ = false;
    hasElement_[0] = false;
}

// A value after a key needs no comma, as key() already settled it. Otherwise the flag of the
// innermost container decides: in [1,2] the 1 finds it false and sets it, so the 2 gets a comma
// first.
void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ > 0 && depth_ <= MaxDepth) {
        if (hasElement_[depth_ - 1]) text_ += ',';
        hasElement_[depth_ - 1] = true;
    }
}

void JsonWriter::beginObject() {
    // Runs while depth_ still names the parent, so the comma lands in the parent and before the
    // brace.
    beforeValue();
    text_ += '{';
    if (depth_ < MaxDepth) hasElement_[depth_] = false;
    ++depth_;
}

void JsonWriter::endObject() {
    text_ += '}';
    if (depth_ > 0) --depth_;
}

void JsonWriter::beginArray() {
    beforeValue();
    text_ += '[';
    if (depth_ < MaxDepth) hasElement_[depth_] = false;
    ++depth_;
}

void JsonWriter::endArray() {
    text_ += ']';
    if (depth_ > 0) --depth_;
}

void JsonWriter::key(const char* name) {
    beforeValue();
    appendString(name, std::strlen(name));
    text_ += ':';
    afterKey_ = true;
}

void JsonWriter::value(float number) {
    beforeValue();
    if (!std::isfinite(number)) {
        text_ += "null";
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(number));
    text_ += buffer;
}

void JsonWriter::value(int64_t number) {
    beforeValue();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, number);
    text_ += buffer;
}

void JsonWriter::value(uint64_t number) {
    beforeValue();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64, number);
    text_ += buffer;
}

void JsonWriter::value(bool flag) {
    beforeValue();
    text_ += flag ? "true" : "false";
}

void JsonWriter::value(const char* text) {
    // Tested before beforeValue, because null() calls it itself and a second call could add a
    // stray comma.
    if (text == nullptr) {
        null();
        return;
    }
    value(text, std::strlen(text));
}

void JsonWriter::value(const char* text, size_t length) {
    beforeValue();
    appendString(text, length);
}

void JsonWriter::null() {
    beforeValue();
    text_ += "null";
}

void JsonWriter::floats(const float* numbers, size_t count) {
    beginArray();
    for (size_t i = 0; i < count; ++i) value(numbers[i]);
    endArray();
}

void JsonWriter::appendString(const char* text, size_t length) {
    text_ += '"';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': text_ += "\\\""; break;
            case '\\': text_ += "\\\\"; break;
            case '\n': text_ += "\\n"; break;
            case '\r': text_ += "\\r"; break;
            case '\t': text_ += "\\t"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    text_ += escape;
                } else {
                    text_ += static_cast<char>(c);
                }
        }
    }
    text_ += '"';
}

}  // namespace zarnith
