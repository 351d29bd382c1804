// The world's objects as the radar shows them.
#pragma once

#include "render/radar.h"
#include "world/asteroid_field.h"
#include "world/enemy_fleet.h"
#include "world/satellite_set.h"

#include <cstddef>

namespace zarnith {

inline constexpr size_t MaxRadarContacts = AsteroidField::Capacity + SatelliteSet::Capacity + EnemyFleet::Capacity;

// Every live asteroid (size 20 / its class, a zero class counting as a whole asteroid),
// satellite (20) and enemy ship (15), in that order and in slot order, into out; at most
// capacity of them. Answers how many.
size_t gatherRadarContacts(const AsteroidField& asteroids, const SatelliteSet& satellites, const EnemyFleet& enemies,
                           RadarContact* out, size_t capacity);

}  // namespace zarnith
