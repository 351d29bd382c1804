/*
 * Turns a file name into a decoded mesh or picture. Both entry points go through readFile, which
 * has the name checked by resolve, opens it through DataFile and loads the whole file into memory
 * before a format reader sees a byte. Outputs are emptied first, so a failed load leaves nothing
 * from an earlier call. Failures reported here carry a reason for the player; a failed open or
 * read only returns its code.
 */
#include "host/files/file_asset_reader.h"

#include <cstdio>
#include <new>

#include "host/files/dds_reader.h"
#include "host/files/image_reader.h"
#include "host/files/x_mesh_reader.h"

namespace zarnith {

// When the name is refused for where it points, path still holds the rewritten name, so callers
// must go by the result.
bool FileAssetReader::resolve(const char* fileName, std::string& path) {
    path.clear();
    if (fileName == nullptr || fileName[0] == '\0') return false;
    path = fileName;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path[0] == '/') return false;
    // Whole parts are compared, so "a/../b" is refused while "a..b/c" passes. A trailing slash
    // leaves start equal to the size, which compare still accepts; beyond that it would throw,
    // hence the loop's bound.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

HRESULT FileAssetReader::readFile(const char* fileName, std::vector<BYTE>& bytes) {
    bytes.clear();
    std::string path;
    if (!resolve(fileName, path)) {
        if (fileName != nullptr && fileName[0] != '\0')
            reportRefusedDataFile(fileName, "its name points outside the data folder");
        return E_FAIL;
    }
    DataFile file;
    if (FAILED(file.open(path.c_str()))) return E_FAIL;
    try {
        bytes.resize(static_cast<size_t>(file.size()));
    } catch (const std::bad_alloc&) {
        reportRefusedDataFile(fileName, "there is not enough memory to read it");
        return E_OUTOFMEMORY;
    }
    const HRESULT result = file.read(0, bytes.data(), bytes.size());
    // Drops whatever a failed read may have left in the buffer.
    if (FAILED(result)) bytes.clear();
    return result;
}

namespace {

// A reader's failure for the player: what kind of file it should have been.
void reportUnreadable(const char* fileName, HRESULT result, const char* kind, const char* detail) {
    char reason[256];
    if (result == E_OUTOFMEMORY)
        std::snprintf(reason, sizeof reason, "there is not enough memory to decode it");
    else if (detail != nullptr)
        std::snprintf(reason, sizeof reason, "it is not %s the game can read (%s)", kind, detail);
    else
        std::snprintf(reason, sizeof reason, "it is not %s the game can read", kind);
    reportRefusedDataFile(fileName, reason);
}

}  // namespace

HRESULT FileAssetReader::readMesh(const char* fileName, DecodedMesh& mesh) {
    mesh = DecodedMesh{};
    std::vector<BYTE> bytes;
    HRESULT hr = readFile(fileName, bytes);
    if (FAILED(hr)) return hr;
    hr = XMeshReader::read(bytes.data(), bytes.size(), mesh);
    if (FAILED(hr)) reportUnreadable(fileName, hr, "a .x mesh", nullptr);
    return hr;
}

HRESULT FileAssetReader::readImage(const char* fileName, DecodedImage& image) {
    image = DecodedImage{};
    std::vector<BYTE> bytes;
    HRESULT hr = readFile(fileName, bytes);
    if (FAILED(hr)) return hr;
    // Once recognised as DDS, a file that fails to decode is not tried as another kind of picture.
    if (DdsReader::recognises(bytes.data(), bytes.size())) {
        hr = DdsReader::read(bytes.data(), bytes.size(), image);
        if (FAILED(hr)) reportUnreadable(fileName, hr, "a DDS texture", nullptr);
        return hr;
    }
    const char* detail = nullptr;
    hr = ImageReader::read(bytes.data(), bytes.size(), image, &detail);
    if (FAILED(hr)) reportUnreadable(fileName, hr, "a PNG, JPEG, BMP or TGA picture", detail);
    return hr;
}

}  // namespace zarnith
