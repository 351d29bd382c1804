// A simulator script that takes the game through every screen it has and every wave, with
// each option that changes how the world is drawn in both positions: the title's flight,
// the menus, options, hall of fame, credits, briefing, and per wave its introduction, play
// in the cockpit and outside, pause and a lost life; at the end the game over, initials and
// hall of fame. zarnith-programset runs it to learn which programs the game draws with; the
// OpenGL device's test runs it to prove the set is whole.
#pragma once

#include "app/game_types.h"

#include <string>

namespace zarnith {

// Frames of 0.02 s: settle (so the state's key delay has passed), then one frame held.
inline std::string wholeGamePress(const std::string& keys, int settle = 12) {
    return "frames " + std::to_string(settle) + "\nhold " + keys + "\nframes 1\nrelease\n";
}

// One game from the main menu (cursor on NEW GAME) to its end in the hall of fame and back
// to the menu: every wave played a little in both views, paused, and lost.
inline std::string wholeGamePlay() {
    std::string s = wholeGamePress("RETURN") + "until DifficultyMenu 50\n";
    s += wholeGamePress("RETURN") + "until Briefing 50\nframes 30\n";
    s += wholeGamePress("RETURN") + "until WaveIntro 100\n";
    for (int wave = 1; wave <= WaveCount; ++wave) {
        s += "until Playing 1000\nframes 20\n";
        s += "hold LCONTROL RIGHT UP\nframes 60\nrelease\n";
        s += wholeGamePress("F1") + "hold LCONTROL LEFT\nframes 40\nrelease\n";
        s += wholeGamePress("F1") + wholeGamePress("PAUSE") + "until Paused 20\nframes 10\n";
        s += wholeGamePress("PAUSE") + "until Playing 20\n";
        // The next wave starts over after a lost life; the last life ends the game.
        if (wave < WaveCount)
            s += "set wave " + std::to_string(wave + 1) + "\nset lives 3\n";
        else
            s += "set lives 0\nset score 4000000\n";
        s += wholeGamePress("F12") + "until LifeLost 20\nframes 40\n";
        if (wave < WaveCount) s += "until WaveIntro 400\nframes 30\n";
    }
    s += "until EnterInitials 600\nframes 20\n";
    for (const char* letter : {"Z", "R", "N"}) s += wholeGamePress(letter);
    s += wholeGamePress("RETURN") + "until HallOfFameScreen 50\nframes 30\n";
    s += wholeGamePress("ESCAPE") + "until MainMenu 100\nframes 20\n";
    return s;
}

// dataDir and the device line ("" for the recording device, "device gl") as the script's
// set-up; settings is a settings file or "" for a store in memory.
inline std::string wholeGameScript(const std::string& dataDir, const std::string& settings,
                                   const std::string& deviceLine) {
    std::string s = "data " + dataDir + "\n";
    if (!settings.empty()) s += "settings " + settings + "\n";
    s += "size 640 480\n";
    if (!deviceLine.empty()) s += deviceLine + "\n";
    // The title's flight, then the menus.
    s += "frames 150\n" + wholeGamePress("RETURN", 0) + "until MainMenu 50\nframes 20\n";
    s += wholeGamePress("DOWN") + wholeGamePress("RETURN") + "until OptionsMenu 50\nframes 20\n";
    s += wholeGamePress("ESCAPE") + "until MainMenu 50\n";
    s += wholeGamePress("DOWN") + wholeGamePress("RETURN") + "until HallOfFameScreen 50\nframes 20\n";
    s += wholeGamePress("ESCAPE") + "until MainMenu 50\n";
    s += wholeGamePress("DOWN") + wholeGamePress("RETURN") + "until CreditsScreen 50\nframes 20\n";
    s += wholeGamePress("ESCAPE") + "until MainMenu 50\n";
    for (int up = 0; up < 3; ++up) s += wholeGamePress("UP");
    s += wholeGamePlay();
    // The options that change the drawing (headlight, reflections, the photograph), each
    // switched, and a second game with them.
    s += wholeGamePress("DOWN") + wholeGamePress("RETURN") + "until OptionsMenu 50\n";
    s += wholeGamePress("DOWN") + wholeGamePress("DOWN");
    for (int row = 0; row < 3; ++row) s += wholeGamePress("RIGHT") + wholeGamePress("DOWN");
    s += "frames 20\n" + wholeGamePress("ESCAPE") + "until MainMenu 50\n" + wholeGamePress("UP");
    s += wholeGamePlay();
    s += "quit\n";
    return s;
}

}  // namespace zarnith
