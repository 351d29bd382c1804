// The tokeniser of the text form of .x files: comments, words, numbers, quoted strings,
// class identifiers, braces and separators.
#pragma once

#include <cstddef>
#include <string>

#include "host/files/x_token.h"
#include "platform/win_types.h"

namespace zarnith {

class XTextTokeniser {
public:
    XTextTokeniser(const BYTE* data, size_t size) : data_(data), size_(size) {}

    // Reads the next token into value. After End or Invalid the caller stops asking.
    XToken next(XTokenValue& value);
    size_t bytesLeft() const { return size_ - at_; }

    // A string's value from its raw characters: a doubled backslash stands for one.
    static std::string unescape(std::string_view raw);

private:
    XToken word(XTokenValue& value);

    const BYTE* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace zarnith
