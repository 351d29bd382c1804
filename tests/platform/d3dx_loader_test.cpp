// The mesh, texture and cube-texture loaders on the headless host's readers and a recording
// device: what the device is given for files written here.
#include "platform/d3dx.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dds_fixture.h"
#include "host/headless/headless_host.h"
#include "host/recording/recording_device.h"
#include "host/recording_test_device.h"
#include "platform/load_pass.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// Runs the D3DX file loaders on small files written into a temporary folder and inspects the
// meshes, textures and buffers that come back. The fixture makes that folder the current
// directory, so a test writes a file and loads it by the same bare name. Every resource a test
// receives must be released before it ends, because TearDown expects the device to have none left.
// The last two tests rewrite files while a LoadPass is open: the colours that come back tell
// whether a load used kept data or read the file again.
const char* const MultiMaterial = R"(xof 0303txt 0032
Mesh quads {
 6;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 2.0;0.0;0.0;, 2.0;1.0;0.0;;
 3;
 3;0,1,2;, 3;0,2,3;, 4;1,4,5,2;;
 MeshMaterialList {
  3;
  3;
  2,0,2;;
  Material red { 1.0;0.0;0.0;0.5;; 12.5; 0.25;0.25;0.25;; 0.1;0.2;0.3;; TextureFilename { "hull_a.jpg"; } }
  Material unused { 0.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  Material blue { 0.0;0.0;1.0;1.0;; 4.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;; TextureFilename { "blue.png"; } }
 }
}
)";

// An uncompressed TGA, top row first, pixels given as 0xAARRGGBB.
std::vector<uint8_t> tga(int width, int height, bool alpha, const std::vector<uint32_t>& argb) {
    // Twelve bytes come before the size. Width and height then follow low byte first, so 512 is
    // written as 0x00, 0x02.
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.push_back(static_cast<uint8_t>(width));
    out.push_back(static_cast<uint8_t>(width >> 8));
    out.push_back(static_cast<uint8_t>(height));
    out.push_back(static_cast<uint8_t>(height >> 8));
    out.push_back(alpha ? 32 : 24);
    // 0x20 puts the first row at the top, so pixels are listed in the same order as pixels()
    // returns them; the low bits give the number of alpha bits.
    out.push_back(static_cast<uint8_t>(0x20 | (alpha ? 8 : 0)));
    // Each pixel goes out as blue, green, red and, with alpha, a fourth byte: 0x80FF0000 becomes
    // 00 00 FF 80. Without alpha the top byte of the value is dropped.
    for (uint32_t c : argb) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c >> 16));
        if (alpha) out.push_back(static_cast<uint8_t>(c >> 24));
    }
    return out;
}

// Sets the flags and an alpha mask in the top byte; the other fields keep the defaults of
// DdsPixelFormat.
test::DdsPixelFormat argbFormat() {
    test::DdsPixelFormat f;
    f.flags = 0x41;
    f.alpha = 0xFF000000;
    return f;
}

// Gives each test an empty current directory, an installed headless host and a 64 x 64 recording
// device, and undoes all three afterwards.
class D3dxFileLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        // A folder left by an earlier process with the same id is removed first.
        folder_ = fs::temp_directory_path() / ("zarnith-loader-test-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Must be read before the directory changes, or TearDown could not go back.
        previous_ = fs::current_path();
        fs::current_path(folder_);
        host_.install();
        ASSERT_EQ(test::makeRecordingTestDevice(64, 64, &device_), S_OK);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed assertion, and then there may be no
        // device.
        if (device_ != nullptr) {
            // Counted while the device is still held, since the device cannot be asked after its
            // Release.
            EXPECT_EQ(device_->liveResourceCount(), 0u) << "resources left behind";
            device_->Release();
        }
        host_.uninstall();
        // Leaves the folder before deleting it, so the process is not left in a directory that no
        // longer exists.
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    static void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk when write returns and can be loaded at once.
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // Writes the characters alone, with no terminating zero.
    static void write(const std::string& name, const std::string& text) {
        write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Level l of a texture as 32-bit values (the texture's format must be 32-bit).
    static std::vector<uint32_t> pixels(IDirect3DTexture8* texture, UINT level) {
        D3DSURFACE_DESC desc;
        // The ASSERT macros compile only in functions that return void, so this one uses EXPECT.
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), S_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        std::vector<uint32_t> out;
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                uint32_t v;
                // Rows are Pitch bytes apart, which may be more than Width * 4, so each row start
                // is computed from Pitch. Copying the four bytes makes no demand on their
                // alignment.
                std::memcpy(&v, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                out.push_back(v);
            }
        texture->UnlockRect(level);
        return out;
    }

    HeadlessHost host_;
    RecordingDevice* device_ = nullptr;
    fs::path folder_;
    fs::path previous_;
};

TEST_F(D3dxFileLoaderTest, MeshSubsetsAreMaterialIndicesIncludingAnUnusedOne) {
    write("multi.x", MultiMaterial);
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromX("multi.x", 0, device_, &adjacency, &materials, &count, &mesh), S_OK);
    ASSERT_EQ(count, 3u);
    // The file lists two triangles and one four-sided face, which is split in two: 1 + 1 + 2 = 4.
    EXPECT_EQ(mesh->GetNumFaces(), 4u);
    // The file has neither normals nor texture coordinates, so a vertex is a position only.
    EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ);

    // One run of faces per used subset, none for material 1.
    DWORD entries = 0;
    // The first call passes no table and only asks for the number of entries. The assertion on 2
    // then makes sure that the second call fits the array.
    ASSERT_EQ(mesh->GetAttributeTable(nullptr, &entries), S_OK);
    ASSERT_EQ(entries, 2u);
    D3DXATTRIBUTERANGE table[2];
    ASSERT_EQ(mesh->GetAttributeTable(table, &entries), S_OK);
    // The faces carry materials 2, 0, 2 in the file and are regrouped by material. Material 0 has
    // one triangle, at face 0; material 2 has the other triangle and the two halves of the quad,
    // so its run starts at face 1 and is 3 long.
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceStart, 0u);
    EXPECT_EQ(table[0].FaceCount, 1u);
    EXPECT_EQ(table[1].AttribId, 2u);
    EXPECT_EQ(table[1].FaceStart, 1u);
    EXPECT_EQ(table[1].FaceCount, 3u);

    // The records, then the names they point at, all inside the one buffer.
    const BYTE* begin = static_cast<const BYTE*>(materials->GetBufferPointer());
    const D3DXMATERIAL* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    // sizeof of a literal includes the terminating zero, so the names add 11 and 9 bytes. Material
    // 1 has no texture and adds nothing beyond its record.
    EXPECT_EQ(materials->GetBufferSize(), 3 * sizeof(D3DXMATERIAL) + sizeof("hull_a.jpg") + sizeof("blue.png"));
    ASSERT_NE(records[0].pTextureFilename, nullptr);
    EXPECT_STREQ(records[0].pTextureFilename, "hull_a.jpg");
    EXPECT_EQ(records[1].pTextureFilename, nullptr);
    EXPECT_STREQ(records[2].pTextureFilename, "blue.png");
    // The names have no release of their own: they must lie in the buffer, behind the three
    // records, and are valid only as long as it is.
    for (int i : {0, 2}) {
        const BYTE* name = reinterpret_cast<const BYTE*>(records[i].pTextureFilename);
        EXPECT_GE(name, begin + 3 * sizeof(D3DXMATERIAL));
        EXPECT_LT(name, begin + materials->GetBufferSize());
    }
    EXPECT_FLOAT_EQ(records[0].MatD3D.Diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(records[0].MatD3D.Power, 12.5f);
    EXPECT_FLOAT_EQ(records[1].MatD3D.Diffuse.g, 1.0f);
    // A .x material has no ambient colour. It is expected to stay zero, not to copy the diffuse
    // colour, whose blue is 1 here.
    EXPECT_EQ(records[2].MatD3D.Ambient.b, 0.0f);

    // Neighbours: every edge two faces share through their vertices, seen from both faces.
    // Faces of different subsets keep vertices of their own, so they are not neighbours.
    ASSERT_EQ(adjacency->GetBufferSize(), 4u * 3 * sizeof(DWORD));
    const DWORD* neighbours = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    int shared = 0;
    for (DWORD f = 0; f < 4; ++f)
        for (int e = 0; e < 3; ++e) {
            const DWORD n = neighbours[f * 3 + e];
            // 0xFFFFFFFF marks an edge with no neighbour; it has to be skipped before the value is
            // used as a face number.
            if (n == 0xFFFFFFFFu) continue;
            ++shared;
            ASSERT_LT(n, 4u);
            // The relation must hold both ways: if face f lists n, then one of n's three entries
            // is f.
            EXPECT_NE(std::find(neighbours + n * 3, neighbours + n * 3 + 3, f), neighbours + n * 3 + 3);
        }
    // Two inner edges, each seen from both sides, give 4. The edge between corners 0 and 2 joins
    // triangles of materials 2 and 0 and so does not count.
    EXPECT_EQ(shared, 4);  // the two inner edges of subset 2's three triangles

    adjacency->Release();
    materials->Release();
    mesh->Release();
}

TEST_F(D3dxFileLoaderTest, MeshOutputsMayBeLeftOutAndFailuresLeaveNothing) {
    write("multi.x", MultiMaterial);
    // A single triangle with no material list at all.
    write("bare.x", "xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n");
    // The first 100 characters end inside the vertex list: the header is intact, but the data
    // stops short of the six vertices promised.
    write("broken.x", std::string(MultiMaterial).substr(0, 100));
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    // Adjacency and count are passed as null here, while the materials are still asked for.
    ASSERT_EQ(D3DXLoadMeshFromX("multi.x", 0, device_, nullptr, &materials, nullptr, &mesh), S_OK);
    materials->Release();
    mesh->Release();

    // Starts at 7 so that the 0 expected below can only come from the loader.
    DWORD count = 7;
    ASSERT_EQ(D3DXLoadMeshFromX("bare.x", 0, device_, nullptr, &materials, &count, &mesh), S_OK);
    EXPECT_EQ(count, 0u);
    // Even with no materials a buffer comes back. It is empty, but it still has to be released.
    EXPECT_EQ(materials->GetBufferSize(), 0u);
    materials->Release();
    mesh->Release();

    // A missing file and a name that leads out of the folder both give E_FAIL; a file that is
    // there but cannot be parsed gives D3DXERR_INVALIDDATA.
    const struct {
        const char* file;
        HRESULT expected;
    } cases[] = {{"missing.x", E_FAIL}, {"broken.x", D3DXERR_INVALIDDATA}, {"../multi.x", E_FAIL}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        // The outputs start as non-null, so the checks below show that a failed load sets them to
        // null. The device pointer is only a handy value and is never used as a mesh or a buffer.
        mesh = reinterpret_cast<ID3DXMesh*>(device_);
        materials = reinterpret_cast<ID3DXBuffer*>(device_);
        count = 7;
        EXPECT_EQ(D3DXLoadMeshFromX(test.file, 0, device_, nullptr, &materials, &count, &mesh), test.expected);
        EXPECT_EQ(mesh, nullptr);
        EXPECT_EQ(materials, nullptr);
        EXPECT_EQ(count, 0u);
    }
}

// A player who replaced a file learns why it does not show: each file that is there but
// cannot be used is named once, whatever loads it and however often (every device reset);
// a missing file is the quiet fallback.
TEST_F(D3dxFileLoaderTest, FilesThatAreThereButUnusableAreNamedOnceWithTheReason) {
    write("broken.x", std::string(MultiMaterial).substr(0, 100));
    // The signature is whole, so the content can be recognised as PNG, but the picture ends two
    // bytes later.
    write("broken.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    write("flat.dds", test::ddsFile(2, 2, 0, argbFormat(), false, std::vector<uint8_t>(16, 0x80)));
    // Nobody writes to this pipe, and an ordinary open for reading waits for a writer, so a loader
    // that just opened it would hang the test.
    ASSERT_EQ(::mkfifo("pipe.jpg", 0600), 0);
    fs::create_directory("folder.x");
    const struct {
        const char* file;
        bool mesh;
        bool cube;
        const char* reason;  // null: nothing said
    } cases[] = {
        {"broken.x", true, false, "it is not a .x mesh the game can read"},
        {"folder.x", true, false, "it is a folder, not a regular file"},
        {"broken.png", false, false, "it is not a PNG, JPEG, BMP or TGA picture the game can read"},
        {"pipe.jpg", false, false, "it is a named pipe, not a regular file"},
        {"flat.dds", false, true, "it is not a cube map of six square faces"},
        {"../outside.png", false, false, "its name points outside the data folder"},
        {"missing.png", false, false, nullptr},
        {"missing.x", true, false, nullptr},
    };
    ::testing::internal::CaptureStderr();
    // The second round repeats every failing load, as a device reset would, and must not add a
    // line.
    for (int round = 0; round < 2; ++round) {
        for (const auto& test : cases) {
            if (test.mesh) {
                ID3DXMesh* mesh = nullptr;
                EXPECT_TRUE(FAILED(D3DXLoadMeshFromX(test.file, 0, device_, nullptr, nullptr, nullptr, &mesh)));
            } else if (test.cube) {
                IDirect3DCubeTexture8* cube = nullptr;
                EXPECT_TRUE(FAILED(D3DXCreateCubeTextureFromFileA(device_, test.file, &cube)));
            } else {
                IDirect3DTexture8* texture = nullptr;
                EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device_, test.file, &texture)));
            }
        }
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    size_t named = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        const std::string line = std::string("data file ") + test.file + " is not used: ";
        if (test.reason == nullptr) {
            // For a missing file not even the name may appear, in whatever wording.
            EXPECT_EQ(said.find(test.file), std::string::npos) << said;
            continue;
        }
        ++named;
        EXPECT_NE(said.find(line + test.reason), std::string::npos) << said;
    }
    // Counting line ends catches repeats and stray messages: 16 loads must leave exactly 6 lines,
    // one for each case with a reason.
    EXPECT_EQ(static_cast<size_t>(std::count(said.begin(), said.end(), '\n')), named) << said;
}

// A 3 x 5 picture keeps its size and gets the whole chain, each level the box average of the
// one above.
TEST_F(D3dxFileLoaderTest, TextureKeepsItsSizeAndBuildsTheChain) {
    std::vector<uint32_t> argb;
    // Red rises by 10 with each pixel while the other channels stay fixed, so an average shows
    // which pixels went into it. The last pixel, number 14, is 0xFF8C0040.
    for (int i = 0; i < 15; ++i) argb.push_back(0xFF000000u | static_cast<uint32_t>(i * 10) << 16 | 0x40u);
    write("odd.tga", tga(3, 5, false, argb));
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, "odd.tga", &texture), S_OK);
    // Each side is halved, rounding down but not below 1: 3 x 5, 1 x 2, 1 x 1.
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 5u);
    // A 24-bit file has no alpha, hence the X format; the unused byte is still expected to read as
    // 0xFF.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(pixels(texture, 0), argb);
    ASSERT_EQ(texture->GetLevelDesc(1, &desc), S_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 2u);
    // Level 1 (1 x 2): pixel 0 averages rows 0-1 (red 0 .. 50), pixel 1 rows 2-4 (60 .. 140).
    EXPECT_EQ(pixels(texture, 1), (std::vector<uint32_t>{0xFF190040u, 0xFF640040u}));
    // Level 1 has reds 25 and 100, whose mean of 62.5 is rounded up to 63, or 0x3F. Averaging the
    // 15 original pixels would give 70, so this also shows that the level is built from the one
    // above it.
    EXPECT_EQ(pixels(texture, 2), (std::vector<uint32_t>{0xFF3F0040u}));
    texture->Release();
}

TEST_F(D3dxFileLoaderTest, TextureExConvertsToTheAskedFormatSizeAndLevels) {
    const std::vector<uint32_t> argb = {0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0xFFFFFFFFu};
    write("quad.tga", tga(2, 2, true, argb));
    // All cases load the same 2 x 2 picture. For width and height both 0 and D3DX_DEFAULT mean the
    // size of the file, and nine levels asked for are cut to the two that a 2 x 2 picture can
    // have.
    const struct {
        const char* name;
        UINT width, height, levels;
        D3DFORMAT format;
        // The key is compared with alpha included, so 0x80FF0000 matches the first pixel and turns
        // it into transparent black. 0 turns keying off.
        D3DCOLOR colorKey;
        UINT expectedWidth, expectedLevels;
        D3DFORMAT expectedFormat;
        // The top left pixel, 0x80FF0000, as stored with the low byte first. In R5G6B5 it is
        // 0xF800, so 00 F8; in A4R4G4B4 0x8F00, so 00 8F; in A1R5G5B5 the alpha bit is set, giving
        // 0xFC00, so 00 FC.
        std::vector<uint8_t> firstBytes;
    } cases[] = {
        // What the bitmap font asks for.
        {"font", D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_A8R8G8B8, 0, 2, 1, D3DFMT_A8R8G8B8, {0x00, 0x00, 0xFF, 0x80}},
        {"file format", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, 0, 2, 2, D3DFMT_A8R8G8B8,
         {0x00, 0x00, 0xFF, 0x80}},
        {"R5G6B5", 0, 0, 1, D3DFMT_R5G6B5, 0, 2, 1, D3DFMT_R5G6B5, {0x00, 0xF8}},
        {"A4R4G4B4", 0, 0, 1, D3DFMT_A4R4G4B4, 0, 2, 1, D3DFMT_A4R4G4B4, {0x00, 0x8F}},
        {"A1R5G5B5", 0, 0, 1, D3DFMT_A1R5G5B5, 0, 2, 1, D3DFMT_A1R5G5B5, {0x00, 0xFC}},
        {"resized", 4, 4, 1, D3DFMT_A8R8G8B8, 0, 4, 1, D3DFMT_A8R8G8B8, {0x00, 0x00, 0xFF, 0x80}},
        {"colour key", 0, 0, 1, D3DFMT_A8R8G8B8, 0x80FF0000u, 2, 1, D3DFMT_A8R8G8B8, {0, 0, 0, 0}},
        {"more levels than the size has", 0, 0, 9, D3DFMT_A8R8G8B8, 0, 2, 2, D3DFMT_A8R8G8B8,
         {0x00, 0x00, 0xFF, 0x80}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, "quad.tga", test.width, test.height, test.levels, 0,
                                               test.format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                               test.colorKey, nullptr, nullptr, &texture),
                  S_OK);
        EXPECT_EQ(texture->GetLevelCount(), test.expectedLevels);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Width, test.expectedWidth);
        EXPECT_EQ(desc.Format, test.expectedFormat);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        const BYTE* bytes = static_cast<const BYTE*>(locked.pBits);
        // Compares as many bytes as the case lists: two for a 16-bit format, four for a 32-bit
        // one.
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + test.firstBytes.size()), test.firstBytes);
        texture->UnlockRect(0);
        texture->Release();
    }
}

// A DXT1 block of pure red (colour 0 red, colour 1 blue, every index 0).
std::vector<uint8_t> redBlocks(size_t count) {
    std::vector<uint8_t> out;
    // Colour 0 is greater than colour 1 as a number, 0xF800 against 0x001F, which selects the DXT1
    // mode without a transparent entry, so the block decodes to opaque red.
    for (size_t i = 0; i < count; ++i) out.insert(out.end(), {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0});
    return out;
}

TEST_F(D3dxFileLoaderTest, CompressedTexturesStayCompressedWhenTheyFit) {
    // A block covers 4 x 4 pixels. The 8 x 8 level needs four, and the 4 x 4, 2 x 2 and 1 x 1
    // levels take one each, seven in all.
    write("full.dds", test::ddsFile(8, 8, 4, test::ddsFourCC("DXT1"), false, redBlocks(4 + 1 + 1 + 1)));
    write("single.dds", test::ddsFile(8, 8, 1, test::ddsFourCC("DXT1"), false, redBlocks(4)));
    IDirect3DTexture8* texture = nullptr;
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, "full.dds", &texture), S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    texture->Release();

    // One stored level but a whole chain wanted: decoded colours.
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, "single.dds", &texture), S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // Averages of one colour are that colour, so every pixel of every level must be exactly opaque
    // red.
    for (UINT level = 0; level < 4; ++level)
        for (uint32_t c : pixels(texture, level)) EXPECT_EQ(c, 0xFFFF0000u);
    texture->Release();
}

TEST_F(D3dxFileLoaderTest, CubeTexturesComeFromCubeFilesOnly) {
    // Each face is 4 x 4 pixels of one blue value, 0, 40 and so on up to 200, so a face that lands
    // in the wrong place is noticed.
    std::vector<uint8_t> payload;
    for (uint8_t face = 0; face < 6; ++face)
        for (int p = 0; p < 16; ++p) payload.insert(payload.end(), {static_cast<uint8_t>(face * 40), 0, 0, 0xFF});
    write("cube.dds", test::ddsFile(4, 4, 0, argbFormat(), true, payload));
    write("flat.dds", test::ddsFile(4, 4, 0, argbFormat(), false, std::vector<uint8_t>(64, 0)));
    write("flat.tga", tga(1, 1, false, {0xFFFFFFFFu}));
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileA(device_, "cube.dds", &cube), S_OK);
    // The payload holds 16 pixels for each face, just the top level; the 2 x 2 and 1 x 1 levels
    // are made by the loader.
    EXPECT_EQ(cube->GetLevelCount(), 3u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(cube->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    for (UINT face = 0; face < 6; ++face) {
        for (UINT level = 0; level < 3; ++level) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, D3DLOCK_READONLY),
                      S_OK);
            const BYTE* bytes = static_cast<const BYTE*>(locked.pBits);
            // A face has a single colour, so the first byte, blue, must be the same at each of its
            // levels.
            EXPECT_EQ(bytes[0], face * 40) << face << "/" << level;
            EXPECT_EQ(bytes[3], 0xFF);
            cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
        }
    }
    cube->Release();

    // Both files are well-formed flat pictures. They are refused as invalid data, unlike the
    // missing file below, which gives E_FAIL.
    for (const char* file : {"flat.dds", "flat.tga"}) {
        SCOPED_TRACE(file);
        cube = reinterpret_cast<IDirect3DCubeTexture8*>(device_);
        EXPECT_EQ(D3DXCreateCubeTextureFromFileA(device_, file, &cube), D3DXERR_INVALIDDATA);
        EXPECT_EQ(cube, nullptr);
    }
    EXPECT_EQ(D3DXCreateCubeTextureFromFileA(device_, "missing.dds", &cube), E_FAIL);
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(device_);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, "missing.png", &texture), E_FAIL);
    EXPECT_EQ(texture, nullptr);
}

}  // namespace
}  // namespace zarnith

namespace zarnith {
namespace {

// Inside a load pass a mesh, and a picture a mesh of the pass names, is decoded once: a second
// load takes the first one's data even when the file changed in between, yet makes its own
// resource; after the pass the file is read again. A picture no mesh names is not kept.
TEST_F(D3dxFileLoaderTest, ALoadPassDecodesEachMeshAndTheTexturesMeshesNameOnce) {
    std::string namingMesh = MultiMaterial;
    // 8 is the length of the name being replaced. After this the blue material names named.tga,
    // while panel.tga is named by no material.
    namingMesh.replace(namingMesh.find("blue.png"), 8, "named.tga");
    write("multi.x", namingMesh);
    write("named.tga", tga(2, 1, false, {0xFF102030u, 0xFF405060u}));
    write("panel.tga", tga(1, 1, false, {0xFF102030u}));
    ID3DXMesh* meshes[2] = {};
    IDirect3DTexture8* named[2] = {};
    IDirect3DTexture8* unnamed[2] = {};
    {
        // The pass lasts until the end of this block, so the reads after it must see the files as
        // they are then.
        const LoadPass pass;
        // The mesh is loaded before the pictures, so the names in its materials are known when
        // named.tga is read.
        ASSERT_EQ(D3DXLoadMeshFromX("multi.x", 0, device_, nullptr, nullptr, nullptr, &meshes[0]), S_OK);
        ASSERT_EQ(D3DXCreateTextureFromFileA(device_, "named.tga", &named[0]), S_OK);
        ASSERT_EQ(D3DXCreateTextureFromFileA(device_, "panel.tga", &unnamed[0]), S_OK);
        // What remains is a header with no mesh. Read again, it would fail to load, so the success
        // of the second load shows that the first one's data was used.
        write("multi.x", std::string("xof 0303txt 0032\n"));
        write("named.tga", tga(2, 1, false, {0xFF0000FFu, 0xFF0000FFu}));
        write("panel.tga", tga(1, 1, false, {0xFF0000FFu}));
        ASSERT_EQ(D3DXLoadMeshFromX("multi.x", 0, device_, nullptr, nullptr, nullptr, &meshes[1]), S_OK);
        ASSERT_EQ(D3DXCreateTextureFromFileA(device_, "named.tga", &named[1]), S_OK);
        ASSERT_EQ(D3DXCreateTextureFromFileA(device_, "panel.tga", &unnamed[1]), S_OK);
        // A failed read is not kept in place of the file.
        IDirect3DTexture8* missing = nullptr;
        EXPECT_NE(D3DXCreateTextureFromFileA(device_, "absent.tga", &missing), S_OK);
        EXPECT_EQ(missing, nullptr);
    }
    // Kept data is shared, but resources are not: each load hands out an object of its own, and
    // each is released separately below.
    ASSERT_NE(meshes[0], meshes[1]);
    ASSERT_NE(named[0], named[1]);
    EXPECT_EQ(meshes[1]->GetNumFaces(), meshes[0]->GetNumFaces());
    EXPECT_EQ(pixels(named[1], 0), (std::vector<uint32_t>{0xFF102030u, 0xFF405060u}));
    // panel.tga was rewritten in blue between its two loads; blue here means that the second load
    // went to the file.
    EXPECT_EQ(pixels(unnamed[1], 0), (std::vector<uint32_t>{0xFF0000FFu}));
    IDirect3DTexture8* after = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, "named.tga", &after), S_OK);
    EXPECT_EQ(pixels(after, 0), (std::vector<uint32_t>{0xFF0000FFu, 0xFF0000FFu}));
    ID3DXMesh* broken = nullptr;
    // With the pass over, the header-only file is really read and the load fails.
    EXPECT_NE(D3DXLoadMeshFromX("multi.x", 0, device_, nullptr, nullptr, nullptr, &broken), S_OK);
    EXPECT_FALSE(LoadPass::open());
    for (ID3DXMesh* mesh : meshes) mesh->Release();
    for (IDirect3DTexture8* texture : named) texture->Release();
    for (IDirect3DTexture8* texture : unnamed) texture->Release();
    after->Release();
}

// A large picture goes once every material that named it has been loaded: a later load in
// the same pass reads the file again.
TEST_F(D3dxFileLoaderTest, ALoadPassLetsALargePictureGoOnceItsMaterialsHaveIt) {
    std::string namingMesh = MultiMaterial;
    namingMesh.replace(namingMesh.find("blue.png"), 8, "large.tga");
    write("multi.x", namingMesh);
    const int side = 512;
    // The test means something only for a picture over the limit. At four bytes a pixel this one
    // takes 512 * 512 * 4 = 1048576 bytes.
    ASSERT_GT(static_cast<size_t>(side) * side * 4, LoadPass::SmallPictureBytes);
    write("large.tga", tga(side, side, false, std::vector<uint32_t>(side * side, 0xFF102030u)));
    ID3DXMesh* mesh = nullptr;
    IDirect3DTexture8* textures[2] = {};
    {
        const LoadPass pass;
        ASSERT_EQ(D3DXLoadMeshFromX("multi.x", 0, device_, nullptr, nullptr, nullptr, &mesh), S_OK);
        // Only one material names the picture, so this first load already satisfies all of them
        // and the kept copy can go.
        ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, "large.tga", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                               &textures[0]),
                  S_OK);
        write("large.tga", tga(side, side, false, std::vector<uint32_t>(side * side, 0xFF0000FFu)));
        // Still inside the pass. The small picture of the test above would come from kept data at
        // this point; this one must show the new blue.
        ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, "large.tga", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                               &textures[1]),
                  S_OK);
    }
    // Both pictures are of one colour, so the first pixel is enough to tell which file was read.
    EXPECT_EQ(pixels(textures[0], 0).front(), 0xFF102030u);
    EXPECT_EQ(pixels(textures[1], 0).front(), 0xFF0000FFu);
    mesh->Release();
    for (IDirect3DTexture8* texture : textures) texture->Release();
}

}  // namespace
}  // namespace zarnith
