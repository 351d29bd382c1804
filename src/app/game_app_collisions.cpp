// The game's side of the collision pass: it hands the pass the world objects, the cues and
// the rules, and takes back the score, the lives and a lost satellite's end of play.
#include "app/game_app.h"
#include "world/collision_pass.h"

namespace zarnith {

void GameApp::resolveCollisions() {
    if (!sceneCreated()) return;

    CollisionContext context{*ship, *enemies, *satellites, *asteroids, *lasers, *explosions};
    context.explosion1Cue = explosion1Cue;
    context.explosion2Cue = explosion2Cue;
    context.hitCue = hitCue;
    context.loseCue = loseCue;
    context.satelliteCount = waveSpecOf(wave).satelliteCount;
    context.difficulty = difficulty;
    context.invulnerable = invulnerable();
    context.playing = gameState == GameState::Playing;
    context.stateTimer = stateTimer;
    context.lives = lives;
    context.waveScore = waveScore;
    context.shotsSinceScore = shotsSinceScore;

    CollisionPass(context).run();

    stateTimer = context.stateTimer;
    lives = context.lives;
    waveScore = context.waveScore;
    shotsSinceScore = context.shotsSinceScore;
    if (context.satelliteLost) {
        // The pass has set the timer to 0.
        enterState(GameState::LifeLost, StateEntry::KeepTimer);
        failReason = FailReason::SatelliteLost;
    }
}

}  // namespace zarnith
