/*
 * Runs the enemy ships from the placing of a wave through steering, firing and damage to drawing.
 * For each live slot, update has decide rewrite the shared orders, then turns them into rates, a
 * shot and a move. The member cursor tells decide which ship is meant and also drives the loops of
 * the other methods, so calling nearestDistance or a draw method from inside update's loop would
 * derail it. Positions advance by speed once per update, without dt, so speed is a distance per
 * call.
 */
#include "world/enemy_fleet.h"

#include "platform/random.h"
#include "platform/saturating_cast.h"
#include "render/glow_states.h"
#include "shell/cue_controls.h"
#include "world/far_side_wrap.h"
#include "world/laser_bank.h"
#include "world/player_ship.h"
#include "world/start_orientation.h"

#include <cmath>

namespace zarnith {

namespace {

// One axis of a steering decision: a probe point farther from the target than the ship turns
// one way, a nearer one the other way; at equal distance the last decision stands.
void turnToward(float probeDistance, float shipDistance, BYTE& farther, BYTE& nearer) {
    if (probeDistance > shipDistance) {
        farther = 1;
        nearer = 0;
    } else if (probeDistance < shipDistance) {
        nearer = 1;
        farther = 0;
    }
}

constexpr float SpawnRadius = 240.0f;
constexpr float ChaseDistance = 64.0f;    // the chase point sits this far behind the player
constexpr float BreakAwayRange = 24.0f;   // closer than this, a ship facing the player turns away
// About 5.7 degrees off the line at most.
constexpr float AimCosine = 0.995f;       // the nose must be this well aligned to fire
// The factor 0.015625 in applyBlastDamage is 1/64, the inverse of this range; the two must change
// together.
constexpr float BlastRange = 64.0f;
// Negative because the nose points along +z, which puts the flame at the tail.
constexpr float FlameSlot = -0.55f;
constexpr float MarkerHideRange = 16.0f;
constexpr float MarkerScale = 0.25f;

float distance(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return D3DXVec3Length(&d);
}

// Yields a direction only when m is a pure rotation, as a translation in m would be added to the
// result.
Vec3 transformed(float x, float y, float z, const Mat44& m) {
    const Vec3 v{x, y, z};
    Vec3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// The iteration count of the aim prediction: difficulty x 6 truncated; a value that no
// count can hold (negative or not a number) gives none.
uint32_t aimIterations(float difficulty) { return truncToUint32(difficulty * 6.0f); }

// orientation = rotation followed by the old orientation: the turn is about the ship's own axis.
void turn(Quat& orientation, const Mat44& rotation) {
    Quat q;
    D3DXQuaternionRotationMatrix(&q, &rotation);
    D3DXQuaternionMultiply(&orientation, &q, &orientation);
}

}  // namespace

EnemyFleet::EnemyFleet() { D3DXMatrixTranslation(&flameOffset, 0.0f, 0.0f, FlameSlot); }

void EnemyFleet::spawnWave(uint32_t count) {
    clock = 0.0f;
    // Every slot is reset first, so ships left from the previous wave vanish even when the new
    // wave is smaller.
    for (cursor = 0; cursor < Capacity; ++cursor) {
        EnemyShip& ship = ships[cursor];
        ship.thrust = 0.0f;
        ship.yawRate = 0.0f;
        ship.pitchRate = 0.0f;
        ship.rollRate = 0.0f;
        ship.speed = 0.0f;
        ship.health = 1.0f;
        ship.alive = 0;
    }

    const uint32_t placed = count < static_cast<uint32_t>(Capacity) ? count : static_cast<uint32_t>(Capacity);
    for (cursor = 0; cursor < placed; ++cursor) {
        EnemyShip& ship = ships[cursor];
        // For non-negative draws each value is a whole number from -25 to 24. The draws fill z,
        // then y, then x; separate statements fix that order, and with it the random sequence.
        const int a = gameRand() % 50 - 25;
        const int b = gameRand() % 50 - 25;
        const int c = gameRand() % 50 - 25;
        const Vec3 direction{static_cast<float>(c), static_cast<float>(b), static_cast<float>(a)};
        Vec3 unit;
        D3DXVec3Normalize(&unit, &direction);
        // The sphere is centred on the world origin, wherever the player is.
        ship.position = unit * SpawnRadius;

        ship.orientation = randomStartOrientation();

        ship.rollRate = 0.0f;
        ship.pitchRate = 0.0f;
        ship.yawRate = 0.0f;
        ship.thrust = 0.0f;
        ship.speed = 0.0f;
        ship.health = 1.0f;
        ship.alive = 1;
    }

    D3DXMatrixTranslation(&flameOffset, 0.0f, 0.0f, FlameSlot);
}

void EnemyFleet::update(float dt, const Vec3& playerPosition, const Mat44& shipRotation, LaserBank& lasers,
                        SoundCue* fireSound, float shipSpeed, float difficulty, bool playerAlive) {
    clock += dt;
    // Each axis sways by at most 1/60 unit at its own pace. Only draw adds this, so aiming and
    // collisions use the steady position.
    wobble = Vec3{cosf(1.45f * clock), sinf(2.03f * clock), cosf(1.78f * clock)} * 0.016666668f;

    const float turnStep = dt / 12.0f;
    const float rollStep = dt * 0.1f;
    const float thrustStep = dt * difficulty * 0.025f;
    // The share of a turn rate kept per update: 0.91 at dt 0.02. It stays positive only while dt
    // is below about 0.22; past that the rates would change sign.
    const float turnDamping = 1.0f - 4.5f * dt;
    const float speedDamping = 1.0f - dt;

    for (cursor = 0; cursor < Capacity; ++cursor) {
        EnemyShip& ship = ships[cursor];
        if (ship.alive == 0) continue;

        // Taken before this update's turns and used for the decision, the shot and the move alike,
        // so a bolt leaves along the heading that decide judged. The turns below show from the
        // next update on.
        Mat44 rotation;
        D3DXMatrixRotationQuaternion(&rotation, &ship.orientation);
        decide(rotation, playerPosition, shipRotation, shipSpeed, difficulty, playerAlive);

        // The rates are signed: positive yaw is left, positive roll is right and positive pitch is
        // down. The minus signs in the Y and Z rotations below depend on this.
        if (orders.yawLeft != 0) ship.yawRate += turnStep;
        if (orders.yawRight != 0) ship.yawRate -= turnStep;
        if (orders.rollLeft != 0) ship.rollRate -= rollStep;
        if (orders.rollRight != 0) ship.rollRate += rollStep;
        if (orders.pitchUp != 0) ship.pitchRate -= turnStep;
        if (orders.pitchDown != 0) ship.pitchRate += turnStep;
        if (orders.accelerate != 0) ship.thrust += thrustStep;

        // The owner is the slot plus one, which keeps 0 apart for bolts that the collision pass
        // lets through the player. Sound and recoil follow only when fire reports success.
        if (orders.shoot != 0 && lasers.fire(ship.position, rotation, ship.speed, static_cast<int32_t>(cursor + 1))) {
            replayCue(fireSound);
            applyRecoil(cursor);
        }

        const Vec3 forward = transformed(0.0f, 0.0f, 1.0f, rotation);
        // Moves by the speed left from the previous update, less any recoil just taken; this
        // update's thrust is added afterwards and counts from the next move.
        ship.position = ship.position + forward * ship.speed;
        ship.speed += ship.thrust;

        Mat44 step;
        // Yaw, pitch and roll are applied one after another, each about the axis the previous turn
        // left, so changing their order changes the resulting attitude.
        D3DXMatrixRotationY(&step, -ship.yawRate);
        turn(ship.orientation, step);
        D3DXMatrixRotationX(&step, ship.pitchRate);
        turn(ship.orientation, step);
        D3DXMatrixRotationZ(&step, -ship.rollRate);
        turn(ship.orientation, step);

        ship.rollRate *= turnDamping;
        ship.pitchRate *= turnDamping;
        ship.yawRate *= turnDamping;
        ship.thrust *= speedDamping;
        ship.speed *= speedDamping;

        // A ship left too far behind re-enters on the player's far side.
        wrapToFarSide(ship.position, playerPosition, LeashRadius);
    }
}

// Reads the ship at cursor and writes only orders; rotation must belong to that same ship. Far
// from the chase point it steers there and may accelerate, while nearer it only brings the nose
// onto the predicted meeting point.
void EnemyFleet::decide(const Mat44& rotation, const Vec3& playerPosition, const Mat44& shipRotation,
                        float shipSpeed, float difficulty, bool playerAlive) {
    const EnemyShip& ship = ships[cursor];
    const Vec3& P = playerPosition;
    const Vec3& E = ship.position;
    // Clears the previous ship's orders, which would otherwise carry over, since the tests below
    // mostly just set flags.
    orders = SteerOrders{};

    const Vec3 behind = transformed(0.0f, 0.0f, -ChaseDistance, shipRotation);
    const Vec3 playerForward = transformed(0.0f, 0.0f, 1.0f, shipRotation);
    const Vec3 right = transformed(1.0f, 0.0f, 0.0f, rotation);
    const Vec3 up = transformed(0.0f, 1.0f, 0.0f, rotation);
    const Vec3 nose = transformed(0.0f, 0.0f, 1.0f, rotation);

    const Vec3 playerVelocity = playerForward * shipSpeed * 50.0f;
    // A bolt is reckoned at 2 plus the ship's speed along the nose: speed 0.1 gives 2.1 x 50 =
    // 105. The player's velocity carries the same factor 50, which keeps the two comparable.
    const Vec3 boltVelocity = nose * (2.0f + ship.speed) * 50.0f;

    // Fire whenever the nose points at where a bolt would meet the player.
    const Vec3 aim = predictIntercept(E, boltVelocity, P, playerVelocity, aimIterations(difficulty));
    const Vec3 toAim = aim - E;
    Vec3 aimDirection;
    D3DXVec3Normalize(&aimDirection, &toAim);
    // A dead player stops the shooting only; the steering below goes on.
    if (D3DXVec3Dot(&nose, &aimDirection) > AimCosine && playerAlive) orders.shoot = 1;

    // Steering compares how far the target is from points one unit to the side of the ship.
    const Vec3 chase = P + behind;
    const float D = distance(chase, E);
    if (D >= ChaseDistance) {
        const Vec3& target = chase;
        const float reference = D;
        float w = distance(target, E + nose);
        // Thrust needs the nose to point closer to the target and the probe to stay outside 64. At
        // distance 64.5, flying straight at it, the probe is at 63.5 and the ship coasts.
        if (w < reference && w > ChaseDistance) orders.accelerate = 1;
        w = distance(target, E + right + up);
        if (w < reference) orders.rollRight = 1;
        if (w > reference) orders.rollLeft = 1;
        // With the target 100 units straight to the right, the probe is 99 away and the ship yaws
        // right. At equal distance neither flag is set.
        w = distance(target, E + right);
        if (w < reference) orders.yawRight = 1;
        if (w > reference) orders.yawLeft = 1;
        w = distance(target, E + up);
        if (w < reference) orders.pitchUp = 1;
        if (w > reference) orders.pitchDown = 1;
    } else {
        // Always six iterations here, whereas the firing test uses difficulty x 6; the two agree
        // at difficulty 1.
        const Vec3 target = predictIntercept(E, boltVelocity, P, playerVelocity, 6);
        const float reference = distance(target, E);
        float w = distance(target, E + right);
        if (w < reference) orders.yawRight = 1;
        if (w > reference) orders.yawLeft = 1;
        w = distance(target, E + up);
        if (w < reference) orders.pitchUp = 1;
        if (w > reference) orders.pitchDown = 1;
    }

    // Too close and facing the player: break away.
    Vec3 v = P - E;
    const float r = D3DXVec3Length(&v);
    if (r >= BreakAwayRange) return;
    const Vec3 toPlayer = v;
    D3DXVec3Normalize(&v, &toPlayer);
    // A cosine of 0.5 is 60 degrees: with the player farther off the nose than that, the orders
    // made above stand.
    if (D3DXVec3Dot(&v, &nose) <= 0.5f) return;

    const Vec3 rightUp = v + right + up;
    float b = D3DXVec3Length(&rightUp);
    turnToward(b, r, orders.rollRight, orders.rollLeft);
    const Vec3 side = v + right;
    b = D3DXVec3Length(&side);
    turnToward(b, r, orders.yawRight, orders.yawLeft);
    const Vec3 above = v + up;
    b = D3DXVec3Length(&above);
    turnToward(b, r, orders.pitchUp, orders.pitchDown);
}

// Gives NoShipDistance when no ship is alive, and never more than that.
float EnemyFleet::nearestDistance(const Vec3& point) {
    float nearest = NoShipDistance;
    for (cursor = 0; cursor < Capacity; ++cursor) {
        if (ships[cursor].alive == 0) continue;
        const float d = distance(ships[cursor].position, point);
        if (d < nearest) nearest = d;
    }
    return nearest;
}

bool EnemyFleet::applyBlastDamage(uint32_t slot, float x, float y, float z, uint32_t divisor) {
    if (slot >= static_cast<uint32_t>(Capacity)) return false;
    EnemyShip& ship = ships[slot];
    const float d = distance(Vec3{x, y, z}, ship.position);
    // A divisor of 0 counts as 1, the full blast.
    const float share = 1.0f / static_cast<float>(divisor == 0 ? 1u : divisor);
    const float amount = (BlastRange - d) * 0.015625f * share * 0.5f;
    // Past the range the amount is negative, so without this test a distant blast would add
    // health. At 16 units with divisor 4 the loss is 48/64 x 0.25 x 0.5, about 0.094. The alive
    // flag is left to the caller.
    if (d < BlastRange) ship.health -= amount;
    return amount > 0.05f;
}

void EnemyFleet::applyRecoil(uint32_t slot) {
    if (slot >= static_cast<uint32_t>(Capacity)) return;
    ships[slot].speed -= 0.01f;
}

void EnemyFleet::draw(const Mat44& viewProj) {
    // Nothing is drawn before the device is given, and then no flame draws from the sequence.
    if (device == nullptr) return;
    for (cursor = 0; cursor < Capacity; ++cursor) {
        const EnemyShip& ship = ships[cursor];
        if (ship.alive == 0) continue;
        // A ship out of view also skips the flame's random draw below, so the random sequence
        // depends on what is on screen.
        if (!isOnScreen(ship.position, viewProj, 1.5f)) continue;

        Mat44 rotation;
        D3DXMatrixRotationQuaternion(&rotation, &ship.orientation);
        const Vec3 drawn = ship.position + wobble;
        D3DXMatrixTranslation(&translation, drawn.x, drawn.y, drawn.z);
        Mat44 world;
        D3DXMatrixMultiply(&world, &rotation, &translation);
        device->SetTransform(D3DTS_WORLD, &world);
        if (mesh != nullptr) {
            for (subsetCursor = 0; subsetCursor < materialCount; ++subsetCursor) {
                device->SetMaterial(&materials[subsetCursor].MatD3D);
                device->SetTexture(0, texture(subsetCursor));
                mesh->DrawSubset(subsetCursor);
            }
        }

        setGlowStates(device);

        // The flame flickers with a new random length every frame and vanishes at rest.
        const float s = 2.0f * ship.speed + static_cast<float>(gameRand() % 20) * 0.025f * ship.speed;
        // For non-negative draws the scale is 2 to 2.475 times the speed: 0.8 to 0.99 at speed
        // 0.4.
        D3DXMatrixScaling(&scaling, s, s, s);
        Mat44 flame;
        // Scaling comes before the offset, so the flame grows without leaving the tail, and the
        // offset comes before the rotation, so it turns with the ship. The translation is the one
        // set for the hull, wobble included.
        D3DXMatrixMultiply(&flame, &scaling, &flameOffset);
        D3DXMatrixMultiply(&flame, &flame, &rotation);
        D3DXMatrixMultiply(&flame, &flame, &translation);
        device->SetTransform(D3DTS_WORLD, &flame);
        if (flareMesh != nullptr) flareMesh->draw();

        // Put back for each ship, because the next hull in the loop must not be drawn with the
        // glow states.
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZBIAS, 0);
    }
}

void EnemyFleet::drawTargetMarkers(const Mat44& viewProj, const Vec3& playerPosition, const Mat44& shipRotation,
                                   float shipSpeed) {
    if (device == nullptr) return;
    for (cursor = 0; cursor < Capacity; ++cursor) {
        const EnemyShip& ship = ships[cursor];
        if (ship.alive == 0) continue;
        if (distance(ship.position, playerPosition) < MarkerHideRange) continue;

        Mat44 rotation;
        D3DXMatrixRotationQuaternion(&rotation, &ship.orientation);
        const Vec3 nose = transformed(0.0f, 0.0f, 1.0f, rotation);
        D3DXMatrixScaling(&scaling, MarkerScale, MarkerScale, MarkerScale);
        // Turned like the player's ship, the markers face the cockpit camera.
        Mat44 facing;
        D3DXMatrixMultiply(&facing, &scaling, &shipRotation);

        Mat44 world;
        // The two markers are tested for view separately, since the lead point can be on screen
        // while the ship is not.
        if (isOnScreen(ship.position, viewProj, 8.0f)) {
            D3DXMatrixTranslation(&translation, ship.position.x, ship.position.y, ship.position.z);
            D3DXMatrixMultiply(&world, &facing, &translation);
            device->SetTransform(D3DTS_WORLD, &world);
            if (targetMarkerMesh != nullptr) targetMarkerMesh->draw();
        }

        const Vec3 playerForward = transformed(0.0f, 0.0f, 1.0f, shipRotation);
        // The roles are the reverse of those in decide: the player is the shooter and the ship,
        // moving along its nose, is the target.
        const Vec3 aim = predictIntercept(playerPosition, playerForward * (2.0f + shipSpeed) * 50.0f, ship.position,
                                          nose * ship.speed * 50.0f, 6);
        if (isOnScreen(aim, viewProj, 8.0f)) {
            D3DXMatrixTranslation(&translation, aim.x, aim.y, aim.z);
            D3DXMatrixMultiply(&world, &facing, &translation);
            device->SetTransform(D3DTS_WORLD, &world);
            if (leadMarkerMesh != nullptr) leadMarkerMesh->draw();
        }
    }
}

// The three linked meshes may be absent. Their pointers stay set after release, and the fleet's
// own mesh goes last.
void EnemyFleet::releaseResources() {
    if (flareMesh != nullptr) flareMesh->release();
    if (targetMarkerMesh != nullptr) targetMarkerMesh->release();
    if (leadMarkerMesh != nullptr) leadMarkerMesh->release();
    release();
}

}  // namespace zarnith
