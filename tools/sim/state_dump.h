// The simulator's dump: the game's state as one line of JSON, its keys named as the game's
// fields and in a fixed order, so that scripts and tests can compare runs.
#pragma once

#include "app/game_types.h"

#include <cstddef>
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

// One state the game entered: in which frame (0: while it was being made), from which state.
struct StateTransition {
    uint64_t frame = 0;
    GameState from = GameState::Attract;
    GameState to = GameState::Attract;
};

// {"frame": N, "transitions": [{"frame": F, "from": "Name", "to": "Name"}, ...]}: the states
// entered, in order, as of frame N. A state without a name is written as its number.
std::string dumpTransitions(const StateTransition* transitions, size_t count, uint64_t frame);

}  // namespace zarnith
