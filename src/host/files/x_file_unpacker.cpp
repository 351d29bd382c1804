#include "host/files/x_file_unpacker.h"

#include "host/files/raw_inflate.h"

#ifndef ZARNITH_WITHOUT_ZLIB
#include <zlib.h>
#endif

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

// Unpacks one block of raw deflate data into exactly outSize bytes, the block able to refer
// back into history. zlib where the build has it; the browser build's own decoder otherwise.
bool unpackBlock(const BYTE* in, size_t inSize, const BYTE* history, size_t historySize, BYTE* out, size_t outSize) {
#ifndef ZARNITH_WITHOUT_ZLIB
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    bool ok = historySize == 0 || inflateSetDictionary(&stream, history, static_cast<uInt>(historySize)) == Z_OK;
    if (ok) {
        stream.next_in = const_cast<Bytef*>(in);
        stream.avail_in = static_cast<uInt>(inSize);
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(outSize);
        const int status = inflate(&stream, Z_FINISH);
        const size_t produced = outSize - stream.avail_out;
        ok = (status == Z_STREAM_END || status == Z_BUF_ERROR || status == Z_OK) && produced == outSize;
    }
    inflateEnd(&stream);
    return ok;
#else
    size_t produced = 0;
    return RawInflate::decode(in, inSize, history, historySize, out, outSize, &produced) && produced == outSize;
#endif
}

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
        const size_t history = std::min(plain.size() - HeaderSize, MaxBlock);
        ok = unpackBlock(data + at + 2, packed - 2, plain.data() + plain.size() - history, history, block, unpacked);
        if (!ok) break;
        plain.insert(plain.end(), block, block + unpacked);
        at += packed;
    }
    return ok && plain.size() == total;
}

}  // namespace zarnith
