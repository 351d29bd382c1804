// Opens a .x file: checks its header and gives the body in its plain form, text or binary
// tokens, unpacking the compressed forms (MSZIP blocks) on the way.
#pragma once

#include <cstddef>
#include <vector>

#include "host/files/x_plain_form.h"
#include "platform/win_types.h"

namespace zarnith {

class XFileUnpacker {
public:
    // Largest plain form accepted (also the cap on what a compressed file unpacks to).
    static constexpr size_t MaxPlainSize = 64u << 20;

    // False for a file without a .x header ("xof ", version digits, one of the four forms,
    // 32- or 64-bit floats), larger than MaxPlainSize, or whose compressed blocks are damaged
    // or unpack to more than MaxPlainSize.
    static bool open(const BYTE* data, size_t size, XPlainForm& form);

private:
    static bool unpack(const BYTE* data, size_t size, std::vector<BYTE>& plain);
};

}  // namespace zarnith
