// The one tokeniser of .x files: splits the plain form, text or binary, into the same tokens,
// so that everything read from a file is read the one way. It decides what a comment, a
// word, a number, a string and an identifier are; binary integer and float lists come out
// one number at a time, as text numbers do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/files/x_file_unpacker.h"

namespace zarnith {

enum class XToken : uint8_t {
    End,         // no more tokens
    Invalid,     // the file is damaged here; nothing follows
    Name,        // a word that is not a number
    String,      // quoted text (text form) or a string record (binary form)
    Integer,     // an unsigned whole number: digits only, or a binary integer
    Float,       // any other number: sign, point or exponent; always finite
    Guid,        // a class identifier, <...> in text
    OpenBrace,
    CloseBrace,
    Separator,   // comma or semicolon
    Template,    // the "template" keyword
    Other,       // binary template syntax (brackets, primitive types, ...)
};

class XFileScanner {
public:
    explicit XFileScanner(const XPlainForm& form);

    // Reads the next token and returns it; after End or Invalid the same comes again.
    XToken next();

    // The last token's own text: the name, a string's raw characters, a number's word.
    std::string_view text() const { return text_; }
    // An Integer token's value; larger than any 32-bit value when written with more digits.
    uint64_t integer() const { return integer_; }
    // An Integer or Float token's value as a float.
    float real() const { return real_; }
    // A String token's value: in the text form a doubled backslash stands for one.
    std::string stringValue() const;

    // The most numbers the rest of the file can still hold: every number takes at least one
    // byte of text or four of binary. Counts are checked against this before anything is
    // allocated for them.
    size_t numbersLeftAtMost() const;

private:
    XToken nextText();
    XToken nextBinary();
    XToken listValue();
    XToken word();
    XToken fail();

    const BYTE* data_;
    size_t size_;
    size_t at_ = 0;
    bool binary_;
    bool doubles_;
    bool stopped_ = false;  // End or Invalid was returned
    XToken last_ = XToken::End;
    // Inside a binary list: how many values are still to come and whether they are floats.
    uint32_t listLeft_ = 0;
    bool floatList_ = false;
    std::string_view text_;
    uint64_t integer_ = 0;
    float real_ = 0.0f;
};

}  // namespace zarnith
