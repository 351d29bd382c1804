// The simulator on the OpenGL device, on a private Xvfb display.
#include "e2e/sim_runner.h"
#include "host/xvfb_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "e2e/png_decoder.h"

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

// How much of a shot is lit: the share of pixels with a channel above a dark grey, and the
// number of different colours.
struct ShotLook {
    bool decoded = false;
    int width = 0, height = 0;
    double litShare = 0.0;
    size_t colours = 0;
};

ShotLook lookAt(const std::filesystem::path& path) {
    const std::string png = test::readFile(path);
    ShotLook look;
    int channels = 0;
    stbi_uc* rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                         &look.width, &look.height, &channels, 3);
    if (rgb == nullptr) return look;
    look.decoded = true;
    const size_t count = size_t(look.width) * size_t(look.height);
    size_t lit = 0;
    std::set<uint32_t> colours;
    for (size_t i = 0; i < count; ++i) {
        const stbi_uc* p = rgb + i * 3;
        if (p[0] > 48 || p[1] > 48 || p[2] > 48) ++lit;
        colours.insert((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
    }
    stbi_image_free(rgb);
    look.litShare = count > 0 ? double(lit) / double(count) : 0.0;
    look.colours = colours.size();
    return look;
}

// The real game on the generated data set: its meshes, textures and font must reach the
// OpenGL device, so the menu and the cockpit show up in the shots.
TEST_F(SimulatorOnGl, TheGameOnItsDataSetDrawsTheMenuAndThePlay) {
    const std::filesystem::path data = std::string(ZARNITH_BINARY_DIR) + "/data";
    if (!std::filesystem::exists(data / "skybox.x")) GTEST_SKIP() << "no data set generated in " << data;
    test::SimFolder folder;
    test::writeFile(folder.path() / "windowed.reg",
                    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
                    "\"Windowed\"=dword:00000001\n");
    const test::SimResult r = folder.run("data " + data.string() +
                                         "\nsettings windowed.reg\nsize 400 320\ndevice gl\n"
                                         "frames 30\nhold RETURN\nframes 1\nrelease\nuntil MainMenu 200\n"
                                         "frames 10\nshot menu.png\n"
                                         "hold RETURN\nframes 1\nrelease\nuntil DifficultyMenu 200\nframes 10\n"
                                         "hold RETURN\nframes 1\nrelease\nuntil Briefing 200\nframes 10\n"
                                         "hold RETURN\nframes 1\nrelease\nuntil Playing 1000\nframes 10\n"
                                         "shot play.png\ndump\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0]["gameState"].text, "Playing");

    // Measured on a good run: the menu about 7% lit, the cockpit about 12%, thousands of colours.
    const struct {
        const char* file;
        double minimumLitShare;
    } shots[] = {{"menu.png", 0.02}, {"play.png", 0.04}};
    for (const auto& shot : shots) {
        const ShotLook look = lookAt(folder.path() / shot.file);
        ASSERT_TRUE(look.decoded) << shot.file;
        EXPECT_EQ(look.width, 400) << shot.file;
        EXPECT_EQ(look.height, 320) << shot.file;
        EXPECT_GT(look.litShare, shot.minimumLitShare) << shot.file;
        EXPECT_GT(look.colours, 256u) << shot.file;
    }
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
