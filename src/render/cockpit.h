// The cockpit model around the eye in cockpit view, with its panel lights.
#pragma once

#include "render/mesh_object.h"

namespace zarnith {

class Cockpit : public MeshObject {
public:
    using MeshObject::draw;
    // cockpit-lights.jpg, right after the cockpit mesh is loaded.
    void loadLights();
    // The mesh, its material list and textures, and the lights texture; a second call does
    // nothing.
    void release();
    // The whole cockpit around the eye at position, turned by rotation: the lit panels (their
    // lights flicker at low health and go dark at 0.2 and below), the glow, the speed bar
    // (speed 0..1 along the model's x), the solid parts, the extra instruments and the
    // photograph when asked for. Subsets the mesh has no material for are skipped.
    void draw(const Vec3& position, const Mat44& rotation, float health, float speed, bool extraInstruments,
              bool photograph);

    IDirect3DTexture8* lightsTexture = nullptr;

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    Mat44 translation;
    Mat44 scaling;
};

}  // namespace zarnith
