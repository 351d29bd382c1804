/*
 * Exercises the run log against real files: a test opens a log in its own temporary folder, sends
 * messages, then reads back the file and the captured standard error. The log is reached through
 * free functions without a handle, so its state outlives a test unless the fixture closes it. A
 * second, parameterised fixture sets the environment variables that decide the default log path
 * and afterwards puts the old values back.
 */
#include "host/run_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zarnith {
namespace {

// Binary mode keeps control characters as they were written. A file that cannot be opened gives an
// empty string instead of an error, so a missing log shows only in the caller's checks.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at '\n' alone. A final newline adds no empty line: "a\nb\n" gives two lines, so the count
// is that of the lines written.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RunLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/zarnith-run-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Two folders that do not exist yet: the log makes them.
        path_ = folder_ + "/state/zarnith/zarnith.log";
    }
    void TearDown() override {
        // Closing comes before the delete, and it also lets the next test start with no log open,
        // which WithoutAnOpenLogWarningsStillReachStandardError depends on.
        closeRunLog();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    std::string folder_;
    std::string path_;
};

TEST_F(RunLogTest, WarningsGoToStandardErrorAndTheLogFactsOnlyToTheLog) {
    ASSERT_TRUE(openRunLog(path_));
    EXPECT_EQ(runLogPath(), path_);
    testing::internal::CaptureStderr();
    logInfo("data folder: %s", "/usr/share/zarnith/data");
    logWarning("no sound device: playing %s", "silent");
    const std::string standardError = testing::internal::GetCapturedStderr();
    EXPECT_EQ(standardError, "zarnith: no sound device: playing silent\n");

    const std::vector<std::string> lines = linesOf(readFile(path_));
    // The header from openRunLog, the fact and the warning. The log is still open here, so
    // messages must reach the file without waiting for closeRunLog.
    ASSERT_EQ(lines.size(), 3u);
    // rfind from position 0 can match only at the start, so this is a prefix test; the rest of the
    // header is not compared.
    EXPECT_EQ(lines[0].rfind("zarnith run log, started ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "data folder: /usr/share/zarnith/data");
    EXPECT_EQ(lines[2], "warning: no sound device: playing silent");

    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. Only the owner may read or
    // write the log, or enter its folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((folder_ + "/state/zarnith").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RunLogTest, EachRunReplacesTheLogOfTheRunBefore) {
    ASSERT_TRUE(openRunLog(path_));
    logInfo("first run");
    closeRunLog();
    ASSERT_TRUE(openRunLog(path_));
    logInfo("second run");
    const std::string text = readFile(path_);
    // The old text must be gone, so reopening has to empty the file and not append to it.
    EXPECT_EQ(text.find("first run"), std::string::npos);
    EXPECT_NE(text.find("second run"), std::string::npos);
}

TEST_F(RunLogTest, WithoutAnOpenLogWarningsStillReachStandardError) {
    testing::internal::CaptureStderr();
    logInfo("nobody reads this");
    logWarning("cannot open display %s", ":7");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zarnith: cannot open display :7\n");
    EXPECT_TRUE(runLogPath().empty());
}

TEST_F(RunLogTest, OneMessageIsOneLineWhateverItContains) {
    ASSERT_TRUE(openRunLog(path_));
    testing::internal::CaptureStderr();
    // The inner newline, the carriage return and the escape byte each become '?', while the
    // newline at the very end leaves no mark.
    logWarning("cannot read %s", "evil\nwarning: forged line\r\x1b[2J.x\n");
    const std::string standardError = testing::internal::GetCapturedStderr();
    EXPECT_EQ(standardError, "zarnith: cannot read evil?warning: forged line??[2J.x\n");
    const std::vector<std::string> lines = linesOf(readFile(path_));
    // Header plus one warning. An inner newline let through would make a third line that reads
    // like a genuine warning.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "warning: cannot read evil?warning: forged line??[2J.x");

    // A message longer than a line is cut, not spread over several.
    const std::string longName(5000, 'x');
    testing::internal::CaptureStderr();
    logWarning("%s", longName.c_str());
    const std::string cut = testing::internal::GetCapturedStderr();
    // The limit covers the "zarnith: " prefix and the newline as well as what is left of the 5000
    // characters.
    EXPECT_LT(cut.size(), 1100u);
    EXPECT_EQ(linesOf(readFile(path_)).size(), 3u);
}

TEST_F(RunLogTest, AFloodOfWarningsLeavesALogOfBoundedSize) {
    ASSERT_TRUE(openRunLog(path_));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5000; ++i) logWarning("warning number %d", i);
    // Fetching the text ends the capture; the result is dropped because only the file matters
    // here.
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = linesOf(readFile(path_));
    ASSERT_LT(lines.size(), 2100u);
    EXPECT_EQ(lines.back(), "(further messages of this run are not logged)");
}

TEST_F(RunLogTest, ALogThatCannotBeWrittenIsAWarningAndTheRunGoesOn) {
    // The log's folder is a file.
    { std::ofstream(folder_ + "/state"); }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(openRunLog(path_));
    const std::string standardError = testing::internal::GetCapturedStderr();
    EXPECT_NE(standardError.find("zarnith: cannot make the folder of the run log"), std::string::npos) << standardError;
    EXPECT_TRUE(runLogPath().empty());

    // Never written through a symbolic link.
    const std::string target = folder_ + "/elsewhere";
    { std::ofstream(target) << "keep"; }
    const std::string link = folder_ + "/link.log";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(openRunLog(link));
    testing::internal::GetCapturedStderr();
    // The link's target exists and is writable, so an open that followed the link could have
    // emptied it; the kept text shows that it did not.
    EXPECT_EQ(readFile(target), "keep");
}

// A null stateHome or home means the variable is unset, which differs from an empty one. An empty
// expected means there is no default path.
struct LogPathCase {
    const char* name;
    const char* stateHome;
    const char* home;
    const char* expected;
};

class RunLogPathTest : public ::testing::TestWithParam<LogPathCase> {
protected:
    void SetUp() override {
        saveVariable("XDG_STATE_HOME", savedState_, hadState_);
        saveVariable("HOME", savedHome_, hadHome_);
    }
    void TearDown() override {
        restoreVariable("XDG_STATE_HOME", savedState_, hadState_);
        restoreVariable("HOME", savedHome_, hadHome_);
    }
    // Records absence apart from the value, so that restoreVariable can tell unset from empty. The
    // value is copied because a later setenv may invalidate what getenv returned.
    static void saveVariable(const char* name, std::string& value, bool& had) {
        const char* current = std::getenv(name);
        had = current != nullptr;
        if (had) value = current;
    }
    static void restoreVariable(const char* name, const std::string& value, bool had) {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }
    static void setVariable(const char* name, const char* value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    std::string savedState_, savedHome_;
    bool hadState_ = false, hadHome_ = false;
};

TEST_P(RunLogPathTest, FollowsTheXdgStateFolder) {
    const LogPathCase& c = GetParam();
    setVariable("XDG_STATE_HOME", c.stateHome);
    setVariable("HOME", c.home);
    EXPECT_EQ(defaultRunLogPath(), c.expected);
}

// The name field becomes the suffix of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogPathTest,
    ::testing::Values(LogPathCase{"StateHome", "/srv/state", "/home/ann", "/srv/state/zarnith/zarnith.log"},
                      LogPathCase{"NoStateHome", nullptr, "/home/ann", "/home/ann/.local/state/zarnith/zarnith.log"},
                      LogPathCase{"EmptyStateHome", "", "/home/ann", "/home/ann/.local/state/zarnith/zarnith.log"},
                      // The base directory rules ignore relative paths.
                      LogPathCase{"RelativeStateHome", "state", "/home/ann", "/home/ann/.local/state/zarnith/zarnith.log"},
                      LogPathCase{"Nothing", nullptr, nullptr, ""},
                      LogPathCase{"RelativeHome", nullptr, "ann", ""}),
    [](const ::testing::TestParamInfo<LogPathCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnith
