#include "host/files/x_text_tokeniser.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zarnith {

namespace {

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
    // Out of range: a value too small for a float reads as its nearest (zero or subnormal),
    // a value too large is not a float.
    const double wide = std::strtod(text.c_str(), &end);
    if (!(std::fabs(wide) < 1.0)) return false;
    value = static_cast<float>(wide);
    return true;
}
#endif

XToken fail(XTokenValue& value) {
    value.text = {};
    return XToken::Invalid;
}

}  // namespace

std::string XTextTokeniser::unescape(std::string_view raw) {
    std::string value;
    value.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        value.push_back(raw[i]);
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\') ++i;
    }
    return value;
}

XToken XTextTokeniser::next(XTokenValue& value) {
    for (;;) {
        while (at_ < size_ && isSpace(data_[at_])) ++at_;
        if (at_ == size_) return XToken::End;
        // A comment runs to the end of its line, whichever of CR and LF ends it.
        if (!startsComment(data_, at_, size_)) break;
        while (at_ < size_ && data_[at_] != '\n' && data_[at_] != '\r') ++at_;
    }
    const size_t start = at_;
    const auto single = [&](XToken token) {
        value.text = std::string_view(reinterpret_cast<const char*>(data_ + start), 1);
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
            if (close == nullptr) return fail(value);
            at_ = static_cast<size_t>(static_cast<const BYTE*>(close) - data_);
            value.text = std::string_view(reinterpret_cast<const char*>(data_ + start + 1), at_ - start - 1);
            ++at_;
            return XToken::String;
        }
        case '<': {
            ++at_;
            while (at_ < size_ && data_[at_] != '>') {
                if (!isHex(data_[at_]) && data_[at_] != '-' && data_[at_] != ' ') return fail(value);
                ++at_;
            }
            if (at_ == size_) return fail(value);
            ++at_;
            value.text = std::string_view(reinterpret_cast<const char*>(data_ + start), at_ - start);
            return XToken::Guid;
        }
        default:
            return word(value);
    }
}

XToken XTextTokeniser::word(XTokenValue& value) {
    const size_t start = at_;
    while (at_ < size_ && !endsWord(data_, at_, size_)) ++at_;
    const std::string_view text(reinterpret_cast<const char*>(data_ + start), at_ - start);
    value.text = text;
    switch (numberKind(text)) {
        case NumberKind::Integer:
            value.integer = 0;
            for (char c : text) {
                value.integer = value.integer * 10 + static_cast<uint64_t>(c - '0');
                if (value.integer > 0xFFFFFFFFull) value.integer = 0x100000000ull;  // no count or index that large
            }
            return parseReal(text, value.real) ? XToken::Integer : fail(value);
        case NumberKind::Float:
            return parseReal(text, value.real) ? XToken::Float : fail(value);
        case NumberKind::NotANumber:
            break;
    }
    if (text.size() == 8) {
        static constexpr char keyword[] = "template";
        size_t i = 0;
        while (i < 8 && (text[i] | 0x20) == keyword[i]) ++i;
        if (i == 8) return XToken::Template;
    }
    return XToken::Name;
}

}  // namespace zarnith
