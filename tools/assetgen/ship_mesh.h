// ship.x: the player's fighter, about two units from the tail to the nose along +z, its engine
// nozzles ending at z = -0.6 at x = ±0.35 where the game draws the flames. A smooth fuselage with
// a bubble canopy, thin cambered delta wings with tip rails, two engine pods with intakes and
// canted fins, and guns under the nose; one material (the game draws subset 0 only), mapped as
// ship_layout.h says. Smooth normals matter most for the mirror hull, which shows nothing but
// the surroundings each normal reflects.
#pragma once

#include "assetgen/mesh_builder.h"

namespace zarnith::assetgen {

class ShipMesh {
public:
    static MeshBuilder build();
};

}  // namespace zarnith::assetgen
