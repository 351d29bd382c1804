// The world objects' tables and device resources: new objects hold nothing, clearing frees
// every slot, loads without data files leave everything empty, the ship's reflection copy.
#include "world/asteroid_field.h"
#include "world/debris_field.h"
#include "world/enemy_fleet.h"
#include "world/explosion_set.h"
#include "world/laser_bank.h"
#include "world/player_ship.h"
#include "world/satellite_set.h"
#include "world/smoke_set.h"
#include "render/recording_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zarnith {
namespace {

using WorldObjectsTest = test::RecordingFixture;

TEST(WorldTablesTest, NewObjectsHoldNothingAlive) {
    AsteroidField asteroids;
    LaserBank lasers;
    ExplosionSet explosions;
    SmokeSet smoke;
    SatelliteSet satellites;
    EnemyFleet enemies;
    // The radar contacts test relies on this size too, as it uses asteroid slot 255.
    EXPECT_EQ(asteroids.capacity(), 256);
    EXPECT_EQ(satellites.capacity(), 8);
    EXPECT_EQ(enemies.capacity(), 8);
    for (const Asteroid& a : asteroids.slots) EXPECT_EQ(a.alive, 0);
    for (const LaserBolt& b : lasers.bolts) EXPECT_EQ(b.alive, 0);
    for (const Explosion& e : explosions.explosions) EXPECT_EQ(e.active, 0);
    for (const SmokePuff& p : smoke.puffs) EXPECT_EQ(p.alive, 0);
    for (BYTE alive : satellites.alive) EXPECT_EQ(alive, 0);
    for (const EnemyShip& s : enemies.ships) EXPECT_EQ(s.alive, 0);
    // Each shooter starts on gun side 1 with no cooldown left, the same state loadResources is
    // expected to restore.
    for (int i = 0; i < LaserBank::Shooters; ++i) {
        EXPECT_EQ(lasers.gunSide[i], 1);
        EXPECT_EQ(lasers.cooldown[i], 0.0f);
    }
}

TEST(WorldTablesTest, ClearFreesEverySlotOfEachTable) {
    LaserBank lasers;
    ExplosionSet explosions;
    SmokeSet smoke;
    SatelliteSet satellites;
    // The patterns leave gaps, a full table and a free start, so clear must visit every slot: it
    // cannot stop at the first free one or count on live slots coming first.
    for (int i = 0; i < LaserBank::Capacity; i += 3) lasers.bolts[i].alive = 1;
    for (int i = 0; i < ExplosionSet::Capacity; ++i) explosions.explosions[i].active = 1;
    for (int i = SmokeSet::Capacity - 1; i >= 100; --i) smoke.puffs[i].alive = 1;
    for (BYTE& alive : satellites.alive) alive = 1;
    lasers.clear();
    explosions.clear();
    smoke.clear();
    satellites.clear();
    for (const LaserBolt& b : lasers.bolts) EXPECT_EQ(b.alive, 0);
    for (const Explosion& e : explosions.explosions) EXPECT_EQ(e.active, 0);
    for (const SmokePuff& p : smoke.puffs) EXPECT_EQ(p.alive, 0);
    for (BYTE alive : satellites.alive) EXPECT_EQ(alive, 0);
}

TEST(WorldTablesTest, EyeBobsWithTheShipsClock) {
    PlayerShip ship;
    ship.setPosition(1.0f, 2.0f, 3.0f);
    // On a new ship the bob is zero, so the eye sits exactly on the ship's position.
    Vec3 eye = ship.getEyePosition();
    EXPECT_EQ(eye.x, 1.0f);
    EXPECT_EQ(eye.y, 2.0f);
    EXPECT_EQ(eye.z, 3.0f);
    ship.clock = 1.0f;
    eye = ship.getEyePosition();
    // Each axis has its own phase at clock 1, with a swing of at most 0.05: x moves by 0.05 x
    // sin(1.23), about 0.047.
    EXPECT_NEAR(eye.x, 1.0 + 0.05 * std::sin(1.23), 1e-6);
    EXPECT_NEAR(eye.y, 2.0 + 0.05 * std::sin(1.55), 1e-6);
    EXPECT_NEAR(eye.z, 3.0 + 0.05 * std::sin(2.19), 1e-6);
}

TEST_F(WorldObjectsTest, LoadsWithoutDataFilesLeaveEverythingEmpty) {
    AsteroidField asteroids;
    asteroids.device = device;
    asteroids.loadMeshes();
    for (const MeshObject& kind : asteroids.kindMeshes) {
        // The device is handed over even though no mesh gets loaded.
        EXPECT_EQ(kind.device, device);
        EXPECT_FALSE(kind.loaded());
    }
    EXPECT_EQ(asteroids.targetMarkerMesh.device, device);
    EXPECT_EQ(asteroids.leadMarkerMesh.device, device);

    LaserBank lasers;
    lasers.device = device;
    // Spoilt values for shooter 3. Both must be reset even though loadResources reports failure.
    lasers.cooldown[3] = 7.0f;
    lasers.gunSide[3] = -1;
    EXPECT_TRUE(FAILED(lasers.loadResources()));
    EXPECT_EQ(lasers.cooldown[3], 0.0f);  // every restore lets each shooter fire at once
    EXPECT_EQ(lasers.gunSide[3], 1);
    EXPECT_EQ(lasers.flareMesh, nullptr);
    EXPECT_EQ(lasers.laserTexture, nullptr);

    ExplosionSet explosions;
    explosions.device = device;
    EXPECT_TRUE(FAILED(explosions.loadResources()));
    for (IDirect3DTexture8* frame : explosions.frameTextures) EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(explosions.explosionMesh, nullptr);

    SmokeSet smoke;
    smoke.device = device;
    smoke.loadResources();
    EXPECT_EQ(smoke.mesh, nullptr);
    EXPECT_EQ(smoke.materials, nullptr);

    EnemyFleet enemies;
    // The fleet holds these through owning pointers, so the test supplies empty objects before
    // calling load and releaseResources.
    enemies.flareMesh = std::make_unique<MeshObject>();
    enemies.targetMarkerMesh = std::make_unique<MeshObject>();
    enemies.leadMarkerMesh = std::make_unique<MeshObject>();
    enemies.device = device;
    EXPECT_TRUE(FAILED(enemies.load("marsship.x")));

    device->clearLog();
    // The first round releases objects that loaded nothing, the second releases them again.
    // Neither may reach the device, so the log cleared above must stay empty.
    for (int round = 0; round < 2; ++round) {
        asteroids.releaseMeshes();
        lasers.releaseResources();
        explosions.releaseResources();
        smoke.releaseResources();
        enemies.releaseResources();
    }
    EXPECT_EQ(device->calls().size(), 0u);
}

TEST_F(WorldObjectsTest, ReleasesFreeWhatWasLoaded) {
    LaserBank lasers;
    lasers.device = device;
    lasers.flareMesh = makeMesh();
    lasers.flareMaterials = makeMaterials(1);
    lasers.laserTexture = makeTexture();
    lasers.enemyLaserTexture = makeTexture();

    ExplosionSet explosions;
    explosions.explosionMesh = makeMesh();
    explosions.explosionMaterials = makeMaterials(2);
    explosions.frameTextures[0] = makeTexture();
    // A second frame far from the first, with empty entries between them, so the release must pass
    // over nulls and go on.
    explosions.frameTextures[59] = makeTexture();
    explosions.shockwaveTexture = makeTexture();

    SmokeSet smoke;
    smoke.mesh = makeMesh();
    smoke.materialBuffer = makeMaterials(1);
    // Borrowed from materialBuffer, not a separate allocation. It would dangle once the buffer is
    // released, which is why it is checked for null at the end.
    smoke.materials = static_cast<D3DXMATERIAL*>(smoke.materialBuffer->GetBufferPointer());
    smoke.smokeTexture = makeTexture();

    EnemyFleet enemies;
    enemies.mesh = makeMesh();
    enemies.flareMesh = std::make_unique<MeshObject>();
    enemies.flareMesh->mesh = makeMesh();
    // Left without a mesh, so the release meets an empty object alongside two loaded ones.
    enemies.targetMarkerMesh = std::make_unique<MeshObject>();
    enemies.leadMarkerMesh = std::make_unique<MeshObject>();
    enemies.leadMarkerMesh->mesh = makeMesh();

    // Without this the final count of zero could pass simply because nothing had been counted.
    ASSERT_GT(device->liveResourceCount(), 0u);
    lasers.releaseResources();
    explosions.releaseResources();
    smoke.releaseResources();
    enemies.releaseResources();
    EXPECT_EQ(device->liveResourceCount(), 0u);
    EXPECT_EQ(smoke.materials, nullptr);
    EXPECT_EQ(lasers.flareMaterials, nullptr);
    EXPECT_EQ(explosions.explosionMaterials, nullptr);
}

TEST_F(WorldObjectsTest, ReflectionKeepsAPositionAndNormalCopyOfTheHull) {
    PlayerShip ship;
    ship.device = device;
    ship.flareMesh = std::make_unique<MeshObject>();

    // Without a hull there is nothing to copy; the cube map is missing without its file.
    device->clearLog();
    // The capabilities are queried even when there is no hull, and the missing hull and cube map
    // leave null pointers behind.
    ship.loadReflection();
    EXPECT_EQ(device->countOf(DeviceOp::GetDeviceCaps), 1u);
    EXPECT_EQ(ship.normalMesh, nullptr);
    EXPECT_EQ(ship.cubeTexture, nullptr);

    // The hull carries texture coordinates, which the copy drops: its vertex format keeps position
    // and normal alone.
    ship.mesh = makeMesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    ship.loadReflection();
    ASSERT_NE(ship.normalMesh, nullptr);
    EXPECT_EQ(ship.normalMesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL);
    EXPECT_EQ(ship.normalMesh->GetNumFaces(), 2u);
    // D3DXMESH_SYSTEMMEM combines the vertex and index buffer flags, so the masked value is
    // compared with the whole constant; testing for non-zero would accept one of the two.
    EXPECT_EQ(ship.normalMesh->GetOptions() & D3DXMESH_SYSTEMMEM, D3DXMESH_SYSTEMMEM);

    ship.flareMesh->mesh = makeMesh();
    // Must let go of the copy, the hull and the flare's mesh. The flare object itself stays, since
    // it is asked for its state afterwards.
    ship.releaseResources();
    EXPECT_EQ(ship.normalMesh, nullptr);
    EXPECT_FALSE(ship.loaded());
    EXPECT_FALSE(ship.flareMesh->loaded());
    EXPECT_EQ(device->liveResourceCount(), 0u);
    // Repeated on an emptied ship, so the release has to accept the null pointers left by the
    // first call.
    ship.releaseResources();
}

}  // namespace
}  // namespace zarnith
