// A loading pass: while one is open, the loaders decode each file once and hand the same
// decoded pixels or triangles to every texture or mesh made from it (each still its own
// device resource, as the game asks). Closing the last open pass frees what was kept.
#pragma once

#include <string>

#include "platform/asset_reader.h"

namespace zarnith {

class LoadPass {
public:
    LoadPass();
    ~LoadPass();
    LoadPass(const LoadPass&) = delete;
    LoadPass& operator=(const LoadPass&) = delete;

    static bool open();
    // What an earlier load of fileName in the open pass decoded, or nullptr.
    static const DecodedImage* image(const std::string& fileName);
    static const DecodedMesh* mesh(const std::string& fileName);
    // Kept for the rest of the pass (nothing is kept without an open pass); returns the
    // kept copy, or nullptr when none is kept.
    static const DecodedImage* keep(const std::string& fileName, DecodedImage&& image);
    static const DecodedMesh* keep(const std::string& fileName, DecodedMesh&& mesh);
};

}  // namespace zarnith
