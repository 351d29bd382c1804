// The tokens of a .x file's plain form, the same for the text and the binary form, and the
// value the last one carried.
#pragma once

#include <cstdint>
#include <string_view>

namespace zarnith {

enum class XToken : uint8_t {
    End,      // no more tokens
    Invalid,  // the file is damaged here; nothing follows
    Name,     // a word that is not a number
    String,   // quoted text (text form) or a string record (binary form)
    Integer,  // an unsigned whole number: digits only, or a binary integer
    Float,    // any other number: sign, point or exponent; always finite
    Guid,     // a class identifier, <...> in text
    OpenBrace,
    CloseBrace,
    Separator,  // comma or semicolon
    Template,   // the "template" keyword
    Other,      // binary template syntax (brackets, primitive types, ...)
};

// What a token carries. A tokeniser sets only what its token has: a number's value stays
// until the next number.
struct XTokenValue {
    std::string_view text;  // the name, a string's raw characters, a number's word
    uint64_t integer = 0;   // an Integer's value
    float real = 0.0f;      // an Integer's or Float's value as a float
};

}  // namespace zarnith
