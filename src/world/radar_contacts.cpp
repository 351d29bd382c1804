/*
 * Flattens the asteroid, satellite and enemy pools into one array of radar contacts. Dead slots
 * are skipped, and live ones pass through one bounded append, so a full array silently drops
 * whatever comes later.
 */
#include "world/radar_contacts.h"

namespace zarnith {

namespace {

constexpr float AsteroidDotSize = 20.0f;
constexpr float SatelliteDotSize = 20.0f;
constexpr float EnemyDotSize = 15.0f;

}  // namespace

size_t gatherRadarContacts(const AsteroidField& asteroids, const SatelliteSet& satellites, const EnemyFleet& enemies,
                           RadarContact* out, size_t capacity) {
    size_t n = 0;
    auto add = [&](const Vec3& position, int kind, float size) {
        if (n < capacity) out[n++] = RadarContact{position, kind, size};
    };
    for (const Asteroid& asteroid : asteroids.slots) {
        if (!asteroid.alive) continue;
        // A zero class would divide by zero below. Higher classes get smaller dots: class 2 gives
        // 20 / 2 = 10, class 4 gives 5.
        const float sizeClass = asteroid.sizeClass != 0 ? static_cast<float>(asteroid.sizeClass) : 1.0f;
        add(asteroid.position, Radar::AsteroidDot, AsteroidDotSize / sizeClass);
    }
    for (int i = 0; i < SatelliteSet::Capacity; ++i)
        if (satellites.alive[i]) add(satellites.positions[i], Radar::SatelliteDot, SatelliteDotSize);
    for (const EnemyShip& enemy : enemies.ships)
        if (enemy.alive) add(enemy.position, Radar::EnemyDot, EnemyDotSize);
    return n;
}

}  // namespace zarnith
