// The naming of data files that cannot be used: once per file, on standard error only when
// the file is there, never a terminal escape from a name inside a file, never a flood.
#include "host/data_file_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zarnith {
namespace {

// Every message ends in one newline, so counting newlines counts the messages.
size_t lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(DataFileLogTest, NamesEachRefusedFileOnceWithItsReason) {
    DataFileLog log;
    ::testing::internal::CaptureStderr();
    log.refused("ship.x", "it is not a .x mesh the game can read");
    log.refused("ship.x", "it is not a .x mesh the game can read");
    // The name alone decides what counts as a repeat, so a new reason for ship.x adds no line and
    // the first reason stands.
    log.refused("ship.x", "another reason later");
    // A file reported as missing leaves nothing on standard error, which is why font.png has no
    // line in the expected text.
    log.missing("font.png");
    log.missing("font.png");
    log.refused("hull.jpg", "it is a named pipe, not a regular file");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "zarnith: data file ship.x is not used: it is not a .x mesh the game can read\n"
              "zarnith: data file hull.jpg is not used: it is a named pipe, not a regular file\n");
}

TEST(DataFileLogTest, NamesFromInsideFilesReachTheTerminalAsPlainText) {
    DataFileLog log;
    const std::string longName(DataFileLog::MaxShownName + 50, 'n');
    ::testing::internal::CaptureStderr();
    log.refused("\x1b]0;owned\x07tex\r\n.png", "why\x1b[2J");
    log.refused(longName.c_str(), "too long a name");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_EQ(said.find('\r'), std::string::npos) << said;
    // A line feed copied through from the first name would make this three.
    EXPECT_EQ(lines(said), 2u) << said;
    EXPECT_NE(said.find("?]0;owned?tex??.png is not used: why?[2J"), std::string::npos) << said;
    EXPECT_NE(said.find(std::string(DataFileLog::MaxShownName, 'n') + "... is not used"), std::string::npos);
}

TEST(DataFileLogTest, AFloodOfFilesEndsInOneLine) {
    DataFileLog log;
    ::testing::internal::CaptureStderr();
    for (size_t i = 0; i < DataFileLog::MaxNamed + 40; ++i) {
        const std::string name = "texture" + std::to_string(i) + ".png";
        log.refused(name.c_str(), "its name points outside the data folder");
        // The same name also goes through missing, which must not add lines to the count below.
        log.missing(name.c_str());
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(said), DataFileLog::MaxNamed + 1) << said;
    EXPECT_NE(said.find("not named one by one"), std::string::npos);
    // Names count from 0, so the one numbered MaxNamed is the first past the limit.
    EXPECT_EQ(said.find("texture" + std::to_string(DataFileLog::MaxNamed) + ".png"), std::string::npos);
}

}  // namespace
}  // namespace zarnith
