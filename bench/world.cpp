// One frame of the world simulation, timed: every object's update and the whole collision
// pass, as the world update runs them during play. Two scenes: the worst case with every
// table full (256 asteroids, 256 bolts, 8 enemy ships, 8 satellites, 32 explosions, 128
// smoke puffs, all alive and placed so that nothing collides and every pair is tested), and a
// typical frame of wave 8. Each iteration starts from the same saved scene, so every timed
// frame does the same work. Figures in microseconds.
#include "platform/random.h"
#include "world/asteroid_field.h"
#include "world/collision_pass.h"
#include "world/debris_field.h"
#include "world/enemy_fleet.h"
#include "world/explosion_set.h"
#include "world/laser_bank.h"
#include "world/player_ship.h"
#include "world/satellite_set.h"
#include "world/smoke_set.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace zarnith {
namespace {

constexpr float FrameTime = 0.02f;

struct World {
    PlayerShip ship;
    DebrisField debris;
    EnemyFleet enemies;
    AsteroidField asteroids;
    SatelliteSet satellites;
    LaserBank lasers;
    SmokeSet smoke;
    ExplosionSet explosions;
    int32_t waveScore = 0;
    uint32_t shotsSinceScore = 0;
    uint32_t satelliteCount = 0;

    // The world update's order, then the collision pass.
    void frame() {
        Mat44 shipRotation;
        D3DXMatrixRotationQuaternion(&shipRotation, &ship.orientation);
        debris.recentre(ship.position);
        enemies.update(FrameTime, ship.position, shipRotation, lasers, nullptr, ship.speed, 1.0f, ship.health > 0.0f);
        ship.update(FrameTime, false, 1.0f, false);
        asteroids.update(FrameTime, ship.position);
        satellites.update(ship.position);
        lasers.update(FrameTime);
        smoke.update(FrameTime);
        explosions.update(FrameTime);

        CollisionContext context{ship, enemies, satellites, asteroids, lasers, explosions};
        context.satelliteCount = satelliteCount;
        context.difficulty = 1.0f;
        context.playing = true;
        context.lives = 3;
        context.waveScore = waveScore;
        context.shotsSinceScore = shotsSinceScore;
        CollisionPass(context).run();
        waveScore = context.waveScore;
        shotsSinceScore = context.shotsSinceScore;
    }
};

// The tables and the ship as they stand, to start every timed frame from the same scene.
struct Scene {
    Asteroid asteroids[AsteroidField::Capacity];
    LaserBolt bolts[LaserBank::Capacity];
    float cooldown[LaserBank::Shooters];
    int32_t gunSide[LaserBank::Shooters];
    EnemyShip enemies[EnemyFleet::Capacity];
    float enemyClock;
    Vec3 satellitePositions[SatelliteSet::Capacity];
    BYTE satelliteAlive[SatelliteSet::Capacity];
    Explosion explosions[ExplosionSet::Capacity];
    SmokePuff puffs[SmokeSet::Capacity];
    Vec3 debris[DebrisField::PieceCount];
    Vec3 shipPosition;
    Quat shipOrientation;
    float shipHealth, shipSpeed, shipThrust, shipClock;
    float shipRates[3];
    uint32_t randomState;

    void save(const World& w) {
        std::copy(std::begin(w.asteroids.slots), std::end(w.asteroids.slots), asteroids);
        std::copy(std::begin(w.lasers.bolts), std::end(w.lasers.bolts), bolts);
        std::copy(std::begin(w.lasers.cooldown), std::end(w.lasers.cooldown), cooldown);
        std::copy(std::begin(w.lasers.gunSide), std::end(w.lasers.gunSide), gunSide);
        std::copy(std::begin(w.enemies.ships), std::end(w.enemies.ships), enemies);
        enemyClock = w.enemies.clock;
        std::copy(std::begin(w.satellites.positions), std::end(w.satellites.positions), satellitePositions);
        std::copy(std::begin(w.satellites.alive), std::end(w.satellites.alive), satelliteAlive);
        std::copy(std::begin(w.explosions.explosions), std::end(w.explosions.explosions), explosions);
        std::copy(std::begin(w.smoke.puffs), std::end(w.smoke.puffs), puffs);
        std::copy(std::begin(w.debris.positions), std::end(w.debris.positions), debris);
        shipPosition = w.ship.position;
        shipOrientation = w.ship.orientation;
        shipHealth = w.ship.health;
        shipSpeed = w.ship.speed;
        shipThrust = w.ship.thrust;
        shipClock = w.ship.clock;
        shipRates[0] = w.ship.rollRate;
        shipRates[1] = w.ship.pitchRate;
        shipRates[2] = w.ship.yawRate;
        randomState = Random::state();
    }
    void restore(World& w) const {
        std::copy(std::begin(asteroids), std::end(asteroids), w.asteroids.slots);
        std::copy(std::begin(bolts), std::end(bolts), w.lasers.bolts);
        std::copy(std::begin(cooldown), std::end(cooldown), w.lasers.cooldown);
        std::copy(std::begin(gunSide), std::end(gunSide), w.lasers.gunSide);
        std::copy(std::begin(enemies), std::end(enemies), w.enemies.ships);
        w.enemies.clock = enemyClock;
        std::copy(std::begin(satellitePositions), std::end(satellitePositions), w.satellites.positions);
        std::copy(std::begin(satelliteAlive), std::end(satelliteAlive), w.satellites.alive);
        std::copy(std::begin(explosions), std::end(explosions), w.explosions.explosions);
        std::copy(std::begin(puffs), std::end(puffs), w.smoke.puffs);
        std::copy(std::begin(debris), std::end(debris), w.debris.positions);
        w.ship.position = shipPosition;
        w.ship.orientation = shipOrientation;
        w.ship.health = shipHealth;
        w.ship.speed = shipSpeed;
        w.ship.thrust = shipThrust;
        w.ship.clock = shipClock;
        w.ship.rollRate = shipRates[0];
        w.ship.pitchRate = shipRates[1];
        w.ship.yawRate = shipRates[2];
        Random::reset(randomState);
    }
};

// Every table full. Asteroids sit on a grid with 20 units between neighbours, bolts at the
// centres of its cells (17 units from any asteroid), the ships and satellites well apart
// beyond it, so no pair collides and every one is tested.
void buildWorstCase(World& w) {
    Random::reset();
    w.ship.reset();
    w.ship.position = Vec3{0.0f, 0.0f, -150.0f};
    w.ship.speed = 0.3f;
    w.debris.scatter();
    for (int i = 0; i < AsteroidField::Capacity; ++i) {
        Asteroid& a = w.asteroids.slots[i];
        a.position = Vec3{static_cast<float>(i % 8) * 20.0f - 70.0f, static_cast<float>((i / 8) % 8) * 20.0f - 70.0f,
                          static_cast<float>(i / 64) * 20.0f};
        a.velocity = Vec3{0.1f, -0.1f, 0.05f};
        a.spinAxis = Vec3{0.1f, 0.2f, 0.05f};
        a.spinRate = 0.01f;
        a.sizeClass = 1;
        a.alive = 1;
    }
    for (int i = 0; i < LaserBank::Capacity; ++i) {
        LaserBolt& b = w.lasers.bolts[i];
        b.position = w.asteroids.slots[i].position + Vec3{10.0f, 10.0f, 10.0f};
        b.velocity = Vec3{0.0f, 0.0f, 1.0f};
        b.speed = 1.0f;
        b.travelled = 10.0f;
        b.owner = i % 9;
        b.alive = 1;
    }
    w.enemies.spawnWave(EnemyFleet::Capacity);
    for (int i = 0; i < EnemyFleet::Capacity; ++i) {
        w.enemies.ships[i].position = Vec3{static_cast<float>(i) * 15.0f - 52.5f, 120.0f, 40.0f};
        w.enemies.ships[i].health = 0.9f;
    }
    w.satellites.place(SatelliteSet::Capacity);
    for (int i = 0; i < SatelliteSet::Capacity; ++i)
        w.satellites.positions[i] = Vec3{static_cast<float>(i) * 15.0f - 52.5f, -120.0f, 40.0f};
    w.satelliteCount = SatelliteSet::Capacity;
    for (int i = 0; i < ExplosionSet::Capacity; ++i)
        w.explosions.spawn(Vec3{static_cast<float>(i), 200.0f, 0.0f}, 1 + i % 3, static_cast<BYTE>(i % 2));
    for (int i = 0; i < ExplosionSet::Capacity; ++i) w.explosions.explosions[i].age = 0.03f * static_cast<float>(i);
    Mat44 rotation;
    D3DXMatrixIdentity(&rotation);
    for (int i = 0; i < SmokeSet::Capacity; ++i)
        w.smoke.emit(static_cast<float>(i % 16) * 3.0f, -200.0f, static_cast<float>(i / 16) * 3.0f, rotation, 0.2f);
    for (int i = 0; i < SmokeSet::Capacity; ++i) w.smoke.puffs[i].alive = 1;
}

// A moment of wave 8 on the hardest difficulty: four whole asteroids left and the fragments of
// the other four, two enemy ships, the player's stream of bolts, a few explosions and smoke.
void buildWaveEight(World& w) {
    Random::reset();
    w.ship.reset();
    w.ship.speed = 0.5f;
    w.debris.scatter();
    w.asteroids.spawnWave(8);
    for (int i = 4; i < 8; ++i) {
        const Vec3 at = w.asteroids.slots[i].position;
        w.asteroids.slots[i].alive = 0;
        for (int k = 0; k < 3; ++k) w.asteroids.spawnFragment(at, 2);
        w.asteroids.spawnFragment(at, 3);
    }
    w.enemies.spawnWave(2);
    w.satellites.place(0);
    w.satelliteCount = 0;
    Mat44 rotation;
    D3DXMatrixRotationQuaternion(&rotation, &w.ship.orientation);
    for (int i = 0; i < 30; ++i) {
        for (float& c : w.lasers.cooldown) c = 1.0f;
        w.lasers.fire(w.ship.position, rotation, w.ship.speed, 0);
        w.lasers.update(0.1f);
    }
    for (int i = 0; i < 6; ++i) w.explosions.spawn(Vec3{0.0f, static_cast<float>(i) * 10.0f, 90.0f}, 2, 1);
    for (int i = 0; i < 20; ++i) w.smoke.emit(40.0f, 0.0f, static_cast<float>(i), rotation, 0.3f);
}

void runFrames(benchmark::State& state, void (*build)(World&)) {
    auto world = std::make_unique<World>();
    build(*world);
    auto scene = std::make_unique<Scene>();
    scene->save(*world);
    for (auto _ : state) {
        state.PauseTiming();
        scene->restore(*world);
        state.ResumeTiming();
        world->frame();
        benchmark::DoNotOptimize(world->waveScore);
        benchmark::ClobberMemory();
    }
}

void WorstCaseFrame(benchmark::State& state) { runFrames(state, buildWorstCase); }
void WaveEightFrame(benchmark::State& state) { runFrames(state, buildWaveEight); }

BENCHMARK(WorstCaseFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(WaveEightFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarnith

BENCHMARK_MAIN();
