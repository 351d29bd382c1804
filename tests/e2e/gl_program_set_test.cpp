// The program set the build finds on the recording device is the set the OpenGL device
// needs: the whole game on the OpenGL device compiles every program while it loads and none
// after its first presented frame.
#include "host/gl/gl_device.h"
#include "host/gl/gl_program_set.h"
#include "host/xvfb_fixture.h"
#include "programset/whole_game_script.h"
#include "sim/sim_script.h"
#include "sim/simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace zarnith {
namespace {

class GlProgramSetE2e : public test::XvfbTest {};

TEST_F(GlProgramSetE2e, TheWholeGameCompilesNoProgramAfterItsFirstFrame) {
    const std::string data = std::string(ZARNITH_BINARY_DIR) + "/data";
    GlProgramSet set;
    ASSERT_TRUE(set.load((data + "/" + GlProgramSet::FileName).c_str(), nullptr)) << "the build makes the set";
    ASSERT_GT(set.size(), 0u);
    // The set may hold several entries with the same program key, so only distinct keys are
    // counted. Each entry is compared with those before it: keys A, B, A give 2, the number of
    // compiles the device must reach at least.
    UINT programs = 0;
    for (UINT i = 0; i < set.size(); ++i) {
        bool seen = false;
        for (UINT j = 0; j < i && !seen; ++j) seen = set.programKey(j) == set.programKey(i);
        if (!seen) ++programs;
    }

    SimScript script;
    const SimParseResult parsed = parseSimScript(wholeGameScript(data, "", "device gl"), &script);
    ASSERT_TRUE(parsed.ok) << parsed.error();
    std::ostringstream out, err;
    Simulator simulator(script, out, err);
    UINT late = 0, compiles = 0;
    std::string missing;
    // The device is looked up anew on each call, and a game without an OpenGL device leaves the
    // results as they were. The two counts keep the largest value seen, while missing is rebuilt
    // each time and so describes the last OpenGL device observed.
    simulator.observeDirectives([&](size_t, GameApp& game) {
        auto* device = dynamic_cast<GlDevice*>(game.device);
        if (device == nullptr) return;
        late = std::max(late, device->lateProgramCompiles());
        compiles = std::max(compiles, device->programCompiles());
        missing.clear();
        for (UINT i = 0; i < device->programCount(); ++i) {
            if (set.containsProgram(device->programKey(i))) continue;
            char text[GlProgramKey::TextSize];
            device->programKey(i).format(text);
            missing += std::string(text) + "\n";
        }
    });
    ASSERT_EQ(simulator.run(), Simulator::Done) << err.str();
    // This also fails when the observer never met an OpenGL device: compiles is then still 0,
    // while a set that is not empty has at least one program.
    ASSERT_GE(compiles, programs) << "the OpenGL device did not compile the set while loading";
    EXPECT_EQ(late, 0u) << "programs the set lacks (the whole-game script or the key on the recording "
                           "device misses what the OpenGL device draws with):\n"
                        << missing;
    // A program compiled before the first frame leaves late at 0 even if the set lacks it, so the
    // keys are checked on their own.
    EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace zarnith
