// The rules of a game: the wave table, one step of the world during play, the damage
// effects, the points for destroyed enemy ships and the sound levels that follow the world.
#include "app/game_app.h"

#include "platform/random.h"
#include "platform/saturating_cast.h"
#include "shell/cue_controls.h"
#include "shell/sound_bank.h"
#include "world/scoring.h"

#include <cstdint>

namespace zarnith {

namespace {

LONG clampLevel(int64_t value, int64_t low, int64_t high) {
    if (value < low) return static_cast<LONG>(low);
    if (value > high) return static_cast<LONG>(high);
    return static_cast<LONG>(value);
}

// trunc(k × base) with the product rounded to a float first; no limit for a product that is
// not a positive number of seconds.
uint32_t timeLimitOf(float k, float base) {
    const float product = k * base;
    if (!(product > 0.0f)) return 0;
    return truncToUint32(product);
}

}  // namespace

const WaveSpec& GameApp::waveSpecOf(uint32_t n) const {
    if (n < 1) n = 1;
    if (n > static_cast<uint32_t>(WaveCount)) n = WaveCount;
    return waveTable[n - 1];
}

void GameApp::buildWaveTable() {
    const float k = 1.0f / difficulty;
    // asteroids, enemies, satellites, and the base of the time limit (0: none).
    struct Row {
        uint32_t asteroids, enemies, satellites;
        float timeBase;
    };
    static constexpr Row rows[WaveCount] = {
        {1, 0, 0, 0.0f},   {2, 0, 0, 60.0f}, {2, 1, 0, 0.0f},  {3, 2, 2, 0.0f},
        {4, 0, 8, 0.0f},   {3, 4, 0, 75.0f}, {4, 6, 2, 90.0f}, {8, 2, 0, 150.0f},
    };
    for (int i = 0; i < WaveCount; ++i) {
        waveTable[i].asteroidCount = rows[i].asteroids;
        waveTable[i].enemyCount = rows[i].enemies;
        waveTable[i].satelliteCount = rows[i].satellites;
        waveTable[i].timeLimit = rows[i].timeBase > 0.0f ? timeLimitOf(k, rows[i].timeBase) : 0;
    }
}

int32_t GameApp::awardPoints(uint32_t base) { return scoreHit(base, difficulty, waveScore, shotsSinceScore); }

void GameApp::damageEffects(const Vec3& position, const Mat44& rotation, float speed, float health) {
    if (health < 0.5f) {
        const int r = gameRand();
        if (r % 10 == 0) smoke->emit(position.x, position.y, position.z, rotation, speed);
    }
    if (health < 0.2f) {
        const int r = gameRand();
        if (r % 25 == 0) explosions->spawn(position, 20, 0);
    }
}

void GameApp::updateWorld() {
    if (!sceneCreated()) return;
    const float dt = elapsedTime;

    D3DXMatrixRotationQuaternion(&shipRotation, &ship->orientation);
    debris->recentre(ship->getPosition());
    enemies->update(dt, ship->getPosition(), shipRotation, *lasers, marsShipLaserCue, ship->speed, difficulty,
                    ship->health > 0.0f);
    ship->update(dt, invertPitch != 0, static_cast<float>(sensitivity) * 0.1f + 0.5f, headlightOn != 0);
    asteroidLeft = asteroids->update(dt, ship->getPosition()) ? 1 : 0;
    satellites->update(ship->getPosition());
    lasers->update(dt);
    smoke->update(dt);
    explosions->update(dt);
    healthGauge->update(dt, ship->health);
    resolveCollisions();

    // The player's ship smokes below half health and throws sparks below a fifth.
    damageEffects(ship->getPosition(), shipRotation, ship->speed, ship->health);

    for (int e = 0; e < EnemyFleet::Capacity; ++e) {
        EnemyShip& enemy = enemies->ships[e];
        if (enemy.alive == 0) continue;
        Mat44 rotation;
        D3DXMatrixRotationQuaternion(&rotation, &enemy.orientation);
        damageEffects(enemy.position, rotation, enemy.speed, enemy.health);
        if (enemy.health > 0.0f) continue;

        // Destroyed, however it was damaged.
        enemy.alive = 0;
        awardPoints(5000);
        explosions->spawn(enemy.position, 4, 1);
        if (!invulnerable()) {
            const bool heavy = ship->applyBlastDamage(enemy.position.x, enemy.position.y, enemy.position.z, 4);
            if (heavy && hitCue != nullptr && !cuePlaying(hitCue)) playCue(hitCue);
        }
        playCue(explosion1Cue);
    }

    // The engine's pitch follows the speed.
    setCueFrequency(engineCue, engineFrequencyOf(ship->speed));

    // The warning loops while the ship is badly hurt but still flying.
    if (ship->health < 0.2f && dangerCue != nullptr && !cuePlaying(dangerCue) && gameState == GameState::Playing)
        loopCue(dangerCue);
    if (ship->health >= 0.2f) {
        stopCue(dangerCue);
    } else if (ship->health <= 0.0f && cuePlaying(dangerCue)) {
        stopCue(dangerCue);
    }

    // Rumble from the nearest asteroid, full at 0 and silent from 1000 units.
    const float rockDistance = asteroids->nearestDistance(ship->getPosition());
    setCueVolume(rumbleCue, clampLevel(truncToInt32(-10.0f * rockDistance), -10000, 0));
    // The enemy engines, silent from 333.3 units.
    const float enemyDistance = enemies->nearestDistance(ship->getPosition());
    setCueVolume(marsShipEngineCue, clampLevel(truncToInt32(-30.0f * enemyDistance), -10000, 0));
}

void GameApp::stopMusic() {
    if (musicPerformance == nullptr) return;
    musicPerformance->Stop(nullptr, nullptr, 0, 0);
}

}  // namespace zarnith
