/*
 * Resolves one frame's collisions directly in the world tables. Stages pass results on only
 * through alive flags, the player's health, fresh fragments and the context's game fields, so a
 * cleared flag is what keeps an object out of later tests. Each stage that involves asteroids
 * first calls measureAsteroids with its own margin, which fills the per-slot bounds its loops
 * read; those bounds hold for that stage alone. Hits then go through shared helpers for damage,
 * sound, break-up, satellite loss and score. Asteroids must not move during the pass, because the
 * bolt screen works on copied positions.
 */
#include "world/collision_pass.h"

#include "platform/saturating_cast.h"
#include "shell/cue_controls.h"
#include "world/lives.h"
#include "world/scoring.h"

#include <cmath>

namespace zarnith {

namespace {

constexpr int EnemySlots = EnemyFleet::Capacity;
constexpr int SatelliteSlots = SatelliteSet::Capacity;
constexpr int BoltSlots = LaserBank::Capacity;
constexpr int AsteroidSlots = AsteroidField::Capacity;

// Size classes of the explosions the pass starts.
constexpr int32_t WholeBlast = 1;
constexpr int32_t SecondBlast = 2;  // the second ship of a ram
constexpr int32_t BoltSpark = 20;
constexpr BYTE Shockwave = 1;
constexpr BYTE NoShockwave = 0;

constexpr uint32_t EnemyHitValue = 500;

// The square of a distance 1/128 beyond threshold: far more than the rounding of a squared
// length and its root, so a pair at or past it fails the exact test as well.
inline float farSquared(float threshold) {
    // The factor is 1 + 1/128. For threshold 2 the bound is 2.015625 squared, about 4.063: a pair
    // 2.01 apart passes this coarse test and is then refused by the exact one.
    const float far = threshold * 1.0078125f;
    return far * far;
}

// |a - b| < threshold, with |a - b| exactly D3DXVec3Length of the difference. The root is
// taken only for pairs that come near: the largest stage tests 65536 pairs a frame.
inline bool closer(const Vec3& a, const Vec3& b, float threshold, float far) {
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    const float squared = x * x + y * y + z * z;
    // A squared distance that is not a number gets past this line, but it fails the comparison
    // below, so it never counts as a hit.
    if (squared >= far) return false;
    return sqrtf(squared) < threshold;
}

// Serves the fixed ranges. The asteroid loops call the four-argument form with the bound already
// stored for the slot.
inline bool closer(const Vec3& a, const Vec3& b, float threshold) {
    return closer(a, b, threshold, farSquared(threshold));
}

// 4 / class: an asteroid's radius.
float radius(uint32_t sizeClass) { return 4.0f / static_cast<float>(sizeClass); }

// The player's share of an enemy bolt: trunc(10 / (difficulty x 2.5)). A difficulty that
// leaves no finite share (0 or less, not a number) takes the largest divisor.
uint32_t boltDivisor(float difficulty) {
    const float share = 10.0f / (difficulty * 2.5f);
    // Written as a negated comparison so that a NaN share, which fails every comparison, lands
    // here with the negative ones. Ordinary values go on: difficulty 1 gives 4, difficulty 2 gives
    // 2.
    if (!(share >= 0.0f)) return UINT32_MAX;
    return truncToUint32(share);
}

}  // namespace

// The player's stages come first, so an enemy ship or bolt used up on the player is already gone
// when the enemy stage runs. Fragments made in the fourth stage can still be struck in the three
// after it.
void CollisionPass::run() {
    enemiesAgainstPlayer();
    satellitesAgainstPlayer();
    boltsAgainstPlayer();
    asteroidsAgainstPlayer();
    enemiesAgainstTheRest();
    satellitesAgainstBoltsAndAsteroids();
    boltsAgainstAsteroids();
}

void CollisionPass::enemiesAgainstPlayer() {
    PlayerShip& ship = c_.ship;
    for (int e = 0; e < EnemySlots; ++e) {
        EnemyShip& enemy = c_.enemies.ships[e];
        // Health is tested for each pair because hurtPlayer can lower it in the middle of the
        // loop; once it is gone, the remaining ships pass through the player.
        if (!(ship.health > 0.0f) || enemy.alive == 0) continue;
        if (!closer(enemy.position, ship.position, EnemyPlayerRange)) continue;
        enemy.alive = 0;
        playCue(c_.explosion1Cue);
        const Vec3 at = enemy.position;
        c_.explosions.spawn(at, WholeBlast, Shockwave);
        hurtPlayer(at, 1);
    }
}

void CollisionPass::satellitesAgainstPlayer() {
    PlayerShip& ship = c_.ship;
    SatelliteSet& satellites = c_.satellites;
    const uint32_t count = satelliteLimit();
    for (uint32_t l = 0; l < count; ++l) {
        if (!(ship.health > 0.0f) || satellites.alive[l] == 0) continue;
        if (!closer(satellites.positions[l], ship.position, SatellitePlayerRange)) continue;
        satellites.alive[l] = 0;
        playCue(c_.explosion1Cue);
        const Vec3 at = satellites.positions[l];
        c_.explosions.spawn(at, WholeBlast, Shockwave);
        hurtPlayer(at, 1);
        satelliteLoss();
    }
}

void CollisionPass::boltsAgainstPlayer() {
    PlayerShip& ship = c_.ship;
    for (int b = 0; b < BoltSlots; ++b) {
        LaserBolt& bolt = c_.lasers.bolts[b];
        if (!(ship.health > 0.0f) || bolt.alive == 0) continue;
        // Owner 0 passes through the player. Enemy ships fire with their slot plus one, so slot 0
        // owns its bolts as 1 and none of theirs is let through here.
        if (!closer(bolt.position, ship.position, BoltPlayerRange) || bolt.owner == 0) continue;
        bolt.alive = 0;
        const Vec3 at = bolt.position;
        c_.explosions.spawn(at, BoltSpark, NoShockwave);
        // Invulnerability is checked first, so no damage is worked out at all, yet the bolt is
        // spent and sparks all the same. The sound restarts on each hurting bolt, unlike the one
        // hurtPlayer starts.
        if (!c_.invulnerable && ship.applyBlastDamage(at.x, at.y, at.z, boltDivisor(c_.difficulty))) restartHitSound();
    }
}

void CollisionPass::asteroidsAgainstPlayer() {
    measureAsteroids(AsteroidPlayerMargin);
    PlayerShip& ship = c_.ship;
    // liveSlots_ is read again on every turn, since breakUp can raise it and a fragment placed
    // further on must still be visited.
    for (int a = 0; a < liveSlots_; ++a) {
        Asteroid& rock = c_.asteroids.slots[a];
        if (!(ship.health > 0.0f) || rock.alive == 0) continue;
        const uint32_t s = rock.sizeClass;
        if (!closer(rock.position, ship.position, reach_[a], farSquared_[a])) continue;
        const Vec3 at = rock.position;
        sizeSound(s);
        breakUp(at, s);
        // Cleared only after breakUp. Fragments take the lowest free slot, so freeing this one
        // earlier could put a fragment in it, and this line would then delete that fragment.
        rock.alive = 0;
        c_.explosions.spawn(at, static_cast<int32_t>(s), Shockwave);
        hurtPlayer(at, s);
    }
}

// Each live ship is taken through the other ships, the satellites, the bolts and the asteroids in
// turn. Only a ram clears its alive flag here: applyBlastDamage lowers health and leaves the flag,
// so a ship whose health has run out still meets the rest of its pairs in this pass.
void CollisionPass::enemiesAgainstTheRest() {
    EnemyFleet& enemies = c_.enemies;
    SatelliteSet& satellites = c_.satellites;
    const uint32_t count = satelliteLimit();
    measureAsteroids(AsteroidEnemyMargin);
    for (int e = 0; e < EnemySlots; ++e) {
        EnemyShip& enemy = enemies.ships[e];
        // Every pair below needs ship e alive, and nothing brings a ship back.
        if (enemy.alive == 0) continue;

        // Rams between enemy ships: both go, without score.
        for (int j = 0; j < EnemySlots; ++j) {
            // Each pair comes up twice, as (e, j) and (j, e). A ram on the first visit clears both
            // flags, so the second does nothing.
            if (j == e) continue;
            EnemyShip& other = enemies.ships[j];
            if (enemy.alive == 0 || other.alive == 0) continue;
            if (!closer(enemy.position, other.position, EnemyEnemyRange)) continue;
            other.alive = 0;
            enemy.alive = 0;
            playCue(c_.explosion1Cue);
            c_.explosions.spawn(other.position, WholeBlast, Shockwave);
            c_.explosions.spawn(enemy.position, SecondBlast, Shockwave);
        }

        for (uint32_t l = 0; l < count; ++l) {
            if (enemy.alive == 0 || satellites.alive[l] == 0) continue;
            if (!closer(enemy.position, satellites.positions[l], SatelliteEnemyRange)) continue;
            satellites.alive[l] = 0;
            playCue(c_.explosion1Cue);
            const Vec3 at = satellites.positions[l];
            c_.explosions.spawn(at, WholeBlast, Shockwave);
            // Full blast with divisor 1: at 4 units the ship loses 60/64 x 0.5, about 0.47 of the
            // 1.0 it starts with.
            hurtSound(enemies.applyBlastDamage(static_cast<uint32_t>(e), at.x, at.y, at.z, 1));
            satelliteLoss();
        }

        // Every bolt but the ship's own hits it, and every hit scores.
        for (int b = 0; b < BoltSlots; ++b) {
            LaserBolt& bolt = c_.lasers.bolts[b];
            if (enemy.alive == 0 || bolt.alive == 0) continue;
            if (!closer(enemy.position, bolt.position, BoltEnemyRange) || bolt.owner == e + 1) continue;
            bolt.alive = 0;
            const Vec3 at = bolt.position;
            c_.explosions.spawn(at, BoltSpark, NoShockwave);
            scoringHit(EnemyHitValue);
            // Within the bolt range of 1.3 a quarter blast costs about 0.12 health, above the 0.05
            // that counts as hurt, so each hit restarts the sound.
            if (enemies.applyBlastDamage(static_cast<uint32_t>(e), at.x, at.y, at.z, 4)) restartHitSound();
        }

        for (int a = 0; a < liveSlots_; ++a) {
            Asteroid& rock = c_.asteroids.slots[a];
            if (enemy.alive == 0 || rock.alive == 0) continue;
            const uint32_t s = rock.sizeClass;
            if (!closer(enemy.position, rock.position, reach_[a], farSquared_[a])) continue;
            const Vec3 at = rock.position;
            sizeSound(s);
            breakUp(at, s);
            rock.alive = 0;
            c_.explosions.spawn(at, static_cast<int32_t>(s), Shockwave);
            // The class is the divisor, so smaller rocks hurt less: at 3 units class 1 costs about
            // 0.48 health and class 2 about 0.24.
            hurtSound(enemies.applyBlastDamage(static_cast<uint32_t>(e), at.x, at.y, at.z, s));
        }
    }
}

void CollisionPass::satellitesAgainstBoltsAndAsteroids() {
    SatelliteSet& satellites = c_.satellites;
    measureAsteroids(AsteroidSatelliteMargin);
    // All eight slots here, whatever the wave's count.
    for (int l = 0; l < SatelliteSlots; ++l) {
        // A free or destroyed satellite fails every remaining pair of its rows.
        for (int b = 0; b < BoltSlots && satellites.alive[l] != 0; ++b) {
            LaserBolt& bolt = c_.lasers.bolts[b];
            if (bolt.alive == 0) continue;
            if (!closer(satellites.positions[l], bolt.position, BoltSatelliteRange)) continue;
            bolt.alive = 0;
            // Clearing the flag ends this loop and skips the asteroid loop below, so one satellite
            // is lost only once.
            satellites.alive[l] = 0;
            playCue(c_.explosion1Cue);
            c_.explosions.spawn(satellites.positions[l], WholeBlast, Shockwave);
            satelliteLoss();
        }

        for (int a = 0; a < liveSlots_ && satellites.alive[l] != 0; ++a) {
            Asteroid& rock = c_.asteroids.slots[a];
            if (rock.alive == 0) continue;
            const uint32_t s = rock.sizeClass;
            if (!closer(satellites.positions[l], rock.position, reach_[a], farSquared_[a])) continue;
            const Vec3 at = rock.position;
            sizeSound(s);
            breakUp(at, s);
            rock.alive = 0;
            satellites.alive[l] = 0;
            c_.explosions.spawn(at, static_cast<int32_t>(s), Shockwave);
            c_.explosions.spawn(satellites.positions[l], WholeBlast, Shockwave);
            satelliteLoss();
        }
    }
}

void CollisionPass::boltsAgainstAsteroids() {
    measureAsteroids(BoltAsteroidMargin);
    Asteroid* const rocks = c_.asteroids.slots;
    for (int b = 0; b < BoltSlots; ++b) {
        LaserBolt& bolt = c_.lasers.bolts[b];
        if (bolt.alive == 0) continue;
        const Vec3 from = bolt.position;
        const Lanes fromX = {from.x, from.x, from.x, from.x};
        const Lanes fromY = {from.y, from.y, from.y, from.y};
        const Lanes fromZ = {from.z, from.z, from.z, from.z};
        // Four asteroids at a time are screened by their squared distance; those that pass
        // are tested exactly, in slot order.
        for (int block = 0; block * LaneCount < liveSlots_ && bolt.alive != 0; ++block) {
            const Lanes x = fromX - screen_[block].x;
            const Lanes y = fromY - screen_[block].y;
            const Lanes z = fromZ - screen_[block].z;
            // The mask cannot go stale inside a block: slots change only when this bolt strikes,
            // and a strike ends its search.
            const LaneMask pass = x * x + y * y + z * z < screen_[block].gate;
            // A vector comparison gives all bits set in a lane that holds and 0 in the others, so
            // the combined value is 0 only when no lane passed.
            if ((pass[0] | pass[1] | pass[2] | pass[3]) == 0) continue;
            for (int lane = 0; lane < LaneCount && bolt.alive != 0; ++lane) {
                if (pass[lane] == 0) continue;
                const int a = block * LaneCount + lane;
                Asteroid& rock = rocks[a];
                // Still needed after the screen: a rock destroyed earlier in this stage is not
                // measured again, so its old gate can let it through.
                if (rock.alive == 0) continue;
                if (!closer(from, rock.position, reach_[a], farSquared_[a])) continue;

                // Whoever fired scores, and the blast reaches the player even at health 0.
                const uint32_t s = rock.sizeClass;
                // Class 1 gives 4000, class 2 gives 3000, and class 5 gives 0. The arithmetic is
                // unsigned, so the class must not exceed 5.
                scoringHit(5000 - 1000 * s);
                const Vec3 at = rock.position;
                sizeSound(s);
                breakUp(at, s);
                rock.alive = 0;
                bolt.alive = 0;  // a spent bolt meets nothing more
                c_.explosions.spawn(at, static_cast<int32_t>(s), Shockwave);
                hurtPlayer(at, s);
            }
        }
    }
}

void CollisionPass::measureAsteroids(float margin) {
    // Kept so that breakUp can measure new fragments with the margin of the running stage.
    margin_ = margin;
    // Must be reset before the loop, because measureSlot only ever raises it.
    liveSlots_ = 0;
    for (int a = 0; a < AsteroidSlots; ++a) measureSlot(a);
}

void CollisionPass::measureSlot(int a) {
    const Asteroid& rock = c_.asteroids.slots[a];
    // Slot 13, for example, is lane 1 of group 3.
    Screen& screen = screen_[a / LaneCount];
    const int lane = a % LaneCount;
    if (rock.alive == 0) {
        // No squared distance is below -1: a free slot passes nothing, and its bounds are
        // never read (every stage tests alive first).
        screen.gate[lane] = -1.0f;
        return;
    }
    if (a >= liveSlots_) liveSlots_ = a + 1;
    // With the bolt margin of 0.3, a whole asteroid reaches 4.3 and a class 2 fragment 2.3.
    reach_[a] = radius(rock.sizeClass) + margin_;
    farSquared_[a] = farSquared(reach_[a]);
    screen.x[lane] = rock.position.x;
    screen.y[lane] = rock.position.y;
    screen.z[lane] = rock.position.z;
    screen.gate[lane] = farSquared_[a];
}

void CollisionPass::hurtPlayer(const Vec3& point, uint32_t divisor) {
    if (c_.invulnerable) return;
    hurtSound(c_.ship.applyBlastDamage(point.x, point.y, point.z, divisor));
}

void CollisionPass::hurtSound(bool hurt) {
    if (hurt && !cuePlaying(c_.hitCue)) playCue(c_.hitCue);
}

void CollisionPass::restartHitSound() { replayCue(c_.hitCue); }

void CollisionPass::sizeSound(uint32_t sizeClass) { playCue(sizeClass == 1 ? c_.explosion1Cue : c_.explosion2Cue); }

void CollisionPass::breakUp(const Vec3& position, uint32_t sizeClass) {
    // Class 3 and above leave nothing behind. At difficulty 1 a whole asteroid gives three of
    // class 2, and each of those two of class 3; below difficulty 1 the first step gives two.
    if (sizeClass >= 3) return;
    const int pieces = sizeClass == 1 && c_.difficulty >= 1.0f ? 3 : 2;
    for (int i = 0; i < pieces; ++i) {
        const int slot = c_.asteroids.spawnFragment(position, sizeClass + 1);
        // Without this, the stage would use the bounds of the slot's former occupant, or stop
        // short of the fragment. A dropped fragment has no slot to measure.
        if (slot >= 0) measureSlot(slot);
    }
}

void CollisionPass::satelliteLoss() {
    // Clearing playing below makes this the gate for the rest of the pass: two satellites lost in
    // one frame cost one life and sound the cue once.
    if (!c_.playing) return;
    restartCue(c_.loseCue);
    c_.stateTimer = 0.0f;
    c_.playing = false;
    c_.satelliteLost = true;
    loseLife(c_.lives);
}

void CollisionPass::scoringHit(uint32_t base) { scoreHit(base, c_.difficulty, c_.waveScore, c_.shotsSinceScore); }

uint32_t CollisionPass::satelliteLimit() const {
    // Keeps the index inside the table: a count of 12 is treated as 8.
    return c_.satelliteCount < static_cast<uint32_t>(SatelliteSlots) ? c_.satelliteCount
                                                                       : static_cast<uint32_t>(SatelliteSlots);
}

}  // namespace zarnith
