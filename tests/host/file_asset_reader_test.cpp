// The reader service: which names it opens, which files it reads, and how it tells the kinds
// of picture apart.
#include "host/files/file_asset_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/dds_fixture.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// In these cases a ".." that is a whole component gets the name refused, even where the result
// would stay inside, as in a/.., while ..hidden.png merely begins with dots and passes.
// Backslashes separate components too and come out as slashes.
TEST(FileAssetReaderTest, ResolvesNamesInsideTheWorkingDirectoryOnly) {
    const struct {
        const char* name;
        bool accepted;
        const char* path;
    } cases[] = {
        {"ship.x", true, "ship.x"},
        {"tex\\hull.jpg", true, "tex/hull.jpg"},
        {"a/b/c.png", true, "a/b/c.png"},
        {"..hidden.png", true, "..hidden.png"},
        {"/etc/passwd", false, ""},
        {"\\etc\\passwd", false, ""},
        {"../secret.png", false, ""},
        {"tex\\..\\..\\secret.png", false, ""},
        {"a/..", false, ""},
        {"", false, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string path;
        EXPECT_EQ(FileAssetReader::resolve(test.name, path), test.accepted);
        // Compared for accepted names alone, so what a refusal leaves in path is not pinned down.
        if (test.accepted) {
            EXPECT_EQ(path, test.path);
        }
    }
    std::string path;
    EXPECT_FALSE(FileAssetReader::resolve(nullptr, path));
}

// Gives each test a fresh folder as its working directory, since the reader's names are relative
// to it. The process id in the folder's name keeps test processes running side by side apart.
class FileAssetReaderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zarnith-files-test-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "sub");
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        // The working directory moves back first, or the process would be left standing in a
        // deleted folder.
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    static void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The unnamed stream closes at the end of this statement, so the bytes have left its
        // buffer before a test reads the file.
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    fs::path folder_;
    fs::path previous_;
};

TEST_F(FileAssetReaderFiles, ReadsRegularFilesOnly) {
    write("data.bin", {1, 2, 3});
    write("empty.bin", {});
    // Nothing writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    std::vector<BYTE> bytes{9};
    EXPECT_EQ(FileAssetReader::readFile("data.bin", bytes), S_OK);
    EXPECT_EQ(bytes, (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(FileAssetReader::readFile("empty.bin", bytes), S_OK);
    EXPECT_TRUE(bytes.empty());
    for (const char* name : {"missing.bin", "sub", "pipe", "../data.bin"}) {
        SCOPED_TRACE(name);
        // The 9 put back each time shows that a failed read empties the buffer instead of leaving
        // old bytes.
        bytes = {9};
        EXPECT_EQ(FileAssetReader::readFile(name, bytes), E_FAIL);
        EXPECT_TRUE(bytes.empty());
    }
}

TEST_F(FileAssetReaderFiles, TellsPicturesByTheirContents) {
    test::DdsPixelFormat argb;
    argb.flags = 0x41;
    argb.alpha = 0xFF000000;
    // DDS contents under a .png name, so a successful read shows that the extension does not
    // decide. Two by two pixels of four bytes take the 16 bytes given.
    write("looks_like.png", test::ddsFile(2, 2, 0, argb, false, std::vector<uint8_t>(16, 0x80)));
    write("sub/backslash.dds", test::ddsFile(1, 1, 0, argb, false, {1, 2, 3, 4}));
    write("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    FileAssetReader reader;
    DecodedImage image;
    EXPECT_EQ(reader.readImage("looks_like.png", image), S_OK);
    EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(reader.readImage("sub\\backslash.dds", image), S_OK);
    EXPECT_EQ(image.level(0, 0).bytes, (std::vector<BYTE>{1, 2, 3, 4}));
    // A file that is there but does not decode gives D3DXERR_INVALIDDATA; one that cannot be read
    // gives E_FAIL.
    EXPECT_EQ(reader.readImage("broken.png", image), D3DXERR_INVALIDDATA);
    EXPECT_EQ(reader.readImage("missing.png", image), E_FAIL);
    EXPECT_TRUE(image.levels.empty());

    const std::string mesh = "xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n";
    write("tri.x", std::vector<uint8_t>(mesh.begin(), mesh.end()));
    DecodedMesh decoded;
    EXPECT_EQ(reader.readMesh("tri.x", decoded), S_OK);
    EXPECT_EQ(decoded.faceCount(), 1u);
    EXPECT_EQ(reader.readMesh("missing.x", decoded), E_FAIL);
    EXPECT_EQ(reader.readMesh("looks_like.png", decoded), D3DXERR_INVALIDDATA);
}

}  // namespace
}  // namespace zarnith
