/*
 * Checks how simulator scripts are read, without running a game. parseSimScript turns a text into
 * a SimScript: setup lines (data, settings, size, device) fill fields of the script and also take
 * a place in its directives list, which keeps the order of the text. One long good script shows
 * what each directive stores, and a table of bad ones shows that a failure names its line and
 * reason and leaves the list empty. The name lookups for inputs and states are also called
 * directly.
 */
#include "sim/sim_script.h"

#include "app/game_types.h"
#include "platform/input_device.h"
#include "platform/windowing.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

// The script mixes in trailing comments, a CRLF line end, an empty line and a line of blanks, so
// the checks also show that none of these reach an argument or add a directive. shot is left out
// because it is refused with device recording, which calls needs.
TEST(SimScript, ReadsEveryDirectiveWithItsArguments) {
    const std::string text =
        "# a whole script\n"
        "data /tmp/assets   # trailing comment\n"
        "settings my.reg\r\n"
        "size 800 600\n"
        "device recording\n"
        "\n"
        "   \t\n"
        "hold RETURN LCONTROL Q MOUSE1\n"
        "release Q MOUSE1\n"
        "release\n"
        "mouse -12 7\n"
        "frames 3\n"
        "frames 0 0\n"
        "frames 2 0.0166\n"
        "until MainMenu\n"
        "until 13 50 0.5\n"
        "set ship.position 1 -2.5 3e2\n"
        "set ship.health -0.25\n"
        "set ship.speed 0.125\n"
        "set lives -1\n"
        "set score 4294967295\n"
        "set wave 8\n"
        "message WM_SIZE SIZE_MINIMIZED\n"
        "message WM_SIZE SIZE_RESTORED\n"
        "message WM_ENTERSIZEMOVE\n"
        "message WM_EXITSIZEMOVE\n"
        "message WM_COMMAND 40003\n"
        "message WM_CLOSE\n"
        "message WM_ACTIVATEAPP 0\n"
        "dump\n"
        "calls\n"
        "transitions\n"
        "quit\n"
        "# comments may follow quit\n";
    SimScript script;
    const SimParseResult result = parseSimScript(text, &script);
    ASSERT_TRUE(result.ok) << result.error();

    EXPECT_EQ(script.dataDir, "/tmp/assets");
    EXPECT_EQ(script.settingsFile, "my.reg");
    EXPECT_EQ(script.width, 800);
    EXPECT_EQ(script.height, 600);
    EXPECT_EQ(script.device, SimDevice::Recording);

    const std::vector<SimDirective>& d = script.directives;
    // Setup lines count too, so hold, after the four of them, has index 4. The assertion stops the
    // test before a shorter list is indexed past its end.
    ASSERT_EQ(d.size(), 30u);
    EXPECT_EQ(d[0].line, 2);
    EXPECT_EQ(d[1].path, "my.reg");

    ASSERT_EQ(d[4].op, SimOp::Hold);
    EXPECT_EQ(d[4].line, 8);
    ASSERT_EQ(d[4].inputs.size(), 4u);
    EXPECT_EQ(d[4].inputs[0].code, DIK_RETURN);
    EXPECT_EQ(d[4].inputs[1].code, DIK_LCONTROL);
    EXPECT_EQ(d[4].inputs[2].code, DIK_Q);
    // mouseButton tells how to read code: a keyboard code when false, a button number when true.
    // The 1 of MOUSE1 is also the value of DIK_ESCAPE, so code alone cannot tell the two apart.
    EXPECT_FALSE(d[4].inputs[2].mouseButton);
    EXPECT_TRUE(d[4].inputs[3].mouseButton);
    EXPECT_EQ(d[4].inputs[3].code, 1);
    EXPECT_EQ(d[5].op, SimOp::Release);
    EXPECT_EQ(d[5].inputs.size(), 2u);
    // A bare release is valid and has an empty input list, whereas a bare hold is a usage error.
    EXPECT_TRUE(d[6].inputs.empty());
    EXPECT_EQ(d[7].dx, -12);
    EXPECT_EQ(d[7].dy, 7);

    EXPECT_EQ(d[8].frames, 3u);
    EXPECT_EQ(d[8].dt, SimDefaultFrameTime);
    // Zero is legal for both the count and the time, and an explicit 0 must not be replaced by the
    // default time.
    EXPECT_EQ(d[9].frames, 0u);
    EXPECT_EQ(d[9].dt, 0.0f);
    EXPECT_EQ(d[10].dt, 0.0166f);
    EXPECT_EQ(d[11].state, static_cast<uint32_t>(GameState::MainMenu));
    EXPECT_EQ(d[11].frames, SimDefaultMaxFrames);
    EXPECT_EQ(d[11].dt, SimDefaultFrameTime);
    EXPECT_EQ(d[12].state, 13u);
    EXPECT_EQ(d[12].frames, 50u);
    EXPECT_EQ(d[12].dt, 0.5f);

    EXPECT_EQ(d[13].field, SimField::ShipPosition);
    EXPECT_EQ(d[13].values[0], 1.0f);
    EXPECT_EQ(d[13].values[1], -2.5f);
    EXPECT_EQ(d[13].values[2], 300.0f);
    EXPECT_EQ(d[14].values[0], -0.25f);
    EXPECT_EQ(d[15].field, SimField::ShipSpeed);
    EXPECT_EQ(d[16].integer, -1);
    // integer has to hold -1 for lives as well as 4294967295, the largest unsigned 32-bit score,
    // so 32 bits are not enough.
    EXPECT_EQ(d[17].integer, 4294967295);
    EXPECT_EQ(d[18].integer, 8);

    EXPECT_EQ(d[19].message, WM_SIZE);
    EXPECT_EQ(d[19].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(d[20].wParam, SIZE_RESTORED);
    EXPECT_EQ(d[21].message, WM_ENTERSIZEMOVE);
    EXPECT_EQ(d[22].message, WM_EXITSIZEMOVE);
    EXPECT_EQ(d[23].message, WM_COMMAND);
    EXPECT_EQ(d[23].wParam, 40003u);
    EXPECT_EQ(d[24].message, WM_CLOSE);
    EXPECT_EQ(d[25].message, WM_ACTIVATEAPP);
    EXPECT_EQ(d[25].wParam, 0u);
    EXPECT_EQ(d[26].op, SimOp::Dump);
    EXPECT_EQ(d[27].op, SimOp::Calls);
    EXPECT_EQ(d[28].op, SimOp::Transitions);
    EXPECT_EQ(d[29].op, SimOp::Quit);
}

TEST(SimScript, ShotComesWithTheOpenGlDevice) {
    SimScript script;
    const SimParseResult result = parseSimScript("device gl\nframes 1\nshot first.png\n", &script);
    ASSERT_TRUE(result.ok) << result.error();
    EXPECT_EQ(script.device, SimDevice::Gl);
    ASSERT_EQ(script.directives.size(), 3u);
    EXPECT_EQ(script.directives[2].op, SimOp::Shot);
    EXPECT_EQ(script.directives[2].path, "first.png");
}

TEST(SimScript, KnowsEveryKeyName) {
    struct Case {
        const char* name;
        uint8_t code;
    };
    const Case cases[] = {
        {"RETURN", DIK_RETURN}, {"ESCAPE", DIK_ESCAPE}, {"UP", DIK_UP},         {"DOWN", DIK_DOWN},
        {"LEFT", DIK_LEFT},     {"RIGHT", DIK_RIGHT},   {"Z", DIK_Z},           {"X", DIK_X},
        {"LCONTROL", DIK_LCONTROL}, {"NUMPAD0", DIK_NUMPAD0}, {"F12", DIK_F12}, {"LSHIFT", DIK_LSHIFT},
        {"F1", DIK_F1},         {"PAUSE", DIK_PAUSE},   {"SPACE", DIK_SPACE},   {"BACK", DIK_BACK},
        {"A", DIK_A},           {"M", DIK_M},           {"P", DIK_P},           {"W", DIK_W},
    };
    for (const Case& c : cases) {
        SimInput input;
        ASSERT_TRUE(simInputByName(c.name, &input)) << c.name;
        EXPECT_FALSE(input.mouseButton) << c.name;
        EXPECT_EQ(input.code, c.code) << c.name;
    }
    // Every letter is a distinct key.
    bool seen[256] = {};
    // DirectInput codes follow key positions rather than the alphabet, so a wrong entry could give
    // two letters one code. Each letter must find its slot in seen still false; 256 slots are
    // enough because the codes fit in a byte.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        SimInput input;
        ASSERT_TRUE(simInputByName(std::string(1, letter), &input));
        EXPECT_FALSE(seen[input.code]) << letter;
        seen[input.code] = true;
    }
    // Names match exactly: lower case, the DIK_ prefix, another word for a known key and the empty
    // string are all refused. F2 is refused although F1 and F12 are known.
    for (const char* unknown : {"a", "ENTER", "MOUSE3", "F2", "DIK_RETURN", ""}) {
        SimInput input;
        EXPECT_FALSE(simInputByName(unknown, &input)) << unknown;
    }
}

TEST(SimScript, BadScriptsNameTheirLine) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    // Many rows sit just past a limit: 4294967296 is one more than a 32-bit count holds,
    // 2147483648 is one more than a signed 32-bit number holds, and state 15 follows the last
    // valid one, 14. A frame time can fail in two ways: 1e39 is too large for a float and is
    // called bad, while 4000 is a proper number but out of range.
    const Case cases[] = {
        {"jump 3\n", 1, "unknown directive 'jump'"},
        {"frames 1\n\n# fine\nFrames 2\n", 4, "unknown directive 'Frames'"},
        {"frames\n", 1, "usage: frames N [DT]"},
        {"frames 1 0.02 3\n", 1, "usage: frames N [DT]"},
        {"frames -1\n", 1, "bad frame count '-1'"},
        {"frames 1.5\n", 1, "bad frame count '1.5'"},
        {"frames 4294967296\n", 1, "bad frame count"},
        {"frames 2 fast\n", 1, "bad frame time 'fast'"},
        {"frames 2 nan\n", 1, "bad frame time 'nan'"},
        {"frames 2 inf\n", 1, "bad frame time 'inf'"},
        {"frames 2 0x1p-4\n", 1, "bad frame time '0x1p-4'"},
        {"frames 2 -0.02\n", 1, "frame time '-0.02' out of range"},
        {"frames 2 1e39\n", 1, "bad frame time '1e39'"},
        {"frames 2 4000\n", 1, "frame time '4000' out of range"},
        {"hold\n", 1, "usage: hold KEY..."},
        {"hold RETURN enter\n", 1, "unknown key 'enter'"},
        {"release MOUSE7\n", 1, "unknown key 'MOUSE7'"},
        {"mouse 1\n", 1, "usage: mouse DX DY"},
        {"mouse 1 y\n", 1, "bad mouse motion 'y'"},
        {"until\n", 1, "usage: until STATE [MAXFRAMES [DT]]"},
        {"until Play\n", 1, "unknown state 'Play'"},
        {"until 15\n", 1, "unknown state '15'"},
        {"until Playing many\n", 1, "bad frame count 'many'"},
        {"set\n", 1, "usage: set FIELD VALUE..."},
        {"set ship.mass 3\n", 1, "unknown field 'ship.mass'"},
        {"set ship.position 1 2\n", 1, "usage: set ship.position X Y Z"},
        {"set ship.health full\n", 1, "bad health 'full'"},
        {"set lives 2147483648\n", 1, "bad lives"},
        {"set score -1\n", 1, "bad score"},
        {"set wave 0\n", 1, "bad wave '0'"},
        {"set wave 9\n", 1, "bad wave '9'"},
        {"message\n", 1, "usage: message NAME [WPARAM]"},
        {"message WM_PAINT\n", 1, "unknown message 'WM_PAINT'"},
        {"message WM_CLOSE 1\n", 1, "usage: message WM_CLOSE"},
        {"message WM_SIZE\n", 1, "usage: message WM_SIZE"},
        {"message WM_SIZE 1\n", 1, "unknown WM_SIZE kind '1'"},
        {"message WM_COMMAND\n", 1, "usage: message WM_COMMAND ID"},
        {"message WM_ACTIVATEAPP\n", 1, "usage: message WM_ACTIVATEAPP 0|1"},
        {"message WM_ACTIVATEAPP 2\n", 1, "bad focus '2'"},
        {"message WM_COMMAND 70000\n", 1, "bad command id '70000'"},
        {"dump now\n", 1, "usage: dump"},
        {"transitions all\n", 1, "usage: transitions"},
        {"quit 0\n", 1, "usage: quit"},
        {"shot out.png\n", 1, "shot needs device gl"},
        {"device recording\nshot out.png\n", 2, "shot needs device gl"},
        {"device gl\nframes 1\nshot\n", 3, "usage: shot FILE"},
        {"calls 1\n", 1, "usage: calls"},
        {"device gl\nframes 1\ncalls\n", 3, "calls needs device recording"},
        {"device vulkan\n", 1, "unknown device 'vulkan'"},
        {"size 640\n", 1, "usage: size W H"},
        {"size 0 480\n", 1, "bad width '0'"},
        {"size 640 100000\n", 1, "bad height '100000'"},
        {"data a b\n", 1, "usage: data DIR"},
        {"frames 1\ndata assets\n", 2, "data must come before every other directive"},
        {"dump\nsettings s.reg\n", 2, "settings must come before every other directive"},
        {"hold Z\nsize 800 600\n", 2, "size must come before every other directive"},
        {"size 800 600\nsize 640 480\n", 2, "size given twice"},
        {"quit\ndump\n", 2, "nothing may follow quit"},
    };
    for (const Case& c : cases) {
        SimScript script;
        const SimParseResult result = parseSimScript(c.script, &script);
        ASSERT_FALSE(result.ok) << c.script;
        EXPECT_EQ(result.line, c.line) << c.script;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << c.script << " -> " << result.message;
        EXPECT_EQ(result.error().rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << result.error();
        // A failed parse hands back no directives, even when good lines came before the bad one,
        // so a caller cannot run half a script.
        EXPECT_TRUE(script.directives.empty());
    }
}

TEST(SimScript, StateNamesAreTheEnumerators) {
    // Each number from 0 to 14 is accepted as a state, whether or not gameStateName has a name for
    // it. Where there is a name, it must lead back to the same number.
    for (uint32_t value = 0; value <= 14; ++value) {
        const char* name = gameStateName(static_cast<GameState>(value));
        uint32_t state = 99;
        if (name != nullptr) {
            ASSERT_TRUE(simStateByName(name, &state)) << name;
            EXPECT_EQ(state, value);
        }
        ASSERT_TRUE(simStateByName(std::to_string(value), &state));
        EXPECT_EQ(state, value);
    }
    uint32_t state = 0;
    // Names are case-sensitive, and numbers take no sign.
    EXPECT_FALSE(simStateByName("playing", &state));
    EXPECT_FALSE(simStateByName("+9", &state));
}

}  // namespace
}  // namespace zarnith
