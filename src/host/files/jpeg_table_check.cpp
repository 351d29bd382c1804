#include "host/files/jpeg_table_check.h"

#include <cstdint>

namespace zarnith {

namespace {

constexpr unsigned NoMarker = 0xFF;  // the decoder's name for "a byte that is not FF"
constexpr unsigned StartOfImage = 0xD8;
constexpr unsigned EndOfImage = 0xD9;
constexpr unsigned StartOfScan = 0xDA;
constexpr unsigned NumberOfLines = 0xDC;
constexpr unsigned RestartInterval = 0xDD;
constexpr unsigned QuantisationTables = 0xDB;
constexpr unsigned HuffmanTables = 0xC4;

bool isFrame(unsigned marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }
bool isRestart(unsigned marker) { return marker >= 0xD0 && marker <= 0xD7; }
bool isApplicationOrComment(unsigned marker) { return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE; }

const char* const Refused = "damaged JPEG structure";
const char* const TooManyCodes = "a JPEG Huffman table claims more than 256 codes";
const char* const UndefinedHuffman = "a JPEG scan uses a Huffman table the file does not define before it";
const char* const UndefinedQuantisation = "a JPEG frame uses a quantisation table the file does not define";
const char* const Truncated = "the JPEG ends before its end-of-image marker";

// Wherever FF C4 stands, the decoder may take it for a Huffman table segment (it skips stray
// bytes to find markers), so every such place is checked the way the decoder would read it:
// the segment's tables one after another, each with at most 256 codes. This holds whatever
// the walk below makes of the file. In a real JPEG the pair only ever starts such a segment
// (compressed data stuffs every FF with 00).
bool huffmanCountsFit(const BYTE* data, size_t size) {
    for (size_t at = 0; at + 4 <= size; ++at) {
        if (data[at] != 0xFF || data[at + 1] != HuffmanTables) continue;
        long left = (static_cast<long>(data[at + 2]) << 8 | data[at + 3]) - 2;
        size_t table = at + 4;
        // Past the end of the file the decoder reads zeros.
        while (left > 0 && table + 1 < size) {
            long codes = 0;
            for (size_t i = 1; i <= 16 && table + i < size; ++i) codes += data[table + i];
            if (codes > 256) return false;
            left -= 17 + codes;
            table += 17 + static_cast<size_t>(codes);
        }
    }
    return true;
}

class Walk {
public:
    Walk(const BYTE* data, size_t size) : data_(data), size_(size) {}

    const char* run();

private:
    struct Component {
        unsigned id = 0;
        unsigned quantisation = 0;
    };

    // The decoder's reads; reading past the end sets `pastEnd_` (the decoder would see zeros
    // there and fail later, so the walk refuses).
    unsigned byte() {
        if (at_ >= size_) {
            pastEnd_ = true;
            return 0;
        }
        return data_[at_++];
    }
    unsigned word() {
        const unsigned high = byte();
        return high << 8 | byte();
    }
    bool skip(size_t count) {
        if (count > size_ - at_) {
            pastEnd_ = true;
            return false;
        }
        at_ += count;
        return true;
    }
    // The next marker: FF, any further FF, then the marker byte; NoMarker when the next byte
    // is not FF (it is consumed, as the decoder consumes it).
    unsigned marker() {
        unsigned value = byte();
        if (value != 0xFF) return NoMarker;
        while (value == 0xFF && !pastEnd_) value = byte();
        return value;
    }

    // Tables, restart interval, application data and comments; false where the decoder fails.
    const char* segment(unsigned marker);
    const char* frame(unsigned marker);
    const char* scan();
    // Past the compressed data of a scan to the marker that ends it.
    const char* compressedData(unsigned& next);

    const BYTE* data_;
    size_t size_;
    size_t at_ = 0;
    bool pastEnd_ = false;

    bool huffmanDefined_[2][4] = {};  // DC, AC
    bool quantisationDefined_[4] = {};
    bool progressive_ = false;
    unsigned height_ = 0;
    unsigned componentCount_ = 0;
    Component components_[4];
};

const char* Walk::segment(unsigned marker) {
    if (marker == RestartInterval) {
        if (word() != 4) return Refused;
        word();
        return pastEnd_ ? Truncated : nullptr;
    }
    if (marker == QuantisationTables) {
        long left = static_cast<long>(word()) - 2;
        while (left > 0) {
            const unsigned header = byte();
            const unsigned precision = header >> 4;
            const unsigned table = header & 15;
            if (precision > 1 || table > 3) return Refused;
            if (!skip(precision != 0 ? 128 : 64)) return Truncated;
            quantisationDefined_[table] = true;
            left -= precision != 0 ? 129 : 65;
        }
        if (pastEnd_) return Truncated;
        return left == 0 ? nullptr : Refused;
    }
    if (marker == HuffmanTables) {
        long left = static_cast<long>(word()) - 2;
        while (left > 0) {
            const unsigned header = byte();
            const unsigned kind = header >> 4;
            const unsigned table = header & 15;
            if (kind > 1 || table > 3) return Refused;
            long codes = 0;
            for (int i = 0; i < 16; ++i) codes += byte();
            if (codes > 256) return TooManyCodes;
            if (!skip(static_cast<size_t>(codes))) return Truncated;
            huffmanDefined_[kind][table] = true;
            left -= 17 + codes;
        }
        if (pastEnd_) return Truncated;
        return left == 0 ? nullptr : Refused;
    }
    if (isApplicationOrComment(marker)) {
        const unsigned length = word();
        if (length < 2) return Refused;
        if (!skip(length - 2)) return Truncated;
        return nullptr;
    }
    return Refused;
}

const char* Walk::frame(unsigned marker) {
    progressive_ = marker == 0xC2;
    const unsigned length = word();
    if (length < 11 || byte() != 8) return Refused;
    height_ = word();
    const unsigned width = word();
    componentCount_ = byte();
    if (pastEnd_) return Truncated;
    if (height_ == 0 || width == 0) return Refused;
    if (componentCount_ != 1 && componentCount_ != 3 && componentCount_ != 4) return Refused;
    if (length != 8 + 3 * componentCount_) return Refused;
    for (unsigned i = 0; i < componentCount_; ++i) {
        components_[i].id = byte();
        const unsigned sampling = byte();
        components_[i].quantisation = byte();
        if ((sampling >> 4) == 0 || (sampling >> 4) > 4 || (sampling & 15) == 0 || (sampling & 15) > 4) return Refused;
        if (components_[i].quantisation > 3) return Refused;
    }
    return pastEnd_ ? Truncated : nullptr;
}

const char* Walk::scan() {
    const unsigned length = word();
    const unsigned count = byte();
    if (count < 1 || count > 4 || count > componentCount_ || length != 6 + 2 * count) return Refused;
    unsigned dcTable[4] = {};
    unsigned acTable[4] = {};
    unsigned component[4] = {};
    for (unsigned i = 0; i < count; ++i) {
        const unsigned id = byte();
        const unsigned tables = byte();
        // The decoder takes the first component of the frame with that id.
        unsigned which = 0;
        while (which < componentCount_ && components_[which].id != id) ++which;
        if (which == componentCount_) return Refused;
        dcTable[i] = tables >> 4;
        acTable[i] = tables & 15;
        if (dcTable[i] > 3 || acTable[i] > 3) return Refused;
        component[i] = which;
    }
    const unsigned spectralStart = byte();
    const unsigned spectralEnd = byte();
    const unsigned approximation = byte();
    if (pastEnd_) return Truncated;
    const unsigned high = approximation >> 4;
    const unsigned low = approximation & 15;
    if (progressive_) {
        if (spectralStart > 63 || spectralEnd > 63 || spectralStart > spectralEnd || high > 13 || low > 13)
            return Refused;
    } else if (spectralStart != 0 || high != 0 || low != 0) {
        return Refused;
    }

    for (unsigned i = 0; i < count; ++i) {
        if (!progressive_) {
            // Every block of a sequential scan is decoded with both tables and dequantised.
            if (!huffmanDefined_[0][dcTable[i]] || !huffmanDefined_[1][acTable[i]]) return UndefinedHuffman;
            if (!quantisationDefined_[components_[component[i]].quantisation]) return UndefinedQuantisation;
        } else if (spectralStart == 0) {
            // A first DC scan decodes with the DC table; a refinement reads plain bits.
            if (high == 0 && !huffmanDefined_[0][dcTable[i]]) return UndefinedHuffman;
        } else if (!huffmanDefined_[1][acTable[i]]) {
            return UndefinedHuffman;
        }
    }
    return nullptr;
}

const char* Walk::compressedData(unsigned& next) {
    for (;;) {
        if (at_ >= size_) return Truncated;
        if (data_[at_++] != 0xFF) continue;
        while (at_ < size_ && data_[at_] == 0xFF) ++at_;
        if (at_ >= size_) return Truncated;
        const unsigned value = data_[at_++];
        // A stuffed zero is data; a restart marker resets the decoder inside the same scan.
        if (value == 0 || isRestart(value)) continue;
        next = value;
        return nullptr;
    }
}

const char* Walk::run() {
    if (marker() != StartOfImage || pastEnd_) return nullptr;  // not taken for a JPEG

    // Up to the frame header; stray bytes after a segment are skipped there.
    unsigned next = marker();
    while (!isFrame(next)) {
        if (pastEnd_) return Truncated;
        if (const char* wrong = segment(next)) return wrong;
        next = marker();
        while (next == NoMarker) {
            if (at_ >= size_) return Truncated;
            next = marker();
        }
    }
    if (pastEnd_) return Truncated;
    if (const char* wrong = frame(next)) return wrong;

    next = marker();
    while (next != EndOfImage) {
        if (pastEnd_) return Truncated;
        if (next == StartOfScan) {
            if (const char* wrong = scan()) return wrong;
            if (const char* wrong = compressedData(next)) return wrong;
            continue;
        }
        if (next == NumberOfLines) {
            if (word() != 4 || word() != height_) return Refused;
        } else if (const char* wrong = segment(next)) {
            return wrong;
        }
        next = marker();
    }
    if (pastEnd_) return Truncated;
    // A progressive image is dequantised at its end, every component with its table.
    if (progressive_)
        for (unsigned i = 0; i < componentCount_; ++i)
            if (!quantisationDefined_[components_[i].quantisation]) return UndefinedQuantisation;
    return nullptr;
}

}  // namespace

const char* JpegTableCheck::problem(const BYTE* data, size_t size) {
    if (data == nullptr || size == 0 || data[0] != 0xFF) return nullptr;
    if (!huffmanCountsFit(data, size)) return TooManyCodes;
    return Walk(data, size).run();
}

}  // namespace zarnith
