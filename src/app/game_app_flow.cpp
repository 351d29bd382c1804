// The game's flow: one step per state, run once a frame. The menu steps are in
// game_app_menus.cpp.
#include "app/game_app.h"

#include "platform/host.h"
#include "platform/saturating_cast.h"
#include "shell/cue_controls.h"
#include "shell/sound_bank.h"
#include "world/lives.h"

namespace zarnith {

namespace {

// DirectSound volumes are hundredths of a decibel of attenuation: 0 is full volume and -10000 is
// silence. The fades below may compute values past either end and rely on this clamp.
LONG clampVolume(int32_t value) {
    if (value < -10000) return -10000;
    if (value > 0) return 0;
    return value;
}

}  // namespace

// Seven letters and the terminating zero; typeCodeLetter compares one letter at a time, using
// cheatProgress as the index.
const char GameApp::InvulnerabilityCode[8] = "MIRAGES";

// Controls are read before the state step that uses them. Since reenter calls this too, a frame
// with a re-entry reads the devices again and adds elapsedTime to totalTime once more.
HRESULT GameApp::frameUpdate() {
    readControls();
    totalTime += elapsedTime;
    if (!sceneCreated()) return S_OK;
    return runState();
}

HRESULT GameApp::runState() {
    switch (gameState) {
        case GameState::Attract: attractStep(); return S_OK;
        case GameState::MainMenu: return mainMenuStep();
        case GameState::DifficultyMenu: return difficultyMenuStep();
        case GameState::EnterInitials:
            // The timer for this state advances here, before its step is called.
            stateTimer += elapsedTime;
            enterInitialsStep();
            return S_OK;
        case GameState::OptionsMenu: return optionsMenuStep();
        case GameState::HallOfFameScreen: return hallOfFameStep();
        case GameState::CreditsScreen: return creditsStep();
        case GameState::Briefing: briefingStep(); return S_OK;
        case GameState::WaveIntro: waveIntroStep(); return S_OK;
        case GameState::Playing: return playingStep();
        case GameState::Paused: pausedStep(); return S_OK;
        case GameState::LifeLost: lifeLostStep(); return S_OK;
        case GameState::WaveCleared: waveClearedStep(); return S_OK;
        case GameState::Intermission: intermissionStep(); return S_OK;
    }
    // 13 and values above 14 do nothing.
    return S_OK;
}

// Switches the state, then treats the timer as entry asks: KeepTimer leaves it alone, ResetTimer
// zeroes it, and Reenter also runs a frame of the new state at once and returns its result. The
// caller's step carries on afterwards with gameState already changed, so later code in a step must
// test gameState or the timer again.
HRESULT GameApp::enterState(GameState next, StateEntry entry) {
    const GameState previous = gameState;
    gameState = next;
    stateEntered(previous, next);
    if (entry == StateEntry::KeepTimer) return S_OK;
    stateTimer = 0.0f;
    return entry == StateEntry::Reenter ? reenter() : S_OK;
}

// Runs one frame of the new state inside the current one. The timer starts that frame at 0, so the
// key that caused the change is ignored there unless the frame is longer than the key delay.
// Zeroing it again afterwards gives the state its full time from the next frame.
HRESULT GameApp::reenter() {
    stateTimer = 0.0f;
    HRESULT hr = S_OK;
    // Every chain of re-entries ends after a few states; the bound only guards the stack.
    if (reentryDepth_ < MaxReentryDepth) {
        ++reentryDepth_;
        hr = frameUpdate();
        --reentryDepth_;
    }
    stateTimer = 0.0f;
    return hr;
}

// The same four loops that pausedStep starts again; a loop added to play belongs in both places.
void GameApp::stopPlayLoops() {
    stopCue(engineCue);
    stopCue(rumbleCue);
    stopCue(marsShipEngineCue);
    stopCue(dangerCue);
}

// Ends a game, won or lost. The score must beat the last hall of fame entry to reach the initials
// screen; an equal score goes straight to the table. Clearing gameInProgress takes RESUME GAME off
// the main menu, so cursor 0 then means NEW GAME.
void GameApp::finishGame() {
    startMenuMusic();
    menuCursor = 0;
    initialsLength = 0;
    gameInProgress = 0;
    enterState(score > hallOfFame[HallOfFameSize - 1].score ? GameState::EnterInitials : GameState::HallOfFameScreen,
               StateEntry::ResetTimer);
}

// A demonstration flight scripted by stateTimer: a glide from 10 to 15 seconds, turning and firing
// from 25 to 35, then a roll with the engine fading until 45. Enter or the end of the script opens
// the main menu.
void GameApp::attractStep() {
    const float dt = elapsedTime;
    stateTimer += dt;

    if (engineCue != nullptr && !cuePlaying(engineCue)) loopCue(engineCue);
    setCueFrequency(engineCue, engineFrequencyOf(ship->speed));

    if (stateTimer >= 45.0f || controls.enter != 0) {
        menuCursor = 0;
        if (cuePlaying(engineCue)) stopCue(engineCue);
        keyTimer = 0.0f;
        enterState(GameState::MainMenu, StateEntry::Reenter);
    }
    // Read after the possible menu change, which leaves stateTimer at 0, so none of the timed
    // sections below run in that frame.
    const float t = stateTimer;

    if (t > 10.0f && t < 15.0f) {
        Vec3 position = ship->getPosition();
        position.z *= 0.97f;
        ship->setPosition(position.x, position.y, position.z);
    }
    if (t > 25.0f && t < 35.0f) {
        // The shot's direction comes from shipRotation, so it is rebuilt from the current
        // orientation before firing.
        D3DXMatrixRotationQuaternion(&shipRotation, &ship->orientation);
        ship->thrust += dt * 0.006666667f;
        ship->pitchRate -= dt * 0.02f;
        ship->rollRate += dt * 0.16666667f;
        // The sound and recoil depend on fire's result, so a refused shot has neither.
        if (lasers->fire(ship->getEyePosition(), shipRotation, ship->speed, 0)) {
            replayCue(laserCue);
            ship->applyRecoil();
        }
    }
    if (t > 35.0f && t < 45.0f) {
        ship->thrust += dt * 0.05f;
        ship->rollRate -= dt * 0.25f;
        // Fades over ten seconds: at t = 40 the value is 5 * 0.1 * -10000 + 1 = -4999. Just after
        // 35 the added 1 can make it positive, which the clamp turns into 0.
        setCueVolume(engineCue, clampVolume(truncToInt32((t - 35.0f) * 0.1f * -10000.0f + 1.0f)));
    }
    // The sensitivity setting 0..10 becomes a factor of 0.5..1.5, with 5 giving 1.0.
    ship->update(dt, invertPitch != 0, static_cast<float>(sensitivity) * 0.1f + 0.5f, headlightOn != 0);
    if (t > 5.0f) asteroids->update(dt, Vec3{0.0f, 0.0f, 0.0f});
    explosions->update(dt);
    lasers->update(dt);
    resolveCollisions();
}

void GameApp::briefingStep() {
    stateTimer += elapsedTime;
    if (controls.enter != 0 && stateTimer > MenuKeyDelay) {
        playCue(menuBackCue);
        // The score is cleared here and not in waveIntroStep, which also runs between the waves of
        // one game and must keep it.
        score = 0;
        enterState(GameState::WaveIntro, StateEntry::ResetTimer);
    }
}

void GameApp::waveIntroStep() {
    stateTimer += elapsedTime;
    // The engine start repeats whenever it ends during the introduction.
    if (engineStartCue != nullptr && !cuePlaying(engineStartCue)) restartCue(engineStartCue);
    // The briefing loop is silent after two seconds: at t = 1 the volume is -5000, and from t = 2
    // on it is -10000.
    setCueVolume(menuLoop2Cue, clampVolume(truncToInt32(stateTimer * -5000.0f)));
    if (controls.enter != 0 && stateTimer > MenuKeyDelay) {
        stopCue(engineStartCue);
        // Any value above 5 makes the test below start the wave in this same step.
        stateTimer = 6.0f;
    }
    if (stateTimer > 5.0f) startWave();
}

// Builds the wave from its table entry and starts play. It serves a new wave and a retry after a
// lost life alike, so everything left over from the previous attempt has to be cleared here.
void GameApp::startWave() {
    setCueFrequency(engineCue, 4000);
    setCueVolume(engineCue, 0);
    loopCue(engineCue);
    // The volume is set before the loop starts, so the loop does not begin at the level of its
    // last use. This one and the next run silently at first.
    setCueVolume(rumbleCue, -10000);
    loopCue(rumbleCue);
    setCueVolume(marsShipEngineCue, -10000);
    loopCue(marsShipEngineCue);
    stopCue(menuLoop2Cue);

    const WaveSpec& contents = waveSpecOf(wave);
    asteroids->spawnWave(contents.asteroidCount);
    satellites->place(static_cast<int32_t>(contents.satelliteCount));
    enemies->spawnWave(contents.enemyCount);
    // A limit of 0 in the table means none. It becomes the NoTimeLimit mark because a plain 0
    // would read as time run out in playingStep.
    waveTimeLeft = contents.timeLimit != 0 ? static_cast<float>(contents.timeLimit) : NoTimeLimit;

    explosions->clear();
    smoke->clear();
    lasers->clear();
    debris->scatter();
    ship->reset();

    // Needs the ship already reset: the rotation and the camera are taken from its new orientation
    // and position.
    D3DXMatrixRotationQuaternion(&shipRotation, &ship->orientation);
    camera->reset(ship->getPosition(), shipRotation);

    keyTimer = 0.0f;
    shotsSinceScore = 0;
    waveScore = 0;
    ship->setHeadlight(headlightOn != 0);
    enterState(GameState::Playing, StateEntry::ResetTimer);
}

// The state timer is kept here and in pausedStep, so a pause does not restart the time spent in
// play. Zeroing keyTimer stops the key that paused from resuming at once.
void GameApp::enterPausedState() {
    stopPlayLoops();
    keyTimer = 0.0f;
    playCue(menuBackCue);
    enterState(GameState::Paused, StateEntry::KeepTimer);
}

// Moves the world first, then handles keys, then decides whether the attempt is lost. The state
// can change on the way, so each ending requires gameState to be Playing still, and a frame cannot
// both clear the wave and lose a life.
HRESULT GameApp::playingStep() {
    // Play never goes on unseen: without the window's focus it pauses as the pause key does,
    // before the world moves, also when a wave starts while the player is away.
    if (windowFocused == 0) {
        enterPausedState();
        return S_OK;
    }
    const float dt = elapsedTime;
    keyTimer += dt;
    if (waveTimeLeft != NoTimeLimit) waveTimeLeft -= dt;

    updateWorld();

    // Cleared: the last asteroid gone while the ship still flies.
    if (asteroidLeft == 0 && gameState == GameState::Playing && ship->health > 0.0f) {
        enterState(GameState::WaveCleared, StateEntry::ResetTimer);
        // An undamaged ship earns half as much again, rounded down: 101 points become 151. A
        // wave's points join the score on clearing; both losing branches below discard them.
        if (ship->health == 1.0f) waveScore = truncToInt32(static_cast<float>(waveScore) * 1.5f);
        score += static_cast<uint32_t>(waveScore);
        waveScore = 0;
        stopCue(dangerCue);
        restartCue(winCue);
    }

    // This key and those below share keyTimer. One that zeroes it silences those tested after it
    // until KeyDelay has passed again, so the order of the tests is their priority.
    if (controls.pause != 0 && keyTimer > KeyDelay) enterPausedState();

    if (controls.letterDown != 0 && keyTimer > KeyDelay) {
        keyTimer = 0.0f;
        typeCodeLetter();
    }
    if (cheatProgress == InvulnerabilityCodeLength) {
        playCue(springCue);
        // The mark replaces the finished count, and typeCodeLetter stops counting while
        // invulnerable() holds.
        cheatProgress = InvulnerableMark;
        ship->health = 1.0f;
    }

    if (controls.view != 0 && keyTimer > KeyDelay) {
        keyTimer = 0.0f;
        viewMode += 1;
        if (viewMode > 1) viewMode = 0;
    }

    if (controls.selfDestruct != 0 && keyTimer > KeyDelay) {
        // This only empties the health; the test after feelDamage takes the life in the same step.
        ship->health = 0.0f;
        explosions->spawn(ship->getPosition(), 3, 1);
        playCue(menuBackCue);
        playCue(explosion1Cue);
    }

    HRESULT hr = S_OK;
    if (controls.escape != 0 && keyTimer > KeyDelay) {
        stopPlayLoops();
        keyTimer = 0.0f;
        playCue(menuBackCue);
        menuCursor = 0;
        startMenuMusic();
        // gameInProgress stays set, so the menu shows RESUME GAME under cursor 0. Steering below
        // still runs once, but the two loss tests are skipped because the state is no longer
        // Playing.
        hr = enterState(GameState::MainMenu, StateEntry::Reenter);
    }

    steerShip();
    feelDamage();

    if (ship->health <= 0.0f && gameState == GameState::Playing) {
        restartCue(loseCue);
        explosions->spawn(ship->getPosition(), 3, 1);
        waveScore = 0;
        loseLife(lives);
        stopCue(dangerCue);
        stopCue(engineCue);
        failReason = FailReason::ShipDestroyed;
        enterState(GameState::LifeLost, StateEntry::ResetTimer);
    }

    // Tested after the ship's destruction, which has already left Playing, so losing both ways in
    // one frame costs one life.
    if (waveTimeLeft != NoTimeLimit && waveTimeLeft <= 0.0f && gameState == GameState::Playing) {
        restartCue(loseCue);
        waveScore = 0;
        loseLife(lives);
        stopCue(dangerCue);
        failReason = FailReason::TimeUp;
        enterState(GameState::LifeLost, StateEntry::ResetTimer);
    }
    return hr;
}

// Compares health with the value of the previous call and shakes the gamepad only on a drop.
// Losing 0.1 gives 0.25 + 0.3 = 0.55, and a loss of 0.25 or more gives full strength. At zero
// health the long rumble comes once, as the next call sees no further drop. Regained health is
// just recorded.
void GameApp::feelDamage() {
    const float health = ship->health;
    if (health < feltHealth) {
        if (health <= 0.0f) {
            rumbleGamepad(1.0f, DestroyedRumbleMs);
        } else {
            const float strength = 0.25f + 3.0f * (feltHealth - health);
            rumbleGamepad(strength < 1.0f ? strength : 1.0f, HurtRumbleMs);
        }
    }
    feltHealth = health;
}

// Counts the letters matched so far. A wrong letter sets the count to 0 and is not tried as a new
// first letter, so after M, M the code must begin again with another M.
void GameApp::typeCodeLetter() {
    if (invulnerable()) return;
    const char letter = static_cast<char>(controls.letter & 0xFF);
    const bool next = cheatProgress >= 0 && cheatProgress < InvulnerabilityCodeLength &&
                      letter == InvulnerabilityCode[cheatProgress];
    cheatProgress = next ? cheatProgress + 1 : 0;
}

void GameApp::steerShip() {
    const float dt = elapsedTime;
    steerRate = controls.fineControl != 0 ? 0.25f : 1.0f;

    LONG mouseX = mouseState.lX;
    if (mouseX != 0) {
        // Movement is capped at 10 units a frame, so a move of 50 turns the ship no more than 10
        // does. At the cap the mouse turns at 10 * 0.0208 = 0.208 a second squared, 2.5 times the
        // rate of the keys.
        if (mouseX < -10) mouseX = -10;
        if (mouseX > 10) mouseX = 10;
        ship->yawRate -= static_cast<float>(mouseX) * dt * steerRate * 0.020833334f;
    }
    LONG mouseY = mouseState.lY;
    if (mouseY != 0) {
        if (mouseY < -10) mouseY = -10;
        if (mouseY > 10) mouseY = 10;
        ship->pitchRate += static_cast<float>(mouseY) * dt * steerRate * 0.020833334f;
    }
    if (controls.right != 0) ship->yawRate -= dt * steerRate * 0.083333336f;
    if (controls.left != 0) ship->yawRate += dt * steerRate * 0.083333336f;
    if (controls.rollLeft != 0) ship->rollRate -= dt * steerRate * 0.1f;
    if (controls.rollRight != 0) ship->rollRate += dt * steerRate * 0.1f;
    if (controls.up != 0) ship->pitchRate -= dt * steerRate * 0.083333336f;
    if (controls.down != 0) ship->pitchRate += dt * steerRate * 0.083333336f;
    // Brake and thrust ignore steerRate; fine control slows turning and rolling only.
    if (controls.brake != 0) ship->speed *= 1.0f - 2.0f * dt;
    if (controls.thrust != 0) ship->thrust += dt * 0.025f;
    // fire is not called unless the key is held, and shotsSinceScore counts only shots it accepts.
    // resolveCollisions passes that count to the collision pass.
    if (controls.fire != 0 && lasers->fire(ship->getEyePosition(), shipRotation, ship->speed, 0)) {
        shotsSinceScore += 1;
        replayCue(laserCue);
        ship->applyRecoil();
    }
}

void GameApp::pausedStep() {
    keyTimer += elapsedTime;
    if ((controls.pause != 0 || controls.enter != 0) && keyTimer > KeyDelay) {
        playCue(menuBackCue);
        keyTimer = 0.0f;
        SoundCue* const loops[] = {engineCue, rumbleCue, marsShipEngineCue, dangerCue};
        // Null is tested first because a cue may not have been created.
        for (SoundCue* cue : loops)
            if (cue != nullptr && !cuePlaying(cue)) loopCue(cue);
        enterState(GameState::Playing, StateEntry::KeepTimer);
    }
}

// Lets the wreck play out for six seconds, or until Enter. The game ends only below zero lives, so
// a player at 0 still gets another attempt. The world keeps moving, also in the frame that leaves
// this state.
void GameApp::lifeLostStep() {
    stateTimer += elapsedTime;
    if (controls.enter != 0 && loseCue != nullptr) stopCue(loseCue);
    if (stateTimer > 6.0f || controls.enter != 0) {
        stopPlayLoops();
        keyTimer = 0.0f;
        if (lives < 0) {
            finishGame();
        } else {
            // The same wave again from its start.
            enterState(GameState::WaveIntro, StateEntry::ResetTimer);
        }
    }
    updateWorld();
}

void GameApp::waveClearedStep() {
    stateTimer += elapsedTime;
    updateWorld();
    if (controls.enter != 0 && cuePlaying(winCue)) stopCue(winCue);
    if (stateTimer > 2.0f || controls.enter != 0) {
        // The number goes up first, so the tests below see the coming wave: clearing wave 4 makes
        // it 5 and leads to the intermission, and clearing the last one makes it WaveCount + 1.
        if (wave < UINT32_MAX) wave += 1;
        stopPlayLoops();
        if (wave == 5) {
            // Places the ship at rest off the station; intermissionStep then draws it towards the
            // origin.
            ship->setPosition(0.0f, -0.1f, 40.0f);
            ship->setOrientation(-1.0f, 0.0f, 0.0f, 0.0f);
            ship->speed = 0.0f;
            ship->thrust = 0.0f;
            enterState(GameState::Intermission, StateEntry::ResetTimer);
        } else if (wave > static_cast<uint32_t>(WaveCount)) {
            // The game is won.
            finishGame();
        } else {
            keyTimer = 0.0f;
            enterState(GameState::WaveIntro, StateEntry::ResetTimer);
        }
    }
}

// A timed scene before wave 5: the engine fades in until 7 seconds, the ship drifts from 5 to 18,
// the order is spoken at 12, and from 20 the ship pulls away while the engine fades from 22 to 25.
// Enter can skip it after 5 seconds.
void GameApp::intermissionStep() {
    const float dt = elapsedTime;
    stateTimer += dt;
    const float t = stateTimer;
    if (engineCue != nullptr && !cuePlaying(engineCue)) loopCue(engineCue);
    // At t = 3.5 this gives half of -10000, the same level the fade-out below passes at 23.5.
    if (t < 7.0f) setCueVolume(engineCue, clampVolume(truncToInt32((1.0f - t / 7.0f) * -10000.0f)));
    if (t > 22.0f) setCueVolume(engineCue, clampVolume(truncToInt32((t - 22.0f) / 3.0f * -10000.0f)));
    if (t > 5.0f && t < 18.0f) {
        // Drifting towards the station at the origin.
        const Vec3 position = ship->getPosition();
        // Removes a share of the remaining distance each frame, so the drift slows as it nears the
        // origin: with dt 0.02, z goes from 40 to 39.2.
        const float keep = 1.0f - dt;
        ship->setPosition(position.x * keep, position.y * keep, position.z * keep);
    }
    ship->update(dt, invertPitch != 0, static_cast<float>(sensitivity) * 0.1f + 0.5f, headlightOn != 0);
    if (t > 20.0f) {
        ship->thrust += dt * 0.0033333334f;
        ship->pitchRate += dt * 0.0033333334f;
        ship->rollRate += dt * 0.008333334f;
    }
    // The window is a second wide so that a frame is sure to fall in it at ordinary frame times;
    // the playing test keeps later frames from starting the cue again.
    if (t > 12.0f && t < 13.0f && stationOrderCue != nullptr && !cuePlaying(stationOrderCue))
        playCue(stationOrderCue);
    if (t > 25.0f || (t > 5.0f && controls.enter != 0)) {
        keyTimer = 0.0f;
        stopCue(engineCue);
        enterState(GameState::WaveIntro, StateEntry::ResetTimer);
    }
}

HRESULT GameApp::hallOfFameStep() {
    stateTimer += elapsedTime;
    HRESULT hr = S_OK;
    if ((controls.enter != 0 || controls.escape != 0) && stateTimer > MenuKeyDelay) {
        playCue(menuBackCue);
        // mainMenuStep took one off the cursor to skip RESUME GAME. Adding it back returns to the
        // chosen row: HALL OF FAME is 2 without that item and 3 with it.
        if (gameInProgress != 0) menuCursor += 1;
        hr = enterState(GameState::MainMenu, StateEntry::Reenter);
    }
    // Re-entering the menu above leaves the timer at 0, so a key press and the timeout cannot both
    // act in one step.
    if (stateTimer > 20.0f) enterState(GameState::CreditsScreen, StateEntry::ResetTimer);
    return hr;
}

HRESULT GameApp::creditsStep() {
    stateTimer += elapsedTime;
    const bool leave = (controls.enter != 0 || controls.escape != 0) && stateTimer > MenuKeyDelay;
    if (exitAfterCredits != 0) {
        // After EXIT only a key ends the credits, and with them the program.
        if (leave) {
            // Only a request is set here; the step still returns normally.
            stopMusic();
            quitRequested = 1;
        }
        return S_OK;
    }
    HRESULT hr = S_OK;
    if (leave) {
        playCue(menuBackCue);
        if (gameInProgress != 0) menuCursor += 1;
        hr = enterState(GameState::MainMenu, StateEntry::Reenter);
    }
    if (stateTimer > 20.0f) {
        const HRESULT idle = enterState(GameState::MainMenu, StateEntry::Reenter);
        // An earlier failure is kept in preference to the result of this change.
        if (SUCCEEDED(hr)) hr = idle;
    }
    return hr;
}

}  // namespace zarnith
