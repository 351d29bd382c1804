// What the packaged stb_image JPEG decoder does not check itself: that every table a scan or
// a frame uses was defined before it, and that no Huffman table claims more codes than its
// arrays hold. An undefined table is read as uninitialised memory (and its garbage becomes
// an index far outside the table); too many codes write past the table.
//
// The check walks the file marker by marker exactly as the decoder does (version 2.27):
// stray bytes between segments are skipped only before the frame header, compressed data
// runs to the first marker that is not a restart marker, reading past the end of the file
// gives zeros (which always ends in the decoder's failure, so such files are refused here).
// Where the walk cannot tell what the decoder would do, it refuses.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace zarnith {

class JpegTableCheck {
public:
    // Null when the bytes are no JPEG (the decoder would not take them for one) or a JPEG
    // whose tables are all defined where used; otherwise what is wrong, for the player.
    static const char* problem(const BYTE* data, size_t size);
};

}  // namespace zarnith
