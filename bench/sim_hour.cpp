// The simulator's hour: zarnith-sim's run of an hour of simulated play (180 000 frames of
// 0.02 s on the recording device, from a new game on the generated data set, firing and
// steering), in wall-clock seconds; the median of ROUNDS runs (default 3). FRAMES runs a
// shorter stretch instead of the hour.
//   build/bench/sim_hour [ROUNDS [FRAMES]]
// For a figure that the machine's load does not move, count the instructions of a stretch:
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null build/bench/sim_hour 1 18000
#include "e2e/game_script.h"
#include "sim/sim_script.h"
#include "sim/simulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int HourFrames = 180000;

std::string hourScript(int frames) {
    std::string script = "data " + std::string(ZARNITH_DATA_DIR) + "\n" + zarnith::test::newGame();
    // Fire held, turning one way then the other: the play a player gives an hour. Whatever
    // the game goes on to (lost lives, the hall of fame, the title), the frames run on.
    script += "hold LCONTROL\n";
    int left = frames;
    for (bool right = true; left > 0; right = !right) {
        const int stretch = std::min(left, 500);
        script += std::string("hold LCONTROL ") + (right ? "RIGHT" : "LEFT") + "\nframes " + std::to_string(stretch) +
                  "\n";
        left -= stretch;
    }
    return script + "dump\nquit\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    const int frames = argc >= 3 ? std::max(1, std::atoi(argv[2])) : HourFrames;
    std::istringstream text(hourScript(frames));
    zarnith::SimScript script;
    const zarnith::SimParseResult parsed = zarnith::parseSimScript(text, &script);
    if (!parsed.ok) {
        std::fprintf(stderr, "sim_hour: %s\n", parsed.error().c_str());
        return 1;
    }
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
        std::ostringstream out, err;
        zarnith::Simulator simulator(script, out, err);
        const auto start = std::chrono::steady_clock::now();
        const int status = simulator.run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (status != zarnith::Simulator::Done) {
            std::fprintf(stderr, "sim_hour: the run failed (%d): %s\n", status, err.str().c_str());
            return 1;
        }
        seconds.push_back(took.count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%s of simulated play (%d frames): %.2f s (median of %d)\n",
                frames == HourFrames ? "an hour" : "a stretch", frames,
                seconds[seconds.size() / 2], rounds);
    return 0;
}
