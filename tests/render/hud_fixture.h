// Support for the tests of the HUD objects, the cockpit and the cameras: meshes with any
// number of subsets, mesh objects filled in place of files, and the world matrix a draw saw.
#pragma once

#include "render/mesh_object.h"
#include "render/recording_fixture.h"
#include "support/matrices.h"

#include <vector>

namespace zarnith::test {

class HudFixture : public RecordingFixture {
protected:
    // The subset of each DrawIndexedPrimitive, read from its start index (3 per face).
    std::vector<uint32_t> drawnSubsets() const {
        std::vector<uint32_t> subsets;
        for (const DeviceCall& c : device->calls())
            if (c.op == DeviceOp::DrawIndexedPrimitive) subsets.push_back(c.args[3] / 3);
        return subsets;
    }

    DWORD renderStateBefore(size_t before, D3DRENDERSTATETYPE state, DWORD fallback) const {
        DWORD value = fallback;
        return device->renderStateBefore(before, state, &value) ? value : fallback;
    }
    Mat44 worldBefore(size_t before) const {
        Mat44 m;
        EXPECT_TRUE(device->transformBefore(before, D3DTS_WORLD, &m));
        return m;
    }
};

}  // namespace zarnith::test
