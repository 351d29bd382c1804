// The one tokeniser of .x files: splits the plain form, text or binary, into the same tokens,
// so that everything read from a file is read the one way. The text form's tokeniser
// decides what a comment, a word, a number, a string and an identifier are; the binary
// form's gives its integer and float lists one number at a time, as text numbers come.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/files/x_binary_tokeniser.h"
#include "host/files/x_plain_form.h"
#include "host/files/x_text_tokeniser.h"
#include "host/files/x_token.h"

namespace zarnith {

class XFileScanner {
public:
    explicit XFileScanner(const XPlainForm& form);

    // Reads the next token and returns it; after End or Invalid the same comes again.
    XToken next();

    // The last token's own text: the name, a string's raw characters, a number's word.
    std::string_view text() const { return value_.text; }
    // An Integer token's value; larger than any 32-bit value when written with more digits.
    uint64_t integer() const { return value_.integer; }
    // An Integer or Float token's value as a float.
    float real() const { return value_.real; }
    // A String token's value: in the text form a doubled backslash stands for one.
    std::string stringValue() const;

    // The most numbers the rest of the file can still hold: every number takes at least one
    // byte of text or four of binary. Counts are checked against this before anything is
    // allocated for them.
    size_t numbersLeftAtMost() const;

private:
    bool binary_;
    XTextTokeniser text_;
    XBinaryTokeniser binaryTokens_;
    bool stopped_ = false;  // End or Invalid was returned
    XToken last_ = XToken::End;
    XTokenValue value_;
};

}  // namespace zarnith
