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
    // Both shots come from the one run above.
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

// Mean brightness of a shot outside a rectangle (the message drawn over the shade).
double meanBrightnessOutside(const std::filesystem::path& path, int x0, int y0, int x1, int y1) {
    const std::string png = test::readFile(path);
    int width = 0, height = 0, channels = 0;
    stbi_uc* rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                         &width, &height, &channels, 3);
    if (rgb == nullptr) return -1.0;
    double sum = 0.0;
    size_t count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
            const stbi_uc* p = rgb + (size_t(y) * size_t(width) + size_t(x)) * 3;
            sum += p[0] + p[1] + p[2];
            ++count;
        }
    stbi_image_free(rgb);
    return count > 0 ? sum / double(count) / 3.0 : -1.0;
}

// When a timed wave runs out the scene goes dark behind WAVE FAILED, in the cockpit as
// outside: a shot the frame before against one just after (long frames to get there soon).
TEST_F(SimulatorOnGl, TheShadePanelDarkensTheSceneInBothViews) {
    const std::filesystem::path data = std::string(ZARNITH_BINARY_DIR) + "/data";
    if (!std::filesystem::exists(data / "black.x")) GTEST_SKIP() << "no data set generated in " << data;
    test::SimFolder folder;
    test::writeFile(folder.path() / "windowed.reg",
                    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Zarnith]\n"
                    "\"Windowed\"=dword:00000001\n");
    auto press = [](const char* key) { return std::string("frames 10\nhold ") + key + "\nframes 1\nrelease\n"; };
    // SUICIDE, straight into the timed second wave.
    const std::string start = "data " + data.string() + "\nsettings windowed.reg\nsize 400 320\ndevice gl\nframes 2\n" +
                              press("RETURN") + press("RETURN") + press("DOWN") + press("DOWN") + press("RETURN") +
                              "set wave 2\n" + press("RETURN") + "until Playing 400\n";
    for (const char* view : {"cockpit", "outside"}) {
        const std::string play = start + (std::string(view) == "outside" ? press("F1") : "");
        const test::SimResult timing = folder.run(play + "dump\nuntil LifeLost 2000 0.25\ndump\nquit\n");
        ASSERT_EQ(timing.status, 0) << timing.err;
        ASSERT_EQ(timing.dumps.size(), 2u);
        ASSERT_EQ(timing.dumps[1]["failReason"].text, "TimeUp") << view;
        const long long left = timing.dumps[1]["frame"].asInt() - timing.dumps[0]["frame"].asInt();
        ASSERT_GT(left, 2);
        const test::SimResult r = folder.run(play + "frames " + std::to_string(left - 2) + " 0.25\nshot before.png\ndump\n" +
                                             "frames 4 0.25\nshot after.png\ndump\nquit\n");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.dumps.size(), 2u);
        EXPECT_EQ(r.dumps[0]["gameState"].text, "Playing") << view;
        EXPECT_EQ(r.dumps[1]["gameState"].text, "LifeLost") << view;
        // The message's 256 x 32 picture at the centre is left out.
        const double before = meanBrightnessOutside(folder.path() / "before.png", 72, 144, 328, 176);
        const double after = meanBrightnessOutside(folder.path() / "after.png", 72, 144, 328, 176);
        ASSERT_GT(before, 5.0) << view;
        EXPECT_LT(after, before * 0.7) << view << ": the scene behind WAVE FAILED is not darkened";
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
