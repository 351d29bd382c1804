// Looks over a .x file before the mesh library parses it: checks the header, unpacks the
// compressed forms (MSZIP blocks) into the plain text or binary form, and walks the plain
// form's tokens so that no declared count or index exceeds what the file could hold, the
// objects made of counts and arrays (meshes, their normals, texture coordinates, materials,
// colours, wraps, animation keys) hold exactly the values their layout asks for, and frames
// nest only so deep. The parser then never sees a count that would make it allocate more than
// the file justifies.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win_types.h"

namespace zarnith {

class XFileScanner {
public:
    // Largest plain form accepted (also the cap on what a compressed file unpacks to).
    static constexpr size_t MaxPlainSize = 64u << 20;
    // Deepest nesting of braces accepted.
    static constexpr int MaxDepth = 64;

    // On success plain holds the file in text or binary form ("txt " or "bin " in its
    // header) and the result is true; a malformed, hostile or oversized file gives false.
    // A number written without a decimal point counts as a count or index, so it may not
    // exceed the plain form's size.
    static bool prepare(const BYTE* data, size_t size, std::vector<BYTE>& plain);

private:
    static bool unpack(const BYTE* data, size_t size, std::vector<BYTE>& plain);
    static bool scanText(const BYTE* data, size_t size);
    static bool scanBinary(const BYTE* data, size_t size, bool doubles);
};

}  // namespace zarnith
