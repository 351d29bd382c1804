// Opens a .x file: checks its header and gives the body in its plain form, text or binary
// tokens, unpacking the compressed forms (MSZIP blocks) on the way.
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
    std::vector<BYTE> unpacked_;  // header included, so that blocks can refer back from the start
};

class XFileUnpacker {
public:
    // Largest plain form accepted (also the cap on what a compressed file unpacks to).
    static constexpr size_t MaxPlainSize = 64u << 20;

    // False for a file that is not a .x file of version 3 in one of its four forms, or whose
    // compressed blocks are damaged or unpack to more than MaxPlainSize.
    static bool open(const BYTE* data, size_t size, XPlainForm& form);

private:
    static bool unpack(const BYTE* data, size_t size, std::vector<BYTE>& plain);
};

}  // namespace zarnith
