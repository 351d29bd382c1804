#include "host/files/x_file_scanner.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace zarnith {

namespace {

constexpr size_t HeaderSize = 16;
// MSZIP blocks unpack to at most 32 KiB and may refer back to the previous block.
constexpr size_t MaxBlock = 32768;

uint16_t word16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t word32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool isDigit(BYTE c) { return c >= '0' && c <= '9'; }
bool isNameChar(BYTE c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '-' || c >= 0x80;
}

enum BinaryToken : uint16_t {
    TokenName = 1,
    TokenString = 2,
    TokenInteger = 3,
    TokenGuid = 5,
    TokenIntegerList = 6,
    TokenFloatList = 7,
    TokenOpenBrace = 10,
    TokenCloseBrace = 11,
};

bool plainToken(uint16_t token) {
    return (token >= 10 && token <= 20) || token == 31 || (token >= 40 && token <= 53);
}

// A material list must hold at least one material, inline ("Material [name] { ... }") or
// by reference ("{ name }"): the mesh library cannot cope with a list without one.
struct MaterialListWatch {
    bool pending = false;  // a MeshMaterialList name waits for its brace
    int depth = -1;        // depth inside the open list; -1 while none is open
    bool hasMaterial = false;
    int namesSince = 0;    // names directly inside the list since its last separator
    bool firstIsMaterial = false;

    static bool equals(const BYTE* text, size_t length, const char* word) {
        return std::strlen(word) == length && std::memcmp(text, word, length) == 0;
    }
    void name(const BYTE* text, size_t length, int current) {
        if (equals(text, length, "MeshMaterialList")) pending = true;
        if (depth >= 0 && current == depth) {
            if (namesSince == 0) firstIsMaterial = equals(text, length, "Material");
            ++namesSince;
        }
    }
    void separator(int current) {
        pending = false;
        if (depth >= 0 && current == depth) namesSince = 0;
    }
    // After the depth went up to newDepth.
    void opened(int newDepth) {
        if (pending && depth < 0) {
            depth = newDepth;
            hasMaterial = false;
            namesSince = 0;
        } else if (depth >= 0 && newDepth == depth + 1 && (namesSince == 0 || firstIsMaterial)) {
            hasMaterial = true;
        }
        pending = false;
    }
    // Before the depth goes down from oldDepth; false when an empty list closes.
    bool closing(int oldDepth) {
        pending = false;
        if (depth >= 0 && oldDepth == depth + 1) namesSince = 0;
        if (depth < 0 || oldDepth != depth) return true;
        depth = -1;
        return hasMaterial;
    }
};

}  // namespace

bool XFileScanner::prepare(const BYTE* data, size_t size, std::vector<BYTE>& plain) {
    plain.clear();
    if (data == nullptr || size < HeaderSize || std::memcmp(data, "xof ", 4) != 0) return false;
    for (int i = 4; i < 8; ++i)
        if (!isDigit(data[i])) return false;
    const bool doubles = std::memcmp(data + 12, "0064", 4) == 0;
    if (!doubles && std::memcmp(data + 12, "0032", 4) != 0) return false;
    const BYTE* format = data + 8;
    const bool text = std::memcmp(format, "txt ", 4) == 0;
    const bool binary = std::memcmp(format, "bin ", 4) == 0;
    const bool zipText = std::memcmp(format, "tzip", 4) == 0;
    const bool zipBinary = std::memcmp(format, "bzip", 4) == 0;
    if (!text && !binary && !zipText && !zipBinary) return false;
    if (size > MaxPlainSize) return false;

    try {
        if (text || binary) {
            plain.assign(data, data + size);
        } else {
            if (!unpack(data, size, plain)) {
                plain.clear();
                return false;
            }
            std::memcpy(plain.data() + 8, zipText ? "txt " : "bin ", 4);
        }
    } catch (const std::bad_alloc&) {
        plain.clear();
        return false;
    }
    const bool ok = (text || zipText) ? scanText(plain.data(), plain.size())
                                      : scanBinary(plain.data(), plain.size(), doubles);
    if (!ok) plain.clear();
    return ok;
}

// After the header: the size of the whole unpacked file (header included) in 32 bits,
// then blocks of (unpacked size, packed size, "CK", raw deflate data), each size 16 bits
// and the packed size counting the "CK".
bool XFileScanner::unpack(const BYTE* data, size_t size, std::vector<BYTE>& plain) {
    if (size < HeaderSize + 4) return false;
    const uint32_t total = word32(data + HeaderSize);
    if (total < HeaderSize || total > MaxPlainSize) return false;
    // Deflate cannot pack better than about 1 : 1032, so a larger claim is a lie.
    if (static_cast<uint64_t>(total) > static_cast<uint64_t>(size) * 1032 + HeaderSize) return false;
    plain.assign(data, data + HeaderSize);
    plain.reserve(total);

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    bool ok = true;
    size_t at = HeaderSize + 4;
    BYTE block[MaxBlock];
    while (ok && plain.size() < total) {
        if (size - at < 6) {
            ok = false;
            break;
        }
        const size_t unpacked = word16(data + at);
        const size_t packed = word16(data + at + 2);
        at += 4;
        if (unpacked == 0 || unpacked > MaxBlock || packed < 2 || packed > size - at ||
            data[at] != 'C' || data[at + 1] != 'K' || plain.size() + unpacked > total) {
            ok = false;
            break;
        }
        ok = inflateReset(&stream) == Z_OK;
        // Each block may refer back into the last 32 KiB already unpacked.
        const size_t history = std::min(plain.size() - HeaderSize, MaxBlock);
        if (ok && history > 0)
            ok = inflateSetDictionary(&stream, plain.data() + plain.size() - history, static_cast<uInt>(history)) ==
                 Z_OK;
        if (!ok) break;
        stream.next_in = const_cast<Bytef*>(data + at + 2);
        stream.avail_in = static_cast<uInt>(packed - 2);
        stream.next_out = block;
        stream.avail_out = static_cast<uInt>(unpacked);
        const int status = inflate(&stream, Z_FINISH);
        const size_t produced = unpacked - stream.avail_out;
        if ((status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK) || produced != unpacked) {
            ok = false;
            break;
        }
        plain.insert(plain.end(), block, block + produced);
        at += packed;
    }
    inflateEnd(&stream);
    return ok && plain.size() == total;
}

bool XFileScanner::scanText(const BYTE* data, size_t size) {
    int depth = 0;
    MaterialListWatch lists;
    size_t i = HeaderSize;
    while (i < size) {
        const BYTE c = data[i];
        if (c == '#' || (c == '/' && i + 1 < size && data[i + 1] == '/')) {
            while (i < size && data[i] != '\n') ++i;
        } else if (c == '"') {
            ++i;
            while (i < size && data[i] != '"') ++i;
            ++i;
        } else if (c == '<') {
            // A template's identifier.
            while (i < size && data[i] != '>') ++i;
            ++i;
        } else if (c == '{') {
            if (++depth > MaxDepth) return false;
            lists.opened(depth);
            ++i;
        } else if (c == '}') {
            if (!lists.closing(depth)) return false;
            --depth;
            ++i;
        } else if (isDigit(c) || c == '.' || ((c == '-' || c == '+') && i + 1 < size && isDigit(data[i + 1]))) {
            // A number: an integer unless it has a point or an exponent.
            const size_t start = i;
            bool whole = true;
            uint64_t value = 0;
            if (c == '-' || c == '+') ++i;
            while (i < size && (isDigit(data[i]) || data[i] == '.' || data[i] == 'e' || data[i] == 'E' ||
                                ((data[i] == '-' || data[i] == '+') && (data[i - 1] == 'e' || data[i - 1] == 'E')))) {
                if (!isDigit(data[i])) whole = false;
                else if (value <= size) value = value * 10 + (data[i] - '0');
                ++i;
            }
            if (whole && data[start] != '-' && value > size) return false;
            lists.separator(depth);
        } else if (isNameChar(c)) {
            // A name may hold digits ("Frame01"); they are not numbers.
            const size_t start = i;
            while (i < size && isNameChar(data[i])) ++i;
            lists.name(data + start, i - start, depth);
        } else {
            if (c == ';' || c == ',') lists.separator(depth);
            ++i;
        }
    }
    return true;
}

bool XFileScanner::scanBinary(const BYTE* data, size_t size, bool doubles) {
    const size_t floatSize = doubles ? 8 : 4;
    int depth = 0;
    MaterialListWatch lists;
    size_t i = HeaderSize;
    while (i < size) {
        if (size - i < 2) return false;
        const uint16_t token = word16(data + i);
        i += 2;
        const size_t left = size - i;
        switch (token) {
            case TokenName:
            case TokenString: {
                if (left < 4) return false;
                const size_t count = word32(data + i);
                if (count > left - 4) return false;
                if (token == TokenName) lists.name(data + i + 4, count, depth);
                else lists.separator(depth);
                i += 4 + count;
                // A string ends in a comma or semicolon written as a 32-bit value; a
                // 16-bit token there is read as the next token.
                if (token == TokenString && size - i >= 4) {
                    const uint32_t terminator = word32(data + i);
                    if (terminator == 19 || terminator == 20) i += 4;
                }
                break;
            }
            case TokenInteger:
                if (left < 4 || word32(data + i) > size) return false;
                lists.separator(depth);
                i += 4;
                break;
            case TokenGuid:
                if (left < 16) return false;
                i += 16;
                break;
            case TokenIntegerList:
            case TokenFloatList: {
                if (left < 4) return false;
                const size_t count = word32(data + i);
                const size_t each = token == TokenIntegerList ? 4 : floatSize;
                if (count > (left - 4) / each) return false;
                if (token == TokenIntegerList)
                    for (size_t k = 0; k < count; ++k)
                        if (word32(data + i + 4 + k * 4) > size) return false;
                lists.separator(depth);
                i += 4 + count * each;
                break;
            }
            case TokenOpenBrace:
                if (++depth > MaxDepth) return false;
                lists.opened(depth);
                break;
            case TokenCloseBrace:
                if (!lists.closing(depth)) return false;
                --depth;
                break;
            default:
                if (!plainToken(token)) return false;
                if (token == 19 || token == 20) lists.separator(depth);
                break;
        }
    }
    return true;
}

}  // namespace zarnith
