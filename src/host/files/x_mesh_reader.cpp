/*
 * Runs unpacking, parsing and building in turn, stopping at the first that fails, and turns
 * running out of memory into an error code.
 */
#include "host/files/x_mesh_reader.h"

#include <new>

#include "host/files/x_file_parser.h"
#include "host/files/x_file_unpacker.h"
#include "host/files/x_mesh_builder.h"

namespace zarnith {

HRESULT XMeshReader::read(const BYTE* data, size_t size, DecodedMesh& mesh) {
    mesh = DecodedMesh{};
    try {
        XPlainForm form;
        XFileContent content;
        // The builder may leave a partial mesh on failure, so it fills a local one.
        DecodedMesh decoded;
        if (!XFileUnpacker::open(data, size, form) || !XFileParser::parse(form, content) ||
            !XMeshBuilder::build(content, decoded))
            return D3DXERR_INVALIDDATA;
        mesh = std::move(decoded);
    } catch (const std::bad_alloc&) {
        mesh = DecodedMesh{};
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

}  // namespace zarnith
