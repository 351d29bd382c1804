// The simulator's dump: the game's state as one line of JSON, its keys named as the game's
// fields and in a fixed order, so that scripts and tests can compare runs.
#pragma once

#include <cstdint>
#include <string>

namespace zarnith {

class CueLog;
class GameApp;
class HeadlessAudio;

// One JSON object (no line break) describing game after `frame` frames. World objects that
// do not exist (before the scene is made) are reported empty. The cue operations come from
// cues (which is then cleared, so each dump lists those since the previous one) and the
// music from audio; without them both keys report no sound.
std::string dumpGameState(const GameApp& game, uint64_t frame, CueLog* cues = nullptr,
                          const HeadlessAudio* audio = nullptr);

}  // namespace zarnith
