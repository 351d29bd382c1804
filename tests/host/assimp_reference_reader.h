// The game's former .x reader, through the Open Asset Import Library, and a comparison of
// its meshes with those of the game's own reader. Both stay only while the library does.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/asset_reader.h"

namespace zarnith {

class AssimpReferenceReader {
public:
    // For well-formed files only: it has none of the checks of the game's reader.
    static HRESULT read(const BYTE* data, size_t size, DecodedMesh& mesh);
};

// Both readers give the file the same mesh: vertex format, vertices, indices, attribute
// table and materials. Floats may differ by two units in the last place, since the
// library's number parser is not correctly rounded and it gives v as 1 - (1 - v).
void expectSameThroughBothReaders(const std::vector<BYTE>& file, const char* name);

}  // namespace zarnith
