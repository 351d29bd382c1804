/*
 * Switches the device to additive glow drawing and restores nothing, so the caller must set its
 * own states afterwards.
 */
#include "render/glow_states.h"

namespace zarnith {

namespace {

// The highest bias Direct3D 8 takes, on a scale from 0 to 16.
constexpr DWORD GlowDepthBias = 16;

}  // namespace

void setGlowStates(IDirect3DDevice8* device) {
    if (device == nullptr) return;
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ZBIAS, GlowDepthBias);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

}  // namespace zarnith
