// The mirror pass of the ship's hull, written directly as device states: positions and
// normals in, the environment cube looked up with the camera-space reflection vector, the
// texture colour alone out. Like an effect technique it has parameters (the cube texture and
// three matrices), a begin that remembers the states it is about to change, one pass that
// sets them, and an end that puts the remembered values back.
#pragma once

#include "platform/graphics_device.h"

namespace zarnith {

class ReflectionPass {
public:
    static constexpr UINT PassCount = 1;

    // The pass is usable from here until release; the device is borrowed.
    void create(IDirect3DDevice8* device);
    void release();
    bool available() const { return device_ != nullptr; }

    // Parameter binding: the cube texture may be empty.
    void setTexture(IDirect3DCubeTexture8* cube) { cube_ = cube; }
    void setWorld(const Mat44& world) { world_ = world; }
    void setView(const Mat44& view) { view_ = view; }
    void setProjection(const Mat44& projection) { projection_ = projection; }

    // Reads the states the pass changes and answers the number of passes (0 when the pass is
    // not available).
    UINT begin();
    // Sets the pass's states; only pass 0 exists.
    void pass(UINT index);
    // Restores what begin read.
    void end();

private:
    // The stage-0 states the pass sets, in the order it sets them.
    static constexpr int StageStateCount = 9;
    static const D3DTEXTURESTAGESTATETYPE StageStates[StageStateCount];

    IDirect3DDevice8* device_ = nullptr;
    IDirect3DCubeTexture8* cube_ = nullptr;
    Mat44 world_;
    Mat44 view_;
    Mat44 projection_;

    // One bit per state that begin could read: ZFUNC, ZWRITEENABLE, the three transforms,
    // then the stage states.
    static constexpr int FirstStageBit = 5;
    uint32_t saved_ = 0;
    DWORD savedZFunc_ = 0;
    DWORD savedZWrite_ = 0;
    Mat44 savedWorld_;
    Mat44 savedView_;
    Mat44 savedProjection_;
    DWORD savedStage_[StageStateCount] = {};
};

}  // namespace zarnith
