/*
 * Runs all the generators into one store and then compares the result with the manifest lists in
 * both directions, so a missing name and a surplus one both fail. The lists are flattened into one
 * vector of names that serves both checks.
 */
#include "assetgen/data_set.h"

#include "assetgen/data_manifest.h"
#include "assetgen/font_sheet.h"
#include "assetgen/mesh_set.h"
#include "assetgen/message_images.h"
#include "assetgen/music_composer.h"
#include "assetgen/sound_set.h"
#include "assetgen/text_painter.h"
#include "assetgen/texture_set.h"

namespace zarnith::assetgen {

std::vector<std::string> DataSet::expectedNames() {
    std::vector<std::string> names;
    // The arrays differ in length and therefore in type, so each is copied into a vector to let
    // one loop walk them all.
    for (auto list : {std::vector<std::string_view>(MeshFiles.begin(), MeshFiles.end()),
                      std::vector<std::string_view>(MessageImageFiles.begin(), MessageImageFiles.end()),
                      std::vector<std::string_view>(NamedImageFiles.begin(), NamedImageFiles.end()),
                      std::vector<std::string_view>(MeshTextureFiles.begin(), MeshTextureFiles.end()),
                      std::vector<std::string_view>(SoundFiles.begin(), SoundFiles.end())}) {
        for (std::string_view name : list) {
            names.emplace_back(name);
        }
    }
    for (int i = 1; i <= ExplosionFrameCount; ++i) {
        names.push_back("explosion" + std::to_string(i) + ".jpg");
    }
    return names;
}

bool DataSet::generate(AssetStore& store, const std::string& fontDir, std::string& error) {
    TextPainter text;
    // The fonts are opened before any generator runs, so a font failure leaves the store as it
    // was.
    if (!text.open(fontDir, error)) {
        return false;
    }
    MeshSet::generate(store);
    TextureSet::generate(store);
    MessageImages::generate(store, text);
    FontSheet::generate(store, text);
    SoundSet::generate(store);
    MusicComposer::generate(store);

    std::vector<std::string> expected = expectedNames();
    for (const std::string& name : expected) {
        if (!store.has(name)) {
            error = "the generator made no " + name;
            return false;
        }
    }
    // All expected names are present by now and none is listed twice, so a different count means
    // extra files. A duplicate added to the lists would also fail here.
    if (store.files().size() != expected.size()) {
        error = "the generator made files outside the data manifest";
        return false;
    }
    return true;
}

}  // namespace zarnith::assetgen
