/*
 * Decompresses raw DEFLATE data into a buffer of fixed size, with optional earlier output as
 * history for back references. RawInflate::decode checks the pointers and runs a Decoder, which
 * reads block after block until the final one ends or the output is full. Stored blocks are copied
 * straight through; fixed and dynamic blocks first build the literal and distance codes, then
 * share one loop that decodes symbols. The input position, the bit buffer and the output count
 * carry over from block to block, so blocks must be read strictly in order.
 */
#include "host/files/raw_inflate.h"

#include <cstdint>

namespace zarnith {

namespace {

constexpr int MaxBits = 15;
// Includes symbols 286 and 287, which the fixed code needs to be complete but which codes()
// refuses as lengths.
constexpr int LiteralCodes = 288;
constexpr int DistanceCodes = 30;
constexpr int EndOfBlock = 256;

// Indexed by symbol minus 257. Symbol 266 gives index 9: base 13 with one extra bit, so length 13
// or 14.
constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the code lengths of its code-length code.
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
    // The codes of one length are consecutive numbers, so these counts and the symbol order are
    // all that symbol() needs.
    uint16_t counts[MaxBits + 1] = {};
    uint16_t symbols[LiteralCodes] = {};
};

// Fixed: the codes of fixed blocks, whose distance code has two codes no stream may use.
enum class CodeKind { Lengths, Literals, Distances, Fixed };

// Builds the code of lengths[0..count). Over-full sets are refused; sets with unused codes
// only where zlib allows them (a literal or distance code of one single one-bit code, and the
// fixed codes).
bool build(Huffman& code, const uint8_t* lengths, int count, CodeKind kind) {
    // The decoder reuses its two codes for every block, so old counts must go. Old symbols may
    // stay, as the counts bound what is read.
    for (uint16_t& c : code.counts) c = 0;
    for (int i = 0; i < count; ++i) ++code.counts[lengths[i]];
    int longest = MaxBits;
    while (longest > 0 && code.counts[longest] == 0) --longest;
    // left is the number of codes still free at each length; it doubles with every added bit.
    // Lengths 1, 2, 2 give 2-1=1, then 2-2=0, a complete set; three codes of length 1 give -1,
    // which is over-full.
    int left = 1;
    for (int bits = 1; bits <= MaxBits; ++bits) {
        left <<= 1;
        left -= code.counts[bits];
        if (left < 0) return false;
    }
    if (longest == 0) {
        // No codes at all: usable only for distances a block never uses.
        if (kind != CodeKind::Distances) return false;
    } else if (left > 0 && kind != CodeKind::Fixed && (kind == CodeKind::Lengths || longest != 1)) {
        return false;
    }
    // offsets[n] is where the symbols of length n start. Lengths {2, 1, 0, 2} store the symbols as
    // 1, 0, 3: shorter codes first, then ascending symbols. The extra element takes the write at
    // bits + 1 when bits is 15.
    uint16_t offsets[MaxBits + 2] = {};
    for (int bits = 1; bits <= MaxBits; ++bits)
        offsets[bits + 1] = static_cast<uint16_t>(offsets[bits] + code.counts[bits]);
    for (int i = 0; i < count; ++i)
        if (lengths[i] != 0) code.symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
    code.counts[0] = 0;
    return true;
}

class Decoder {
public:
    Decoder(const BYTE* in, size_t inSize, const BYTE* history, size_t historySize, BYTE* out, size_t outSize)
        : in_(in), inSize_(inSize), history_(history), historySize_(historySize), out_(out), outSize_(outSize) {}

    bool run() {
        bool last = false;
        // A full output ends decoding successfully even if the final block was not reached; with
        // outSize 0 no input is read at all.
        while (!last && written_ < outSize_) {
            uint32_t header = 0;
            if (!bits(3, header)) return false;
            last = (header & 1) != 0;
            bool ok = false;
            switch (header >> 1) {
                case 0:
                    ok = stored();
                    break;
                case 1:
                    ok = fixed();
                    break;
                case 2:
                    ok = dynamic();
                    break;
                default:
                    return false;
            }
            if (!ok) return false;
        }
        return true;
    }
    size_t written() const { return written_; }

private:
    // Takes bits from the low end of each byte: a first byte of 0x05 gives the header 5, a final
    // block of type 2. A count of 0 succeeds without input. Bytes are loaded only when needed, so
    // fewer than 8 bits remain afterwards.
    bool bits(int count, uint32_t& value) {
        while (bitCount_ < count) {
            if (at_ >= inSize_) return false;
            bitBuffer_ |= static_cast<uint32_t>(in_[at_++]) << bitCount_;
            bitCount_ += 8;
        }
        value = bitBuffer_ & ((1u << count) - 1u);
        bitBuffer_ >>= count;
        bitCount_ -= count;
        return true;
    }

    // One symbol, read a bit at a time against the canonical code.
    bool symbol(const Huffman& code, int& value) {
        // first is the lowest code of the current length and index is its place in symbols. With
        // lengths {2, 1, 0, 2}, bit 1 is no one-bit code, so index becomes 1 and first 2; another
        // 1 makes codeValue 3, and symbols[1 + 3 - 2] is symbol 3.
        int first = 0, index = 0, codeValue = 0;
        for (int length = 1; length <= MaxBits; ++length) {
            uint32_t bit = 0;
            if (!bits(1, bit)) return false;
            codeValue |= static_cast<int>(bit);
            const int count = code.counts[length];
            if (codeValue - first < count) {
                value = code.symbols[index + codeValue - first];
                return true;
            }
            index += count;
            first += count;
            first <<= 1;
            codeValue <<= 1;
        }
        return false;
    }

    // Does not check for room: each caller tests written_ against outSize_ before the call.
    bool put(BYTE value) {
        out_[written_++] = value;
        return true;
    }

    bool stored() {
        // Stored data starts at a byte boundary. The buffer holds at most the rest of the current
        // byte, so clearing it loses no whole byte.
        bitBuffer_ = 0;
        bitCount_ = 0;
        if (inSize_ - at_ < 4) return false;
        const unsigned length = in_[at_] | in_[at_ + 1] << 8;
        const unsigned check = in_[at_ + 2] | in_[at_ + 3] << 8;
        at_ += 4;
        // The second word must be the complement of the first: length 5 comes with 0xFFFA.
        if (length != (~check & 0xFFFFu)) return false;
        for (unsigned i = 0; i < length && written_ < outSize_; ++i) {
            if (at_ >= inSize_) return false;
            put(in_[at_++]);
        }
        return true;
    }

    bool fixed() {
        uint8_t lengths[LiteralCodes + DistanceCodes];
        for (int i = 0; i < 144; ++i) lengths[i] = 8;
        for (int i = 144; i < 256; ++i) lengths[i] = 9;
        for (int i = 256; i < 280; ++i) lengths[i] = 7;
        for (int i = 280; i < LiteralCodes; ++i) lengths[i] = 8;
        for (int i = 0; i < DistanceCodes; ++i) lengths[LiteralCodes + i] = 5;
        // Neither build can fail: the literal lengths form a complete set, and Fixed allows the
        // distance code to leave 2 of its 32 five-bit codes unused.
        build(literals_, lengths, LiteralCodes, CodeKind::Fixed);
        build(distances_, lengths + LiteralCodes, DistanceCodes, CodeKind::Fixed);
        return codes();
    }

    bool dynamic() {
        uint32_t literalCount = 0, distanceCount = 0, lengthCount = 0;
        if (!bits(5, literalCount) || !bits(5, distanceCount) || !bits(4, lengthCount)) return false;
        literalCount += 257;
        distanceCount += 1;
        lengthCount += 4;
        // Five bits can declare up to 288 literal and 32 distance codes; this bound also keeps the
        // lengths array below large enough.
        if (literalCount > 286 || distanceCount > DistanceCodes) return false;
        uint8_t lengthLengths[19] = {};
        for (uint32_t i = 0; i < lengthCount; ++i) {
            uint32_t value = 0;
            if (!bits(3, value)) return false;
            lengthLengths[CodeLengthOrder[i]] = static_cast<uint8_t>(value);
        }
        Huffman lengthCode;
        if (!build(lengthCode, lengthLengths, 19, CodeKind::Lengths)) return false;

        uint8_t lengths[286 + DistanceCodes] = {};
        // Both sets of lengths are sent as one sequence, so a repeat may run from the literal
        // lengths into the distance lengths.
        const uint32_t total = literalCount + distanceCount;
        uint32_t index = 0;
        while (index < total) {
            int value = 0;
            if (!symbol(lengthCode, value)) return false;
            if (value < 16) {
                lengths[index++] = static_cast<uint8_t>(value);
                continue;
            }
            uint8_t repeated = 0;
            uint32_t times = 0;
            if (value == 16) {
                // Symbol 16 repeats the previous length, so it cannot come first.
                if (index == 0) return false;
                repeated = lengths[index - 1];
                if (!bits(2, times)) return false;
                times += 3;
            } else if (value == 17) {
                if (!bits(3, times)) return false;
                times += 3;
            } else {
                if (!bits(7, times)) return false;
                times += 11;
            }
            // Refuses a repeat that would run past the declared lengths, and so past the array.
            if (index + times > total) return false;
            while (times-- > 0) lengths[index++] = repeated;
        }
        // Without a code for it, the block could never signal its end.
        if (lengths[EndOfBlock] == 0) return false;
        if (!build(literals_, lengths, static_cast<int>(literalCount), CodeKind::Literals)) return false;
        if (!build(distances_, lengths + literalCount, static_cast<int>(distanceCount), CodeKind::Distances))
            return false;
        return codes();
    }

    // The byte distance back from the next one written, from the output or the history.
    bool copy(size_t distance, size_t length) {
        // History counts back from its end, and only its last MaxDistance bytes can be reached.
        const size_t usableHistory = historySize_ < RawInflate::MaxDistance ? historySize_ : RawInflate::MaxDistance;
        if (distance > written_ + usableHistory) return false;
        for (size_t i = 0; i < length && written_ < outSize_; ++i) {
            // With 10 bytes of history, 2 written and distance 5, this reads history_[7], then
            // history_[8] and history_[9], then out_[0]. Going byte by byte also lets a copy read
            // what it has just written: distance 1 repeats the last byte.
            const BYTE value = distance <= written_ ? out_[written_ - distance]
                                                    : history_[historySize_ - (distance - written_)];
            put(value);
        }
        return true;
    }

    bool codes() {
        while (written_ < outSize_) {
            int value = 0;
            if (!symbol(literals_, value)) return false;
            if (value < 256) {
                put(static_cast<BYTE>(value));
                continue;
            }
            if (value == EndOfBlock) return true;
            value -= 257;
            // Only symbols 286 and 287 of the fixed code get here with 29 or more.
            if (value >= 29) return false;
            uint32_t extra = 0;
            if (!bits(LengthExtra[value], extra)) return false;
            const size_t length = LengthBase[value] + extra;
            int distanceSymbol = 0;
            if (!symbol(distances_, distanceSymbol) || distanceSymbol >= DistanceCodes) return false;
            if (!bits(DistanceExtra[distanceSymbol], extra)) return false;
            if (!copy(DistanceBase[distanceSymbol] + extra, length)) return false;
        }
        return true;
    }

    const BYTE* in_;
    size_t inSize_;
    // Next byte to load; bits already taken from earlier bytes wait in bitBuffer_, the next one
    // lowest.
    size_t at_ = 0;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    const BYTE* history_;
    size_t historySize_;
    BYTE* out_;
    size_t outSize_;
    size_t written_ = 0;
    Huffman literals_;
    Huffman distances_;
};

}  // namespace

bool RawInflate::decode(const BYTE* in, size_t inSize, const BYTE* history, size_t historySize, BYTE* out,
                        size_t outSize, size_t* produced) {
    if (produced != nullptr) *produced = 0;
    if ((in == nullptr && inSize > 0) || (out == nullptr && outSize > 0) || (history == nullptr && historySize > 0))
        return false;
    Decoder decoder(in, inSize, history, historySize, out, outSize);
    const bool ok = decoder.run();
    // Set on failure too, to the bytes written before it. Success may also produce fewer than
    // outSize bytes, when the final block ends early, so callers needing an exact size must
    // compare.
    if (produced != nullptr) *produced = decoder.written();
    return ok;
}

}  // namespace zarnith
