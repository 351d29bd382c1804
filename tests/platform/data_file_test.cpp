// The one way data files are opened: regular files only, their size known before reading,
// nothing that can block, and every file that cannot be used told to the host once.
#include "platform/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/finishes_promptly.h"
#include "host/headless/headless_host.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// Gives every test a fresh folder of its own, so files and pipes from one test cannot affect
// another.
class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a string
        // literal.
        char pattern[] = "/tmp/zarnith-data-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = folder + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes are on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string folder;
};

TEST_F(DataFileTest, OpensRegularFilesAndReadsWithinTheirSize) {
    const std::string path = write("three.bin", "abc");
    DataFile file;
    ASSERT_EQ(file.open(path.c_str()), S_OK);
    EXPECT_EQ(file.size(), 3u);
    char bytes[4] = {};
    EXPECT_EQ(file.read(1, bytes, 2), S_OK);
    EXPECT_EQ(std::string(bytes, 2), "bc");
    // Offset 3 equals the size, which is allowed when nothing is read. Offset 4 below is refused
    // even for 0 bytes.
    EXPECT_EQ(file.read(3, bytes, 0), S_OK);
    EXPECT_EQ(file.read(2, bytes, 2), E_FAIL) << "past the size known at open";
    EXPECT_EQ(file.read(4, bytes, 0), E_FAIL);

    // A file cut short after the open cannot be read past its new end.
    ::truncate(path.c_str(), 1);
    // The range 0 to 3 still fits the size remembered from the open, so the failure has to come
    // from the read itself finding only 1 byte.
    EXPECT_EQ(file.read(0, bytes, 3), E_FAIL);
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.read(0, bytes, 1), E_FAIL);
}

TEST_F(DataFileTest, RefusesAtOnceWhatIsNotARegularFile) {
    const std::string pipe = folder + "/menuloop.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // no writer: a plain open would wait for one
    const std::string sparse = write("huge.x", "");
    // Extending with truncate sets the length without writing the data, so a file one byte over
    // the limit costs almost no disk space.
    ASSERT_EQ(::truncate(sparse.c_str(), static_cast<off_t>(DataFile::MaxSize + 1)), 0);
    // NotFound is kept apart from E_FAIL: it covers a missing name and a path that runs through a
    // regular file, while things that exist but cannot be used give E_FAIL.
    const struct {
        const char* what;
        std::string path;
        HRESULT expected;
    } cases[] = {
        {"a named pipe", pipe, E_FAIL},
        {"a folder", folder, E_FAIL},
        {"a device that never ends", "/dev/zero", E_FAIL},
        {"larger than a data file may be", sparse, E_FAIL},
        {"missing", folder + "/missing.png", DataFile::NotFound},
        {"below a file", sparse + "/inside.png", DataFile::NotFound},
        {"no name", "", E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The open runs inside the callable because it is the step that could block, on the pipe
        // for example.
        EXPECT_TRUE(test::finishesPromptly([&] {
            DataFile file;
            // A failed open must also leave the object closed with size 0.
            return file.open(c.path.c_str()) == c.expected && !file.isOpen() && file.size() == 0;
        }));
    }
}

TEST_F(DataFileTest, TheHostNamesEachUnusableFileOnceAndMissingOnesNotAtAll) {
    const std::string pipe = folder + "/font.dat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    HeadlessHost host;
    host.install();
    ::testing::internal::CaptureStderr();
    // A new DataFile is used for every attempt, so remembering what was already reported cannot
    // depend on the object.
    for (int round = 0; round < 2; ++round) {  // as at every device reset
        for (const std::string& path : {pipe, folder, folder + "/missing.wav"}) {
            DataFile file;
            EXPECT_TRUE(FAILED(file.open(path.c_str())));
        }
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    host.uninstall();
    // Six opens fail, four of them on the pipe and the folder, yet only one line for each of those
    // two is expected.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find(pipe + " is not used: it is a named pipe, not a regular file"), std::string::npos) << said;
    EXPECT_NE(said.find(folder + " is not used: it is a folder"), std::string::npos) << said;
    EXPECT_EQ(said.find("missing.wav"), std::string::npos) << said;
}

}  // namespace
}  // namespace zarnith
