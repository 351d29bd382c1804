// The radar's contacts gathered from the world objects.
#include "world/radar_contacts.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

class RadarContactsTest : public ::testing::Test {
protected:
    // Returns the number of contacts gathered from the fixture's own tables; a test passes a
    // smaller capacity to check the limit.
    size_t gather(size_t capacity = MaxRadarContacts) {
        return gatherRadarContacts(asteroids, satellites, enemies, contacts, capacity);
    }

    AsteroidField asteroids;
    SatelliteSet satellites;
    EnemyFleet enemies;
    RadarContact contacts[MaxRadarContacts];
};

TEST_F(RadarContactsTest, LiveObjectsInKindAndSlotOrderWithTheirSizes) {
    // The slots are filled out of order, 255 first, so the ascending order expected below has to
    // come from the scan of the table and not from the order of insertion.
    struct Live {
        uint32_t slot;
        uint32_t sizeClass;
    };
    // Class 0 is drawn as a whole asteroid.
    for (const Live a : {Live{255, 0}, Live{3, 2}, Live{7, 3}, Live{0, 1}}) {
        asteroids.slots[a.slot].alive = 1;
        asteroids.slots[a.slot].sizeClass = a.sizeClass;
        asteroids.slots[a.slot].position = Vec3{static_cast<float>(a.slot), 0.0f, 0.0f};
    }
    // Has a size class but no alive flag, so it must not add an eighth contact.
    asteroids.slots[9].sizeClass = 1;  // dead
    satellites.alive[7] = 1;
    satellites.positions[7] = Vec3{0.0f, 7.0f, 0.0f};
    satellites.alive[2] = 1;
    satellites.positions[2] = Vec3{0.0f, 2.0f, 0.0f};
    enemies.ships[5].alive = 1;
    enemies.ships[5].position = Vec3{0.0f, 0.0f, 5.0f};

    // Four asteroids, two satellites and one ship. Fatal on mismatch, since the loop below reads
    // that many entries.
    ASSERT_EQ(gather(), 7u);
    struct Expected {
        int kind;
        float size;
        Vec3 position;
    };
    // An asteroid's size is 20 divided by its class: 20 for class 1, 10 for class 2, 6.67 for
    // class 3; class 0 also gives 20. Each position carries its slot number, which ties a contact
    // to its source.
    const Expected expected[] = {
        {Radar::AsteroidDot, 20.0f, {0, 0, 0}},        {Radar::AsteroidDot, 10.0f, {3, 0, 0}},
        {Radar::AsteroidDot, 20.0f / 3.0f, {7, 0, 0}}, {Radar::AsteroidDot, 20.0f, {255, 0, 0}},
        {Radar::SatelliteDot, 20.0f, {0, 2, 0}},       {Radar::SatelliteDot, 20.0f, {0, 7, 0}},
        {Radar::EnemyDot, 15.0f, {0, 0, 5}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(contacts[i].kind, expected[i].kind) << i;
        EXPECT_EQ(contacts[i].size, expected[i].size) << i;
        EXPECT_EQ(contacts[i].position.x, expected[i].position.x) << i;
        EXPECT_EQ(contacts[i].position.y, expected[i].position.y) << i;
        EXPECT_EQ(contacts[i].position.z, expected[i].position.z) << i;
    }
}

TEST_F(RadarContactsTest, AFullWorldFillsTheTableAndASmallerOneIsNotOverrun) {
    for (Asteroid& a : asteroids.slots) a.alive = 1;
    for (BYTE& alive : satellites.alive) alive = 1;
    for (EnemyShip& e : enemies.ships) e.alive = 1;
    EXPECT_EQ(gather(), MaxRadarContacts);

    // Index 2 is the first entry past a capacity of 2, so the marker survives if the gatherer
    // stops in time.
    contacts[2].kind = -1;
    EXPECT_EQ(gather(2), 2u);
    EXPECT_EQ(contacts[2].kind, -1);
}

}  // namespace
}  // namespace zarnith
