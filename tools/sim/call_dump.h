// The simulator's `calls` line: the device calls of the last presented frame as one line of
// JSON, in call order, each with its name as the interface spells it and its arguments by
// their parameter names (states, flags and formats by their names, transforms as 16
// numbers, materials and lights by their fields, textures and buffers by the file they were
// made from and their size).
#pragma once

#include <cstdint>
#include <string>

namespace zarnith {

class FrameRecord;

// One JSON object (no line break): {"frame": frame, "droppedCalls": ..., "calls": [...]}.
std::string dumpFrameCalls(const FrameRecord& record, uint64_t frame);

}  // namespace zarnith
