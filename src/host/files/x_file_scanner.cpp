#include "host/files/x_file_scanner.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace zarnith {

namespace {

// Binary token codes.
enum : uint16_t {
    TokenName = 1,
    TokenString = 2,
    TokenInteger = 3,
    TokenGuid = 5,
    TokenIntegerList = 6,
    TokenFloatList = 7,
    TokenOpenBrace = 10,
    TokenCloseBrace = 11,
    TokenComma = 19,
    TokenSemicolon = 20,
    TokenTemplate = 31,
};

// Brackets, angle brackets and the dot, and the primitive type words: template syntax only.
bool templateSyntax(uint16_t token) { return (token >= 12 && token <= 18) || (token >= 40 && token <= 53); }

uint32_t word32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool isDigit(BYTE c) { return c >= '0' && c <= '9'; }
bool isHex(BYTE c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// White space is every byte up to the space, control characters included.
bool isSpace(BYTE c) { return c <= ' '; }

bool startsComment(const BYTE* data, size_t at, size_t size) {
    return data[at] == '#' || (data[at] == '/' && at + 1 < size && data[at + 1] == '/');
}

// What ends a word of the text form.
bool endsWord(const BYTE* data, size_t at, size_t size) {
    const BYTE c = data[at];
    return isSpace(c) || c == '{' || c == '}' || c == ',' || c == ';' || c == '"' || c == '<' ||
           startsComment(data, at, size);
}

enum class NumberKind { NotANumber, Integer, Float };

// A number is an optional sign, digits with at most one point (at least one digit), and an
// optional exponent; it is an integer when it is digits alone.
NumberKind numberKind(std::string_view word) {
    size_t i = 0;
    const bool sign = !word.empty() && (word[0] == '-' || word[0] == '+');
    if (sign) ++i;
    size_t digits = 0;
    while (i < word.size() && isDigit(static_cast<BYTE>(word[i]))) ++i, ++digits;
    bool point = false;
    if (i < word.size() && word[i] == '.') {
        point = true;
        ++i;
        while (i < word.size() && isDigit(static_cast<BYTE>(word[i]))) ++i, ++digits;
    }
    if (digits == 0) return NumberKind::NotANumber;
    bool exponent = false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < word.size() && (word[i] == '-' || word[i] == '+')) ++i;
        size_t exponentDigits = 0;
        while (i < word.size() && isDigit(static_cast<BYTE>(word[i]))) ++i, ++exponentDigits;
        if (exponentDigits == 0) return NumberKind::NotANumber;
    }
    if (i != word.size()) return NumberKind::NotANumber;
    return sign || point || exponent ? NumberKind::Float : NumberKind::Integer;
}

// The float nearest to a well-formed number; false when it lies beyond the float range.
#if defined(__cpp_lib_to_chars)
bool parseReal(std::string_view word, float& value) {
    if (word[0] == '+') word.remove_prefix(1);
    const char* end = word.data() + word.size();
    const auto single = std::from_chars(word.data(), end, value);
    if (single.ec == std::errc{} && single.ptr == end) return true;
    // Out of range: a value too small for a float reads as its nearest (zero or subnormal),
    // a value too large is not a float.
    double wide = 0.0;
    const auto twice = std::from_chars(word.data(), end, wide);
    if (twice.ptr != end || (twice.ec != std::errc{} && twice.ec != std::errc::result_out_of_range)) return false;
    if (!(std::fabs(wide) < 1.0)) return false;
    value = static_cast<float>(wide);
    return true;
}
#else
// Standard libraries without floating-point from_chars (the browser build's): the C library's
// conversion, which reads the same well-formed numbers alike in the "C" locale programs start in.
bool parseReal(std::string_view word, float& value) {
    if (word[0] == '+') word.remove_prefix(1);
    const std::string text(word);
    char* end = nullptr;
    errno = 0;
    const float single = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    if (errno != ERANGE) {
        value = single;
        return true;
    }
    errno = 0;
    const double wide = std::strtod(text.c_str(), &end);
    if (!(std::fabs(wide) < 1.0)) return false;
    value = static_cast<float>(wide);
    return true;
}
#endif

}  // namespace

XFileScanner::XFileScanner(const XPlainForm& form)
    : data_(form.body()), size_(form.size()), binary_(form.binary()), doubles_(form.doubles()) {}

XToken XFileScanner::next() {
    if (stopped_) return last_;
    last_ = binary_ ? nextBinary() : nextText();
    if (last_ == XToken::End || last_ == XToken::Invalid) stopped_ = true;
    return last_;
}

XToken XFileScanner::fail() {
    text_ = {};
    return XToken::Invalid;
}

std::string XFileScanner::stringValue() const {
    if (binary_) return std::string(text_);
    std::string value;
    value.reserve(text_.size());
    for (size_t i = 0; i < text_.size(); ++i) {
        value.push_back(text_[i]);
        if (text_[i] == '\\' && i + 1 < text_.size() && text_[i + 1] == '\\') ++i;
    }
    return value;
}

size_t XFileScanner::numbersLeftAtMost() const { return binary_ ? (size_ - at_) / 4 : size_ - at_; }

XToken XFileScanner::nextText() {
    for (;;) {
        while (at_ < size_ && isSpace(data_[at_])) ++at_;
        if (at_ == size_) return XToken::End;
        // A comment runs to the end of its line, whichever of CR and LF ends it.
        if (!startsComment(data_, at_, size_)) break;
        while (at_ < size_ && data_[at_] != '\n' && data_[at_] != '\r') ++at_;
    }
    const size_t start = at_;
    const auto single = [&](XToken token) {
        text_ = std::string_view(reinterpret_cast<const char*>(data_ + start), 1);
        ++at_;
        return token;
    };
    switch (data_[at_]) {
        case '{':
            return single(XToken::OpenBrace);
        case '}':
            return single(XToken::CloseBrace);
        case ',':
        case ';':
            return single(XToken::Separator);
        case '"': {
            const void* close = std::memchr(data_ + start + 1, '"', size_ - start - 1);
            if (close == nullptr) return fail();
            at_ = static_cast<size_t>(static_cast<const BYTE*>(close) - data_);
            text_ = std::string_view(reinterpret_cast<const char*>(data_ + start + 1), at_ - start - 1);
            ++at_;
            return XToken::String;
        }
        case '<': {
            ++at_;
            while (at_ < size_ && data_[at_] != '>') {
                if (!isHex(data_[at_]) && data_[at_] != '-' && data_[at_] != ' ') return fail();
                ++at_;
            }
            if (at_ == size_) return fail();
            ++at_;
            text_ = std::string_view(reinterpret_cast<const char*>(data_ + start), at_ - start);
            return XToken::Guid;
        }
        default:
            return word();
    }
}

XToken XFileScanner::word() {
    const size_t start = at_;
    while (at_ < size_ && !endsWord(data_, at_, size_)) ++at_;
    text_ = std::string_view(reinterpret_cast<const char*>(data_ + start), at_ - start);
    switch (numberKind(text_)) {
        case NumberKind::Integer:
            integer_ = 0;
            for (char c : text_) {
                integer_ = integer_ * 10 + static_cast<uint64_t>(c - '0');
                if (integer_ > 0xFFFFFFFFull) integer_ = 0x100000000ull;  // no count or index that large
            }
            return parseReal(text_, real_) ? XToken::Integer : fail();
        case NumberKind::Float:
            return parseReal(text_, real_) ? XToken::Float : fail();
        case NumberKind::NotANumber:
            break;
    }
    if (text_.size() == 8) {
        static constexpr char keyword[] = "template";
        size_t i = 0;
        while (i < 8 && (text_[i] | 0x20) == keyword[i]) ++i;
        if (i == 8) return XToken::Template;
    }
    return XToken::Name;
}

XToken XFileScanner::nextBinary() {
    for (;;) {
        if (listLeft_ > 0) return listValue();
        text_ = {};
        if (at_ == size_) return XToken::End;
        if (size_ - at_ < 2) return fail();
        const uint16_t token = static_cast<uint16_t>(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        const size_t left = size_ - at_;
        switch (token) {
            case TokenName:
            case TokenString: {
                if (left < 4) return fail();
                const size_t length = word32(data_ + at_);
                if (length > left - 4) return fail();
                text_ = std::string_view(reinterpret_cast<const char*>(data_ + at_ + 4), length);
                at_ += 4 + length;
                if (token == TokenName) return XToken::Name;
                // A string record ends in a 32-bit comma or semicolon; a writer that puts a
                // 16-bit separator token there instead leaves it to be read as the next token.
                if (size_ - at_ >= 4) {
                    const uint32_t terminator = word32(data_ + at_);
                    if (terminator == TokenComma || terminator == TokenSemicolon) at_ += 4;
                }
                return XToken::String;
            }
            case TokenInteger:
                if (left < 4) return fail();
                integer_ = word32(data_ + at_);
                real_ = static_cast<float>(word32(data_ + at_));
                at_ += 4;
                return XToken::Integer;
            case TokenGuid:
                if (left < 16) return fail();
                at_ += 16;
                return XToken::Guid;
            case TokenIntegerList:
            case TokenFloatList: {
                if (left < 4) return fail();
                const uint32_t count = word32(data_ + at_);
                floatList_ = token == TokenFloatList;
                const size_t each = floatList_ && doubles_ ? 8 : 4;
                if (count > (left - 4) / each) return fail();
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
                return templateSyntax(token) ? XToken::Other : fail();
        }
    }
}

XToken XFileScanner::listValue() {
    --listLeft_;
    const BYTE* value = data_ + at_;
    text_ = {};
    if (!floatList_) {
        integer_ = word32(value);
        real_ = static_cast<float>(word32(value));
        at_ += 4;
        return XToken::Integer;
    }
    if (doubles_) {
        double wide;
        std::memcpy(&wide, value, 8);
        at_ += 8;
        if (!(std::fabs(wide) <= std::numeric_limits<float>::max())) return fail();
        real_ = static_cast<float>(wide);
    } else {
        std::memcpy(&real_, value, 4);
        at_ += 4;
    }
    return std::isfinite(real_) ? XToken::Float : fail();
}

}  // namespace zarnith
