// The desktop program as a player starts it: its command line, its exit statuses and messages
// at start, and on a private Xvfb display a full screen that leaves the monitor's mode alone.
#include "host/gl/letterbox.h"
#include "host/x11_screenshot.h"
#include "host/xvfb_fixture.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing log or settings file shows
// up as a failed search in the test that wanted it.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

// A player's home for one test: settings and log folders of its own, standard output and
// error in files; the program runs on the generated data set unless told otherwise.
class ProgramHome {
public:
    // mkdtemp replaces the X's in place and creates the folder. If it fails, path_ stays empty and
    // the destructor removes nothing.
    ProgramHome() {
        std::string pattern = (fs::temp_directory_path() / "zarnith-program-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ProgramHome() {
        // The overload with an error code is used because an exception must not leave a
        // destructor.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // This path and the log's below follow from the XDG folders that environment() sets; they have
    // to change together.
    fs::path settingsFile() const { return path_ / "config/zarnith/settings.reg"; }
    fs::path logFile() const { return path_ / "state/zarnith/zarnith.log"; }

    // The environment of the run: the player's folders, no message box to click away, and
    // the display variables as given ("-u DISPLAY", "MESA_GL_VERSION_OVERRIDE=2.1").
    std::string environment(const std::string& display) const {
        // env takes what it removes before what it sets.
        const bool removes = display.rfind("-u ", 0) == 0;
        // With "-u DISPLAY" the line starts "-u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=...";
        // an assignment such as MESA_GL_VERSION_OVERRIDE=2.1 goes to the end instead.
        // WAYLAND_DISPLAY is removed in both cases, so a Wayland desktop around the tests plays no
        // part.
        return (removes ? display + " " : std::string()) + "-u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
               (path_ / "config").string() + "' XDG_STATE_HOME='" + (path_ / "state").string() +
               "' ZARNITH_NO_MESSAGE_BOX=1 " + (removes ? std::string() : display);
    }

    // Blocks until the program ends, or until timeout stops it after 120 seconds. By default it
    // has no display at all; a test that passes another setting keeps the DISPLAY of this process.
    ProgramResult run(const std::string& arguments, const std::string& display = "-u DISPLAY") const {
        const std::string command = "cd '" + dataFolder() + "' && env " + environment(display) + " timeout 120 '" +
                                    program() + "' " + arguments + " > '" + (path_ / "out.txt").string() + "' 2> '" +
                                    (path_ / "err.txt").string() + "' < /dev/null";
        const int raw = std::system(command.c_str());
        ProgramResult result;
        // A shell that was itself ended by a signal has no exit status and gives -1, which no test
        // here expects.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readText(path_ / "out.txt");
        result.err = readText(path_ / "err.txt");
        return result;
    }

    // The game in the background on the display of this process; answers its process id.
    pid_t start(const std::string& arguments) const {
        const pid_t pid = fork();
        // The parent returns here, also with the -1 of a failed fork, which is why callers check
        // that the id is above 0.
        if (pid != 0) return pid;
        // The exec makes the shell become env, which in turn becomes the game, so the forked
        // process id is the game's own. Without it a signal sent to that id could reach the shell
        // and leave the game running.
        const std::string command = "cd '" + dataFolder() + "' && exec env " + environment("") + " '" + program() +
                                    "' " + arguments + " > '" + (path_ / "out.txt").string() + "' 2> '" +
                                    (path_ / "err.txt").string() + "' < /dev/null";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if the shell could not be started. _exit ends the child without running the
        // exit handlers or flushing the buffers it shares with the test process by copy.
        _exit(127);
    }

    static std::string program() { return std::string(ZARNITH_BINARY_DIR) + "/zarnith"; }
    static std::string dataFolder() { return std::string(ZARNITH_BINARY_DIR) + "/data"; }

private:
    fs::path path_;
};

TEST(Program, HelpAndVersionAnswerOnStandardOutput) {
    ProgramHome home;
    for (const char* option : {"--help", "-h"}) {
        const ProgramResult help = home.run(option);
        EXPECT_EQ(help.status, 0) << option;
        // rfind with position 0 can only match at the start, so this asks whether the text begins
        // with the usage line.
        EXPECT_EQ(help.out.rfind("Usage: zarnith [OPTION]...\n", 0), 0u) << help.out;
        for (const char* documented : {"--windowed", "--fullscreen", "--data DIR", "--help", "--version"})
            EXPECT_NE(help.out.find(documented), std::string::npos) << documented;
        EXPECT_EQ(help.err, "");
    }
    const ProgramResult version = home.run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zarnith ") + ZARNITH_VERSION + "\n");
    EXPECT_EQ(version.err, "");
    // Neither starts a game, so neither leaves a log.
    EXPECT_FALSE(fs::exists(home.logFile()));
}

// The message is the beginning of standard error, newline included; the usage text comes after it.
struct WrongCommandLineCase {
    const char* name;
    const char* arguments;
    const char* message;
};

const WrongCommandLineCase wrongCommandLineCases[] = {
    {"an unknown option", "--bogus", "zarnith: unknown option '--bogus'\n"},
    {"an argument after the options", "--windowed saves", "zarnith: unexpected argument 'saves'\n"},
    {"data without a folder", "--data", "zarnith: option '--data' needs a folder\n"},
    {"data with an empty folder", "--data=", "zarnith: option '--data' needs a folder\n"},
};

class WrongCommandLine : public testing::TestWithParam<WrongCommandLineCase> {};

TEST_P(WrongCommandLine, IsAUsageErrorWithStatusTwo) {
    const WrongCommandLineCase& c = GetParam();
    ProgramHome home;
    SCOPED_TRACE(c.arguments);
    const ProgramResult r = home.run(c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Usage: zarnith [OPTION]..."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Arguments, WrongCommandLine, testing::ValuesIn(wrongCommandLineCases), test::CaseName());

TEST(Program, WithoutADisplayTheStartFailsWithTheCauseAndStatusOne) {
    ProgramHome home;
    // The default environment removes both display variables, which is the situation the message
    // describes.
    const ProgramResult r = home.run("");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("zarnith: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos)
        << r.err;
    // The message a box would show, on standard error.
    EXPECT_NE(r.err.find("Zarnith: Could not initialize Direct3D."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("This sample will now exit."), std::string::npos) << r.err;
    // The log is written even though the start failed, and it names the version and settings file
    // as well as the cause.
    const std::string log = readText(home.logFile());
    EXPECT_NE(log.find("warning: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos) << log;
    EXPECT_NE(log.find("version: zarnith "), std::string::npos) << log;
    EXPECT_NE(log.find("settings file: " + home.settingsFile().string()), std::string::npos) << log;
}

TEST(Program, ADataFolderThatCannotBeEnteredFailsTheStart) {
    ProgramHome home;
    // Nothing creates this folder inside the fresh home, so entering it fails with the system's
    // own text for a missing folder.
    const ProgramResult r = home.run("--data '" + (home.path() / "missing").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("zarnith: cannot use the data folder " + (home.path() / "missing").string() +
                         ": No such file or directory"),
              std::string::npos)
        << r.err;
}

class ProgramOnXvfb : public test::XvfbTest {
protected:
    // The screen's width and height, from screenModes()' first entry.
    static void screenSize(int* width, int* height) {
        const std::vector<std::string> modes = test::screenModes();
        *width = *height = 0;
        if (!modes.empty()) std::sscanf(modes[0].c_str(), "screen %dx%d", width, height);
    }

    // Waits until the screen shows the game's picture scaled whole into the middle, with
    // black bars where the aspect ratio leaves room, at most timeout. Answers whether it did.
    static bool waitForLetterboxedPicture(std::chrono::seconds timeout, std::string* why) {
        int width = 0, height = 0;
        screenSize(&width, &height);
        const PresentRect picture = letterboxRect(640, 480, width, height);
        // Converts the rectangle's y, counted from the bottom edge, into a row counted from the
        // top as in the screenshot. On a 1280x1024 screen the 4:3 picture is 1280x960, which
        // leaves 64 rows, 32 of them on top.
        const int top = height - picture.y - picture.height;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const test::Screenshot shot = test::takeScreenshot(0, 0, width, height);
            // A screenshot without the full width is no evidence either way, so the next round
            // takes another.
            if (shot.width != width) continue;
            auto rowLit = [&](int y) {
                for (int x = 0; x < width; ++x)
                    if (shot.at(x, y) != 0) return true;
                return false;
            };
            // One lit pixel makes a row lit. Each row above and below the picture must be entirely
            // black.
            bool barsBlack = true;
            for (int y = 0; y < top && barsBlack; ++y) barsBlack = !rowLit(y);
            for (int y = top + picture.height; y < height && barsBlack; ++y) barsBlack = !rowLit(y);
            // Samples the picture one row in from its top edge, in its middle and one row in from
            // its bottom edge: with top 32 and height 960 these are rows 33, 512 and 990. A screen
            // that is still black fails here, so the wait goes on.
            const bool pictureWhole = rowLit(top + 1) && rowLit(top + picture.height / 2) && rowLit(top + picture.height - 2);
            *why = "bars black: " + std::to_string(barsBlack) + ", picture rows lit: " + std::to_string(pictureWhole);
            if (barsBlack && pictureWhole) return true;
        }
        return false;
    }

    // Answers the exit status, or 128 plus the signal number as shells do, so SIGKILL gives 137.
    // After the timeout the process is killed and the answer is -1. In each case it has been
    // reaped, and the id must not be used again.
    static int waitForExit(pid_t pid, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int raw = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &raw, WNOHANG) == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
        return -1;
    }

    ProgramHome home;
};

TEST_F(ProgramOnXvfb, OnlyOpenGl21IsAFailedStartThatSaysWhatTheDriverOffers) {
    // Mesa's override makes the driver report version 2.1. DISPLAY is not removed here, so the
    // program does reach the Xvfb screen and fails on the version instead.
    const ProgramResult r = home.run("", "MESA_GL_VERSION_OVERRIDE=2.1");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("zarnith: needs OpenGL 3.3 core; this driver offers 2.1 ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Zarnith: Could not find any compatible Direct3D"), std::string::npos) << r.err;
    // Never the null device's black window with its advice for another platform.
    EXPECT_EQ(r.err.find("DirectX SDK"), std::string::npos) << r.err;
}

TEST_F(ProgramOnXvfb, TheFirstStartFillsTheScreenWithTheWholePictureAndNeverChangesItsMode) {
    const std::vector<std::string> before = test::screenModes();
    // The first entry describes the screen itself, so a monitor needs at least a second one;
    // without it the comparisons below would prove little.
    ASSERT_GE(before.size(), 2u) << "no monitor in the screen's resources";

    pid_t game = home.start("");
    ASSERT_GT(game, 0);
    std::string why;
    EXPECT_TRUE(waitForLetterboxedPicture(std::chrono::seconds(90), &why)) << why << "\n" << readText(home.path() / "err.txt");
    EXPECT_EQ(test::screenModes(), before);
    // A crash leaves nothing to restore.
    kill(game, SIGKILL);
    // SIGKILL cannot be caught, so the game has no chance to put a mode back. Waiting for its end
    // first makes sure the modes are read after it is gone.
    waitForExit(game, std::chrono::seconds(10));
    EXPECT_EQ(test::screenModes(), before);

    // Closed by the desktop (SIGTERM asks it to end), the game ends well and stores full
    // screen at the game's resolution.
    game = home.start("");
    ASSERT_GT(game, 0);
    EXPECT_TRUE(waitForLetterboxedPicture(std::chrono::seconds(90), &why)) << why;
    kill(game, SIGTERM);
    EXPECT_EQ(waitForExit(game, std::chrono::seconds(30)), 0) << readText(home.path() / "err.txt");
    EXPECT_EQ(test::screenModes(), before);
    const std::string settings = readText(home.settingsFile());
    EXPECT_NE(settings.find("\"Windowed\"=dword:00000000"), std::string::npos) << settings;
    // The values are hexadecimal: 0x280 is 640 and 0x1e0 is 480, the game's resolution and not the
    // size of the screen it was scaled to.
    EXPECT_NE(settings.find("\"Width\"=dword:00000280"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"Height\"=dword:000001e0"), std::string::npos) << settings;
    const std::string log = readText(home.logFile());
    for (const char* fact : {"version: zarnith ", "display: ", "OpenGL: ", "data folder: ", "settings file: "})
        EXPECT_NE(log.find(fact), std::string::npos) << fact << "\n" << log;
}

TEST_F(ProgramOnXvfb, AWindowedStartStoresTheWindowsSizeNotTheDesktops) {
    const pid_t game = home.start("--windowed");
    ASSERT_GT(game, 0);
    // The window's title shows once it is up; the log says the OpenGL device runs by then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The log is polled because start() returns at once. The loop also ends at the deadline
    // without a match, and the checks after it then decide the test.
    while (std::chrono::steady_clock::now() < deadline &&
           readText(home.logFile()).find("OpenGL: ") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(game, SIGTERM);
    // The settings are read only after a clean exit, since the game may still be writing them
    // until then.
    ASSERT_EQ(waitForExit(game, std::chrono::seconds(30)), 0) << readText(home.path() / "err.txt");
    const std::string settings = readText(home.settingsFile());
    EXPECT_NE(settings.find("\"Windowed\"=dword:00000001"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"Width\"=dword:00000280"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"Height\"=dword:000001e0"), std::string::npos) << settings;
}

}  // namespace
}  // namespace zarnith
