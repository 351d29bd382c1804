// The host's reader service: opens the files the loaders name, relative to the working
// directory, and hands their bytes to the .x, DDS and picture readers. A file that is there
// but cannot be used is told to the installed host with the reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/asset_reader.h"
#include "platform/data_file.h"

namespace zarnith {

class FileAssetReader final : public AssetReader {
public:
    // Largest file read at all.
    static constexpr size_t MaxFileSize = DataFile::MaxSize;

    HRESULT readMesh(const char* fileName, DecodedMesh& mesh) override;
    // DDS files are told by their magic, whatever their name; anything else goes to the
    // picture reader.
    HRESULT readImage(const char* fileName, DecodedImage& image) override;

    // The path a name stands for: backslashes read as folder separators (names inside
    // mesh files often come from Windows tools). Names that would leave the working
    // directory (absolute, or with a ".." part) and empty names give false.
    static bool resolve(const char* fileName, std::string& path);
    // The whole of a regular file of at most MaxFileSize bytes, opened as every data file
    // is (DataFile); E_FAIL otherwise (missing, unreadable, a folder, a device or a pipe,
    // too large, or a name that leaves the working directory).
    static HRESULT readFile(const char* fileName, std::vector<BYTE>& bytes);
};

}  // namespace zarnith
