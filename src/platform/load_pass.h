// A loading pass: while one is open, the loaders decode each mesh once and hand the same
// triangles to every mesh made from it, and likewise the pixels of every picture a mesh of the
// pass names as a material's texture (the pictures that several objects load: shared meshes,
// a texture of several materials); each load still makes its own device resource, as the game
// asks. A picture no mesh of the pass names is loaded once and not kept: once its texture has
// its pixels the driver holds them, and a decoded copy would only add to the memory the pass
// takes at its end. A large picture goes as soon as every material that named it so far has
// been loaded; small ones stay to the end of the pass, since a mesh loaded again later (one
// shared by several objects) names them once more. Closing the last open pass frees the rest.
#pragma once

#include <cstddef>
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
    // Kept for the rest of the pass (nothing is kept without an open pass, and a picture only
    // when a kept mesh names it); returns the kept copy, or nullptr when none is kept.
    static const DecodedImage* keep(const std::string& fileName, DecodedImage&& image);
    static const DecodedMesh* keep(const std::string& fileName, DecodedMesh&& mesh);
    // A load of fileName is done with the picture the pass handed it.
    static void imageUsed(const std::string& fileName);

    // Decoded pictures up to this size stay for the whole pass once kept.
    static constexpr size_t SmallPictureBytes = 512 * 1024;
};

}  // namespace zarnith
