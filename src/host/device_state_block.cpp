/*
 * Keeps the fixed-function state of a Direct3D 8 device in arrays indexed directly by state
 * number, stage or light slot. The set and get calls check their arguments before touching
 * anything, so a refused call changes neither the block nor the caller's output. The constructor
 * and a device reset share resetToDefaults, which overwrites everything except the number of
 * lights. The plain readers hand out references into the block, which show later changes.
 */
#include "host/device_state_block.h"

#include <algorithm>
#include <iterator>

namespace zarnith {

namespace {

// Render-state values and states the defaults use that the game itself never names.
constexpr DWORD D3DFILL_SOLID = 3;
constexpr DWORD D3DSHADE_GOURAUD = 2;
// These numbers index renderStates_ directly in resetToDefaults, so each has to stay below
// D3DRS_COUNT.
constexpr uint32_t AlphaFunctionState = 25;
constexpr uint32_t ClippingState = 136;
constexpr uint32_t ColorVertexState = 141;
constexpr uint32_t DiffuseSourceState = 145;
constexpr uint32_t SpecularSourceState = 146;
constexpr uint32_t ColorWriteState = 168;

// Made at first use, so that a block made during static initialisation finds them ready.
const Mat44& identityMatrix() {
    // Only the diagonal is written, so the other elements rely on a new Mat44 starting at zero.
    // The static object lets transform() return a reference even for a state out of range.
    static const Mat44 identity = [] {
        Mat44 m;
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
        return m;
    }();
    return identity;
}

const D3DLIGHT8& defaultLightSlot() {
    static const D3DLIGHT8 light = DeviceStateBlock::defaultLight();
    return light;
}

}  // namespace

// A request above the storage is cut: 20 lights become 16, while 8 stay 8. Depth testing starts
// off until the device resets the block with its own depth buffer setting.
DeviceStateBlock::DeviceStateBlock(DWORD lights) : lights_(std::min(lights, LightSlots)) { resetToDefaults(false); }

D3DLIGHT8 DeviceStateBlock::defaultLight() {
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    return light;
}

void DeviceStateBlock::resetToDefaults(bool autoDepthStencil) {
    // Every state not named here starts at 0 (FALSE).
    std::fill(std::begin(renderStates_), std::end(renderStates_), 0u);
    // The only default that depends on the device: without an automatic depth buffer there is
    // nothing to test against.
    renderStates_[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates_[D3DRS_FILLMODE] = D3DFILL_SOLID;
    renderStates_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    renderStates_[D3DRS_ZWRITEENABLE] = TRUE;
    renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates_[AlphaFunctionState] = D3DCMP_ALWAYS;
    renderStates_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    renderStates_[ClippingState] = TRUE;
    renderStates_[D3DRS_LIGHTING] = TRUE;
    renderStates_[ColorVertexState] = TRUE;
    renderStates_[DiffuseSourceState] = 1;   // vertex colour 1
    renderStates_[SpecularSourceState] = 2;  // vertex colour 2
    renderStates_[ColorWriteState] = 0xF;    // all colour channels

    for (DWORD stage = 0; stage < D3DTEXTURESTAGES; ++stage) {
        DWORD* states = stageStates_[stage];
        std::fill(states, states + D3DTSS_COUNT, 0u);
        // Only stage 0 is active at first, multiplying the texture with the current colour and
        // taking alpha from the texture. The disabled colour operation at stage 1 ends the chain
        // there.
        states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number, so stage 2 reads
        // set 2.
        states[D3DTSS_TEXCOORDINDEX] = stage;
        states[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        states[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        states[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        states[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        states[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        states[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        states[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        // Nothing is released here, because the block holds no reference to a bound texture.
        textures_[stage] = nullptr;
    }
    std::fill(std::begin(transforms_), std::end(transforms_), identityMatrix());
    material_ = D3DMATERIAL8{};
    // Covers all LightSlots, including those beyond lights_ that callers cannot reach.
    std::fill(std::begin(lightSlots_), std::end(lightSlots_), defaultLightSlot());
    std::fill(std::begin(lightEnabled_), std::end(lightEnabled_), false);
}

HRESULT DeviceStateBlock::setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // World matrices start at 256, so the last one accepted is D3DTS_WORLD + 255, which is 511;
    // 512 is refused.
    if (matrix == nullptr || state >= TransformCount) return D3DERR_INVALIDCALL;
    transforms_[state] = *matrix;
    return S_OK;
}

HRESULT DeviceStateBlock::getTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const {
    if (matrix == nullptr || state >= TransformCount) return D3DERR_INVALIDCALL;
    *matrix = transforms_[state];
    return S_OK;
}

HRESULT DeviceStateBlock::setMaterial(const D3DMATERIAL8* material) {
    if (material == nullptr) return D3DERR_INVALIDCALL;
    material_ = *material;
    return S_OK;
}

HRESULT DeviceStateBlock::getMaterial(D3DMATERIAL8* material) const {
    if (material == nullptr) return D3DERR_INVALIDCALL;
    *material = material_;
    return S_OK;
}

HRESULT DeviceStateBlock::setLight(DWORD index, const D3DLIGHT8* light) {
    if (light == nullptr || index >= lights_) return D3DERR_INVALIDCALL;
    // A light of another type is refused as a whole and the slot keeps its former light. The
    // enable flag is separate: setting a light does not switch it on.
    if (light->Type != D3DLIGHT_POINT && light->Type != D3DLIGHT_SPOT && light->Type != D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    lightSlots_[index] = *light;
    return S_OK;
}

HRESULT DeviceStateBlock::getLight(DWORD index, D3DLIGHT8* light) const {
    if (light == nullptr || index >= lights_) return D3DERR_INVALIDCALL;
    *light = lightSlots_[index];
    return S_OK;
}

HRESULT DeviceStateBlock::lightEnable(DWORD index, BOOL enable) {
    // A slot may be enabled before setLight was called for it; it then holds the default light
    // from the last reset.
    if (index >= lights_) return D3DERR_INVALIDCALL;
    // Any nonzero BOOL counts as on, so getLightEnable answers exactly TRUE even if 5 was passed.
    lightEnabled_[index] = enable != FALSE;
    return S_OK;
}

HRESULT DeviceStateBlock::getLightEnable(DWORD index, BOOL* enable) const {
    if (enable == nullptr || index >= lights_) return D3DERR_INVALIDCALL;
    *enable = lightEnabled_[index] ? TRUE : FALSE;
    return S_OK;
}

HRESULT DeviceStateBlock::setRenderState(D3DRENDERSTATETYPE state, DWORD value, bool* changed) {
    if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    // Has to come before the store, or the old value is lost and the answer would be false each
    // time. A refused call leaves changed unwritten, so the caller must look at the result first.
    if (changed != nullptr) *changed = renderStates_[state] != value;
    renderStates_[state] = value;
    return S_OK;
}

HRESULT DeviceStateBlock::getRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    if (value == nullptr || state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return S_OK;
}

HRESULT DeviceStateBlock::setTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value,
                                               bool* changed) {
    if (stage >= D3DTEXTURESTAGES || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    // Compared before the store for the same reason as in setRenderState.
    if (changed != nullptr) *changed = stageStates_[stage][type] != value;
    stageStates_[stage][type] = value;
    return S_OK;
}

HRESULT DeviceStateBlock::getTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const {
    if (value == nullptr || stage >= D3DTEXTURESTAGES || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return S_OK;
}

HRESULT DeviceStateBlock::setTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= D3DTEXTURESTAGES) return D3DERR_INVALIDCALL;
    // Null is accepted and unbinds the stage. The pointer is stored without AddRef, so the device
    // must call forgetTexture before the texture goes away.
    textures_[stage] = texture;
    return S_OK;
}

DWORD DeviceStateBlock::forgetTexture(const IDirect3DResource8* resource) {
    DWORD stages = 0;
    for (DWORD stage = 0; stage < D3DTEXTURESTAGES; ++stage) {
        IDirect3DBaseTexture8* bound = textures_[stage];
        // Empty stages are passed over, so a null resource matches nothing and the answer is 0.
        // The cast brings both pointers to the same base type before they are compared.
        if (bound != nullptr && static_cast<const IDirect3DResource8*>(bound) == resource) {
            textures_[stage] = nullptr;
            // The search goes on after a match, since one texture can be bound to several stages:
            // stages 0 and 2 give 1 | 4 = 5.
            stages |= 1u << stage;
        }
    }
    return stages;
}

const Mat44& DeviceStateBlock::transform(D3DTRANSFORMSTATETYPE state) const {
    return state < TransformCount ? transforms_[state] : identityMatrix();
}

const D3DLIGHT8& DeviceStateBlock::light(DWORD index) const {
    // The limit is the offered count and not the storage: with 8 lights, index 8 reads as the
    // default light although a slot exists for it.
    return index < lights_ ? lightSlots_[index] : defaultLightSlot();
}

}  // namespace zarnith
