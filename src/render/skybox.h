// The background box, drawn first in a scene and always centred on the eye.
#pragma once

#include "render/mesh_object.h"

namespace zarnith {

class Skybox : public MeshObject {
public:
    using MeshObject::draw;
    // Scaled by 10 around the eye, with mirrored texture addressing while it draws.
    void draw(float eyeX, float eyeY, float eyeZ);

private:
    // Working storage of single calls (loop cursors, matrices), kept apart from the state.
    Mat44 scaling;
    Mat44 translation;
};

}  // namespace zarnith
