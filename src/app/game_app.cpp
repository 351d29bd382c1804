/*
 * Sets the game up, gives it its device resources and takes it down again, step by step as the
 * shell calls. The constructor fills in defaults and reads the settings, sceneInit creates the
 * world objects, and newGame opens at the attract state. restoreDeviceResources sets the device's
 * state and loads resources into those objects; releaseDeviceResources drops the resources while
 * the objects stay. After sceneInit the world objects exist all together or not at all, so
 * sceneCreated() can stand for the whole set by testing one pointer.
 */
#include "app/game_app.h"

#include <cstring>
#include <new>

#include "platform/load_pass.h"
#include "shell/cue_controls.h"

namespace zarnith {

namespace {

// Allocates without throwing: a failed new leaves object null and answers false, which ends the &&
// chains of createWorldObjects at that point.
template <typename T>
bool make(std::unique_ptr<T>& object) {
    object.reset(new (std::nothrow) T());
    return object != nullptr;
}

}  // namespace

GameApp::GameApp() {
    useDepthBuffer = TRUE;
    creationWidth = 640;
    creationHeight = 480;
    windowTitle = "Zarnith";

    // Music, input and sound objects start empty (the members' own initialisers); the
    // keyboard state and the controls start cleared.
    std::memset(keyboardState, 0, sizeof keyboardState);
    controls = Controls{};

    // Runs last, so that the defaults above cannot overwrite anything the settings supply.
    loadSettings();
}

// After a normal shutdown these releases run a second time, so each must accept finding nothing
// left to free. The world objects need no call here: their unique_ptr members free them after this
// body.
GameApp::~GameApp() {
    // The process ends through shutdown; a GameApp torn down without it (tests) still
    // frees what it holds.
    releaseInput();
    deleteCues();
    releaseMusic();
}

HRESULT GameApp::createWorldObjects() {
    // In the order the scene is built; the ship is reset as soon as it exists.
    bool created = make(camera) && make(radar) && make(healthGauge) && make(skybox) && make(cockpit) &&
                   make(debris) && make(asteroids) && make(satellites) && make(ship);
    // The second chain reaches into ship and enemies for their meshes, so both must exist before
    // those links run. A new world object needs a place in a chain and a reset below.
    if (created) {
        ship->reset();
        created = make(enemies) && make(ship->flareMesh) && make(enemies->flareMesh) &&
                  make(enemies->targetMarkerMesh) && make(enemies->leadMarkerMesh) && make(messageBoard) &&
                  make(shadeMesh) && make(menuShadeMesh) && make(explosions) && make(lasers) && make(smoke) &&
                  make(photoMesh) && make(stationMesh);
    }
    if (created) return S_OK;

    // Without all of them the scene cannot run: keep none, so sceneCreated() stays false.
    camera.reset();
    radar.reset();
    healthGauge.reset();
    skybox.reset();
    cockpit.reset();
    debris.reset();
    asteroids.reset();
    satellites.reset();
    ship.reset();
    // The flare and marker meshes have no reset of their own here, because ship and enemies own
    // them and free them.
    enemies.reset();
    messageBoard.reset();
    shadeMesh.reset();
    menuShadeMesh.reset();
    explosions.reset();
    lasers.reset();
    smoke.reset();
    photoMesh.reset();
    stationMesh.reset();
    return E_OUTOFMEMORY;
}

HRESULT GameApp::sceneInit() {
    // SendMessageA returns only when the window procedure has handled the message, so the paint is
    // dealt with before input, audio and the world objects are set up.
    SendMessageA(window, WM_PAINT, 0, 0);
    initInput(window);
    initAudio(window);

    // Only this result can stop the start; those of initInput and initAudio are not checked.
    const HRESULT hr = createWorldObjects();
    if (FAILED(hr)) return hr;

    wave = 1;
    viewMode = 1;
    asteroidLeft = 1;
    initialsLength = 0;
    gameInProgress = 0;
    lives = 3;
    exitAfterCredits = 0;
    quitRequested = 0;
    menuCursor = 0;
    menuItemCount = 0;

    ship->setPosition(0.0f, 1.5f, 2.0f);
    ship->setOrientation(1.0f, 0.0f, 0.0f, 0.0f);
    ship->speed = 0.0f;
    ship->thrust = 0.0f;

    debris->scatter();
    satellites->clear();
    return S_OK;
}

HRESULT GameApp::newGame() {
    enterState(GameState::Attract, StateEntry::ResetTimer);
    keyTimer = 0.0f;
    totalTime = 0.0f;

    // The state, timers, wave table and music are set even when there is no scene to fill.
    if (sceneCreated()) {
        enemies->spawnWave(0);
        satellites->place(0);
        asteroids->spawnBackdrop();
    }

    // Must come before buildWaveTable, which works out the counts and time limits from difficulty.
    difficulty = 1.0f;
    buildWaveTable();
    startMenuMusic();
    return S_OK;
}

// Turns down no device, behaviour or format the shell offers.
HRESULT GameApp::acceptDevice(const D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }

HRESULT GameApp::initDeviceResources() { return S_OK; }

// Resetting a Direct3D 8 device puts its states, lights and transforms back to their defaults, so
// all of them are set here together with the loads, not once at the start.
HRESULT GameApp::restoreDeviceResources() {
    if (device == nullptr) return S_OK;
    // Files several objects load (panels, markers, flares) are decoded once.
    const LoadPass pass;

    D3DMATERIAL8 material;
    material.Diffuse = D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 1.0f};
    material.Ambient = D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 1.0f};
    device->SetMaterial(&material);

    // Stage 0 multiplies the texture by the lit vertex colour: a texel of 0.8 under a light value
    // of 0.5 shows as 0.4.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);

    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);

    Mat44 identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);

    // Two white directional lights from in front, slightly above and below.
    const Vec3 lightVectors[2] = {{0.1f, 0.2f, -1.0f}, {-0.1f, -0.2f, -1.0f}};
    for (DWORD i = 0; i < 2; ++i) {
        D3DLIGHT8 light;
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
        // A directional light works by Direction alone; Direct3D ignores its Position and Range.
        // The first vector has length 1.025 and becomes about (0.098, 0.195, -0.976).
        D3DXVec3Normalize(&light.Direction, &lightVectors[i]);
        light.Position = lightVectors[i];
        light.Range = 1000.0f;
        device->SetLight(i, &light);
    }
    device->LightEnable(0, TRUE);
    device->LightEnable(1, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);

    // Each object is handed the device before its load call; keep that order within every pair.
    if (sceneCreated()) {
        asteroids->device = device;
        asteroids->loadMeshes();
        satellites->device = device;
        satellites->load("satellite.x");
        const float width = static_cast<float>(backBufferDesc.Width);
        const float height = static_cast<float>(backBufferDesc.Height);
        radar->device = device;
        radar->load(width, height);
        healthGauge->device = device;
        healthGauge->load(width, height);
        skybox->device = device;
        skybox->load("skybox.x");
        debris->device = device;
        debris->load("debris.x");
        cockpit->device = device;
        cockpit->load("cockpit.x");
        cockpit->loadLights();
        ship->device = device;
        ship->load("ship.x");
        enemies->device = device;
        enemies->load("marsship.x");
        enemies->flareMesh->device = device;
        enemies->flareMesh->load("flare2.x");
        enemies->targetMarkerMesh->device = device;
        enemies->targetMarkerMesh->load("targt.x");
        enemies->leadMarkerMesh->device = device;
        enemies->leadMarkerMesh->load("targ2.x");
        ship->loadReflection();
        ship->flareMesh->device = device;
        ship->flareMesh->load("flare.x");
        photoMesh->device = device;
        photoMesh->load("photo.x");
        stationMesh->device = device;
        stationMesh->load("station.x");
        shadeMesh->device = device;
        shadeMesh->load("black.x");
        menuShadeMesh->device = device;
        menuShadeMesh->load("black2.x");
        explosions->device = device;
        explosions->loadResources();
        lasers->device = device;
        lasers->loadResources();
        smoke->device = device;
        smoke->loadResources();
        messageBoard->device = device;
        messageBoard->load();
    }

    // Loaded outside the scene check, just as releaseDeviceResources releases it before its own
    // check, so the font does not depend on the world objects.
    bitmapFont.load(device);
    return S_OK;
}

HRESULT GameApp::frameRender() { return drawFrame(); }

HRESULT GameApp::releaseDeviceResources() {
    bitmapFont.release();
    if (!sceneCreated()) return S_OK;

    radar->release();
    healthGauge->release();
    skybox->release();
    cockpit->release();
    shadeMesh->release();
    menuShadeMesh->release();
    enemies->releaseResources();
    ship->releaseResources();
    photoMesh->release();
    stationMesh->release();
    asteroids->releaseMeshes();
    satellites->release();
    debris->release();
    smoke->releaseResources();
    explosions->releaseResources();
    lasers->releaseResources();
    messageBoard->release();
    return S_OK;
}

HRESULT GameApp::deleteDeviceResources() {
    // The mode in use now is the one the next start asks for. A windowed game reopens at the
    // size its window had, not at the desktop's size (which would open a desktop-sized window
    // that draws several times the pixels); the format stays the desktop's.
    D3DDISPLAYMODE mode;
    // Without a device, or when the query fails, preferredMode keeps its earlier value. In a
    // window of 800 x 600 on a 1920 x 1080 desktop the query gives 1920 x 1080, and the lines
    // below put 800 x 600 in its place.
    if (device != nullptr && SUCCEEDED(device->GetDisplayMode(&mode))) {
        if (windowed && backBufferDesc.Width > 0 && backBufferDesc.Height > 0) {
            mode.Width = backBufferDesc.Width;
            mode.Height = backBufferDesc.Height;
        }
        preferredMode = mode;
    }
    return S_OK;
}

HRESULT GameApp::shutdown() {
    // The cues are stopped while they still exist; deleteCues below frees them.
    stopCue(engineCue);
    stopCue(rumbleCue);
    stopCue(marsShipEngineCue);
    stopCue(menuLoop2Cue);
    releaseInput();
    deleteCues();
    releaseMusic();
    // Comes after the input and music releases, since COM interfaces must not be released once COM
    // is closed down.
    CoUninitialize();
    saveSettings();
    return S_OK;
}

LRESULT GameApp::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The next frame of play pauses while the window is away (game_app_flow.cpp).
    if (message == WM_ACTIVATEAPP) windowFocused = wParam != FALSE ? 1 : 0;
    // The shell still gets every message, WM_ACTIVATEAPP included, and its answer is the one
    // returned.
    return AppShell::handleMessage(hwnd, message, wParam, lParam);
}

}  // namespace zarnith
