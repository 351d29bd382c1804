// The game object's lifecycle on the headless host: scene creation, the title reset, the
// device states of a restore in their order, frame drawing, the end of a run.
#include "app/game_app.h"
#include "host/headless/headless_host.h"
#include "platform/random.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace zarnith {
namespace {

// Both registry helpers open this subkey, and the game has to read and write the same one: the
// stored mode cases only pass when values written here reach GameApp.
constexpr const char* Key = "Software\\Zarnith";

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before a test body runs, so a GameApp built inside a body finds the headless
        // settings store already in its constructor.
        host.install();
        Random::reset();
    }
    void TearDown() override { host.uninstall(); }

    // ASSERT needs a void function and leaves only this helper on failure; the calling test
    // carries on. The value goes in as its four raw bytes, with the store opened and closed around
    // the write.
    void storeDword(const char* name, DWORD value) {
        RegistryStore& store = host.settingsStore();
        ASSERT_EQ(store.open(Key), ERROR_SUCCESS);
        ASSERT_EQ(store.set(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
        store.close();
    }
    // Returns a value, so it has to use EXPECT instead of ASSERT: a failed open or query is
    // reported and the function still closes the store and returns.
    DWORD storedDword(const char* name) {
        RegistryStore& store = host.settingsStore();
        // A recognisable non-zero start value, so a query that writes nothing cannot pass for a
        // stored 0.
        DWORD value = 0xDEADBEEF;
        DWORD type = 0;
        DWORD size = sizeof value;
        EXPECT_EQ(store.open(Key), ERROR_SUCCESS);
        EXPECT_EQ(store.query(name, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS) << name;
        store.close();
        return value;
    }

    // Index of the first logged call of op at or after from, or calls().size().
    static size_t find(const RecordingDevice& device, DeviceOp op, size_t from = 0) {
        const auto& calls = device.calls();
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].op == op) return i;
        // The size doubles as "not found". Passed on to expectRestoreAt it trips the bounds check
        // there: with 30 logged calls and no match, 30 + 22 <= 30 is false, so nothing past the
        // end is read.
        return calls.size();
    }

    HeadlessHost host;
};

// How many of a0 to a2 count depends on op; expectRestoreAt compares three, two, one or none of
// them. The zeros in the remaining places are filler and are not checked.
struct ExpectedCall {
    DeviceOp op;
    uint32_t a0, a1, a2;
};

// The state calls a restore makes, in order, before it loads anything.
const std::vector<ExpectedCall>& restoreStateCalls() {
    // Built once, on the first call. Row positions matter: expectRestoreAt reads the transform at
    // offset 16 and the lights at 17 and 18, so a row added or removed above those means changing
    // the offsets too.
    static const std::vector<ExpectedCall> calls = {
        {DeviceOp::SetMaterial, 0, 0, 0},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
        {DeviceOp::SetTextureStageState, 1, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
        {DeviceOp::SetTextureStageState, 1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR},
        {DeviceOp::SetTextureStageState, 1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_TEXCOORDINDEX, 0},
        {DeviceOp::SetRenderState, D3DRS_DITHERENABLE, FALSE, 0},
        {DeviceOp::SetRenderState, D3DRS_SPECULARENABLE, FALSE, 0},
        {DeviceOp::SetRenderState, D3DRS_ZENABLE, D3DZB_TRUE, 0},
        {DeviceOp::SetRenderState, D3DRS_AMBIENT, 0x000F0F0F, 0},
        {DeviceOp::SetTransform, D3DTS_WORLD, 0, 0},
        {DeviceOp::SetLight, 0, 0, 0},
        {DeviceOp::SetLight, 1, 0, 0},
        {DeviceOp::LightEnable, 0, TRUE, 0},
        {DeviceOp::LightEnable, 1, TRUE, 0},
        {DeviceOp::SetRenderState, D3DRS_LIGHTING, TRUE, 0},
    };
    return calls;
}

// Compares the 22 logged calls from start with the table, first by operation and arguments, then
// by the structures passed along with the material, transform and light calls. Calls after those
// 22 are not looked at, so loading may follow.
void expectRestoreAt(const RecordingDevice& device, size_t start) {
    const auto& calls = device.calls();
    const auto& expected = restoreStateCalls();
    // Has to be fatal, because the code below indexes the log up to start + 21 without another
    // check.
    ASSERT_LE(start + expected.size(), calls.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DeviceCall& call = calls[start + i];
        const ExpectedCall& want = expected[i];
        // Fatal as well: with a different operation in this place the argument comparison would
        // mean nothing, and the fixed offsets used below would read the wrong kind of call.
        ASSERT_EQ(call.op, want.op) << "call " << i << " is " << call.name();
        // Only arguments with a meaning for the operation are compared. SetMaterial falls to the
        // default, since its content is checked through material() below.
        switch (want.op) {
            case DeviceOp::SetTextureStageState:
                EXPECT_EQ(call.args[0], want.a0) << i;
                EXPECT_EQ(call.args[1], want.a1) << i;
                EXPECT_EQ(call.args[2], want.a2) << i;
                break;
            case DeviceOp::SetRenderState:
            case DeviceOp::LightEnable:
                EXPECT_EQ(call.args[0], want.a0) << i;
                EXPECT_EQ(call.args[1], want.a1) << i;
                break;
            case DeviceOp::SetTransform:
            case DeviceOp::SetLight:
                EXPECT_EQ(call.args[0], want.a0) << i;
                break;
            default:
                break;
        }
    }

    // The table's first row is SetMaterial, so the material sits at start itself. It is opaque red
    // in its diffuse part.
    const D3DMATERIAL8 material = calls[start].material();
    EXPECT_EQ(material.Diffuse.r, 1.0f);
    EXPECT_EQ(material.Diffuse.g, 0.0f);
    EXPECT_EQ(material.Diffuse.b, 0.0f);
    EXPECT_EQ(material.Diffuse.a, 1.0f);
    EXPECT_EQ(material.Ambient.r, 1.0f);
    EXPECT_EQ(material.Ambient.a, 1.0f);
    EXPECT_EQ(material.Specular.r + material.Specular.a + material.Emissive.r + material.Emissive.a, 0.0f);
    EXPECT_EQ(material.Power, 0.0f);

    // Offset 16 is the SetTransform row. Ones on the diagonal and zeros elsewhere make the world
    // matrix the identity.
    const Mat44 world = calls[start + 16].matrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(world.m[r][c], r == c ? 1.0f : 0.0f);

    // Length of the vector (0.1, 0.2, -1), the square root of 1.05 or about 1.0247. The first
    // light's direction is therefore about (0.0976, 0.1952, -0.9759).
    const double length = std::sqrt(0.01 + 0.04 + 1.0);
    for (int i = 0; i < 2; ++i) {
        // The second light mirrors x and y only; z stays -1 for both, so they shine from opposite
        // sides but the same way in depth.
        const float sign = i == 0 ? 1.0f : -1.0f;
        const D3DLIGHT8 light = calls[start + 17 + i].light();
        EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
        EXPECT_EQ(light.Diffuse.r, 1.0f);
        EXPECT_EQ(light.Diffuse.g, 1.0f);
        EXPECT_EQ(light.Diffuse.b, 1.0f);
        EXPECT_EQ(light.Diffuse.a, 0.0f);
        // Direction is the normalised vector and gets a tolerance for float rounding. Position
        // holds the same vector before normalising and is compared exactly.
        EXPECT_NEAR(light.Direction.x, sign * 0.1 / length, 1e-6);
        EXPECT_NEAR(light.Direction.y, sign * 0.2 / length, 1e-6);
        EXPECT_NEAR(light.Direction.z, -1.0 / length, 1e-6);
        EXPECT_EQ(light.Position.x, sign * 0.1f);
        EXPECT_EQ(light.Position.y, sign * 0.2f);
        EXPECT_EQ(light.Position.z, -1.0f);
        EXPECT_EQ(light.Range, 1000.0f);
        EXPECT_EQ(light.Specular.r + light.Ambient.r + light.Falloff + light.Attenuation0 + light.Attenuation1 +
                      light.Attenuation2 + light.Theta + light.Phi,
                  0.0f);
    }
}

// Each starting value differs from the one expected after create, such as wave 7 against 1 or
// viewMode 0 against 1, so a field that create leaves alone fails its check.
TEST_F(LifecycleTest, CreateBuildsTheSceneAndPutsTheGameIntoTheTitle) {
    GameApp app;
    // Values that sceneInit and newGame must replace.
    app.wave = 7;
    app.lives = -1;
    app.viewMode = 0;
    app.asteroidLeft = 0;
    app.initialsLength = 2;
    app.gameInProgress = 1;
    app.exitAfterCredits = 1;
    app.quitRequested = 1;
    app.menuCursor = 4;
    app.menuItemCount = 6;
    app.gameState = GameState::Playing;
    app.stateTimer = app.keyTimer = app.totalTime = 3.0f;
    app.difficulty = 2.0f;

    ASSERT_EQ(app.create(nullptr), S_OK);
    // Fatal because the checks below dereference ship, enemies and satellites.
    ASSERT_TRUE(app.sceneCreated());
    EXPECT_NE(app.camera, nullptr);
    EXPECT_NE(app.ship->flareMesh, nullptr);
    EXPECT_NE(app.enemies->flareMesh, nullptr);
    EXPECT_NE(app.enemies->targetMarkerMesh, nullptr);
    EXPECT_NE(app.enemies->leadMarkerMesh, nullptr);

    EXPECT_EQ(app.wave, 1u);
    EXPECT_EQ(app.lives, 3);
    EXPECT_EQ(app.viewMode, 1u);
    EXPECT_EQ(app.asteroidLeft, 1);
    EXPECT_EQ(app.initialsLength, 0u);
    EXPECT_EQ(app.gameInProgress, 0);
    EXPECT_EQ(app.exitAfterCredits, 0);
    EXPECT_EQ(app.quitRequested, 0);
    EXPECT_EQ(app.menuCursor, 0);
    EXPECT_EQ(app.menuItemCount, 0);

    EXPECT_EQ(app.gameState, GameState::Attract);
    EXPECT_EQ(app.stateTimer, 0.0f);
    EXPECT_EQ(app.keyTimer, 0.0f);
    EXPECT_EQ(app.totalTime, 0.0f);
    EXPECT_EQ(app.difficulty, 1.0f);

    const Vec3 position = app.ship->getPosition();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 1.5f);
    EXPECT_EQ(position.z, 2.0f);
    // With w as the scalar part this is a half turn about the x axis, not the identity, which
    // would be (0, 0, 0, 1).
    const Quat orientation = app.ship->getOrientation();
    EXPECT_EQ(orientation.x, 1.0f);
    EXPECT_EQ(orientation.y, 0.0f);
    EXPECT_EQ(orientation.z, 0.0f);
    EXPECT_EQ(orientation.w, 0.0f);
    EXPECT_EQ(app.ship->speed, 0.0f);
    EXPECT_EQ(app.ship->thrust, 0.0f);
    for (int i = 0; i < SatelliteSet::Capacity; ++i) EXPECT_EQ(app.satellites->alive[i], 0);

    // Input devices exist; without a sound device there is no cue and no music.
    EXPECT_NE(app.keyboardDevice, nullptr);
    EXPECT_NE(app.mouseDevice, nullptr);
    EXPECT_EQ(app.engineCue, nullptr);
    EXPECT_EQ(app.menuBackCue, nullptr);
    EXPECT_EQ(app.musicPerformance, nullptr);
    EXPECT_EQ(app.menuMusic, nullptr);

    // Ends the run while the host is still installed: app is destroyed at the end of this body,
    // and TearDown uninstalls the host after that.
    app.handleMessage(app.window, WM_CLOSE, 0, 0);
}

TEST_F(LifecycleTest, RestoreSetsMaterialStagesStatesAndLightsInOrderAtEveryReset) {
    GameApp app;
    ASSERT_EQ(app.create(nullptr), S_OK);
    RecordingDevice* device = host.device();
    ASSERT_NE(device, nullptr);

    // Creation may log other calls first, so the restore is located by its opening SetMaterial
    // instead of by a fixed index.
    const size_t first = find(*device, DeviceOp::SetMaterial);
    expectRestoreAt(*device, first);
    // Every load fails without data files: nothing is drawn or left behind.
    EXPECT_EQ(device->countOf(DeviceOp::DrawIndexedPrimitive), 0u);
    EXPECT_EQ(device->countOf(DeviceOp::CreateVertexBuffer), 0u);
    EXPECT_EQ(app.bitmapFont.texture, nullptr);
    EXPECT_EQ(app.bitmapFont.vertexBuffer, nullptr);
    EXPECT_EQ(app.bitmapFont.bufferReady, 0);

    // A device reset is release and restore only; the game state survives it.
    app.score = 4242;
    app.wave = 3;
    app.gameState = GameState::Paused;
    app.ship->setPosition(5.0f, 6.0f, 7.0f);
    // With an empty log the next restore has to begin at index 0, which also shows that nothing is
    // logged ahead of SetMaterial.
    device->clearLog();
    EXPECT_EQ(app.releaseDeviceResources(), S_OK);
    // The repeated release must succeed as well and leave the log empty, so releasing twice before
    // a restore is allowed.
    EXPECT_EQ(app.releaseDeviceResources(), S_OK);
    EXPECT_EQ(device->calls().size(), 0u);
    EXPECT_EQ(app.restoreDeviceResources(), S_OK);
    expectRestoreAt(*device, 0);
    EXPECT_EQ(app.score, 4242u);
    EXPECT_EQ(app.wave, 3u);
    EXPECT_EQ(app.gameState, GameState::Paused);
    EXPECT_EQ(app.ship->getPosition().x, 5.0f);

    app.handleMessage(app.window, WM_CLOSE, 0, 0);
}

// The stored mode is written to the registry before the game starts; expected is what has to be in
// preferredMode and in the registry after closing. RefreshRate is 0 in both and is not compared.
struct StoredModeCase {
    const char* name;
    DWORD windowed;
    D3DDISPLAYMODE stored;
    D3DDISPLAYMODE expected;
};

const StoredModeCase storedModeCases[] = {
    // Its size is stored, in the desktop's format (not the desktop's size: the next start
    // would open a desktop-sized window).
    {"in a window", 1, {800, 600, 0, D3DFMT_R5G6B5}, {800, 600, 0, D3DFMT_X8R8G8B8}},
    {"full screen stores the mode in use", 0, {1024, 768, 0, D3DFMT_X8R8G8B8}, {1024, 768, 0, D3DFMT_X8R8G8B8}},
};

class CloseStoresMode : public LifecycleTest, public testing::WithParamInterface<StoredModeCase> {};

// Covers the whole round trip: registry to preferredMode at start, device mode to preferredMode at
// close, and from there back to the registry. In the window case 800 by 600 survives while R5G6B5
// turns into X8R8G8B8.
TEST_P(CloseStoresMode, TheDeviceReported) {
    const StoredModeCase& c = GetParam();
    storeDword("Windowed", c.windowed);
    storeDword("Width", c.stored.Width);
    storeDword("Height", c.stored.Height);
    storeDword("Format", c.stored.Format);
    {
        // Built only after the settings are stored, because the constructor already reads them.
        // The inner scope destroys it before the registry is read back.
        GameApp app;
        ASSERT_EQ(app.create(nullptr), S_OK);
        EXPECT_EQ(app.preferredMode.Width, c.stored.Width);
        app.handleMessage(app.window, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.preferredMode.Width, c.expected.Width);
        EXPECT_EQ(app.preferredMode.Height, c.expected.Height);
        EXPECT_EQ(app.preferredMode.Format, c.expected.Format);
    }
    EXPECT_EQ(storedDword("Width"), c.expected.Width);
    EXPECT_EQ(storedDword("Height"), c.expected.Height);
    EXPECT_EQ(storedDword("Format"), static_cast<DWORD>(c.expected.Format));
    // Closing must not change the windowed choice, whichever mode was in use.
    EXPECT_EQ(storedDword("Windowed"), c.windowed);
}

INSTANTIATE_TEST_SUITE_P(Modes, CloseStoresMode, testing::ValuesIn(storedModeCases), test::CaseName());

TEST_F(LifecycleTest, AWindowResizedByThePlayerReopensAtItsNewSize) {
    storeDword("Windowed", 1);
    {
        GameApp app;
        ASSERT_EQ(app.create(nullptr), S_OK);
        ASSERT_EQ(app.backBufferDesc.Width, 640u);
        RECT bounds;
        GetWindowRect(app.window, &bounds);
        // Keeps the top left corner and changes only the extent, to 1000 by 700. On this host the
        // back buffer takes the full window width, as the check below requires.
        host.windowSystem().setWindowRect(app.window, RECT{bounds.left, bounds.top, bounds.left + 1000, bounds.top + 700});
        // Windows sends this pair around a drag by the user. By the time the second message has
        // been handled, the back buffer must have followed the new size.
        app.handleMessage(app.window, WM_ENTERSIZEMOVE, 0, 0);
        app.handleMessage(app.window, WM_EXITSIZEMOVE, 0, 0);
        ASSERT_EQ(app.backBufferDesc.Width, 1000u);
        app.handleMessage(app.window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(storedDword("Width"), 1000u);
    EXPECT_EQ(storedDword("Height"), 700u);
    // No create here: the constructor alone has to pick up the saved size, ahead of any window or
    // device.
    GameApp again;
    EXPECT_EQ(again.creationWidth, 1000u);
    EXPECT_EQ(again.creationHeight, 700u);
}

// Since create is never called there is no device to report a mode, and the one set by hand must
// come through unchanged, refresh rate included.
TEST_F(LifecycleTest, DeleteWithoutDeviceKeepsTheWantedMode) {
    GameApp app;
    app.preferredMode = D3DDISPLAYMODE{800, 600, 75, D3DFMT_R5G6B5};
    EXPECT_EQ(app.deleteDeviceResources(), S_OK);
    EXPECT_EQ(app.preferredMode.Width, 800u);
    EXPECT_EQ(app.preferredMode.RefreshRate, 75u);
}

TEST_F(LifecycleTest, FrameRenderDrawsASceneAndFailsOnceQuitIsRequested) {
    GameApp app;
    ASSERT_EQ(app.create(nullptr), S_OK);
    RecordingDevice* device = host.device();
    ASSERT_NE(device, nullptr);

    device->clearLog();
    EXPECT_EQ(app.frameRender(), S_OK);
    const auto& calls = device->calls();
    // Guards the indexing below; Clear, BeginScene and EndScene are the least a frame can log.
    ASSERT_GE(calls.size(), 3u);
    // Only the depth buffer is cleared, before the scene begins; the scene is ended last.
    EXPECT_EQ(calls[0].op, DeviceOp::Clear);
    EXPECT_EQ(calls[0].args[0], 0u);
    EXPECT_EQ(calls[0].args[1], D3DCLEAR_ZBUFFER);
    // Depth 1.0 is the far end of the range, so whatever is drawn first passes a normal depth
    // test.
    EXPECT_EQ(calls[0].floats[0], 1.0f);
    EXPECT_EQ(calls[1].op, DeviceOp::BeginScene);
    EXPECT_EQ(calls.back().op, DeviceOp::EndScene);
    EXPECT_FALSE(device->inScene());

    // A quit request makes the frame return E_FAIL, yet EndScene is still logged once: the scene
    // is closed before the failure is reported.
    app.quitRequested = 1;
    device->clearLog();
    EXPECT_EQ(app.frameRender(), E_FAIL);
    EXPECT_EQ(device->countOf(DeviceOp::EndScene), 1u);

    app.handleMessage(app.window, WM_CLOSE, 0, 0);
}

// Calls the device and frame steps on an app that was never created. They must all return S_OK,
// newGame must still reach the title state, and a second shutdown must be accepted.
TEST_F(LifecycleTest, OperationsWithoutADeviceOrSceneAreHarmless) {
    GameApp app;
    EXPECT_EQ(app.acceptDevice(nullptr, 0, D3DFMT_UNKNOWN), S_OK);
    EXPECT_EQ(app.initDeviceResources(), S_OK);
    EXPECT_EQ(app.restoreDeviceResources(), S_OK);
    EXPECT_EQ(app.frameRender(), S_OK);
    EXPECT_EQ(app.releaseDeviceResources(), S_OK);
    EXPECT_EQ(app.newGame(), S_OK);
    EXPECT_EQ(app.gameState, GameState::Attract);
    EXPECT_EQ(app.frameUpdate(), S_OK);
    EXPECT_EQ(app.shutdown(), S_OK);
    EXPECT_EQ(app.shutdown(), S_OK);
}

// --- Input

class InputTest : public LifecycleTest {
protected:
    // The base runs first because create needs the installed host. If create fails, the test body
    // is skipped but TearDown still runs.
    void SetUp() override {
        LifecycleTest::SetUp();
        ASSERT_EQ(app.create(nullptr), S_OK);
        // Set by hand to get a fixed frame length; each frameUpdate adds it to totalTime, which
        // the last test relies on.
        app.elapsedTime = 0.02f;
        // The first read acquires the mouse and derives nothing.
        app.frameUpdate();
    }
    void TearDown() override {
        // The window has to close before the base class uninstalls the host.
        app.handleMessage(app.window, WM_CLOSE, 0, 0);
        LifecycleTest::TearDown();
    }
    // A reference to the host's own state, so a change made through it is picked up by the next
    // frameUpdate.
    InputState& input() { return host.inputState(); }

    // As a member it is constructed before SetUp installs the host and destroyed after TearDown,
    // unlike the local apps in the tests above. The host, being in the base class, outlives it.
    GameApp app;
};

// The pointer to member lets one row name its control, so the same table serves to check the
// pressed key and to look at the other controls.
struct KeyControlCase {
    const char* name;
    BYTE key;
    uint32_t Controls::*control;
};

// Serves both as the parameter list and as the set of controls that must stay off. A control
// without a row here is not covered by that second check.
const KeyControlCase keyControlCases[] = {
    {"up", DIK_UP, &Controls::up},
    {"down", DIK_DOWN, &Controls::down},
    {"left", DIK_LEFT, &Controls::left},
    {"right", DIK_RIGHT, &Controls::right},
    {"Z rolls left", DIK_Z, &Controls::rollLeft},
    {"X rolls right", DIK_X, &Controls::rollRight},
    {"left control fires", DIK_LCONTROL, &Controls::fire},
    {"keypad 0 is fine control", DIK_NUMPAD0, &Controls::fineControl},
    {"F12 self-destructs", DIK_F12, &Controls::selfDestruct},
    {"left shift thrusts", DIK_LSHIFT, &Controls::thrust},
    {"F1 changes the view", DIK_F1, &Controls::view},
    {"pause", DIK_PAUSE, &Controls::pause},
    {"escape", DIK_ESCAPE, &Controls::escape},
    {"return", DIK_RETURN, &Controls::enter},
    {"space brakes", DIK_SPACE, &Controls::brake},
    {"backspace", DIK_BACK, &Controls::backspace},
};

class KeyControl : public InputTest, public testing::WithParamInterface<KeyControlCase> {};

// Adds up the 16 controls of the table, which must come to 1: for the up key, up is 1 and the
// other fifteen are 0. Z also types a letter, but letterDown has no row and does not disturb the
// sum.
TEST_P(KeyControl, EachKeyDrivesItsControlAlone) {
    const KeyControlCase& c = GetParam();
    input().press(c.key);
    app.frameUpdate();
    EXPECT_EQ(app.controls.*c.control, 1u) << int(c.key);
    int held = 0;
    for (const KeyControlCase& other : keyControlCases) held += static_cast<int>(app.controls.*other.control);
    EXPECT_EQ(held, 1) << int(c.key);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyControl, testing::ValuesIn(keyControlCases), test::CaseName());

// Controls are worked out afresh at each successful read, so a key let go turns its control off
// one update later.
TEST_F(InputTest, ReleasedKeysLeaveTheirControlsOff) {
    input().press(DIK_UP);
    app.frameUpdate();
    ASSERT_EQ(app.controls.up, 1u);
    input().releaseAll();
    app.frameUpdate();
    EXPECT_EQ(app.controls.up, 0u);
}

struct ButtonControlCase {
    const char* name;
    int button;
    uint32_t Controls::*control;
};

// These three controls also have keys in the table above; a button is a second way to switch on
// the same field.
const ButtonControlCase buttonControlCases[] = {
    {"first button fires", 0, &Controls::fire},
    {"second button thrusts", 1, &Controls::thrust},
    {"third button is fine control", 2, &Controls::fineControl},
};

class ButtonControl : public InputTest, public testing::WithParamInterface<ButtonControlCase> {};

TEST_P(ButtonControl, MouseButtonsJoinFireThrustAndFineControl) {
    const ButtonControlCase& c = GetParam();
    input().pressButton(c.button);
    app.frameUpdate();
    EXPECT_EQ(app.controls.*c.control, 1u) << c.button;
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonControl, testing::ValuesIn(buttonControlCases), test::CaseName());

// The two sources must be combined, not added: the field has to be 1, where a sum would give 2.
TEST_F(InputTest, KeyAndButtonTogetherAreOneControl) {
    input().press(DIK_LCONTROL);
    input().pressButton(0);
    app.frameUpdate();
    EXPECT_EQ(app.controls.fire, 1u);
}

// K is pressed before A and still A is typed, so the alphabet decides and not the order of
// pressing. Once nothing is held letterDown falls to 0 but letter keeps its last value, so
// letterDown tells whether a letter is held now.
TEST_F(InputTest, FirstLetterInAlphabeticalOrderIsTypedAndStays) {
    input().press(DIK_K);
    input().press(DIK_A);
    app.frameUpdate();
    EXPECT_EQ(app.controls.letterDown, 1u);
    EXPECT_EQ(app.controls.letter, static_cast<uint32_t>('A'));

    // Without this release A would still be held and win over Z.
    input().releaseAll();
    input().press(DIK_Z);
    app.frameUpdate();
    EXPECT_EQ(app.controls.letter, static_cast<uint32_t>('Z'));

    input().releaseAll();
    app.frameUpdate();
    EXPECT_EQ(app.controls.letterDown, 0u);
    EXPECT_EQ(app.controls.letter, static_cast<uint32_t>('Z'));
}

TEST_F(InputTest, FailedReadKeepsLastFramesControlsAndFrameTimeAccumulates) {
    // Counts the frameUpdate calls, since each one adds to totalTime, even when its read fails.
    int frames = 1;  // the fixture's first update
    input().press(DIK_UP);
    app.frameUpdate();
    ++frames;
    ASSERT_EQ(app.controls.up, 1u);

    input().focusLost = true;
    // The key is let go while reads fail. A successful read would now give 0, so a control still
    // at 1 proves the old values were kept.
    input().releaseAll();
    app.frameUpdate();
    ++frames;
    EXPECT_EQ(app.controls.up, 1u);

    // Back in focus, the failed reads acquire the devices again; until then the old
    // controls stay.
    input().focusLost = false;
    // The limit of four keeps the loop from running forever if the devices never come back. At
    // least two tries are required: the first update in focus still shows the old controls.
    int tries = 0;
    while (app.controls.up != 0 && tries < 4) {
        app.frameUpdate();
        ++frames;
        ++tries;
    }
    EXPECT_EQ(app.controls.up, 0u);
    EXPECT_GE(tries, 2);

    // Repeats the additions one by one because the comparison is exact and a single multiplication
    // could round differently. With two tries there are 1 + 1 + 1 + 2 = 5 frames, about 0.1
    // seconds.
    float expected = 0.0f;
    for (int i = 0; i < frames; ++i) expected += 0.02f;
    EXPECT_EQ(app.totalTime, expected);
}

}  // namespace
}  // namespace zarnith
