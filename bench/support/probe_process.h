// What the probes share: a monotonic clock, medians, and the measured run as a fresh process
// (this program started again), so every round pays the whole start-up of a player's run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarnith::bench {

int64_t nowNanoseconds();

// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> values);

// Starts this program again with arguments (the first is its name), with the driver's shader
// cache disabled when cold, waits for it, and gives what follows "probe " on the last such line
// it printed. False when it could not start, failed, or printed no such line.
bool runProbeProcess(const std::vector<std::string>& arguments, bool cold, std::string* figures);

}  // namespace zarnith::bench
