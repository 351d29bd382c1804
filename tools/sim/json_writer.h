// A small writer of one-line JSON text for the simulator's state dumps. Commas and nesting
// are tracked, so callers only say what comes next.
//
// Floats are printed with "%.9g", which reads back as the same 32-bit value. JSON has no
// infinities or NaN: a non-finite float is written as null. Strings are escaped; bytes above
// 0x7F are written as \u00XX (the byte read as Latin-1), so the text is valid JSON whatever
// bytes a settings file put into the game's strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarnith {

class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the enclosing object.
    void key(const char* name);

    void value(float number);
    void value(int64_t number);
    void value(uint64_t number);
    void value(int32_t number) { value(static_cast<int64_t>(number)); }
    void value(uint32_t number) { value(static_cast<uint64_t>(number)); }
    void value(bool flag);
    void value(const char* text);  // null pointer: null
    void value(const char* text, size_t length);
    void null();
    // A member of the enclosing object: its name, then its value.
    template <typename T>
    void member(const char* name, T v) {
        key(name);
        value(v);
    }
    // An array of floats, each written as value(float) writes it: vectors, colours, matrices.
    void floats(const float* numbers, size_t count);
    template <size_t N>
    void floats(const float (&numbers)[N]) {
        floats(numbers, N);
    }

    const std::string& text() const { return text_; }
    void clear();

private:
    void beforeValue();
    void appendString(const char* text, size_t length);

    static constexpr int MaxDepth = 32;
    std::string text_;
    // Per open container: whether it already holds an element.
    bool hasElement_[MaxDepth] = {};
    int depth_ = 0;
    bool afterKey_ = false;
};

}  // namespace zarnith
