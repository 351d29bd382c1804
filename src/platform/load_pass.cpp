/*
 * Holds decoded meshes and pictures in one store shared by all passes and empties it when the last
 * open pass closes. Keeping a mesh counts the pictures its materials name, and those counts decide
 * whether a picture is kept and when a large one is dropped. A mesh therefore has to be kept
 * before its pictures, and each finished picture load reported.
 */
#include "platform/load_pass.h"

#include <map>
#include <utility>

namespace zarnith {

namespace {

struct Kept {
    int depth = 0;
    std::map<std::string, DecodedImage> images;
    std::map<std::string, DecodedMesh> meshes;
    std::map<std::string, int> namings;  // materials of the kept meshes naming each picture
    std::map<std::string, int> uses;     // loads done with each kept picture
};

Kept& kept() {
    static Kept state;
    return state;
}

template <typename Value>
const Value* find(const std::map<std::string, Value>& values, const std::string& name) {
    const auto found = values.find(name);
    return found != values.end() ? &found->second : nullptr;
}

// With no pass open the value is not moved from, so the caller still has its data. Storing a name
// again replaces the value in place.
template <typename Value>
const Value* store(std::map<std::string, Value>& values, const std::string& name, Value&& value) {
    if (kept().depth == 0) return nullptr;
    return &values.insert_or_assign(name, std::move(value)).first->second;
}

}  // namespace

LoadPass::LoadPass() { ++kept().depth; }

LoadPass::~LoadPass() {
    if (--kept().depth > 0) return;
    kept().images.clear();
    kept().meshes.clear();
    kept().namings.clear();
    kept().uses.clear();
}

bool LoadPass::open() { return kept().depth > 0; }

const DecodedImage* LoadPass::image(const std::string& fileName) { return find(kept().images, fileName); }

const DecodedMesh* LoadPass::mesh(const std::string& fileName) { return find(kept().meshes, fileName); }

const DecodedImage* LoadPass::keep(const std::string& fileName, DecodedImage&& image) {
    if (kept().namings.count(fileName) == 0) return nullptr;
    return store(kept().images, fileName, std::move(image));
}

const DecodedMesh* LoadPass::keep(const std::string& fileName, DecodedMesh&& mesh) {
    const DecodedMesh* stored = store(kept().meshes, fileName, std::move(mesh));
    // Counted per material: a mesh with two materials using one picture adds 2.
    if (stored != nullptr)
        for (const DecodedMaterial& material : stored->materials)
            if (material.hasTexture) ++kept().namings[material.textureFileName];
    return stored;
}

void LoadPass::imageUsed(const std::string& fileName) {
    const auto image = kept().images.find(fileName);
    if (image == kept().images.end()) return;
    const int uses = ++kept().uses[fileName];
    size_t bytes = 0;
    for (const ImageLevel& level : image->second.levels) bytes += level.bytes.size();
    // A 1 MB picture named three times is erased at its third use, and pointers to it then dangle;
    // one of exactly 512 KB stays. Its naming count remains, so a later load can keep it again.
    if (bytes > SmallPictureBytes && uses >= kept().namings[fileName]) {
        kept().images.erase(image);
        kept().uses.erase(fileName);
    }
}

}  // namespace zarnith
