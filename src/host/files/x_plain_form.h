// The plain form of a .x file, as the unpacker gives it to the scanner.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win_types.h"

namespace zarnith {

// The body of a .x file after its 16-byte header, in text or binary form. It points into the
// caller's bytes for a plain file and into its own copy for an unpacked one.
class XPlainForm {
public:
    const BYTE* body() const { return unpacked_.empty() ? external_ : unpacked_.data() + HeaderSize; }
    size_t size() const { return size_; }
    bool binary() const { return binary_; }
    // Whether binary float lists hold 64-bit values ("0064" in the header).
    bool doubles() const { return doubles_; }

    static constexpr size_t HeaderSize = 16;

private:
    friend class XFileUnpacker;
    const BYTE* external_ = nullptr;
    size_t size_ = 0;
    bool binary_ = false;
    bool doubles_ = false;
    std::vector<BYTE> unpacked_;  // the whole unpacked file, header included as its size counts it
};

}  // namespace zarnith
