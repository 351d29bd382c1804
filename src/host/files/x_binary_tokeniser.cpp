/*
 * Turns the bytes of the binary form into tokens, one for each call of next(). A token code is
 * read first, then its record is checked against the bytes left before it is touched. Integer and
 * float lists are the one case with state: next() stores the count and kind, and further calls
 * hand out one value each through listValue() until the count is used up. Text is given out as
 * views into the input, so that buffer must outlive the tokens.
 */
#include "host/files/x_binary_tokeniser.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace zarnith {

namespace {

// Token codes of the binary form.
enum : uint16_t {
    TokenName = 1,
    TokenString = 2,
    TokenInteger = 3,
    TokenGuid = 5,
    TokenIntegerList = 6,
    TokenFloatList = 7,
    TokenOpenBrace = 10,
    TokenCloseBrace = 11,
    // Brackets, parentheses, angle brackets and the dot: template syntax only.
    TokenFirstTemplatePunctuation = 12,
    TokenLastTemplatePunctuation = 18,
    TokenComma = 19,
    TokenSemicolon = 20,
    TokenTemplate = 31,
    // The primitive type words (WORD, DWORD, FLOAT, ... ARRAY): template syntax only.
    TokenFirstPrimitiveType = 40,
    TokenLastPrimitiveType = 53,
};

bool templateSyntax(uint16_t token) {
    return (token >= TokenFirstTemplatePunctuation && token <= TokenLastTemplatePunctuation) ||
           (token >= TokenFirstPrimitiveType && token <= TokenLastPrimitiveType);
}

// Assembles the value least significant byte first, so alignment and the machine's byte order
// don't matter: 2C 01 00 00 gives 300. The casts come before the shifts because a byte promoted to
// int could overflow when shifted by 24.
uint32_t word32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Clears the text so that a failed token doesn't leave the previous token's view behind.
XToken fail(XTokenValue& value) {
    value.text = {};
    return XToken::Invalid;
}

}  // namespace

XToken XBinaryTokeniser::next(XTokenValue& value) {
    for (;;) {
        if (listLeft_ > 0) return listValue(value);
        value.text = {};
        if (at_ == size_) return XToken::End;
        // The end is accepted only between tokens; a single byte left over is damage.
        if (size_ - at_ < 2) return fail(value);
        const uint16_t token = static_cast<uint16_t>(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        const size_t left = size_ - at_;
        switch (token) {
            case TokenName:
            case TokenString: {
                if (left < 4) return fail(value);
                const size_t length = word32(data_ + at_);
                // Compared by subtraction, which can't wrap because left is at least 4 here;
                // adding 4 to a huge length could.
                if (length > left - 4) return fail(value);
                value.text = std::string_view(reinterpret_cast<const char*>(data_ + at_ + 4), length);
                at_ += 4 + length;
                if (token == TokenName) return XToken::Name;
                // A string record ends in a 32-bit comma or semicolon; a writer that puts a
                // 16-bit separator token there instead leaves it to be read as the next token.
                if (size_ - at_ >= 4) {
                    // With a 16-bit semicolon followed by a name token the bytes are 14 00 01 00,
                    // which read as 0x00010014 and not 20, so nothing is consumed.
                    const uint32_t terminator = word32(data_ + at_);
                    if (terminator == TokenComma || terminator == TokenSemicolon) at_ += 4;
                }
                return XToken::String;
            }
            case TokenInteger:
                if (left < 4) return fail(value);
                value.integer = word32(data_ + at_);
                // Both forms of the number are filled in, so a reader that wants a float can take
                // an integer token.
                value.real = static_cast<float>(word32(data_ + at_));
                at_ += 4;
                return XToken::Integer;
            case TokenGuid:
                if (left < 16) return fail(value);
                at_ += 16;
                return XToken::Guid;
            case TokenIntegerList:
            case TokenFloatList: {
                if (left < 4) return fail(value);
                const uint32_t count = word32(data_ + at_);
                floatList_ = token == TokenFloatList;
                const size_t each = floatList_ && doubles_ ? 8 : 4;
                // This one check covers the whole list, which is why listValue() reads without
                // checking. Dividing avoids an overflow of count * each: with 24 bytes left and
                // doubles, (24 - 4) / 8 allows 2 values.
                if (count > (left - 4) / each) return fail(value);
                at_ += 4;
                listLeft_ = count;
                continue;  // the list's first value, or whatever follows an empty list
            }
            case TokenOpenBrace:
                return XToken::OpenBrace;
            case TokenCloseBrace:
                return XToken::CloseBrace;
            case TokenComma:
            case TokenSemicolon:
                return XToken::Separator;
            case TokenTemplate:
                return XToken::Template;
            default:
                return templateSyntax(token) ? XToken::Other : fail(value);
        }
    }
}

// Expects listLeft_ above zero and the value's bytes already checked by next().
XToken XBinaryTokeniser::listValue(XTokenValue& value) {
    --listLeft_;
    const BYTE* bytes = data_ + at_;
    value.text = {};
    if (!floatList_) {
        value.integer = word32(bytes);
        value.real = static_cast<float>(word32(bytes));
        at_ += 4;
        return XToken::Integer;
    }
    if (doubles_) {
        double wide;
        std::memcpy(&wide, bytes, 8);
        at_ += 8;
        // Written as a negated comparison so that NaN fails as well. It must precede the cast,
        // since converting a double beyond float's range, such as 1e39, is undefined.
        if (!(std::fabs(wide) <= std::numeric_limits<float>::max())) return fail(value);
        value.real = static_cast<float>(wide);
    } else {
        std::memcpy(&value.real, bytes, 4);
        at_ += 4;
    }
    return std::isfinite(value.real) ? XToken::Float : fail(value);
}

}  // namespace zarnith
