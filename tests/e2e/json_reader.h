// A strict little JSON reader for the tests: objects keep their members in order (the dump's
// key order is part of its format) and numbers keep their text, so a float can be read back
// with strtof and compared bit for bit.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace zarnith::test {

// One struct serves every kind of value, and type says which fields count. In an object, names[i]
// belongs to items[i], so both vectors must grow together; in an array names stays empty.
struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool flag = false;
    std::string text;  // the number as written, or the string's value
    std::vector<JsonValue> items;  // an array's elements, or an object's member values
    std::vector<std::string> names;  // an object's member names, in order

    // The member called name, or null when there is none.
    const JsonValue* find(const std::string& name) const {
        if (type != Type::Object) return nullptr;
        // The search runs from the front, so the first of two equal names wins: in {"a":1,"a":2}
        // find("a") answers the 1.
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &items[i];
        return nullptr;
    }
    // A failed lookup answers a shared Null value instead of a null pointer, so lookups can be
    // chained through members that do not exist. Its text is empty and asInt() reads it as 0; use
    // find() or type where a missing member must be told from a zero.
    const JsonValue& operator[](const std::string& name) const {
        static const JsonValue missing;
        const JsonValue* found = find(name);
        return found != nullptr ? *found : missing;
    }
    const JsonValue& operator[](size_t index) const {
        static const JsonValue missing;
        return type == Type::Array && index < items.size() ? items[index] : missing;
    }
    float asFloat() const { return std::strtof(text.c_str(), nullptr); }
    // Conversion stops at the first character that is no digit, so "2.5" gives 2 and "1e3" gives
    // 1. A number beyond long long is clamped to its limit; text still holds it exactly.
    long long asInt() const { return std::strtoll(text.c_str(), nullptr, 10); }
    std::vector<std::string> keys() const { return names; }
};

class JsonReader {
public:
    // Parses the whole text; false (with the offset of the fault) for anything malformed.
    static bool parse(const std::string& text, JsonValue* out, size_t* errorAt = nullptr) {
        // The caller passes a fresh value: array() and object() append to what out already holds,
        // and after a failure out may be partly filled.
        JsonReader reader(text);
        // Only blanks may follow the value. In "1 2" the value ends at offset 1, the blank moves
        // the position to 2, and since the size is 3 the parse fails with errorAt 2.
        const bool ok = reader.value(out, 0) && (reader.skip(), reader.pos_ == text.size());
        if (!ok && errorAt != nullptr) *errorAt = reader.pos_;
        return ok;
    }

private:
    explicit JsonReader(const std::string& text) : s_(text) {}

    void skip() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Moves past word only when it matches, so that value() can try one word after another from
    // the same place. What follows is not examined: in "nullx" the caller trips over the x. The
    // position must not lie beyond the end, or compare() throws.
    bool literal(const char* word) {
        const std::string w(word);
        if (s_.compare(pos_, w.size(), w) != 0) return false;
        pos_ += w.size();
        return true;
    }

    bool value(JsonValue* out, int depth) {
        // Bounds the recursion through array() and object(). The outermost value has depth 0, so
        // 65 nested empty arrays are accepted and 66 are refused.
        if (depth > 64) return false;
        skip();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out->type = JsonValue::Type::String;
            return string(&out->text);
        }
        if (literal("null")) {
            out->type = JsonValue::Type::Null;
            return true;
        }
        if (literal("true") || literal("false")) {
            out->type = JsonValue::Type::Bool;
            // The position is now just past the word. Both words end in e, but the letter before
            // it is u in true and s in false.
            out->flag = s_[pos_ - 1] == 'e' && s_[pos_ - 2] == 'u';
            return true;
        }
        // Whatever has matched nothing so far must be a number; number() refuses it when no digit
        // comes first.
        return number(out);
    }

    bool number(JsonValue* out) {
        const size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        // Marks the first digit after the sign, so a lone "-" is refused and the check for leading
        // zeros works on negative numbers too: "-0" passes, "-01" does not.
        const size_t digits = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        if (pos_ == digits) return false;
        if (s_[digits] == '0' && pos_ - digits > 1) return false;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            // The position moves past the point before it is noted, so an unchanged position means
            // no digits followed and "1." is refused. The exponent below is checked in the same
            // way.
            const size_t fraction = ++pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            if (pos_ == fraction) return false;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            const size_t exponent = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            if (pos_ == exponent) return false;
        }
        out->type = JsonValue::Type::Number;
        out->text = s_.substr(start, pos_ - start);
        return true;
    }

    // Expects the position on the opening quote, which both callers have checked, and leaves it
    // after the closing one. A text that ends before the closing quote is refused.
    bool string(std::string* out) {
        ++pos_;  // the opening quote
        out->clear();
        while (pos_ < s_.size()) {
            // Read as unsigned so that bytes from 0x80 up do not turn negative and fail the
            // control character check below; they are copied unchanged.
            const unsigned char c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                *out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size()) return false;
            const char e = s_[pos_++];
            switch (e) {
                case '"': *out += '"'; break;
                case '\\': *out += '\\'; break;
                case '/': *out += '/'; break;
                case 'b': *out += '\b'; break;
                case 'f': *out += '\f'; break;
                case 'n': *out += '\n'; break;
                case 'r': *out += '\r'; break;
                case 't': *out += '\t'; break;
                case 'u': {
                    // All four digits must exist before the loop reads them without further bounds
                    // checks.
                    if (pos_ + 4 > s_.size()) return false;
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const char h = s_[pos_++];
                        // Each digit shifts the earlier ones up by four bits: 00e9 goes through 0,
                        // 0, 0xe and ends as 0xe9.
                        code <<= 4;
                        if (h >= '0' && h <= '9') code |= static_cast<unsigned>(h - '0');
                        else if (h >= 'a' && h <= 'f') code |= static_cast<unsigned>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F') code |= static_cast<unsigned>(h - 'A' + 10);
                        else return false;
                    }
                    // The tests only meet code points below 0x100: keep them as single bytes.
                    if (code > 0xFF) return false;
                    *out += static_cast<char>(code);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    bool array(JsonValue* out, int depth) {
        out->type = JsonValue::Type::Array;
        ++pos_;
        skip();
        // The empty array is settled before the loop, because inside it a value must follow each
        // comma. That is why "[1,]" fails: value() meets the bracket and finds no number.
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            JsonValue item;
            if (!value(&item, depth + 1)) return false;
            out->items.push_back(std::move(item));
            skip();
            if (pos_ >= s_.size()) return false;
            if (s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            if (s_[pos_++] != ',') return false;
        }
    }

    bool object(JsonValue* out, int depth) {
        out->type = JsonValue::Type::Object;
        ++pos_;
        skip();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skip();
            if (pos_ >= s_.size() || s_[pos_] != '"') return false;
            std::string name;
            if (!string(&name)) return false;
            skip();
            if (pos_ >= s_.size() || s_[pos_++] != ':') return false;
            JsonValue member;
            if (!value(&member, depth + 1)) return false;
            // Name and value are stored only once both have been read, so names and items keep the
            // same length even when a later member is malformed.
            out->names.push_back(std::move(name));
            out->items.push_back(std::move(member));
            skip();
            if (pos_ >= s_.size()) return false;
            if (s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            if (s_[pos_++] != ',') return false;
        }
    }

    // A reference, not a copy: the text must outlive the reader, which holds because parse() alone
    // creates one and drops it before returning.
    const std::string& s_;
    size_t pos_ = 0;
};

}  // namespace zarnith::test
