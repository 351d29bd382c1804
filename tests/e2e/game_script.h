// Pieces of simulator scripts that play the game as a player would, for the end-to-end tests.
#pragma once

#include <string>

namespace zarnith::test {

// Script pieces; every frame lasts 0.02 s unless a piece says otherwise.
inline std::string press(const std::string& key, int settle = 10) {
    // Settle first so the state's key delay has passed, then one frame with the key down.
    return "frames " + std::to_string(settle) + "\nhold " + key + "\nframes 1\nrelease\n";
}

// From the start to the first frame of play of a new game at the difficulty menu's cursor
// (0 VERY EASY .. 4 SUICIDE), with `beforeBriefingEnds` run while the briefing shows.
inline std::string newGame(int difficultyCursor = 2, const std::string& beforeBriefingEnds = "") {
    std::string s = "frames 2\n" + press("RETURN", 0);  // title -> main menu
    s += press("RETURN");                               // NEW GAME
    const int moves = difficultyCursor - 2;
    for (int i = 0; i < moves; ++i) s += press("DOWN");
    for (int i = 0; i < -moves; ++i) s += press("UP");
    s += press("RETURN");  // the difficulty: briefing
    s += beforeBriefingEnds;
    s += press("RETURN");  // the briefing: wave introduction
    s += "until Playing 400\n";
    return s;
}

}  // namespace zarnith::test
