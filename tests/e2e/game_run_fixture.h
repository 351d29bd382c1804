// The fixture of the end-to-end tests that play the game: simulator runs in a folder of their
// own, each expected to end normally.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "e2e/json_reader.h"
#include "e2e/sim_runner.h"

namespace zarnith::test {

class GameRunE2e : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
    SimResult run(const std::string& script) {
        SimResult r = folder_.run(script);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }
    static std::string state(const JsonValue& d) { return d["gameState"].text; }

    SimFolder folder_;
};

}  // namespace zarnith::test
