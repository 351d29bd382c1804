// The fixed-function state every graphics device of ours keeps between calls: render
// states, texture-stage states, transforms, the material, lights with their enable flags and
// the bound textures, with the defaults a device starts with and returns to at Reset.
//
// The set/get operations check their arguments the way the device calls do and answer
// D3DERR_INVALIDCALL for what they refuse, so a device forwards its calls here and adds
// only what is its own (a call log, pipeline bookkeeping). Bound textures are plain
// pointers: a resource holds a reference to its device, so holding one back would keep
// both alive; a device unbinds a texture when it is destroyed (forgetTexture).
#pragma once

#include "platform/graphics_device.h"

namespace zarnith {

class DeviceStateBlock {
public:
    // Light slots the block can hold; a device may offer fewer (see the constructor).
    static constexpr DWORD LightSlots = 16;
    // Transform states below this are stored (the world matrices start at D3DTS_WORLD, 256).
    static constexpr uint32_t TransformCount = 512;

    // lights: how many light slots SetLight and LightEnable accept (at most LightSlots).
    explicit DeviceStateBlock(DWORD lights);

    // The light a slot holds before anything is set: white, directional, pointing along +z.
    static D3DLIGHT8 defaultLight();

    // Back to the state of a freshly made or reset device; depth testing starts on when the
    // device has an automatic depth buffer.
    void resetToDefaults(bool autoDepthStencil);

    HRESULT setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT getTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;
    HRESULT setMaterial(const D3DMATERIAL8* material);
    HRESULT getMaterial(D3DMATERIAL8* material) const;
    HRESULT setLight(DWORD index, const D3DLIGHT8* light);
    HRESULT getLight(DWORD index, D3DLIGHT8* light) const;
    HRESULT lightEnable(DWORD index, BOOL enable);
    HRESULT getLightEnable(DWORD index, BOOL* enable) const;
    // changed (may be null) tells whether the value differs from the one held before.
    HRESULT setRenderState(D3DRENDERSTATETYPE state, DWORD value, bool* changed = nullptr);
    HRESULT getRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT setTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value, bool* changed = nullptr);
    HRESULT getTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
    // Checks the stage only; which textures a device can bind is the device's to check.
    HRESULT setTexture(DWORD stage, IDirect3DBaseTexture8* texture);
    // Unbinds resource from every stage it is bound to; the answer has bit n set for each
    // stage n it was bound to.
    DWORD forgetTexture(const IDirect3DResource8* resource);

    // Reading the current state; out-of-range arguments read as 0, identity, the default
    // light, disabled or no texture.
    DWORD lightCount() const { return lights_; }
    DWORD renderState(D3DRENDERSTATETYPE state) const { return state < D3DRS_COUNT ? renderStates_[state] : 0; }
    // All D3DRS_COUNT render states, indexed by state.
    const DWORD* renderStates() const { return renderStates_; }
    // The D3DTSS_COUNT states of a stage (stage below D3DTEXTURESTAGES).
    const DWORD* stageStates(DWORD stage) const { return stageStates_[stage]; }
    DWORD textureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
        return stage < D3DTEXTURESTAGES && type < D3DTSS_COUNT ? stageStates_[stage][type] : 0;
    }
    const Mat44& transform(D3DTRANSFORMSTATETYPE state) const;
    const D3DMATERIAL8& material() const { return material_; }
    const D3DLIGHT8& light(DWORD index) const;
    bool lightEnabled(DWORD index) const { return index < lights_ && lightEnabled_[index]; }
    IDirect3DBaseTexture8* texture(DWORD stage) const { return stage < D3DTEXTURESTAGES ? textures_[stage] : nullptr; }

private:
    DWORD lights_;
    DWORD renderStates_[D3DRS_COUNT] = {};
    DWORD stageStates_[D3DTEXTURESTAGES][D3DTSS_COUNT] = {};
    Mat44 transforms_[TransformCount];
    D3DMATERIAL8 material_;
    D3DLIGHT8 lightSlots_[LightSlots];
    bool lightEnabled_[LightSlots] = {};
    IDirect3DBaseTexture8* textures_[D3DTEXTURESTAGES] = {};
};

}  // namespace zarnith
