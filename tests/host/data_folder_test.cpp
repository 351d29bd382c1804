// The installed data folder counts only for the program in its installed place.
#include "host/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// This test program stands for the installed game: its own folder is "the games folder".
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() / ("zarnith-data-folder-test-" + std::to_string(::getpid()));
        fs::create_directories(scratch_);
        own_ = programFolder();
        ASSERT_FALSE(own_.empty());
    }
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path scratch_;
    std::string own_;
};

TEST_F(DataFolderTest, TheProgramInItsInstalledFolderUsesTheInstalledData) {
    EXPECT_EQ(installedDataFolder(own_, "/usr/share/games/zarnith"), "/usr/share/games/zarnith");
}

TEST_F(DataFolderTest, TheInstalledFolderReachedThroughALinkStillCounts) {
    // A prefix whose games folder is a link (or a program started through bin/zarnith, which
    // the system resolves) is the same place.
    const fs::path link = scratch_ / "games";
    fs::create_directory_symlink(own_, link);
    EXPECT_EQ(installedDataFolder(link.string(), "/opt/zarnith/share/games/zarnith"),
              "/opt/zarnith/share/games/zarnith");
    EXPECT_EQ(installedDataFolder(link.string() + "/", "/data"), "/data");
}

TEST_F(DataFolderTest, AProgramElsewhereKeepsTheWorkingDirectory) {
    // One test over the table: the folders are the fixture's own, made at run time.
    const struct {
        std::string gameDir;
        std::string dataDir;
    } cases[] = {
        {scratch_.string(), "/usr/share/games/zarnith"},            // another folder
        {(scratch_ / "missing").string(), "/usr/share/games/zarnith"},  // a folder that does not exist
        {fs::path(own_).parent_path().string(), "/data"},           // the folder above its own
        {"", "/usr/share/games/zarnith"},                           // no installed place compiled in
        {own_, ""},                                                 // no installed data compiled in
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installedDataFolder(c.gameDir, c.dataDir), "") << c.gameDir << " / " << c.dataDir;
    }
}

}  // namespace
}  // namespace zarnith
