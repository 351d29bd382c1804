// The collision pass run once per frame after everything has moved: every pair of object
// kinds that can meet is tested by the distance between centres, and the consequences
// (removals, fragments, explosions, sounds, blast damage, score, a lost life) are applied in
// place. Stages and loops run in a fixed order, so an object removed earlier in the pass no
// longer collides and fragments spawned early can be hit again later in the same pass.
#pragma once

#include "world/asteroid_field.h"
#include "world/enemy_fleet.h"
#include "world/explosion_set.h"
#include "world/laser_bank.h"
#include "world/player_ship.h"
#include "world/satellite_set.h"

namespace zarnith {

class SoundCue;

// What the pass reads and writes outside the world tables: the sound cues it starts (each
// may be null), the rules it reads, and the game fields it changes.
struct CollisionContext {
    PlayerShip& ship;
    EnemyFleet& enemies;
    SatelliteSet& satellites;
    AsteroidField& asteroids;
    LaserBank& lasers;
    ExplosionSet& explosions;

    SoundCue* explosion1Cue = nullptr;  // "explosion1.wav"
    SoundCue* explosion2Cue = nullptr;  // "explosion2.wav"
    SoundCue* hitCue = nullptr;         // "hit.wav"
    SoundCue* loseCue = nullptr;        // "lose.wav"

    // Satellites of the current wave: the player and the enemy ships are tested against this
    // many (at most the table's 8).
    uint32_t satelliteCount = 0;
    float difficulty = 1.0f;
    // Invulnerability: the player takes no damage in the pass.
    bool invulnerable = false;

    // Game fields, copied in before the pass and back after it.
    // Whether the game is in play. A lost satellite costs a life only then, and the first
    // loss ends play for the rest of the pass.
    bool playing = false;
    // Set when a satellite loss cost a life; the game then moves to LifeLost with the
    // satellite as the reason.
    bool satelliteLost = false;
    float stateTimer = 0.0f;
    int32_t lives = 0;
    int32_t waveScore = 0;
    uint32_t shotsSinceScore = 0;
};

class CollisionPass {
public:
    // Distances below which a pair collides (strictly); an asteroid's adds its radius 4 / class.
    static constexpr float EnemyPlayerRange = 1.95f;
    static constexpr float SatellitePlayerRange = 4.55f;
    static constexpr float BoltPlayerRange = 1.25f;
    static constexpr float AsteroidPlayerMargin = 0.95f;
    static constexpr float EnemyEnemyRange = 2.0f;
    static constexpr float SatelliteEnemyRange = 4.6f;
    static constexpr float BoltEnemyRange = 1.3f;
    static constexpr float AsteroidEnemyMargin = 1.0f;
    static constexpr float BoltSatelliteRange = 3.9f;
    static constexpr float AsteroidSatelliteMargin = 3.6f;
    static constexpr float BoltAsteroidMargin = 0.3f;

    explicit CollisionPass(CollisionContext& context) : c_(context) {}

    // The seven stages in order.
    void run();

private:
    void enemiesAgainstPlayer();
    void satellitesAgainstPlayer();
    void boltsAgainstPlayer();
    void asteroidsAgainstPlayer();
    void enemiesAgainstTheRest();
    void satellitesAgainstBoltsAndAsteroids();
    void boltsAgainstAsteroids();

    // Blast damage to the player unless invulnerable, with the hurt sound.
    void hurtPlayer(const Vec3& point, uint32_t divisor);
    // hit.wav when a blast hurt and it is not already playing.
    void hurtSound(bool hurt);
    // hit.wav from its start, even when it was playing.
    void restartHitSound();
    // explosion1.wav for a whole asteroid, explosion2.wav for a fragment.
    void sizeSound(uint32_t sizeClass);
    void breakUp(const Vec3& position, uint32_t sizeClass);
    void satelliteLoss();
    void scoringHit(uint32_t base);
    uint32_t satelliteLimit() const;
    // The asteroid thresholds of a stage, for every live slot: reach_[a] = radius + margin,
    // and the squared distance beyond which no pair can come within it. Measured at the start
    // of each asteroid stage; a break-up measures the slots its fragments took.
    void measureAsteroids(float margin);
    void measureSlot(int a);

    CollisionContext& c_;
    // Worked out once per slot rather than once per pair.
    float margin_ = 0.0f;
    // One past the last slot measured alive: the asteroid loops stop there (a break-up that
    // puts a fragment beyond it moves it on).
    int liveSlots_ = 0;
    float reach_[AsteroidField::Capacity] = {};
    float farSquared_[AsteroidField::Capacity] = {};
    // The same bounds with the positions, four slots to a group, for the bolts-and-asteroids
    // screen; a free slot's gate passes nothing. The lanes pay: with a plain loop over the
    // slots (bench/world) a full table's frame takes two to three times as long.
    static constexpr int LaneCount = 4;
    using Lanes = float __attribute__((vector_size(16)));
    using LaneMask = int32_t __attribute__((vector_size(16)));
    struct Screen {
        Lanes x, y, z, gate;
    };
    static_assert(AsteroidField::Capacity % LaneCount == 0);
    Screen screen_[AsteroidField::Capacity / LaneCount] = {};
};

}  // namespace zarnith
