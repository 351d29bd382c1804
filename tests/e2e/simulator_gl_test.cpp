// The simulator on the OpenGL device, on a private Xvfb display.
#include "e2e/sim_runner.h"
#include "host/xvfb_fixture.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

uint32_t big32(const std::string& bytes, size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

class SimulatorOnGl : public test::XvfbTest {};

TEST_F(SimulatorOnGl, RunsFramesAndWritesShotsOfTheBackBuffer) {
    test::SimFolder folder;
    // Windowed, so the back buffer is the window's client area of the asked size.
    test::writeFile(folder.path() / "windowed.reg",
                    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
                    "\"Windowed\"=dword:00000001\n");
    const test::SimResult r = folder.run(
        "settings windowed.reg\nsize 480 360\ndevice gl\nframes 3\nshot first.png\ndump\n"
        "frames 2 0\nshot second.png\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0]["frame"].asInt(), 3);
    EXPECT_EQ(r.dumps[0]["totalTime"].asFloat(), 0.02f + 0.02f + 0.02f);
    EXPECT_TRUE(r.dumps[0]["settings"]["windowed"].flag);

    for (const char* name : {"first.png", "second.png"}) {
        const std::string png = test::readFile(folder.path() / name);
        ASSERT_GT(png.size(), 33u) << name;
        EXPECT_EQ(png.compare(12, 4, "IHDR"), 0) << name;
        EXPECT_EQ(big32(png, 16), 480u) << name;
        EXPECT_EQ(big32(png, 20), 360u) << name;
        EXPECT_EQ(png.compare(png.size() - 8, 4, "IEND"), 0) << name;
    }
    // No frame ran in between: the same picture.
    EXPECT_EQ(test::readFile(folder.path() / "first.png"), test::readFile(folder.path() / "second.png"));
}

TEST_F(SimulatorOnGl, AShotThatCannotBeWrittenIsAScriptError) {
    test::SimFolder folder;
    const test::SimResult r = folder.run("device gl\nframes 1\nshot missing/shot.png\ndump\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 3: shot: cannot write '"), std::string::npos) << r.err;
    EXPECT_TRUE(r.dumps.empty());
}

}  // namespace
}  // namespace zarnith
