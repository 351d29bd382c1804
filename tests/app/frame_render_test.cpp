// The frame render through the recording device: the prologue of every frame, the screen of
// each state with its images, texts, cameras, blend and depth settings, the HUD placements,
// the fades, and the end of the program.
#include "app/game_fixture.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zarnith::test {
namespace {

// Renders single frames into a device that records its calls and judges them by that log. SetUp
// supplies meshes, textures and a font; enter picks the state, render clears the log and draws,
// and images, drawsOf and lastText turn raw calls back into pictures, meshes and text. The helpers
// describe the latest render alone, so they have to be read before the next one.
class FrameRenderTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        device = host.device();
        ASSERT_NE(device, nullptr);
        // The menu, text and HUD positions expected below are worked out for this size; a
        // different default would break them for no visible reason, so it is checked first.
        ASSERT_EQ(app->backBufferDesc.Width, 640u);
        ASSERT_EQ(app->backBufferDesc.Height, 480u);
        // Distinct textures for the images, so every drawImage can be told apart, and a
        // 256 x 256 font whose vertex buffer holds the last string drawn.
        for (auto& image : app->messageBoard->images)
            ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &image), S_OK);
        BitmapFont& font = app->bitmapFont;
        // The font's earlier texture and vertex buffer are let go before their pointers are
        // overwritten below.
        font.release();
        font.device = device;
        ASSERT_EQ(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &font.texture), S_OK);
        ASSERT_EQ(device->CreateVertexBuffer(BitmapFont::VertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                             BitmapFont::VertexFormat, D3DPOOL_DEFAULT, &font.vertexBuffer),
                  S_OK);
        // Cells of 16 pixels divide the 256 pixel texture into 16 columns and 16 rows, one cell
        // for each character code. lastText depends on this grid to turn texture coordinates back
        // into characters.
        font.cellWidth = font.cellHeight = 16.0f;
        font.bufferReady = 1;
        // The cockpit gets eleven subsets because the cockpit tests count them. The other meshes
        // have one, so a count of 1 means the object was drawn once.
        giveMesh(*app->cockpit, 11);
        giveMesh(*app->skybox, 1);
        giveMesh(*app->menuShadeMesh, 1);
        giveMesh(*app->shadeMesh, 1);
        giveMesh(*app->stationMesh, 1);
        giveMesh(*app->photoMesh, 1);
    }

    // A mesh of `subsets` faces, face i in subset i, with one material per subset.
    void giveMesh(MeshObject& object, DWORD subsets) {
        object.release();
        object.device = device;
        ASSERT_EQ(D3DXCreateMeshFVF(subsets, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &object.mesh), S_OK);
        BYTE* indexBytes = nullptr;
        object.mesh->LockIndexBuffer(0, &indexBytes);
        auto* indices = reinterpret_cast<uint16_t*>(indexBytes);
        // The mesh has three vertices, so the faces share them: the indices repeat 0, 1, 2. The
        // shape is irrelevant, as the tests look at the logged calls and not at pixels.
        for (DWORD f = 0; f < subsets * 3; ++f) indices[f] = static_cast<uint16_t>(f % 3);
        object.mesh->UnlockIndexBuffer();
        DWORD* attributes = nullptr;
        object.mesh->LockAttributeBuffer(0, &attributes);
        // One face per subset makes a drawn subset show up as one indexed draw call, which is what
        // drawsOf counts.
        for (DWORD f = 0; f < subsets; ++f) attributes[f] = f;
        object.mesh->UnlockAttributeBuffer();
        ASSERT_EQ(D3DXCreateBuffer(subsets * static_cast<DWORD>(sizeof(D3DXMATERIAL)), &object.materialBuffer), S_OK);
        object.materials = static_cast<D3DXMATERIAL*>(object.materialBuffer->GetBufferPointer());
        // The buffer is raw memory, so the materials are constructed in place. The buffer keeps
        // the ownership, and the materials pointer is valid just as long as the buffer lives.
        for (DWORD i = 0; i < subsets; ++i) new (&object.materials[i]) D3DXMATERIAL();
        object.materialCount = subsets;
        // The trailing parentheses zero the array, so the subsets start with null textures and not
        // with stray pointers.
        object.textures.reset(new IDirect3DTexture8*[subsets]());
    }

    // How many subsets of object's mesh the log shows drawn.
    size_t drawsOf(MeshObject& object) const {
        // The log names the bound index buffer and not the mesh, so that buffer serves as the
        // mesh's identity. GetIndexBuffer adds a reference, which the Release below gives back. An
        // object without a mesh counts as not drawn.
        IDirect3DIndexBuffer8* indices = nullptr;
        if (object.mesh == nullptr || FAILED(object.mesh->GetIndexBuffer(&indices))) return 0;
        size_t count = 0;
        for (const DeviceCall& c : device->calls())
            if (c.op == DeviceOp::DrawIndexedPrimitive && c.object == indices) ++count;
        indices->Release();
        return count;
    }

    HRESULT render() {
        // Without this, calls from set-up or an earlier frame would be counted as part of the new
        // one, and the fixed indices into the log would be off.
        device->clearLog();
        return app->frameRender();
    }

    // Every drawImage of the log: image number, centre, size and fade grey (-1 untinted).
    struct Image {
        int number;
        float x, y, width, height;
        int grey;
    };
    // Recognises an image by its run of calls: a board texture set on stage 0, directly followed
    // by a transform, and for a tinted image by a stage state selecting the texture factor and
    // then the factor itself. A change to the order of those calls in the drawing code has to be
    // repeated here.
    std::vector<Image> images() const {
        std::vector<Image> out;
        const auto& calls = device->calls();
        // The bound is written as i + 1 < size because size() - 1 would wrap round to a huge
        // number on an empty log.
        for (size_t i = 0; i + 1 < calls.size(); ++i) {
            if (calls[i].op != DeviceOp::SetTexture || calls[i].args[0] != 0) continue;
            int number = -1;
            for (int k = 0; k < MessageBoard::ImageCount; ++k)
                if (calls[i].object == app->messageBoard->images[k]) number = k;
            // Textures that are not on the message board, such as the font's, keep number at -1
            // and are passed over.
            if (number < 0 || calls[i + 1].op != DeviceOp::SetTransform) continue;
            const Mat44 w = calls[i + 1].matrix();
            int grey = -1;
            if (i + 3 < calls.size() && calls[i + 2].op == DeviceOp::SetTextureStageState &&
                calls[i + 2].args[2] == D3DTA_TFACTOR)
                grey = static_cast<int>(calls[i + 3].args[1] & 0xFF);
            // With row vectors the translation sits in the fourth row. The images are unrotated,
            // so the first two diagonal entries are the width and height.
            out.push_back(Image{number, w.m[3][0], w.m[3][1], w.m[0][0], w.m[1][1], grey});
        }
        return out;
    }
    static std::vector<int> numbers(const std::vector<Image>& list) {
        std::vector<int> out;
        for (const Image& i : list) out.push_back(i.number);
        return out;
    }

    // The last string the font drew, read back from its glyph cells, and its top-left corner.
    std::string lastText(float* x = nullptr, float* y = nullptr) const {
        const DeviceCall* draw = nullptr;
        // Each match replaces the one before, so the loop ends on the last DrawPrimitive. Earlier
        // strings cannot be read back, since the vertex buffer holds the latest one.
        for (const DeviceCall& c : device->calls())
            if (c.op == DeviceOp::DrawPrimitive) draw = &c;
        if (draw == nullptr) return "<none>";
        // Has to match the font's vertex layout, six floats in this order; a different stride
        // would shift the glyphs read below.
        struct Vertex {
            float x, y, z, rhw, u, v;
        };
        BYTE* bytes = nullptr;
        app->bitmapFont.vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY);
        const auto* v = reinterpret_cast<const Vertex*>(bytes);
        std::string text;
        // args[2] is the number of triangles. A glyph takes two of them, hence six vertices, and
        // the second vertex is its top-left corner.
        for (uint32_t i = 0; i < draw->args[2] / 2; ++i) {
            const Vertex& corner = v[i * 6 + 1];
            // Undoes the font's cell lookup: the row times 16 plus the column. A corner at u =
            // 1/16, v = 4/16 gives 4 x 16 + 1 = 65, 'A'. Rounding absorbs small float errors in
            // the coordinates.
            text.push_back(static_cast<char>(std::lround(corner.v * 16) * 16 + std::lround(corner.u * 16)));
        }
        if (x != nullptr) *x = v[1].x;
        if (y != nullptr) *y = v[1].y;
        app->bitmapFont.vertexBuffer->Unlock();
        return text;
    }

    // Writes the state directly, so no transition code runs and the next render sees exactly this
    // state and timer.
    void enter(GameState state, float timer = 0.0f) {
        app->gameState = state;
        app->stateTimer = timer;
    }

    RecordingDevice* device = nullptr;
};

// Checks the fixed opening of a frame by position in the log: the clear, BeginScene, four render
// states and five stage states make 11 calls, and EndScene is the twelfth. States 13 and 15
// consist of just those twelve. A call added to the prologue shifts the indices used here.
TEST_F(FrameRenderTest, EveryStateStartsWithThePrologueAndEndsTheScene) {
    const uint32_t states[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (uint32_t s : states) {
        enter(static_cast<GameState>(s), 6.0f);
        ASSERT_EQ(render(), S_OK) << s;
        const auto& calls = device->calls();
        ASSERT_GE(calls.size(), 12u) << s;
        EXPECT_EQ(calls[0].op, DeviceOp::Clear);
        // The prologue clears the depth alone, to the far value 1; the colour target keeps its old
        // contents until something is drawn over it.
        EXPECT_EQ(calls[0].args[1], D3DCLEAR_ZBUFFER);
        EXPECT_EQ(calls[0].floats[0], 1.0f);
        EXPECT_EQ(calls[1].op, DeviceOp::BeginScene);
        const uint32_t states2[][2] = {{D3DRS_LIGHTING, FALSE}, {D3DRS_ALPHABLENDENABLE, FALSE},
                                       {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ZWRITEENABLE, FALSE}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(calls[2 + i].op, DeviceOp::SetRenderState);
            EXPECT_EQ(calls[2 + i].args[0], states2[i][0]);
            EXPECT_EQ(calls[2 + i].args[1], states2[i][1]);
        }
        const uint32_t stages[][2] = {{D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                      {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                                      {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(calls[6 + i].op, DeviceOp::SetTextureStageState);
            EXPECT_EQ(calls[6 + i].args[1], stages[i][0]);
            EXPECT_EQ(calls[6 + i].args[2], stages[i][1]);
        }
        EXPECT_EQ(calls.back().op, DeviceOp::EndScene) << s;
        if (s == 13 || s == 15) {
            EXPECT_EQ(calls.size(), 12u) << "nothing beyond the prologue in state " << s;
        }
    }
}

TEST_F(FrameRenderTest, QuitFailsTheFrameAndAFailedBeginSceneDrawsNothing) {
    enter(GameState::MainMenu);
    // The request changes the frame's result and not its drawing: the scene is still drawn and
    // closed before the failure is returned.
    app->quitRequested = 1;
    EXPECT_EQ(render(), E_FAIL);
    EXPECT_EQ(drawsOf(*app->skybox), 1u);  // drawn all the same
    EXPECT_EQ(device->calls().back().op, DeviceOp::EndScene);

    // A scene already begun makes BeginScene fail.
    ASSERT_EQ(device->BeginScene(), S_OK);
    // This failure still comes from the quit request. Once that is withdrawn, the same failed
    // BeginScene gives S_OK, so a frame that could not begin does not count as an error.
    EXPECT_EQ(render(), E_FAIL);
    app->quitRequested = 0;
    EXPECT_EQ(render(), S_OK);
    EXPECT_EQ(device->calls().size(), 2u);  // the depth clear and the failed BeginScene
    EXPECT_EQ(device->countOf(DeviceOp::EndScene), 0u);
    // Closes the scene the test itself opened, as the frame that failed to begin did not end it.
    device->EndScene();
}

// The product is built from the matrices the app holds when the frame starts, before the frame
// sets its own. The test therefore saves both, renders once and expects their product, one frame
// behind the camera.
TEST_F(FrameRenderTest, ViewProjectionIsTheLastFramesViewAndProjection) {
    startPlaying(1);
    app->viewMode = 0;
    app->camera->reset(Vec3{0, 0, -50}, app->shipRotation);
    const Mat44 oldView = app->camera->viewMatrix();
    // An unusual projection, unlike one the frame would choose, so that a product made with the
    // new projection could not pass by accident.
    D3DXMatrixPerspectiveFovLH(&app->projection, 1.0f, 2.0f, 3.0f, 40.0f);
    const Mat44 oldProjection = app->projection;
    render();
    Mat44 expected;
    D3DXMatrixMultiply(&expected, &oldView, &oldProjection);
    // Exact equality is fair here, because the same multiplication is applied to the same bits.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(app->viewProjection.m[r][c], expected.m[r][c]);
    // This frame's chase view and projection are what the next frame multiplies.
    EXPECT_NE(app->projection.m[2][3], 0.0f);
    // Shows that the frame did replace the projection, so the match above was made with the old
    // one.
    EXPECT_NE(std::memcmp(&app->projection, &oldProjection, sizeof(Mat44)), 0);
}

struct MenuScreenCase {
    const char* name;
    GameState state;
    std::vector<int> images;
    int left;
};

const MenuScreenCase menuScreenCases[] = {
    {"main menu", GameState::MainMenu, {0, 22}, 150},
    {"difficulty menu", GameState::DifficultyMenu, {0, 22}, 180},
    {"options", GameState::OptionsMenu, {0, 22, 3}, 60},
};

class MenuScreen : public FrameRenderTest, public testing::WithParamInterface<MenuScreenCase> {};

// Fills in a three-item menu and checks the pictures, the text position and the backdrop meshes of
// each menu screen. Images are measured from the centre of the screen with y upwards, text from
// the top-left corner with y downwards.
TEST_P(MenuScreen, PlacesItsImagesAndMenu) {
    const MenuScreenCase& c = GetParam();
    static const char* const items[] = {"NEW GAME", "OPTIONS", "EXIT"};
    enter(c.state);
    for (int i = 0; i < 3; ++i) app->menuItems[i] = items[i];
    app->menuItemCount = 3;
    // Both cursors are set, so the case holds whichever one the screen reads. Index 2 is the last
    // item, the one lastText can see.
    app->menuCursor = app->optionsCursor = 2;
    render();
    const auto drawn = images();
    EXPECT_EQ(numbers(drawn), c.images);
    EXPECT_EQ(drawn[0].y, 200.0f);
    EXPECT_EQ(drawn[0].width, 512.0f);
    EXPECT_EQ(drawn[0].height, 64.0f);
    EXPECT_EQ(drawn[1].y, -216.0f);
    if (c.images.size() == 3) {
        EXPECT_EQ(drawn[2].y, 160.0f);
    }
    for (const Image& i : drawn) EXPECT_EQ(i.grey, -1);
    float x = 0, y = 0;
    EXPECT_EQ(lastText(&x, &y), "exit");  // the selected item, in its lower-case cells
    EXPECT_EQ(x, static_cast<float>(c.left));
    // Three rows of 30 make a block of 90, centred at a top of 195; the third row lies 60 below
    // that.
    EXPECT_EQ(y, 195.0f + 60.0f);  // (480 - 90) / 2, third row
    EXPECT_EQ(drawsOf(*app->skybox), 1u);
    EXPECT_EQ(drawsOf(*app->menuShadeMesh), 1u);
    EXPECT_EQ(drawsOf(*app->shadeMesh), 0u);
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuScreen, testing::ValuesIn(menuScreenCases), test::CaseName());

struct MenuHighlightCase {
    const char* name;
    int cursor;
    const char* last;
};

const MenuHighlightCase menuHighlightCases[] = {
    {"on the second item", 1, "cd"},
    {"past the list", 9, "CD"},
    {"before the list", -1, "CD"},
    {"on the first item", 0, "CD"},
};

class MenuHighlight : public FrameRenderTest, public testing::WithParamInterface<MenuHighlightCase> {};

// lastText sees just the second item, so the selection is judged by its case: "cd" when selected,
// "CD" when not. Cursors outside the list have to leave it as it is with the cursor on the first
// item.
TEST_P(MenuHighlight, FallsBackToTheFirstItemOutsideTheList) {
    const MenuHighlightCase& c = GetParam();
    static const char* const items[] = {"AB", "CD"};
    enter(GameState::MainMenu);
    app->menuItems[0] = items[0];
    app->menuItems[1] = items[1];
    app->menuItemCount = 2;
    app->menuCursor = c.cursor;
    render();
    EXPECT_EQ(lastText(), c.last) << c.cursor;
}

INSTANTIATE_TEST_SUITE_P(Cursors, MenuHighlight, testing::ValuesIn(menuHighlightCases), test::CaseName());

TEST_F(FrameRenderTest, TextScreens) {
    // The last row of the table is filled, because its score is the final string drawn. At 24
    // units a row it stands at 168 + 216 = 384, padded with spaces to eight characters.
    app->hallOfFame[9] = HallOfFameEntry{{'Z', 'Z', 'Z', 0}, 1234};
    enter(GameState::HallOfFameScreen);
    render();
    EXPECT_EQ(numbers(images()), (std::vector<int>{0, 2}));
    float x = 0, y = 0;
    EXPECT_EQ(lastText(&x, &y), "    1234");
    EXPECT_EQ(x, 320.0f);
    EXPECT_EQ(y, 168.0f + 9 * 24.0f);

    enter(GameState::EnterInitials, 0.3f);
    // The literal has an explicit zero and the implied one, so four bytes are copied and the rest
    // of the initials is terminated.
    std::memcpy(app->initials, "AB\0", 4);
    app->initialsLength = 2;
    render();
    EXPECT_EQ(lastText(&x, &y), "AB|");
    EXPECT_EQ(x, 60.0f);
    EXPECT_EQ(y, 272.0f);
    // The cursor bar blinks: shown at 0.3 seconds, replaced by a space at 0.7.
    app->stateTimer = 0.7f;
    render();
    EXPECT_EQ(lastText(), "AB ");
}

struct PictureScreenCase {
    const char* name;
    GameState state;
    int image;
};

const PictureScreenCase pictureScreenCases[] = {
    {"credits", GameState::CreditsScreen, 4},
    {"briefing", GameState::Briefing, 21},
};

class PictureScreen : public FrameRenderTest, public testing::WithParamInterface<PictureScreenCase> {};

TEST_P(PictureScreen, FillsTheScreenInTheSameUnitsAtEveryResolution) {
    const PictureScreenCase& c = GetParam();
    enter(c.state);
    // Changes the size the app works with and not the device's own buffer; the drawing code takes
    // its dimensions from this description.
    app->backBufferDesc.Width = 800;
    app->backBufferDesc.Height = 600;
    render();
    const auto drawn = images();
    // Stops the test here if nothing was drawn, since the lines below index the first image.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].number, c.image);
    EXPECT_EQ(drawn[0].width, 640.0f);  // the same units at every resolution
    EXPECT_EQ(drawn[0].height, 480.0f);
    EXPECT_EQ(drawn[0].x, 0.0f);
    // The screen camera spans the back buffer: x -400..400 maps to -1..1.
    const Mat44 screen = device->transform(D3DTS_PROJECTION);
    EXPECT_FLOAT_EQ(screen.m[0][0], 2.0f / 800.0f);
    EXPECT_FLOAT_EQ(screen.m[1][1], 2.0f / 600.0f);
}

INSTANTIATE_TEST_SUITE_P(Screens, PictureScreen, testing::ValuesIn(pictureScreenCases), test::CaseName());

struct WaveIntroFadeCase {
    const char* name;
    float t;
    int grey;  // -1: drawn unchanged
};

// The fades are sampled at their midpoints: 1.75 lies halfway between black at 1 and full at 2.5,
// and 3.25 halfway between full and black at 4. Half of 255 is 127.5, cut to 127. At full
// brightness no tint is set at all, hence -1 and not 255.
const WaveIntroFadeCase waveIntroFadeCases[] = {
    {"half a second: black", 0.5f, 0}, {"one second: still black", 1.0f, 0},
    {"fading in", 1.75f, 127},         {"shown", 2.5f, -1},
    {"fading out", 3.25f, 127},        {"four seconds: black", 4.0f, 0},
    {"after: black", 4.5f, 0},
};

class WaveIntroFade : public FrameRenderTest, public testing::WithParamInterface<WaveIntroFadeCase> {};

TEST_P(WaveIntroFade, FadesInAndOut) {
    const WaveIntroFadeCase& c = GetParam();
    enter(GameState::WaveIntro, c.t);
    app->wave = 3;
    app->lives = 2;
    render();
    // The second clear of the frame wipes the colour target, which the prologue's depth clear
    // leaves alone. No sky is drawn here to cover the previous picture.
    EXPECT_EQ(device->calls()[device->indicesOf(DeviceOp::Clear)[1]].args[1], D3DCLEAR_TARGET);
    const auto drawn = images();
    // Wave 3 selects image 7 and two lives image 15; they are stacked 8 units above and below the
    // centre.
    ASSERT_EQ(numbers(drawn), (std::vector<int>{7, 15})) << c.t;
    for (const Image& i : drawn) EXPECT_EQ(i.grey, c.grey) << c.t;
    EXPECT_EQ(drawn[0].y, 8.0f);
    EXPECT_EQ(drawn[1].y, -8.0f);
    EXPECT_EQ(drawn[1].width, 128.0f);
}

INSTANTIATE_TEST_SUITE_P(Times, WaveIntroFade, testing::ValuesIn(waveIntroFadeCases), test::CaseName());

TEST_F(FrameRenderTest, WaveIntroductionOfAWaveAndLivesWithoutImagesDrawsNone) {
    // At 2.5 seconds the pictures would stand at full brightness, so an empty list comes from the
    // wave and the lives and not from the fade.
    enter(GameState::WaveIntro, 2.5f);
    app->wave = 9;
    app->lives = -1;
    render();
    EXPECT_TRUE(images().empty());
}

struct TitleFlightCase {
    const char* name;
    float t, lookUp;
    std::vector<int> images;
};

// lookUp is the height of the point the camera looks at: 5 is steeply up, 0 level. The title
// pictures are checked at the same times, and an empty list means that no title shows.
const TitleFlightCase titleFlightCases[] = {
    {"start, looking up", 0.0f, 5, {}},
    {"ten seconds: the first title", 10.0f, 5, {22}},
    {"twenty seconds: level", 20.0f, 0, {}},
    {"25 seconds: halfway up", 25.0f, 2.5f, {}},
    {"30 seconds: the second title", 30.0f, 0, {0}},
    {"39 seconds", 39.0f, 0, {0}},
};

class TitleFlight : public FrameRenderTest, public testing::WithParamInterface<TitleFlightCase> {};

TEST_P(TitleFlight, CameraLooksUpThenDownAndItsTitles) {
    const TitleFlightCase& c = GetParam();
    enter(GameState::Attract, c.t);
    render();
    Mat44 expected;
    const Vec3 eye{0, 0, 0.5f}, at{0, c.lookUp, -1}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&expected, &eye, &at, &up);
    // The flight's own view is the first one set; the screen camera's identity follows.
    const DeviceCall* firstView = nullptr;
    // The null test keeps the first match. The device's current view would not do, as the screen
    // camera has replaced it by the end of the frame.
    for (const DeviceCall& call : device->calls())
        if (firstView == nullptr && call.op == DeviceOp::SetTransform && call.args[0] == D3DTS_VIEW) firstView = &call;
    ASSERT_NE(firstView, nullptr);
    const Mat44 view = firstView->matrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(view.m[i][j], expected.m[i][j], 1e-5f) << c.t;
    EXPECT_EQ(numbers(images()), c.images) << c.t;
    // A perspective matrix holds cot(half the field of view) / aspect here. 0.3926991 radians is
    // 22.5 degrees, so the field is 45 degrees and the value about 2.414 / 1.333 = 1.81.
    EXPECT_NEAR(app->projection.m[0][0], 1.0f / std::tan(0.3926991f) / (640.0f / 480.0f), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Times, TitleFlight, testing::ValuesIn(titleFlightCases), test::CaseName());

// Rebuilds the title camera by hand for time 0 and compares it with what setTitleCamera sends to
// the device, called alone and without a frame around it.
TEST_F(FrameRenderTest, TitleCameraAtTimeZeroTurnsByTheStartQuaternion) {
    app->totalTime = 0.0f;
    device->clearLog();
    app->setTitleCamera();
    Quat q{-3, -1, 1, 1};
    D3DXQuaternionNormalize(&q, &q);
    Mat44 r;
    D3DXMatrixRotationQuaternion(&r, &q);
    Vec3 f, u;
    const Vec3 z{0, 0, 1}, y{0, 1, 0};
    D3DXVec3TransformCoord(&f, &z, &r);
    D3DXVec3TransformCoord(&u, &y, &r);
    // The eye and the target share the same 0.4 along the ship's up axis, so the line of sight
    // runs exactly along its nose, from 0.3 to 1 in front of the centre.
    const Vec3 eye{0.3f * f.x + 0.4f * u.x, 0.3f * f.y + 0.4f * u.y, 0.3f * f.z + 0.4f * u.z};
    const Vec3 at{f.x + 0.4f * u.x, f.y + 0.4f * u.y, f.z + 0.4f * u.z};
    Mat44 view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &u);
    Mat44 projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 640.0f / 480.0f, 0.1f, 512.0f);
    const auto& calls = device->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], static_cast<uint32_t>(D3DTS_PROJECTION));
    EXPECT_EQ(calls[1].args[0], static_cast<uint32_t>(D3DTS_VIEW));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The view gets a tolerance because its inputs are rebuilt here step by step; the
            // projection comes from one call with the same arguments and has to match exactly.
            EXPECT_NEAR(calls[1].matrix().m[i][j], view.m[i][j], 1e-5f);
            EXPECT_EQ(app->projection.m[i][j], projection.m[i][j]);
        }
}

struct HudSizeCase {
    const char* name;
    UINT w, h;
};

const HudSizeCase hudSizeCases[] = {{"640 by 480", 640, 480}, {"800 by 600", 800, 600}};

class HudPlacement : public FrameRenderTest, public testing::WithParamInterface<HudSizeCase> {};

TEST_P(HudPlacement, FollowsTheBackBufferSize) {
    const HudSizeCase& c = GetParam();
    startPlaying(1);
    // Together with the time limit below, these values give a frame in which four HUD pictures
    // appear, so one render checks all their places.
    app->lives = 2;
    app->cheatProgress = 10;
    app->backBufferDesc.Width = c.w;
    app->backBufferDesc.Height = c.h;
    const float hw = c.w * 0.5f, hh = c.h * 0.5f;
    app->waveTimeLeft = 75.5f;
    render();
    const auto drawn = images();
    ASSERT_EQ(numbers(drawn), (std::vector<int>{15, 23, 27, 19}));
    // Centre x, centre y, width and height, measured from the screen's centre so that the pictures
    // keep their distance from the edges. The first is at x = 72 - 320 = -248 in a width of 640
    // and at 72 - 400 = -328 in 800; the last stays centred.
    const float places[4][4] = {{72 - hw, hh - 12, 128, 16},
                                {hw - 36, 40 - hh, 128, 16},
                                {78 - hw, 40 - hh, 256, 16},
                                {0, 20 - hh, 256, 32}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].x, places[i][0]) << c.w << " image " << i;
        EXPECT_EQ(drawn[i].y, places[i][1]) << c.w << " image " << i;
        EXPECT_EQ(drawn[i].width, places[i][2]);
        EXPECT_EQ(drawn[i].height, places[i][3]);
    }
    float x = 0, y = 0;
    EXPECT_EQ(lastText(&x, &y), "1:15");
    EXPECT_EQ(x, 6.0f);
    // Text counts from the top, so being 38 above the bottom edge means y = 442 at a height of 480
    // and 562 at 600.
    EXPECT_EQ(y, c.h - 38.0f);
    EXPECT_EQ(device->textureStageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudPlacement, testing::ValuesIn(hudSizeCases), test::CaseName());

struct ScoreTextCase {
    const char* name;
    uint32_t score;
    int32_t waveScore;
    float timeLeft;
    const char* last;
};

// The score adds the running wave score, 1200 + 34, and fills eight characters, with a minus sign
// taking one of them. Times are cut to whole seconds, so 59.9 reads 0:59, and minutes are not
// padded.
const ScoreTextCase scoreTextCases[] = {
    {"score and wave score together", 1200, 34, NoTimeLimit, "00001234"},
    {"a negative score", 0, -5, NoTimeLimit, "-0000005"},
    {"under a minute", 0, 0, 59.9f, "0:59"},
    {"over a minute", 0, 0, 75.5f, "1:15"},
    {"ten minutes", 0, 0, 600.0f, "10:00"},
};

class ScoreText : public FrameRenderTest, public testing::WithParamInterface<ScoreTextCase> {};

TEST_P(ScoreText, ScoreAndTimerTexts) {
    const ScoreTextCase& c = GetParam();
    startPlaying(1);
    app->score = c.score;
    app->waveScore = c.waveScore;
    app->waveTimeLeft = c.timeLeft;
    render();
    float x = 0, y = 0;
    // The timer is drawn after the score. With a time limit the last text is therefore the timer,
    // and without one it is the score, which is why the cases can share one expectation.
    EXPECT_EQ(lastText(&x, &y), c.last);
    const auto drawn = numbers(images());
    const bool timer = std::find(drawn.begin(), drawn.end(), 27) != drawn.end();
    EXPECT_EQ(timer, c.timeLeft != NoTimeLimit);
    if (!timer) {
        // The score's left edge is 392, checked just where the score is the last text.
        EXPECT_EQ(x, 640.0f - 248.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ScoreText, testing::ValuesIn(scoreTextCases), test::CaseName());

TEST_F(FrameRenderTest, PauseFreezesTheChaseCameraAndShowsHudAndPicture) {
    startPlaying(1);
    app->viewMode = 0;
    render();
    enter(GameState::Paused);
    // Taken after a frame of play, so the history already holds a real chase position to compare
    // with.
    const Vec3 before = app->camera->eyeHistory[9];
    // Moves the ship far enough that a camera still following it would record a different eye. The
    // same move has to show up once play resumes, which proves that the pause alone held it back.
    app->ship->setPosition(50, 60, 70);
    render();
    EXPECT_EQ(app->camera->eyeHistory[9].x, before.x);
    const auto drawn = numbers(images());
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), 1);                                        // the paused picture last
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 23), drawn.end());  // the HUD under it
    EXPECT_EQ(drawsOf(*app->shadeMesh), 1u);
    enter(GameState::Playing);
    render();
    EXPECT_NE(app->camera->eyeHistory[9].x, before.x);
    EXPECT_EQ(drawsOf(*app->shadeMesh), 0u);
}

TEST_F(FrameRenderTest, CockpitViewDrawsTheCockpit) {
    startPlaying(5);
    app->viewMode = 1;
    app->zephyraOn = 1;
    render();
    // Counts all eleven subsets of the mesh made in SetUp; wave 5 and the flag are both set to
    // bring out the full number.
    EXPECT_EQ(drawsOf(*app->cockpit), 11u);  // wave 5 with Zephyra: every subset
    EXPECT_EQ(drawsOf(*app->photoMesh), 0u);
    Mat44 cockpitView = app->camera->viewMatrix();
    Mat44 expected = app->camera->computeCockpitView(app->ship->getPosition(), app->shipRotation);
    // The matrices are compared byte for byte, so the camera must hold exactly what
    // computeCockpitView gives for this ship, with no smoothing on top.
    EXPECT_EQ(std::memcmp(&cockpitView, &expected, sizeof(Mat44)), 0);
}

struct LostLifeViewCase {
    const char* name;
    FailReason reason;
    int lives;
    int image;
    bool wreck;
};

// The picture depends on both the reason and the lives: a lost ship shows 20, or 17 when lives is
// below zero, while the other failures show 26. The wreck flag follows the reason alone.
const LostLifeViewCase lostLifeViewCases[] = {
    {"destroyed", FailReason::ShipDestroyed, 2, 20, true},
    {"time up", FailReason::TimeUp, 2, 26, false},
    {"satellite lost on the last life", FailReason::SatelliteLost, 0, 26, false},
    {"destroyed with no lives left", FailReason::ShipDestroyed, -1, 17, true},
};

class LostLifeView : public FrameRenderTest, public testing::WithParamInterface<LostLifeViewCase> {};

// Losing the ship forces the chase view even for a player in the cockpit, because the wreck is
// seen from outside; other failures keep the cockpit.
TEST_P(LostLifeView, InTheCockpitViewTheWreckUsesTheChaseView) {
    const LostLifeViewCase& c = GetParam();
    startPlaying(5);
    app->viewMode = 1;
    app->zephyraOn = 1;
    // A frame of play in the cockpit comes first, so the camera holds a cockpit view that the
    // wreck's frame has to replace.
    render();
    enter(GameState::LifeLost, 3.0f);
    app->failReason = c.reason;
    app->lives = c.lives;
    render();
    EXPECT_EQ(drawsOf(*app->cockpit), c.wreck ? 0u : 11u) << static_cast<int>(c.reason);
    EXPECT_EQ(drawsOf(*app->photoMesh), c.wreck ? 1u : 0u);
    EXPECT_EQ(numbers(images()), (std::vector<int>{c.image}));  // no HUD after a lost life
    Mat44 view;
    // Asks for the view in force at the first mesh of the frame. The view left at the end would be
    // that of the overlay pictures.
    ASSERT_TRUE(device->transformBefore(device->indicesOf(DeviceOp::DrawIndexedPrimitive)[0], D3DTS_VIEW, &view));
    if (c.wreck) {
        const Mat44 chase = app->camera->viewMatrix();
        EXPECT_EQ(std::memcmp(&view, &chase, sizeof(Mat44)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, LostLifeView, testing::ValuesIn(lostLifeViewCases), test::CaseName());

TEST_F(FrameRenderTest, PhotographFliesFromTheWreckToTheCamera) {
    startPlaying(1);
    app->failReason = FailReason::ShipDestroyed;
    app->zephyraOn = 1;
    app->ship->setPosition(10, 20, 30);
    // The flight lasts six seconds, so these times give k = 0, 0.5 and 1: at the wreck, halfway,
    // and at the camera.
    for (float t : {0.0f, 3.0f, 6.0f}) {
        enter(GameState::LifeLost, t);
        render();
        const auto draws = device->indicesOf(DeviceOp::DrawIndexedPrimitive);
        ASSERT_EQ(drawsOf(*app->photoMesh), 1u);
        // The photograph is the last mesh of the scene before the glow pass.
        IDirect3DIndexBuffer8* photoIndices = nullptr;
        app->photoMesh->mesh->GetIndexBuffer(&photoIndices);
        size_t at = 0;
        for (size_t i : draws)
            if (device->calls()[i].object == photoIndices) at = i;
        photoIndices->Release();
        Mat44 world;
        ASSERT_TRUE(device->transformBefore(at, D3DTS_WORLD, &world));
        // Read after the render, because the frame itself moves the camera. The small offsets
        // place the end point just beside the eye and not exactly on it.
        const Vec3 e = app->camera->eyePosition();
        const float k = t / 6.0f;
        EXPECT_NEAR(world.m[3][0], 10 + k * (e.x + 0.02f - 10), 1e-3f) << t;
        EXPECT_NEAR(world.m[3][1], 20 + k * (e.y + 0.1f - 20), 1e-3f) << t;
        EXPECT_NEAR(world.m[3][2], 30 + k * (e.z + 0.03f - 30), 1e-3f) << t;
        // The photograph turns at 4 radians per second while it flies, which shows in the first
        // entry of its world matrix.
        EXPECT_NEAR(world.m[0][0], std::cos(4 * t), 1e-5f);
    }
}

TEST_F(FrameRenderTest, PlaySceneHudAndOverlayStatesAtTheirDraws) {
    startPlaying(1);
    app->viewMode = 1;
    // SetUp gives the radar no mesh, so one is made here. The disc and the dots are drawn with
    // this same mesh and are told apart by order: the first draw is the disc, the second a dot.
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &app->radar->mesh), S_OK);
    enter(GameState::Paused);
    render();
    // Where each object was drawn first: the states then in force.
    auto firstDrawOf = [this](ID3DXMesh* mesh, size_t nth = 0) {
        IDirect3DIndexBuffer8* indices = nullptr;
        mesh->GetIndexBuffer(&indices);
        // The reference is returned at once; the mesh keeps the buffer alive, and the pointer is
        // merely compared.
        indices->Release();
        size_t seen = 0;
        for (size_t i : device->indicesOf(DeviceOp::DrawIndexedPrimitive))
            if (device->calls()[i].object == indices && seen++ == nth) return i;
        // A lambda that returns a value cannot use ASSERT, so the miss is recorded as a failure
        // and 0 returned.
        ADD_FAILURE() << "not drawn";
        return size_t(0);
    };
    auto state = [this](size_t at, D3DRENDERSTATETYPE type) {
        // A value that is none of the expected ones, so a state that was not set before the draw
        // shows up as a mismatch.
        DWORD value = 0xDEAD;
        device->renderStateBefore(at, type, &value);
        return value;
    };
    struct Expect {
        const char* what;
        size_t at;
        std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states;
    };
    // States are looked up as they stood at each object's draw, since later passes overwrite them.
    // The dots add their light to the picture (destination factor one), while the panel adds no
    // colour of its own and scales what lies beneath by 1 - alpha.
    const Expect expects[] = {
        {"sky box", firstDrawOf(app->skybox->mesh),
         {{D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_ZWRITEENABLE, FALSE}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}}},
        {"cockpit", firstDrawOf(app->cockpit->mesh),
         {{D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_LIGHTING, TRUE}, {D3DRS_ZWRITEENABLE, TRUE},
          {D3DRS_ZFUNC, D3DCMP_ALWAYS}}},
        {"radar disc", firstDrawOf(app->radar->mesh),
         {{D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {D3DRS_LIGHTING, FALSE}, {D3DRS_ZFUNC, D3DCMP_ALWAYS}}},
        {"radar dot", firstDrawOf(app->radar->mesh, 1),
         {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ONE}}},
        {"shade panel", firstDrawOf(app->shadeMesh->mesh),
         {{D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_ZERO}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {D3DRS_LIGHTING, FALSE}}},
    };
    for (const Expect& e : expects)
        for (const auto& [type, value] : e.states) EXPECT_EQ(state(e.at, type), value) << e.what << " state " << type;
    // The order carries the layering: the cockpit and the radar ignore the depth test, so drawing
    // later is what puts them on top.
    EXPECT_LT(expects[0].at, expects[1].at);
    EXPECT_LT(expects[1].at, expects[2].at);
    EXPECT_LT(expects[3].at, expects[4].at);
    // The panel is stretched over the whole screen.
    Mat44 world;
    ASSERT_TRUE(device->transformBefore(expects[4].at, D3DTS_WORLD, &world));
    // The panel is scaled to the back buffer's size in pixels.
    EXPECT_EQ(world.m[0][0], 640.0f);
    EXPECT_EQ(world.m[1][1], 480.0f);
}

// The shade panel must pass the depth test everywhere, in the cockpit too: the cockpit leaves
// the test at less-or-equal over depths nearer than the panel's.
struct ShadePanelCase {
    const char* name;
    GameState state;
    FailReason reason;
};

const ShadePanelCase shadePanelCases[] = {
    {"paused", GameState::Paused, FailReason::TimeUp},
    {"wave cleared", GameState::WaveCleared, FailReason::TimeUp},
    {"time up", GameState::LifeLost, FailReason::TimeUp},
    {"destroyed", GameState::LifeLost, FailReason::ShipDestroyed},
};

class ShadePanel : public FrameRenderTest, public testing::WithParamInterface<ShadePanelCase> {};

TEST_P(ShadePanel, IgnoresTheDepthTheSceneLeftInBothViews) {
    const ShadePanelCase& c = GetParam();
    startPlaying(1);
    IDirect3DIndexBuffer8* panelIndices = nullptr;
    ASSERT_EQ(app->shadeMesh->mesh->GetIndexBuffer(&panelIndices), S_OK);
    // The test needs the pointer for comparison alone; the mesh still owns the buffer.
    panelIndices->Release();
    for (uint32_t view : {0u, 1u}) {
        SCOPED_TRACE(view == 0 ? "chase view" : "cockpit view");
        app->viewMode = view;
        enter(c.state, 1.0f);
        app->failReason = c.reason;
        render();
        size_t panel = 0;
        for (size_t i : device->indicesOf(DeviceOp::DrawIndexedPrimitive))
            if (device->calls()[i].object == panelIndices) panel = i;
        // Zero stands for not found. It cannot be a real draw, because the first call of a frame
        // is the depth clear.
        ASSERT_NE(panel, 0u);
        DWORD zfunc = 0;
        ASSERT_TRUE(device->renderStateBefore(panel, D3DRS_ZFUNC, &zfunc));
        EXPECT_EQ(zfunc, static_cast<DWORD>(D3DCMP_ALWAYS));
    }
}

INSTANTIATE_TEST_SUITE_P(States, ShadePanel, testing::ValuesIn(shadePanelCases), test::CaseName());

TEST_F(FrameRenderTest, WaveClearedShowsNoDamageOnlyAtFullHealth) {
    startPlaying(1);
    // 0.99 is just short of full, so even slight damage has to remove the second picture. The
    // exact comparison below works because 1 is represented exactly and passed through unchanged.
    for (float health : {1.0f, 0.99f}) {
        enter(GameState::WaveCleared);
        app->ship->health = health;
        render();
        const auto drawn = images();
        if (health == 1.0f) {
            ASSERT_EQ(numbers(drawn), (std::vector<int>{18, 25}));
            EXPECT_EQ(drawn[1].y, -16.0f);
        } else {
            EXPECT_EQ(numbers(drawn), (std::vector<int>{18}));
        }
        // Shade blend for the panel, overlay blend for the pictures.
        EXPECT_EQ(device->renderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
        EXPECT_EQ(device->renderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    }
}

// Two moments of one state: at 2.5 seconds the title stands alone and untinted, and at 10 seconds
// it has given way to the station in front of the sky.
TEST_F(FrameRenderTest, IntermissionTitleThenStationFlyBy) {
    enter(GameState::Intermission, 2.5f);
    render();
    const auto drawn = images();
    ASSERT_EQ(numbers(drawn), (std::vector<int>{24}));
    EXPECT_EQ(drawn[0].grey, -1);
    EXPECT_EQ(drawsOf(*app->stationMesh), 0u);
    enter(GameState::Intermission, 10.0f);
    render();
    EXPECT_TRUE(images().empty());
    EXPECT_EQ(drawsOf(*app->stationMesh), 1u);
    EXPECT_EQ(drawsOf(*app->skybox), 1u);
    // 0.5235988 radians is 30 degrees, half of a 60 degree field, wider than the 45 degrees of the
    // title flight: 1.732 / 1.333 is about 1.3.
    EXPECT_NEAR(app->projection.m[0][0], 1.0f / std::tan(0.5235988f) / (640.0f / 480.0f), 1e-4f);
}

}  // namespace
}  // namespace zarnith::test
