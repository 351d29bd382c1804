#include "host/files/file_asset_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "host/files/dds_reader.h"
#include "host/files/image_reader.h"
#include "host/files/x_mesh_reader.h"

namespace zarnith {

bool FileAssetReader::resolve(const char* fileName, std::string& path) {
    path.clear();
    if (fileName == nullptr || fileName[0] == '\0') return false;
    path = fileName;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path[0] == '/') return false;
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
    if (!resolve(fileName, path)) return E_FAIL;
    // Non-blocking, so that a pipe of that name cannot stall the game.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return E_FAIL;
    struct stat info {};
    HRESULT result = S_OK;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > MaxFileSize)
        result = E_FAIL;
    if (SUCCEEDED(result)) {
        try {
            bytes.resize(static_cast<size_t>(info.st_size));
        } catch (const std::bad_alloc&) {
            result = E_OUTOFMEMORY;
        }
    }
    size_t done = 0;
    while (SUCCEEDED(result) && done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) result = E_FAIL;  // the file shrank or cannot be read
        else done += static_cast<size_t>(got);
    }
    ::close(fd);
    if (FAILED(result)) bytes.clear();
    return result;
}

HRESULT FileAssetReader::readMesh(const char* fileName, DecodedMesh& mesh) {
    mesh = DecodedMesh{};
    std::vector<BYTE> bytes;
    const HRESULT hr = readFile(fileName, bytes);
    if (FAILED(hr)) return hr;
    return XMeshReader::read(bytes.data(), bytes.size(), mesh);
}

HRESULT FileAssetReader::readImage(const char* fileName, DecodedImage& image) {
    image = DecodedImage{};
    std::vector<BYTE> bytes;
    const HRESULT hr = readFile(fileName, bytes);
    if (FAILED(hr)) return hr;
    if (DdsReader::recognises(bytes.data(), bytes.size())) return DdsReader::read(bytes.data(), bytes.size(), image);
    return ImageReader::read(bytes.data(), bytes.size(), image);
}

}  // namespace zarnith
