// The generated data set through the game's own loaders on the headless host's readers and a
// recording device: every mesh with the subsets its user draws, every texture a mesh names,
// every picture the game opens by name at its own size, and the cube map.
#include "assetgen/data_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assetgen/asset_store.h"
#include "assetgen/data_manifest.h"
#include "assetgen/decoded_image.h"
#include "host/headless/headless_host.h"
#include "host/recording/recording_device.h"
#include "host/recording_test_device.h"
#include "platform/d3dx.h"

namespace zarnith::assetgen {
namespace {

namespace fs = std::filesystem;

// The data set is generated once, on disk, and the tests share it; each test gets its own host and
// device. The tests run with the data folder as the current directory, because the loaders are
// given bare file names.
class GameReadersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps two test processes running at once out of each other's folder; the
        // removal below clears what an earlier process with the same id left.
        folder_ = new fs::path(fs::temp_directory_path() / ("zarnith-readers-test-" + std::to_string(::getpid())));
        fs::remove_all(*folder_);
        AssetStore store;
        std::string error;
        ASSERT_TRUE(DataSet::generate(store, ZARNITH_FONT_DIR, error)) << error;
        AssetStore::Summary summary;
        ASSERT_TRUE(store.commit(folder_->string(), summary, error)) << error;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }
    void SetUp() override {
        // The current directory belongs to the whole process, so the old one is kept for TearDown
        // to put back.
        previous_ = fs::current_path();
        fs::current_path(*folder_);
        host_.install();
        ASSERT_EQ(test::makeRecordingTestDevice(640, 480, &device_), S_OK);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, and then there may be no device.
        // The count is taken before Release, while the device can still be asked; a texture that a
        // test did not release shows up here.
        if (device_ != nullptr) {
            EXPECT_EQ(device_->liveResourceCount(), 0u);
            device_->Release();
        }
        host_.uninstall();
        fs::current_path(previous_);
    }

    static fs::path* folder_;
    HeadlessHost host_;
    RecordingDevice* device_ = nullptr;
    fs::path previous_;
};

fs::path* GameReadersTest::folder_ = nullptr;

struct MeshUse {
    const char* file;
    // The number expected both of materials and of attribute ranges.
    DWORD subsets;
};

// What each mesh's user draws: the cockpit's eleven roles, the explosion's fireball and
// shockwave, the six sky faces, and so on.
const MeshUse MeshUses[] = {
    {"cockpit.x", 11}, {"explosion.x", 2}, {"skybox.x", 6},   {"ship.x", 1},       {"flare.x", 1},
    {"flare2.x", 1},   {"targt.x", 1},     {"targ2.x", 1},    {"radar.x", 1},      {"ShipHealth.x", 1},
    {"textasset.x", 1}, {"black.x", 1},    {"black2.x", 1},   {"photo.x", 1},      {"debris.x", 1},
    {"asteroid1.x", 1}, {"asteroid2.x", 1}, {"asteroid3.x", 1}, {"asteroid4.x", 1}, {"marsship.x", 2},
    {"satellite.x", 3}, {"station.x", 5},
};

TEST_F(GameReadersTest, EveryMeshLoadsWithItsSubsetsAndTextures) {
    // A mesh added to MeshFiles without a row in the table fails here.
    EXPECT_EQ(std::size(MeshUses), MeshFiles.size());
    for (const MeshUse& use : MeshUses) {
        SCOPED_TRACE(use.file);
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        ASSERT_EQ(D3DXLoadMeshFromX(use.file, 0, device_, nullptr, &materials, &count, &mesh), S_OK);
        EXPECT_EQ(count, use.subsets);
        EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        // Every subset is one run of faces, and together they cover the mesh.
        DWORD entries = 0;
        // With no table the call gives just the number of entries, which sizes the vector for the
        // second call.
        ASSERT_EQ(mesh->GetAttributeTable(nullptr, &entries), S_OK);
        EXPECT_EQ(entries, use.subsets);
        std::vector<D3DXATTRIBUTERANGE> table(entries);
        ASSERT_EQ(mesh->GetAttributeTable(table.data(), &entries), S_OK);
        DWORD faces = 0;
        for (DWORD i = 0; i < entries; ++i) {
            EXPECT_EQ(table[i].AttribId, i);
            // faces is the running total: if the first range holds 10 faces, the second must start
            // at 10, so a gap or an overlap fails.
            EXPECT_EQ(table[i].FaceStart, faces);
            EXPECT_GT(table[i].FaceCount, 0u);
            faces += table[i].FaceCount;
        }
        EXPECT_EQ(faces, mesh->GetNumFaces());

        const D3DXMATERIAL* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
        for (DWORD i = 0; i < count; ++i) {
            // A material without a texture has a null name and nothing to load.
            if (records[i].pTextureFilename == nullptr) continue;
            SCOPED_TRACE(records[i].pTextureFilename);
            IDirect3DTexture8* texture = nullptr;
            ASSERT_EQ(D3DXCreateTextureFromFileA(device_, records[i].pTextureFilename, &texture), S_OK);
            texture->Release();
        }
        // The file names point into this buffer, so it is released after the loop that reads them.
        materials->Release();
        mesh->Release();
    }
}

TEST_F(GameReadersTest, EveryPictureLoadsAtItsOwnSize) {
    std::vector<std::string> names(MessageImageFiles.begin(), MessageImageFiles.end());
    for (std::string_view name : NamedImageFiles)
        if (name.ends_with(".png") || name.ends_with(".jpg")) names.emplace_back(name);
    for (int i = 1; i <= ExplosionFrameCount; ++i) names.push_back("explosion" + std::to_string(i) + ".jpg");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // stb_image reads the file directly and gives the true size. A loader that rounded up to
        // powers of two would return 512 for a width of 300 and fail.
        const test::DecodedImage reference = test::decodeImageFile(name);
        ASSERT_TRUE(reference.ok());
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileA(device_, name.c_str(), &texture), S_OK);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Width, static_cast<UINT>(reference.width));
        EXPECT_EQ(desc.Height, static_cast<UINT>(reference.height));
        texture->Release();
    }

    // The font sheet as the bitmap font loads it: 16 x 16 whole cells.
    IDirect3DTexture8* font = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, "font.png", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &font),
              S_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(font->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(font->GetLevelCount(), 1u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // A width of 256 gives 16-pixel cells; 250 would leave a remainder of 10, and cells would fall
    // between texels.
    EXPECT_EQ(desc.Width % 16, 0u);
    EXPECT_EQ(desc.Height % 16, 0u);
    font->Release();
}

TEST_F(GameReadersTest, TheCubeMapLoadsWithSixFaces) {
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileA(device_, "cubemap.dds", &cube), S_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(cube->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // Halving 256 down to 1 takes eight steps, which with the full size makes nine levels.
    EXPECT_EQ(cube->GetLevelCount(), 9u);
    cube->Release();
}

}  // namespace
}  // namespace zarnith::assetgen
