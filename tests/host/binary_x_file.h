// Writes .x files in the binary form for the reader's tests: the header, then token codes
// with their records, little-endian as the format has them.
#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zarnith::test {

class BinaryXFile {
public:
    // The binary form's token codes the tests write by name.
    static constexpr uint16_t Name = 1;
    static constexpr uint16_t String = 2;
    static constexpr uint16_t IntegerList = 6;
    static constexpr uint16_t FloatList = 7;
    static constexpr uint16_t OpenBrace = 10;
    static constexpr uint16_t CloseBrace = 11;
    static constexpr uint16_t Semicolon = 20;

    // floatSize "0064": float lists hold doubles.
    explicit BinaryXFile(const char* floatSize = "0032") {
        append("xof 0303bin ");
        append(floatSize);
    }

    BinaryXFile& token(uint16_t t) {
        bytes.push_back(static_cast<BYTE>(t));
        bytes.push_back(static_cast<BYTE>(t >> 8));
        return *this;
    }
    BinaryXFile& word(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
        return *this;
    }
    // A token with a length-prefixed text: a name or a string record.
    BinaryXFile& record(uint16_t t, const std::string& text) {
        token(t).word(static_cast<uint32_t>(text.size()));
        append(text);
        return *this;
    }
    BinaryXFile& name(const std::string& n) { return record(Name, n); }
    // A string record ended by a 16-bit semicolon token, as the mesh library writes it.
    BinaryXFile& string(const std::string& s) { return record(String, s).token(Semicolon); }
    BinaryXFile& ints(const std::vector<uint32_t>& values) {
        token(IntegerList).word(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) word(v);
        return *this;
    }
    BinaryXFile& floats(const std::vector<float>& values) {
        token(FloatList).word(static_cast<uint32_t>(values.size()));
        for (float f : values) {
            uint32_t v;
            std::memcpy(&v, &f, 4);
            word(v);
        }
        return *this;
    }
    BinaryXFile& doubles(const std::vector<double>& values) {
        token(FloatList).word(static_cast<uint32_t>(values.size()));
        for (double d : values) {
            BYTE raw[8];
            std::memcpy(raw, &d, 8);
            bytes.insert(bytes.end(), raw, raw + 8);
        }
        return *this;
    }
    BinaryXFile& open() { return token(OpenBrace); }
    BinaryXFile& close() { return token(CloseBrace); }
    void append(const std::string& s) {
        for (char c : s) bytes.push_back(static_cast<BYTE>(c));
    }

    std::vector<BYTE> bytes;
};

}  // namespace zarnith::test
