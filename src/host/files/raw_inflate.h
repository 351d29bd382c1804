// A decoder of raw deflate data (no zlib or gzip wrapper) for builds without zlib: the
// browser's. It reads the compressed blocks of .x files, which may refer back into what the
// previous blocks unpacked to, so a decode can start with such a history.
#pragma once

#include "platform/win_types.h"

#include <cstddef>

namespace zarnith {

class RawInflate {
public:
    // Deflate refers back at most this far.
    static constexpr size_t MaxDistance = 32768;

    // Decodes the stream in[0..inSize) into out, stopping when out is full or the last block
    // ends; history (historySize bytes, at most MaxDistance are used) is what came before, as a
    // preset dictionary. *produced gets the bytes written. False for damaged data: a bad block
    // type, an impossible code set, a distance before the history, or a stream that ends
    // before out is full and before its last block does.
    static bool decode(const BYTE* in, size_t inSize, const BYTE* history, size_t historySize, BYTE* out,
                       size_t outSize, size_t* produced);
};

}  // namespace zarnith
