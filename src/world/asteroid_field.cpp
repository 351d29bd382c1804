/*
 * Keeps the asteroids in a fixed array of slots, where alive marks the ones in use. Spawning fills
 * slots from the game's shared random generator, update moves and tumbles them once a frame, and
 * the draw methods place their meshes and the aiming markers. The member cursor is the loop index
 * of most methods, so none of these may be called from inside another's loop. The order and number
 * of the random draws decide the layout and what later users of the generator get, so keep both
 * when changing a spawn.
 */
#include "world/asteroid_field.h"

#include "platform/random.h"
#include "world/far_side_wrap.h"
#include "world/player_ship.h"

namespace zarnith {

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr float LeashRadius = 256.0f;
constexpr float MarkerMinDistance = 32.0f;
constexpr float MarkerScreenRadius = 8.0f;

// One draw taken modulo n.
int pick(int n) { return gameRand() % n; }

// Three draws (R(50) - 25): the first is z, the second y, the third x.
Vec3 drawDrift() {
    // One statement per component fixes the order of the draws. For a non-negative draw the result
    // lies between -25 and 24.
    Vec3 v;
    v.z = static_cast<float>(pick(50) - 25);
    v.y = static_cast<float>(pick(50) - 25);
    v.x = static_cast<float>(pick(50) - 25);
    return v;
}

// Three draws (R(100) - 50) x 0.005: the first is z, the second y, the third x.
Vec3 drawSpinAxis() {
    Vec3 v;
    v.z = static_cast<float>(pick(100) - 50) * 0.005f;
    v.y = static_cast<float>(pick(100) - 50) * 0.005f;
    v.x = static_cast<float>(pick(100) - 50) * 0.005f;
    return v;
}

// The draws every new asteroid ends with: shape, then (backdrop only) a random class 1 to 5,
// then tumble angle, then tumble rate.
void finishSpawn(Asteroid& a, uint32_t sizeClass, bool randomClass) {
    a.alive = 1;
    a.meshKind = pick(4);
    // Without randomClass no draw is made here, so a backdrop asteroid takes four draws in this
    // function and the others three.
    a.sizeClass = randomClass ? static_cast<uint32_t>(pick(5) + 1) : sizeClass;
    a.spinAngle = static_cast<float>(pick(6));
    // About -0.167 to 0.163 radians a frame for non-negative draws.
    a.spinRate = static_cast<float>(pick(100) - 50) * 0.0033333334f;
}

}  // namespace

// Indexed by an asteroid's meshKind.
const char* const AsteroidField::kindMeshFiles[MeshKinds] = {"asteroid1.x", "asteroid2.x", "asteroid3.x",
                                                             "asteroid4.x"};

void AsteroidField::loadMeshes() {
    // The mesh objects get the field's device before they load, so it has to be set before this
    // call.
    for (MeshObject& kind : kindMeshes) kind.device = device;
    targetMarkerMesh.device = device;
    leadMarkerMesh.device = device;

    for (int i = 0; i < MeshKinds; ++i) kindMeshes[i].load(kindMeshFiles[i]);
    targetMarkerMesh.load("targt.x");
    leadMarkerMesh.load("targ2.x");
}

void AsteroidField::releaseMeshes() {
    for (MeshObject& kind : kindMeshes) kind.release();
    targetMarkerMesh.release();
    leadMarkerMesh.release();
}

void AsteroidField::spawnBackdrop() {
    for (cursor = 0; cursor < Capacity; ++cursor) slots[cursor].alive = 0;
    for (cursor = 0; cursor < 64; ++cursor) {
        Asteroid& a = slots[cursor];
        // Non-negative draws put z between 64 and 319, and x and y between -32 and 31. The
        // velocity points along negative z at 20 to 69 units a second.
        a.position.z = static_cast<float>(pick(256) + 64);
        a.position.y = static_cast<float>(pick(64) - 32);
        a.position.x = static_cast<float>(pick(64) - 32);
        a.velocity = Vec3{0.0f, 0.0f, static_cast<float>(-20 - pick(50))};
        a.spinAxis = drawSpinAxis();
        finishSpawn(a, 0, true);
    }
}

void AsteroidField::spawnWave(uint32_t count) {
    for (cursor = 0; cursor < Capacity; ++cursor) slots[cursor].alive = 0;
    // A count above the capacity is cut, so the loop stays inside the array.
    const uint32_t n = count < static_cast<uint32_t>(Capacity) ? count : static_cast<uint32_t>(Capacity);
    for (cursor = 0; cursor < n; ++cursor) {
        Asteroid& a = slots[cursor];
        // Drawn into named values because the first belongs to z and the third to x, the reverse
        // of the order in which Vec3 takes them.
        const int first = pick(256) - 128;
        const int second = pick(256) - 128;
        const int third = pick(256) - 128;
        // The factor is 1/128, giving -1 to just under 1. Normalizing then puts the asteroid on a
        // sphere of radius 128 around the origin: draws of 192, 128 and 128 give (0, 0, 0.5) and a
        // position of (0, 0, 128).
        const Vec3 raw{static_cast<float>(third) * 0.0078125f, static_cast<float>(second) * 0.0078125f,
                       static_cast<float>(first) * 0.0078125f};
        Vec3 direction;
        D3DXVec3Normalize(&direction, &raw);
        a.position = direction * 128.0f;
        a.velocity = drawDrift();
        a.spinAxis = drawSpinAxis();
        finishSpawn(a, 1, false);
    }
}

int AsteroidField::spawnFragment(const Vec3& position, uint32_t sizeClass) {
    for (cursor = 0; cursor < Capacity; ++cursor) {
        if (slots[cursor].alive == 0) break;
    }
    // A full field takes no fragment and makes no random draws. Otherwise the result is the slot's
    // index, which may be reused once that asteroid is no longer alive.
    if (cursor >= Capacity) return -1;
    Asteroid& a = slots[cursor];
    a.position = position;
    a.velocity = drawDrift();
    a.spinAxis = drawSpinAxis();
    finishSpawn(a, sizeClass, false);
    return static_cast<int>(cursor);
}

// Returns whether a live asteroid was found, so false means the field is empty.
bool AsteroidField::update(float dt, const Vec3& centre) {
    bool any = false;
    for (cursor = 0; cursor < Capacity; ++cursor) {
        Asteroid& a = slots[cursor];
        if (a.alive == 0) continue;
        any = true;
        // Tumbling counts frames, not seconds.
        a.spinAngle += a.spinRate;
        // One turn added or taken away is enough, as the spawned rates are far below a full turn:
        // 6.2 + 0.1 becomes about 0.017.
        if (a.spinAngle > TwoPi) {
            a.spinAngle -= TwoPi;
        } else if (a.spinAngle < 0.0f) {
            a.spinAngle += TwoPi;
        }
        a.position = a.position + a.velocity * dt;
        // Done after the move, so it is this frame's position that is held to the leash around
        // centre.
        wrapToFarSide(a.position, centre, LeashRadius);
    }
    return any;
}

float AsteroidField::nearestDistance(const Vec3& point) const {
    // Also the answer when nothing is alive or nothing is nearer. Distances go to the asteroids'
    // centres and take no account of their size.
    float best = 10000.0f;
    for (const Asteroid& a : slots) {
        if (a.alive == 0) continue;
        const Vec3 offset = a.position - point;
        const float distance = D3DXVec3Length(&offset);
        if (distance < best) best = distance;
    }
    return best;
}

void AsteroidField::draw(const Mat44& viewProj) {
    if (device == nullptr) return;
    for (cursor = 0; cursor < Capacity; ++cursor) {
        const Asteroid& a = slots[cursor];
        if (a.alive == 0) continue;
        // Serves both as the radius of the screen test and as the mesh scale: class 1 gives 4,
        // class 2 gives 2 and class 5 gives 0.8. The class must not be 0.
        const float r = 4.0f / static_cast<float>(a.sizeClass);
        if (!isOnScreen(a.position, viewProj, r)) continue;
        // A zero spin axis gives no rotation.
        D3DXMatrixRotationAxis(&rotation, &a.spinAxis, a.spinAngle);
        D3DXMatrixScaling(&scaling, r, r, r);
        D3DXMatrixTranslation(&translation, a.position.x, a.position.y, a.position.z);
        Mat44 world;
        // D3DX applies the left matrix first, so the mesh is turned and scaled about its own
        // centre and only then moved into place.
        D3DXMatrixMultiply(&world, &rotation, &scaling);
        D3DXMatrixMultiply(&world, &world, &translation);
        device->SetTransform(D3DTS_WORLD, &world);
        if (a.meshKind >= 0 && a.meshKind < MeshKinds) kindMeshes[a.meshKind].draw();
    }
}

void AsteroidField::drawTargetMarkers(const Mat44& viewProj, const Vec3& playerPosition, const Mat44& shipRotation,
                                      float shipSpeed) {
    if (device == nullptr) return;
    // A player bolt fired now flies along the nose at 50 x (2 + speed) units per second.
    const Vec3 ahead{0.0f, 0.0f, 1.0f};
    Vec3 forward;
    // This transform would also add a translation, so shipRotation must hold rotation only. At
    // speed 1 the bolt velocity below is 150 units a second.
    D3DXVec3TransformCoord(&forward, &ahead, &shipRotation);
    const Vec3 boltVelocity = forward * (2.0f + shipSpeed) * 50.0f;

    for (cursor = 0; cursor < Capacity; ++cursor) {
        const Asteroid& a = slots[cursor];
        if (a.alive == 0) continue;
        markerOffset = a.position - playerPosition;
        markerDistance = D3DXVec3Length(&markerOffset);
        // An asteroid nearer than 32 units gets neither marker.
        if (markerDistance < MarkerMinDistance) continue;

        Mat44 world;
        if (isOnScreen(a.position, viewProj, MarkerScreenRadius)) {
            D3DXMatrixTranslation(&translation, a.position.x, a.position.y, a.position.z);
            // Using the ship's rotation turns the marker with the ship.
            D3DXMatrixMultiply(&world, &shipRotation, &translation);
            device->SetTransform(D3DTS_WORLD, &world);
            targetMarkerMesh.draw();
        }

        // The lead marker has its own screen test, so it can show while the asteroid itself is out
        // of view, and the other way round.
        const Vec3 aim = predictIntercept(playerPosition, boltVelocity, a.position, a.velocity, 6);
        if (isOnScreen(aim, viewProj, MarkerScreenRadius)) {
            D3DXMatrixTranslation(&translation, aim.x, aim.y, aim.z);
            D3DXMatrixMultiply(&world, &shipRotation, &translation);
            device->SetTransform(D3DTS_WORLD, &world);
            leadMarkerMesh.draw();
        }
    }
}

}  // namespace zarnith
