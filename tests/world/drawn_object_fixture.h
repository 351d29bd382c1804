// Support for tests of the world's drawn objects: the reference random sequence to work out
// expected draws, expected matrices, and mesh objects filled in place of files.
#pragma once

#include "render/mesh_object.h"
#include "render/recording_fixture.h"
#include "support/matrices.h"
#include "support/reference_random.h"

#include <cstdint>

namespace zarnith::test {

class DrawnObjectFixture : public RecordingFixture {
protected:
    // What a load would leave: a mesh with one subset per material and a texture for each.
    void fill(MeshObject& object, DWORD materialCount) { RecordingFixture::fill(object, materialCount, materialCount); }
};

}  // namespace zarnith::test
