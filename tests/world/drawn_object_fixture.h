// Support for tests of the world's drawn objects: the reference random sequence to work out
// expected draws, mesh objects filled in place of files, and reading
// back the stage states a call saw.
#pragma once

#include "render/mesh_object.h"
#include "render/recording_fixture.h"
#include "support/reference_random.h"

#include <cstdint>

namespace zarnith::test {

class DrawnObjectFixture : public RecordingFixture {
protected:
    // What a load would leave: a mesh with one subset per material and a texture for each.
    void fill(MeshObject& object, DWORD materialCount) { RecordingFixture::fill(object, materialCount, materialCount); }

    // The value the last SetTextureStageState of (stage, type) set before call `before`;
    // `fallback` when there is none.
    DWORD stageStateBefore(size_t before, DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD fallback) const {
        DWORD value = fallback;
        const auto& calls = device->calls();
        for (size_t i = 0; i < before && i < calls.size(); ++i) {
            const DeviceCall& c = calls[i];
            if (c.op == DeviceOp::SetTextureStageState && c.args[0] == stage && c.args[1] == type) value = c.args[2];
        }
        return value;
    }

    // Every logged call of op, in order.
    std::vector<DeviceCall> callsOf(DeviceOp op) const {
        std::vector<DeviceCall> found;
        for (const DeviceCall& c : device->calls())
            if (c.op == op) found.push_back(c);
        return found;
    }

    static Mat44 identity() {
        Mat44 m;
        D3DXMatrixIdentity(&m);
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
    static Mat44 scaling(float s) {
        Mat44 m;
        D3DXMatrixScaling(&m, s, s, s);
        return m;
    }
};

inline void expectMatrixEq(const Mat44& actual, const Mat44& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(actual.m[r][c], expected.m[r][c]) << "row " << r << " column " << c;
}

}  // namespace zarnith::test
