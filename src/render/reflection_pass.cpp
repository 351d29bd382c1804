/*
 * Switches the device to a cube-map reflection look and back again. After create and the parameter
 * setters, the order is begin, pass(0), the caller's draw, then end. begin stores the old states
 * and marks each one read in saved_, and end restores just the marked ones. The texture and vertex
 * format that pass sets are not among them.
 */
#include "render/reflection_pass.h"

namespace zarnith {

// Entry i belongs with StageValues[i], savedStage_[i] and bit FirstStageBit + i, so a new state
// must be added to both lists at the same place.
const D3DTEXTURESTAGESTATETYPE ReflectionPass::StageStates[StageStateCount] = {
    D3DTSS_MINFILTER, D3DTSS_MAGFILTER, D3DTSS_ADDRESSU,      D3DTSS_ADDRESSV,
    D3DTSS_ADDRESSW,  D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_TEXCOORDINDEX,
    D3DTSS_TEXTURETRANSFORMFLAGS,
};

namespace {

// The values of StageStates, in the same order.
constexpr DWORD StageValues[] = {
    D3DTEXF_LINEAR,    D3DTEXF_LINEAR,    D3DTADDRESS_CLAMP,
    D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTOP_SELECTARG1,
    D3DTA_TEXTURE,     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 0, D3DTTFF_COUNT3,
};

}  // namespace

void ReflectionPass::create(IDirect3DDevice8* device) {
    // This also forgets the cube, so setTexture has to come after create.
    release();
    device_ = device;
}

void ReflectionPass::release() {
    device_ = nullptr;
    cube_ = nullptr;
    saved_ = 0;
}

UINT ReflectionPass::begin() {
    if (device_ == nullptr) return 0;
    // Each state is put back only when it could be read; one that cannot keeps the value
    // the pass leaves.
    saved_ = 0;
    auto keep = [this](int bit, HRESULT hr) {
        if (SUCCEEDED(hr)) saved_ |= 1u << bit;
    };
    keep(0, device_->GetRenderState(D3DRS_ZFUNC, &savedZFunc_));
    keep(1, device_->GetRenderState(D3DRS_ZWRITEENABLE, &savedZWrite_));
    keep(2, device_->GetTransform(D3DTS_WORLD, &savedWorld_));
    keep(3, device_->GetTransform(D3DTS_VIEW, &savedView_));
    keep(4, device_->GetTransform(D3DTS_PROJECTION, &savedProjection_));
    // The nine stage states take bits 5 to 13.
    for (int i = 0; i < StageStateCount; ++i)
        keep(FirstStageBit + i, device_->GetTextureStageState(0, StageStates[i], &savedStage_[i]));
    return PassCount;
}

void ReflectionPass::pass(UINT index) {
    if (device_ == nullptr || index >= PassCount) return;
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // Direct3D 8 takes a vertex format code here for fixed-function drawing; the reflection vector
    // is computed from the normal.
    device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    device_->SetTransform(D3DTS_WORLD, &world_);
    device_->SetTransform(D3DTS_VIEW, &view_);
    device_->SetTransform(D3DTS_PROJECTION, &projection_);
    device_->SetTexture(0, cube_);
    for (int i = 0; i < StageStateCount; ++i) device_->SetTextureStageState(0, StageStates[i], StageValues[i]);
}

void ReflectionPass::end() {
    if (device_ == nullptr) return;
    const uint32_t saved = saved_;
    // Clearing the bits makes a second end without a begin restore nothing.
    saved_ = 0;
    auto has = [saved](int bit) { return (saved & (1u << bit)) != 0; };
    if (has(0)) device_->SetRenderState(D3DRS_ZFUNC, savedZFunc_);
    if (has(1)) device_->SetRenderState(D3DRS_ZWRITEENABLE, savedZWrite_);
    if (has(2)) device_->SetTransform(D3DTS_WORLD, &savedWorld_);
    if (has(3)) device_->SetTransform(D3DTS_VIEW, &savedView_);
    if (has(4)) device_->SetTransform(D3DTS_PROJECTION, &savedProjection_);
    for (int i = 0; i < StageStateCount; ++i)
        if (has(FirstStageBit + i)) device_->SetTextureStageState(0, StageStates[i], savedStage_[i]);
}

}  // namespace zarnith
