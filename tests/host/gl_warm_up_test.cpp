// The OpenGL device made in a data folder with a program set: it compiles the set's programs
// and draws its shapes while it is made, and is then exactly as a freshly made device.
#include "host/gl/gl_program_set.h"
#include "host/gl_scene_fixture.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace zarnith {
namespace {

using test::Rgba;

class GlWarmUpTest : public test::GlSceneTest {
protected:
    void TearDown() override {
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
        test::GlSceneTest::TearDown();
    }

    // Makes the device again in a folder whose program set file holds text.
    void remakeDeviceWith(const std::string& text) {
        safeRelease(screenBuffer);
        safeRelease(sceneBuffer);
        safeRelease(device);
        folder_ = std::filesystem::temp_directory_path() / ("zarnith-warm-up-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / GlProgramSet::FileName) << text;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        D3DPRESENT_PARAMETERS params = windowedParameters(D3DFMT_A8R8G8B8);
        ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                        &device),
                  S_OK);
        gl = static_cast<GlDevice*>(device);
    }

    std::filesystem::path folder_, previous_;
};

// The shape of the fixture's screen quads: pre-transformed, vertex colour times texture.
GlDrawShape screenQuadShape() {
    DeviceStateBlock state(GlDevice::MaxLights);
    state.resetToDefaults(true);
    state.setRenderState(D3DRS_LIGHTING, FALSE);
    state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    state.setTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    state.setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    state.setTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    GlDrawShape::Texture textures[D3DTEXTURESTAGES];
    textures[0] = GlDrawShape::Texture{D3DFMT_A8R8G8B8, GlProgramKey::Texture2D, 0, 3};
    return GlDrawShape::of(state, test::ScreenFvf, textures);
}

// A lit, blended scene shape with a spot and a directional light and a cube map reflection.
GlDrawShape litReflectionShape() {
    DeviceStateBlock state(GlDevice::MaxLights);
    state.resetToDefaults(true);
    D3DLIGHT8 light = DeviceStateBlock::defaultLight();
    light.Type = D3DLIGHT_SPOT;
    state.setLight(2, &light);
    state.lightEnable(2, TRUE);
    state.lightEnable(5, TRUE);
    state.setRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    state.setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    state.setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    state.setTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    state.setTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    state.setTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    GlDrawShape::Texture textures[D3DTEXTURESTAGES];
    textures[0] = GlDrawShape::Texture{D3DFMT_X8R8G8B8, GlProgramKey::TextureCube, 1, 3};
    return GlDrawShape::of(state, test::SceneFvf, textures);
}

TEST_F(GlWarmUpTest, CompilesAndDrawsTheSetThenLeavesAFreshDevice) {
    GlProgramSet set;
    ASSERT_TRUE(set.add(screenQuadShape()));
    ASSERT_TRUE(set.add(litReflectionShape()));
    // A texture whose sides are not powers of two, and one of a compressed format.
    GlDrawShape::Texture odd[D3DTEXTURESTAGES];
    odd[0] = GlDrawShape::Texture{D3DFMT_DXT1, GlProgramKey::Texture2D, 1, GlDrawShape::PowerOfTwoWidth};
    DeviceStateBlock plain(GlDevice::MaxLights);
    plain.resetToDefaults(true);
    ASSERT_TRUE(set.add(GlDrawShape::of(plain, test::SceneFvf, odd)));
    // Untextured vertex colour: the warm-up's triangle is white, and must not stay.
    plain.setRenderState(D3DRS_LIGHTING, FALSE);
    plain.setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    plain.setTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    plain.setTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    const GlDrawShape::Texture none[D3DTEXTURESTAGES] = {};
    ASSERT_TRUE(set.add(GlDrawShape::of(plain, test::ScreenFvf, none)));
    remakeDeviceWith(set.format());
    if (HasFatalFailure()) return;

    EXPECT_EQ(gl->programCompiles(), 4u);
    EXPECT_EQ(gl->programCount(), 4u);
    EXPECT_EQ(gl->liveResources(), 0u) << "the warm-up's textures and buffer are gone";
    // The states of a device just made.
    DWORD value = 0;
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD expected;
    } defaults[] = {{D3DRS_LIGHTING, TRUE},
                    {D3DRS_CULLMODE, D3DCULL_CCW},
                    {D3DRS_ALPHABLENDENABLE, FALSE},
                    {D3DRS_ZENABLE, D3DZB_TRUE}};
    for (const auto& d : defaults) {
        ASSERT_EQ(device->GetRenderState(d.state, &value), S_OK);
        EXPECT_EQ(value, d.expected) << "render state " << d.state;
    }
    ASSERT_EQ(device->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &value), S_OK);
    EXPECT_EQ(value, 0u);
    BOOL enabled = TRUE;
    ASSERT_EQ(gl->GetLightEnable(2, &enabled), S_OK);
    EXPECT_FALSE(enabled);
    // The back buffer as a new one starts: black, clear alpha, everywhere.
    const std::vector<BYTE> rgba = readRgba();
    ASSERT_EQ(rgba.size(), size_t(Width) * Height * 4);
    size_t lit = 0;
    for (BYTE b : rgba) lit += b != 0 ? 1 : 0;
    EXPECT_EQ(lit, 0u);

    // Drawing with a shape of the set after the first frame compiles nothing; a program the
    // set lacks is compiled then, and counted.
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(test::ScreenVertex) * 6, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                         test::ScreenFvf, D3DPOOL_DEFAULT, &screenBuffer),
              S_OK);
    IDirect3DTexture8* texture = solidTexture(test::argb(255, 255, 0, 0));
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    ASSERT_EQ(drawScreenQuad(0.0f, 0.0f, float(Width), float(Height), 0xFFFFFFFFu), S_OK);
    EXPECT_EQ(gl->lateProgramCompiles(), 0u);
    EXPECT_TRUE(test::near(centre(), Rgba{255, 0, 0, 255}, 0)) << centre();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    ASSERT_EQ(drawScreenQuad(0.0f, 0.0f, float(Width), float(Height), 0xFF000000u), S_OK);
    EXPECT_EQ(gl->lateProgramCompiles(), 1u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GlWarmUpTest, ASetOfUnknownLinesWarmsNothingAndTheDeviceStillWorks) {
    remakeDeviceWith("draw 1 2 3\nnot a shape\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(gl->programCompiles(), 0u);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, test::argb(255, 0, 0, 255), 1.0f, 0), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{0, 0, 255, 255}, 0)) << centre();
}

}  // namespace
}  // namespace zarnith
