// Support for the tests of the HUD objects, the cockpit and the cameras: meshes with any
// number of subsets, mesh objects filled in place of files, and matrix helpers.
#pragma once

#include "render/mesh_object.h"
#include "render/recording_fixture.h"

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

    std::vector<DeviceCall> callsOf(DeviceOp op) const {
        std::vector<DeviceCall> found;
        for (const DeviceCall& c : device->calls())
            if (c.op == op) found.push_back(c);
        return found;
    }

    // The value of (stage, type) as the last SetTextureStageState before call `before` left it.
    DWORD stageStateBefore(size_t before, DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD fallback) const {
        DWORD value = fallback;
        const auto& calls = device->calls();
        for (size_t i = 0; i < before && i < calls.size(); ++i)
            if (calls[i].op == DeviceOp::SetTextureStageState && calls[i].args[0] == stage && calls[i].args[1] == type)
                value = calls[i].args[2];
        return value;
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

    static Mat44 product(const Mat44& a, const Mat44& b) {
        Mat44 m;
        D3DXMatrixMultiply(&m, &a, &b);
        return m;
    }
    static Mat44 translation(float x, float y, float z) {
        Mat44 m;
        D3DXMatrixTranslation(&m, x, y, z);
        return m;
    }
    static Mat44 scaling(float x, float y, float z) {
        Mat44 m;
        D3DXMatrixScaling(&m, x, y, z);
        return m;
    }
    static Mat44 identity() {
        Mat44 m;
        D3DXMatrixIdentity(&m);
        return m;
    }
};

inline void expectMatrixNear(const Mat44& actual, const Mat44& expected, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " column " << c;
}

}  // namespace zarnith::test
