#include "host/files/x_file_unpacker.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace zarnith {

namespace {

// MSZIP blocks unpack to at most 32 KiB and may refer back into the previous 32 KiB.
constexpr size_t MaxBlock = 32768;

uint16_t word16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t word32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool isDigit(BYTE c) { return c >= '0' && c <= '9'; }

}  // namespace

bool XFileUnpacker::open(const BYTE* data, size_t size, XPlainForm& form) {
    form = XPlainForm{};
    constexpr size_t HeaderSize = XPlainForm::HeaderSize;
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

    form.binary_ = binary || zipBinary;
    form.doubles_ = doubles;
    if (text || binary) {
        form.external_ = data + HeaderSize;
        form.size_ = size - HeaderSize;
        return true;
    }
    if (!unpack(data, size, form.unpacked_)) {
        form = XPlainForm{};
        return false;
    }
    form.size_ = form.unpacked_.size() - HeaderSize;
    return true;
}

// After the header: the size of the whole unpacked file (header included) in 32 bits,
// then blocks of (unpacked size, packed size, "CK", raw deflate data), each size 16 bits
// and the packed size counting the "CK".
bool XFileUnpacker::unpack(const BYTE* data, size_t size, std::vector<BYTE>& plain) {
    constexpr size_t HeaderSize = XPlainForm::HeaderSize;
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
        if (unpacked == 0 || unpacked > MaxBlock || packed < 2 || packed > size - at || data[at] != 'C' ||
            data[at + 1] != 'K' || plain.size() + unpacked > total) {
            ok = false;
            break;
        }
        ok = inflateReset(&stream) == Z_OK;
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

}  // namespace zarnith
