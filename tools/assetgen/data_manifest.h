// Every file of the data set, by the names the game opens. One list, used by the generator to
// check that it made everything and by the tests.
#pragma once

#include <array>
#include <string_view>

namespace zarnith::assetgen {

inline constexpr auto MeshFiles = std::to_array<std::string_view>({
    "ship.x",      "flare.x",      "marsship.x",    "flare2.x",   "targt.x",     "targ2.x",
    "asteroid1.x", "asteroid2.x",  "asteroid3.x",   "asteroid4.x", "satellite.x", "skybox.x",
    "debris.x",    "cockpit.x",    "radar.x",       "ShipHealth.x", "textasset.x", "explosion.x",
    "black.x",     "black2.x",     "photo.x",       "station.x",
});

// The pictures of the message board, in image-number order 0..27.
inline constexpr auto MessageImageFiles = std::to_array<std::string_view>({
    "title.png",     "paused.png",     "halloffame.png", "options.png",   "credits.png",    "wave1.png",
    "wave2.png",     "wave3.png",      "wave4.png",      "wave5.png",     "wave6.png",      "wave7.png",
    "wave8.png",     "lives0.png",     "lives1.png",     "lives2.png",    "lives3.png",     "gameover.png",
    "wavecleared.png", "glimbox.png",  "spacejunk.png",  "briefing.png",  "qoxgame.png",    "score.png",
    "intermission.png", "nodamage.png", "wavefailed.png", "timeremaining.png",
});

// Pictures the game opens by name besides the message board and the explosion frames.
inline constexpr auto NamedImageFiles = std::to_array<std::string_view>({
    "font.png",        "radar.png",    "radardot0.png", "radardot1.png", "radardot2.png",
    "radardot3.png",   "shiph.png",    "health-full.png", "health-lose.png", "laser.jpg",
    "marslaser.jpg",   "shockwave.jpg", "smoke.png",    "cockpit-lights.jpg", "cubemap.dds",
    "font.dat",        "zarnith-icon.png",
});

inline constexpr int ExplosionFrameCount = 60;  // explosion1.jpg .. explosion60.jpg

// Textures named inside the meshes.
inline constexpr auto MeshTextureFiles = std::to_array<std::string_view>({
    "shiphull.jpg",     "marshull.jpg",     "marsglow.jpg",   "flare.jpg",       "flare2.jpg",
    "target.png",       "lead.png",         "rock1.jpg",      "rock2.jpg",       "rock3.jpg",
    "rock4.jpg",        "satbody.jpg",      "satpanel.jpg",   "satdish.jpg",     "skyright.jpg",
    "skyleft.jpg",      "skytop.jpg",       "skybottom.jpg",  "skyfront.jpg",    "skyback.jpg",
    "debris.jpg",       "cockpitsight.jpg", "zephyra.jpg",    "cockpitpanel.jpg", "cockpitframe.jpg",
    "cockpitgauges.jpg", "cockpitscreens.jpg", "cockpitspeed.jpg", "black.png",   "black2.png",
    "stationfloor.jpg", "stationwall.jpg",  "stationceiling.jpg", "stationframe.jpg", "stationdoor.jpg",
});

inline constexpr auto SoundFiles = std::to_array<std::string_view>({
    "spring.wav",   "engine.wav",     "marsshipengine.wav", "marsshiplaser.wav", "enginestart.wav",
    "rumble.wav",   "explosion1.wav", "explosion2.wav",     "laser.wav",         "danger.wav",
    "win.wav",      "lose.wav",       "hit.wav",            "menuloop2.wav",     "menuselect.wav",
    "menuback.wav", "stationorder.wav", "menuloop.wav",
});

// The sounds that play as loops and must join without a click.
inline constexpr auto LoopingSoundFiles = std::to_array<std::string_view>({
    "engine.wav", "marsshipengine.wav", "rumble.wav", "danger.wav", "menuloop2.wav",
});

}  // namespace zarnith::assetgen
