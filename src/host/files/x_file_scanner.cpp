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
// What ends a word of the text form for the mesh library: white space, braces, separators.
bool endsWord(BYTE c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == ';' || c == ',';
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
    TokenTemplate = 31,
};

bool plainToken(uint16_t token) {
    return (token >= 10 && token <= 20) || token == 31 || (token >= 40 && token <= 53);
}

// A material list must hold exactly the materials it declares, each inline ("Material
// [name] { ... }") or by reference ("{ name }"), and no other objects: the mesh library
// cannot cope with a list without materials, nor with faces whose material it skipped.
struct MaterialListWatch {
    bool pending = false;  // a MeshMaterialList name waits for its brace
    int depth = -1;        // depth inside the open list; -1 while none is open
    uint64_t materials = 0;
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
    // After the depth went up to newDepth; false when an object other than a material
    // opens directly inside the list.
    bool opened(int newDepth) {
        bool ok = true;
        if (pending && depth < 0) {
            depth = newDepth;
            materials = 0;
            namesSince = 0;
        } else if (depth >= 0 && newDepth == depth + 1) {
            ok = namesSince == 0 || firstIsMaterial;
            ++materials;
        }
        pending = false;
        return ok;
    }
    // Before the depth goes down from oldDepth; false when the list closes with other than
    // the declared number of materials (at least one).
    bool closing(int oldDepth, uint64_t declared) {
        pending = false;
        if (depth >= 0 && oldDepth == depth + 1) namesSince = 0;
        if (depth < 0 || oldDepth != depth) return true;
        depth = -1;
        return materials > 0 && materials == declared;
    }
};

// The mesh library reads a count wherever an object's layout puts one, whatever lies there:
// in the binary form it takes the bytes after any token for it, in text the integer part of
// any number, sign included. So the objects made of counts and arrays must hold exactly what
// their layout asks for: each count an integer (which the scan bounds; in text plain digits),
// each array just as many values as the counts give, nothing else before the data ends and no
// further numbers after it. Binary lists are never empty, since an empty list's header would
// be read as the next value.
class LayoutWatch {
public:
    // A name that opens a checked object. Wherever it stands outside a template (even as
    // another object's name) it is taken for one, since the scan need not split the file
    // into objects just as the library does. False for the names of templates and the words
    // inside them, which name no objects.
    bool name(const BYTE* text, size_t length) {
        if (header != None) {
            named = true;
            return true;
        }
        if (templateDepth >= 0) return false;
        if (templateState == TemplateKeyword) {
            templateState = TemplateNamed;  // the template's own name, often a checked one
            return false;
        }
        templateState = NoTemplate;
        header = kindOf(text, length);
        named = false;
        return true;
    }
    // Any token but a name or an opening brace: "template" must be followed by exactly its
    // name and a brace to open a template.
    void sawToken(uint16_t token) {
        if (token != TokenName && token != TokenOpenBrace && token != TokenTemplate) templateState = NoTemplate;
    }
    // Whether text holds the name of a checked object as a word of its own.
    static bool holdsCheckedName(const BYTE* text, size_t length) {
        size_t i = 0;
        while (i < length) {
            if (!isNameChar(text[i])) {
                ++i;
                continue;
            }
            const size_t start = i;
            while (i < length && isNameChar(text[i])) ++i;
            if (kindOf(text + start, i - start) != None) return true;
        }
        return false;
    }
    // False when a checked object's name is followed by something other than its own name
    // (once) and its brace, and for good once the layout refused what it read.
    bool headerAllows(uint16_t token) const {
        return !refused_ && (header == None || token == TokenOpenBrace || (token == TokenName && !named));
    }
    void templateKeyword() { templateState = TemplateKeyword; }
    bool inTemplate() const { return templateDepth >= 0; }
    void opened(int newDepth) {
        if (newDepth <= 0 || newDepth > XFileScanner::MaxDepth) return;
        settled[newDepth] = false;
        // The library ends a template at its first closing brace, so none may open inside.
        if (templateDepth >= 0) refused_ = true;
        if (templateState == TemplateNamed && templateDepth < 0) templateDepth = newDepth;
        templateState = NoTemplate;
        if (header != None) {
            kind = header;
            header = None;
            dataDepth = newDepth;
            phase = 0;
            // Skin weights and vertex colours index the vertices of the mesh they stand in.
            if ((kind == Skin || kind == Colors) && (meshDepth < 0 || newDepth != meshDepth + 1)) refused_ = true;
            if (kind == Mesh) meshDepth = newDepth;
            advance();
        }
    }
    // An object stood where it must not, a brace opened inside a template, or a face had
    // fewer than three corners.
    bool refused() const { return refused_; }
    // The material count of the last material list.
    uint64_t declaredMaterials() const { return materialCount; }
    void closing(int oldDepth) {
        if (oldDepth == meshDepth) meshDepth = -1;
        if (oldDepth == templateDepth) templateDepth = -1;
        if (oldDepth > 0 && oldDepth <= XFileScanner::MaxDepth) settled[oldDepth] = false;
    }
    // Whether the data of a checked object is still being read; then only numbers may come,
    // or a string where the layout asks for one.
    bool inData() const { return kind != None; }
    bool wantsString() const { return kind != None && need == Text; }
    void string() {
        if (!wantsString()) return;
        advance();
        separatorAllowed = true;
    }
    // The one separator that may follow that string; anything else in the data ends the chance.
    bool takeSeparator() {
        const bool allowed = separatorAllowed;
        separatorAllowed = false;
        return allowed;
    }
    // Whether numbers may stand directly inside the object at depth.
    bool numbersAllowed(int depth) const {
        return depth <= 0 || depth > XFileScanner::MaxDepth || !settled[depth];
    }
    // Integers from a list or a single integer token; values are the 32-bit words.
    bool integers(const BYTE* values, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            if (kind == None) return false;  // more values than the layout holds
            if (need == Count) {
                this->count = word32(values + k * 4);
                advance();
            } else if (need == Integers) {
                const size_t take = static_cast<size_t>(std::min<uint64_t>(left, count - k));
                for (size_t j = 0; j < take; ++j)
                    if (word32(values + (k + j) * 4) >= limit) return false;
                left -= take;
                k += take - 1;
                if (left == 0) advance();
            } else {
                return false;
            }
        }
        return true;
    }
    // A number of the text form; counts and indices must be plain digits.
    bool textNumber(bool digitsOnly, uint32_t value) {
        if (kind != None && need == Floats) return floats(1);
        if (!digitsOnly) return false;
        const BYTE word[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                              static_cast<BYTE>(value >> 24)};
        return integers(word, 1);
    }
    bool floats(size_t count) {
        while (count > 0) {
            if (kind == None || need != Floats) return false;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(left, count));
            left -= take;
            count -= take;
            if (left == 0) advance();
        }
        return true;
    }

private:
    enum Kind : uint8_t { None, Mesh, Normals, Coords, MaterialList, Colors, Wraps, AnimationKey, Skin, Declaration };
    enum Need : uint8_t { Count, Integers, Floats, Text };

    static Kind kindOf(const BYTE* text, size_t length) {
        static const struct {
            const char* name;
            Kind kind;
        } kinds[] = {{"Mesh", Mesh},
                     {"MeshNormals", Normals},
                     {"MeshTextureCoords", Coords},
                     {"MeshMaterialList", MaterialList},
                     {"MeshVertexColors", Colors},
                     {"MeshFaceWraps", Wraps},
                     {"AnimationKey", AnimationKey},
                     {"SkinWeights", Skin},
                     {"DeclData", Declaration}};
        // Any case: what the library matches it is not the scan's to guess.
        for (const auto& k : kinds) {
            if (std::strlen(k.name) != length) continue;
            size_t i = 0;
            while (i < length && (text[i] | 0x20) == (static_cast<BYTE>(k.name[i]) | 0x20)) ++i;
            if (i == length) return k.kind;
        }
        return None;
    }

    // Runs the layout on from phase until it needs a value; kind becomes None at its end.
    void advance() {
        for (;;) {
            const int at = phase++;
            switch (kind) {
                case Mesh:
                case Normals:  // count, vectors, count, faces of (count, indices of the vectors)
                    if (at == 0 || at == 2 || at == 4) {
                        if (at == 4 && repeat == 0) return finish();
                        need = Count;
                        return;
                    }
                    if (at == 1) {
                        vectors = count;
                        if (kind == Mesh) meshVertices = count;
                        if (arm(Floats, count * 3)) return;
                    }
                    if (at == 3) repeat = count;
                    if (at == 5) {
                        // The library's triangulation cannot take points or lines for faces.
                        if (count < 3) {
                            refused_ = true;
                            return finish();
                        }
                        if (arm(Integers, count, vectors)) return;
                    }
                    if (at == 6) --repeat, phase = 4;
                    break;
                case Coords:  // count, pairs of floats
                    if (at == 0) return void(need = Count);
                    if (at == 1 && arm(Floats, count * 2)) return;
                    if (at == 2) return finish();
                    break;
                case MaterialList:  // material count, face count, face materials
                    if (at == 0) return void(need = Count);
                    if (at == 1) {
                        materialCount = count;
                        return void(need = Count);
                    }
                    if (at == 2 && arm(Integers, count, materialCount)) return;
                    if (at == 3) return finish();
                    break;
                case Colors:  // count, entries of (index, four floats)
                    if (at == 0) return void(need = Count);
                    if (at == 1) repeat = count;
                    if (at == 2) {
                        if (repeat == 0) return finish();
                        arm(Integers, 1, meshVertices);
                        return;
                    }
                    if (at == 3) return void(arm(Floats, 4));
                    if (at == 4) --repeat, phase = 2;
                    break;
                case Wraps:  // count, pairs of booleans
                    if (at == 0) return void(need = Count);
                    if (at == 1 && arm(Integers, count * 2)) return;
                    if (at == 2) return finish();
                    break;
                case AnimationKey:  // key type, count, keys of (time, count, floats)
                    if (at <= 1 || at == 3 || at == 4) {
                        if (at == 3 && repeat == 0) return finish();
                        need = Count;
                        return;
                    }
                    if (at == 2) repeat = count;
                    if (at == 5 && arm(Floats, count)) return;
                    if (at == 6) --repeat, phase = 3;
                    break;
                case Skin:  // frame name, count, vertex indices, weights, offset matrix
                    if (at == 0) return void(need = Text);
                    if (at == 1) return void(need = Count);
                    if (at == 2 && arm(Integers, count, meshVertices)) return;
                    if (at == 3 && arm(Floats, count)) return;
                    if (at == 4) return void(arm(Floats, 16));
                    if (at == 5) return finish();
                    break;
                case Declaration:  // element count, elements of four words, word count, words
                    if (at == 0 || at == 2) return void(need = Count);
                    if (at == 1 && arm(Integers, count * 4)) return;
                    if (at == 3 && arm(Integers, count)) return;
                    if (at == 4) return finish();
                    break;
                case None:
                    return;
            }
        }
    }
    // Expects an array of length values; false (nothing to wait for) when it is empty.
    // Integers must stay below limit.
    bool arm(Need kindOfValues, uint64_t length, uint64_t limit = UINT64_MAX) {
        need = kindOfValues;
        left = length;
        this->limit = limit;
        return length > 0;
    }
    void finish() {
        kind = None;
        if (dataDepth > 0 && dataDepth <= XFileScanner::MaxDepth) settled[dataDepth] = true;
    }

    enum TemplateState : uint8_t { NoTemplate, TemplateKeyword, TemplateNamed };

    bool separatorAllowed = false;
    bool refused_ = false;
    Kind header = None;  // a checked object's name waits for its brace
    bool named = false;  // its own name came too
    TemplateState templateState = NoTemplate;
    int templateDepth = -1;  // depth inside an open template; nothing in it is data
    Kind kind = None;        // the object whose data is being read
    int dataDepth = 0;
    int phase = 0;
    Need need = Count;
    uint64_t left = 0;
    uint64_t count = 0;
    uint64_t repeat = 0;
    uint64_t limit = UINT64_MAX;  // of the integers being read
    uint64_t vectors = 0;         // of the mesh or normals being read
    int meshDepth = -1;           // depth inside the open mesh; -1 while none is open
    uint64_t meshVertices = 0;
    uint64_t materialCount = 0;
    bool settled[XFileScanner::MaxDepth + 1] = {};  // a checked object with all its data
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

// Where a number of the text form may start, how far its characters run, and where the word
// it stands in ends for the mesh library (white space, a brace, a separator or a quote).
static bool numberStart(const BYTE* data, size_t i, size_t size) {
    const BYTE c = data[i];
    return isDigit(c) || c == '.' || ((c == '-' || c == '+') && i + 1 < size && isDigit(data[i + 1]));
}
static size_t numberLength(const BYTE* data, size_t start, size_t size) {
    size_t i = start;
    if (data[i] == '-' || data[i] == '+') ++i;
    while (i < size && (isDigit(data[i]) || data[i] == '.' || data[i] == 'e' || data[i] == 'E' ||
                        ((data[i] == '-' || data[i] == '+') && (data[i - 1] == 'e' || data[i - 1] == 'E'))))
        ++i;
    return i - start;
}
static size_t wordEnd(const BYTE* data, size_t i, size_t size) {
    while (i < size && !endsWord(data[i]) && data[i] != '"') ++i;
    return i;
}

// A float as the mesh library reads one whole: sign, digits with at most one point, exponent.
static bool wellFormedFloat(const BYTE* text, size_t length) {
    size_t i = 0;
    if (i < length && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = 0;
    while (i < length && isDigit(text[i])) ++i, ++digits;
    if (i < length && text[i] == '.') {
        ++i;
        while (i < length && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < length && (text[i] == '-' || text[i] == '+')) ++i;
        size_t exponent = 0;
        while (i < length && isDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == length;
}

bool XFileScanner::scanText(const BYTE* data, size_t size) {
    int depth = 0;
    MaterialListWatch lists;
    LayoutWatch layout;
    size_t i = HeaderSize;
    // The text form's tokens checked as their binary counterparts are; inside the data of a
    // checked object only numbers and separators may come.
    auto allows = [&](uint16_t token) {
        layout.sawToken(token);
        const bool number = token == TokenInteger;
        const bool wanted = token == TokenString && layout.wantsString();
        return layout.headerAllows(token) &&
               (!layout.inData() || number || wanted || ((token == 19 || token == 20) && !layout.wantsString())) &&
               (!number || layout.inData() || layout.numbersAllowed(depth));
    };
    while (i < size) {
        const BYTE c = data[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < size && data[i + 1] == '/')) {
            while (i < size && data[i] != '\n') ++i;
        } else if (c == '"') {
            // The mesh library splits text into tokens without regard to quotes where it
            // does not expect a string, so a brace or an object's name inside one would
            // count for it and not here; and a string left open would hide the rest.
            if (!allows(TokenString)) return false;
            const size_t start = ++i;
            while (i < size && data[i] != '"') {
                if (data[i] == '{' || data[i] == '}') return false;
                ++i;
            }
            if (i == size || LayoutWatch::holdsCheckedName(data + start, i - start)) return false;
            layout.string();
            ++i;
        } else if (c == '<') {
            // A template's identifier: hexadecimal digits and dashes only, so that it hides
            // nothing the library would read otherwise.
            if (!allows(TokenGuid)) return false;
            ++i;
            while (i < size && data[i] != '>') {
                const BYTE h = data[i];
                if (!isDigit(h) && !(h >= 'a' && h <= 'f') && !(h >= 'A' && h <= 'F') && h != '-' && h != ' ') return false;
                ++i;
            }
            if (i == size) return false;
            ++i;
        } else if (c == '{') {
            if (!allows(TokenOpenBrace)) return false;
            if (++depth > MaxDepth) return false;
            if (!lists.opened(depth)) return false;
            layout.opened(depth);
            ++i;
        } else if (c == '}') {
            if (!allows(TokenCloseBrace)) return false;
            if (!lists.closing(depth, layout.declaredMaterials())) return false;
            layout.closing(depth);
            --depth;
            ++i;
        } else if (numberStart(data, i, size) &&
                   (layout.inData() || i + numberLength(data, i, size) == wordEnd(data, i, size))) {
            // A number: an integer unless it has a sign, a point or an exponent. Outside data,
            // digits glued to other characters ("01_Body") are a name, as for the mesh library.
            if (!allows(TokenInteger)) return false;
            const size_t start = i;
            bool whole = true;
            uint64_t value = 0;
            if (c == '-' || c == '+') ++i;
            const size_t end = start + numberLength(data, start, size);
            for (; i < end; ++i) {
                if (!isDigit(data[i])) whole = false;
                else if (value <= size) value = value * 10 + (data[i] - '0');
            }
            if (whole && data[start] != '-' && value > size) return false;
            // In data a number must end at a word end: "1Material" is one word for the library.
            if (!layout.inTemplate() && i < size && !endsWord(data[i])) return false;
            if (layout.inData()) {
                if (!wellFormedFloat(data + start, i - start)) return false;
                if (!layout.textNumber(whole && isDigit(c), static_cast<uint32_t>(value))) return false;
            }
            lists.separator(depth);
        } else if (c == ';' || c == ',') {
            if (!allows(c == ';' ? 20 : 19)) return false;
            lists.separator(depth);
            ++i;
        } else {
            // Any other word is a name, taken whole as the mesh library takes it: up to the
            // next word end, so "Cube.001" is one name and "Material$red" is not "Material".
            // Outside templates a word must not be glued to a string or what came before.
            if (!allows(TokenName)) return false;
            const size_t start = i;
            i = wordEnd(data, i, size);
            const bool glued = (start > HeaderSize && !endsWord(data[start - 1])) || (i < size && data[i] == '"');
            if (!layout.inTemplate() && glued) return false;
            if (layout.name(data + start, i - start)) lists.name(data + start, i - start, depth);
            if (MaterialListWatch::equals(data + start, i - start, "template")) layout.templateKeyword();
        }
    }
    return !layout.inData() && !layout.refused();
}

bool XFileScanner::scanBinary(const BYTE* data, size_t size, bool doubles) {
    const size_t floatSize = doubles ? 8 : 4;
    int depth = 0;
    MaterialListWatch lists;
    LayoutWatch layout;
    size_t i = HeaderSize;
    while (i < size) {
        if (size - i < 2) return false;
        const uint16_t token = word16(data + i);
        i += 2;
        const size_t left = size - i;
        const bool number = token == TokenInteger || token == TokenIntegerList || token == TokenFloatList;
        layout.sawToken(token);
        const bool separatorAfterString = layout.takeSeparator() && (token == 19 || token == 20);
        const bool wanted = (token == TokenString && layout.wantsString()) || separatorAfterString;
        if (!layout.headerAllows(token) || (layout.inData() && !number && !wanted) ||
            (number && !layout.inData() && !layout.numbersAllowed(depth)))
            return false;
        switch (token) {
            case TokenName:
            case TokenString: {
                if (left < 4) return false;
                const size_t count = word32(data + i);
                if (count > left - 4) return false;
                if (token == TokenName) {
                    if (layout.name(data + i + 4, count)) lists.name(data + i + 4, count, depth);
                } else {
                    lists.separator(depth);
                    layout.string();
                }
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
                if (layout.inData() && !layout.integers(data + i, 1)) return false;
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
                if (layout.inData()) {
                    if (count == 0) return false;
                    if (!(token == TokenIntegerList ? layout.integers(data + i + 4, count) : layout.floats(count)))
                        return false;
                }
                lists.separator(depth);
                i += 4 + count * each;
                break;
            }
            case TokenOpenBrace:
                if (++depth > MaxDepth) return false;
                if (!lists.opened(depth)) return false;
                layout.opened(depth);
                break;
            case TokenCloseBrace:
                if (!lists.closing(depth, layout.declaredMaterials())) return false;
                layout.closing(depth);
                --depth;
                break;
            default:
                if (!plainToken(token)) return false;
                if (token == 19 || token == 20) lists.separator(depth);
                if (token == TokenTemplate) layout.templateKeyword();
                break;
        }
    }
    return !layout.inData() && !layout.refused();
}

}  // namespace zarnith
