// The picture of every frame: which camera, which objects in which order with which blending
// and depth settings, and the 2D images, texts and HUD on top.
#include "app/game_app.h"

#include "platform/saturating_cast.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zarnith {

namespace {

constexpr float QuarterPi = 0.7853982f;
constexpr float ThirdPi = 1.0471976f;
constexpr float Pi = 3.1415927f;

// Each kind is a pair of blend factors. Overlay mixes by source alpha, Glow adds the source
// weighted by its own colour, Additive adds it weighted by its alpha, and Shade adds nothing but
// darkens what is already there by the source alpha.
enum class Blend { Opaque, Overlay, Glow, Additive, Shade };

void setBlend(IDirect3DDevice8* device, Blend blend) {
    // Opaque only switches blending off and leaves the last factors on the device. Every other
    // kind sets both factors again, so it does not depend on what was drawn before it.
    if (blend == Blend::Opaque) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        return;
    }
    DWORD source = D3DBLEND_SRCALPHA;
    DWORD destination = D3DBLEND_INVSRCALPHA;
    switch (blend) {
        case Blend::Glow: source = D3DBLEND_SRCCOLOR; destination = D3DBLEND_ONE; break;
        case Blend::Additive: destination = D3DBLEND_ONE; break;
        case Blend::Shade: source = D3DBLEND_ZERO; break;
        default: break;
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
}

// The fade of the timed pictures: up from 0 to 1, back down to 0 at 2, then gone. At
// exactly 2 the picture is black like its neighbours (a fade of 2 would flash it at full
// brightness for one frame).
float foldFade(float a) {
    // Written as a negated test so that NaN goes the same way as the negative values and gives 0.
    if (!(a >= 0.0f)) return 0.0f;
    if (a <= 1.0f) return a;
    if (a < 2.0f) return 2.0f - a;
    return 0.0f;
}

Mat44 identityMatrix() {
    Mat44 m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Compares the stored bits, not the values: a NaN matches itself, while 0.0 and -0.0 differ. The
// HUD uses it to recognise the exact NoTimeLimit marker.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// --- Cameras

void GameApp::setTitleCamera() {
    const float t = totalTime;
    // Three slow waves of different periods tumble the view. Each of x, y and z swings between -3
    // and 1, and the fixed w of 1 keeps the length at 1 or more, so the normalisation never meets
    // a zero quaternion.
    Quat q{-2.0f * std::cos(0.30120483f * t) - 1.0f, -2.0f * std::sin(0.08984726f * t) - 1.0f,
           2.0f * std::cos(0.06006006f * t) - 1.0f, 1.0f};
    D3DXQuaternionNormalize(&q, &q);
    Mat44 rotation;
    D3DXMatrixRotationQuaternion(&rotation, &q);
    const Vec3 forwardAxis{0.0f, 0.0f, 1.0f};
    const Vec3 upAxis{0.0f, 1.0f, 0.0f};
    Vec3 forward;
    Vec3 up;
    D3DXVec3TransformCoord(&forward, &forwardAxis, &rotation);
    D3DXVec3TransformCoord(&up, &upAxis, &rotation);
    // Eye and target carry the same 0.4 shift along the up axis, so the line of sight stays
    // parallel to forward: target minus eye is 0.7 times forward.
    const Vec3 eye{0.3f * forward.x + 0.4f * up.x, 0.3f * forward.y + 0.4f * up.y, 0.3f * forward.z + 0.4f * up.z};
    const Vec3 at{forward.x + 0.4f * up.x, forward.y + 0.4f * up.y, forward.z + 0.4f * up.z};
    Mat44 view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    const float aspect = static_cast<float>(backBufferDesc.Width) / static_cast<float>(backBufferDesc.Height);
    // The member is set even without a device. The next drawFrame multiplies it into
    // viewProjection, so this is more than a value for the device.
    D3DXMatrixPerspectiveFovLH(&projection, QuarterPi, aspect, 0.1f, 512.0f);
    if (device == nullptr) return;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
}

void GameApp::setChaseView() {
    const float aspect = static_cast<float>(backBufferDesc.Width) / static_cast<float>(backBufferDesc.Height);
    // The near plane is 1.0 here against 0.1 for the title camera. As there, the projection is
    // stored before the null checks.
    D3DXMatrixPerspectiveFovLH(&projection, QuarterPi, aspect, 1.0f, 512.0f);
    if (device == nullptr || camera == nullptr) return;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    const Mat44 view = camera->viewMatrix();
    device->SetTransform(D3DTS_VIEW, &view);
}

void GameApp::setCockpitView() {
    const float aspect = static_cast<float>(backBufferDesc.Width) / static_cast<float>(backBufferDesc.Height);
    D3DXMatrixPerspectiveFovLH(&projection, QuarterPi, aspect, 1.0f, 512.0f);
    // shipRotation has to match the ship's present orientation by now; playScene rebuilds it
    // before it calls this.
    if (device == nullptr || camera == nullptr || ship == nullptr) return;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // From the ship's own position, not the bobbing eye the cockpit model uses.
    const Mat44 view = camera->computeCockpitView(ship->getPosition(), shipRotation);
    device->SetTransform(D3DTS_VIEW, &view);
}

void GameApp::setScreenCamera() {
    if (device == nullptr) return;
    Mat44 screen;
    // One unit is one pixel, with the origin in the middle and y upwards: at 640 x 480, x runs
    // from -320 to 320 and y from -240 to 240. The matrix stays local because the projection
    // member must keep the scene's perspective for the next frame's viewProjection.
    D3DXMatrixOrthoLH(&screen, static_cast<float>(backBufferDesc.Width), static_cast<float>(backBufferDesc.Height),
                      -100.0f, 100.0f);
    const Mat44 identity = identityMatrix();
    device->SetTransform(D3DTS_PROJECTION, &screen);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
}

// --- Text screens

void GameApp::drawMenu(int32_t selected, int32_t left) {
    // Never more items than the table holds.
    const int32_t count = menuItemCount < 0 ? 0 : (menuItemCount > MaxMenuItems ? MaxMenuItems : menuItemCount);
    // Centres the block of rows, 30 pixels each. Five items on a height of 480 take 150, so the
    // first row is at (480 - 150) / 2 = 165.
    const uint32_t top = (backBufferDesc.Height - static_cast<uint32_t>(count) * 30u) >> 1;
    // A cursor outside the list marks the first item instead. With no items the loop below does
    // not run at all.
    if (selected < 0 || selected > count - 1) selected = 0;
    for (int32_t i = 0; i < count; ++i) {
        const float y = static_cast<float>(top + static_cast<uint32_t>(i) * 30u);
        if (i == selected) {
            // The lower-case cells of the font give the selected entry its look.
            char lowered[BitmapFont::TextBufferSize];
            // The copy goes into a local buffer, so the menu's own text keeps its capitals for the
            // frames in which it is not selected.
            bitmapFont.drawString(BitmapFont::lowercaseCopy(lowered, menuItems[i]), static_cast<float>(left), y);
        } else {
            bitmapFont.drawString(menuItems[i], static_cast<float>(left), y);
        }
    }
}

void GameApp::drawHighScores() {
    const float left = static_cast<float>(backBufferDesc.Width) * 0.5f - 260.0f;
    // 144 is six rows of 24 pixels. At 640 x 480 the first row is at y 168, the initials start at
    // x 60 and the scores at x 320.
    const float top = (static_cast<float>(backBufferDesc.Height) - 144.0f) * 0.5f;
    for (int i = 0; i < HallOfFameSize; ++i) {
        const float y = top + static_cast<float>(i * 24);
        // The initials are read as at most three characters even if a row lost its zero.
        char name[sizeof hallOfFame[i].initials];
        std::memcpy(name, hallOfFame[i].initials, sizeof name);
        name[sizeof name - 1] = '\0';
        bitmapFont.drawString(name, left, y);
        char scoreText[BitmapFont::TextBufferSize];
        // Padded on the left to eight characters, so the last digits of all rows with up to eight
        // digits line up.
        std::snprintf(scoreText, sizeof scoreText, "%8u", static_cast<unsigned>(hallOfFame[i].score));
        bitmapFont.drawString(scoreText, left + 260.0f, y);
    }
}

void GameApp::drawInitialsEntry() {
    const float left = static_cast<float>(backBufferDesc.Width) * 0.5f - 260.0f;
    const float middle = static_cast<float>(backBufferDesc.Height) * 0.5f;
    bitmapFont.drawString("congratulations", left, middle - 64.0f);
    bitmapFont.drawString("TYPE YOUR INITIALS", left, middle - 32.0f);

    char line[8] = {};
    // At most three letters are taken, whatever the length says, so the cursor and the closing
    // zero land at index 4 or below and fit in the line.
    const uint32_t length = initialsLength < 3 ? initialsLength : 3;
    uint32_t n = 0;
    for (; n < length && initials[n] != '\0'; ++n) line[n] = initials[n];
    // The cursor blinks once a second, visible in the first half.
    const float halfSeconds = stateTimer * 2.0f;
    // An even count of half seconds shows the cursor: 0.7 s gives 1 and hides it, 1.2 s gives 2
    // and shows it. A NaN or huge timer skips the cast, which would be undefined for it, and shows
    // the cursor. Typing a letter sets stateTimer to 0, so the cursor reappears at once.
    const bool visible = !(std::fabs(halfSeconds) < 4.0e18f) || (static_cast<int64_t>(halfSeconds) % 2 == 0);
    line[n] = visible ? '|' : ' ';
    line[n + 1] = '\0';
    bitmapFont.drawString(line, left, middle + 32.0f);
}

void GameApp::drawScreenPanel(int32_t which) {
    // 0 picks the panel laid over the scene by overlays, 1 the one behind the menus; any other
    // number draws nothing.
    MeshObject* panel = which == 0 ? shadeMesh.get() : (which == 1 ? menuShadeMesh.get() : nullptr);
    if (panel == nullptr || device == nullptr) return;
    Mat44 world;
    // Scaled to the back buffer, a mesh one unit wide and high covers the screen exactly, provided
    // setScreenCamera has been called. The scale is not taken back here.
    D3DXMatrixScaling(&world, static_cast<float>(backBufferDesc.Width), static_cast<float>(backBufferDesc.Height),
                      1.0f);
    device->SetTransform(D3DTS_WORLD, &world);
    panel->draw();
}

void GameApp::drawRadarContacts() {
    if (!sceneCreated()) return;
    // The contacts are gathered afresh on each call into a member buffer, limited to
    // MaxRadarContacts. The count returned tells the radar how much of the buffer belongs to this
    // frame.
    const size_t count = gatherRadarContacts(*asteroids, *satellites, *enemies, radarContacts_, MaxRadarContacts);
    radar->drawContacts(radarContacts_, count, ship->getPosition(), shipRotation,
                        static_cast<float>(backBufferDesc.Width), static_cast<float>(backBufferDesc.Height));
}

// --- The frame

namespace {

// The screens of one frame; everything they read is the game's.
class FrameScreens {
public:
    // Built anew for each frame, so a changed back buffer size is picked up by the next one. The
    // device pointer is copied without a check: drawFrame has already returned if it is null.
    explicit FrameScreens(GameApp& game)
        : app(game),
          device(game.device),
          width(static_cast<float>(game.backBufferDesc.Width)),
          height(static_cast<float>(game.backBufferDesc.Height)),
          halfWidth(width * 0.5f),
          halfHeight(height * 0.5f) {}

    void draw() {
        // Each screen sets its own cameras and blending and starts from the states that drawFrame
        // has just reset.
        switch (app.gameState) {
            case GameState::Attract: titleFlight(); break;
            case GameState::MainMenu:
            case GameState::DifficultyMenu:
            case GameState::OptionsMenu: menuScreen(); break;
            case GameState::EnterInitials:
            case GameState::HallOfFameScreen: hallOfFameScreen(); break;
            case GameState::CreditsScreen:
                pictureScreen(MessageBoard::CreditsImage);
                break;
            case GameState::Briefing:
                pictureScreen(MessageBoard::BriefingImage);
                break;
            case GameState::WaveIntro: waveIntro(); break;
            case GameState::Playing:
            case GameState::Paused:
            case GameState::LifeLost:
            case GameState::WaveCleared:
                // The order matters: the scene lies at the bottom, then the HUD, then the
                // darkening panel. In Paused the HUD is therefore dimmed with the scene; after a
                // lost life or a cleared wave it is not drawn at all.
                playScene();
                if (app.gameState == GameState::Playing || app.gameState == GameState::Paused) hud();
                overlays();
                break;
            case GameState::Intermission: intermission(); break;
            default: break;
        }
    }

private:
    void image(int number, float x, float y, float w, float h, float fade = 1.0f) {
        app.messageBoard->drawImage(number, x, y, w, h, fade);
    }

    // Every screen that shows the ship calls this first, because the drawing calls read the matrix
    // from the game object and not the orientation itself.
    void rebuildShipRotation() {
        const Quat orientation = app.ship->getOrientation();
        D3DXMatrixRotationQuaternion(&app.shipRotation, &orientation);
    }

    void menuBackground() {
        app.setTitleCamera();
        // The sky is drawn under the perspective camera and the panel under the flat one, so the
        // camera has to change between them. Overlay blending stays on for the images and texts
        // that follow.
        app.skybox->draw(0.0f, 0.0f, 0.0f);
        app.setScreenCamera();
        setBlend(device, Blend::Overlay);
        app.drawScreenPanel(1);
    }

    void menuScreen() {
        menuBackground();
        // Image positions count from the middle of the screen: at a height of 480 the first image
        // is at y 200 and the second at y -216.
        image(MessageBoard::TitleImage, 0.0f, halfHeight - 40.0f, 512.0f, 64.0f);
        image(MessageBoard::GameTitleImage, 0.0f, 24.0f - halfHeight, 512.0f, 32.0f);
        if (app.gameState == GameState::OptionsMenu)
            image(MessageBoard::OptionsImage, 0.0f, halfHeight - 80.0f, 256.0f, 32.0f);
        // The menus' left edges count from the integer half of the width.
        const int32_t half = static_cast<int32_t>(app.backBufferDesc.Width >> 1);
        switch (app.gameState) {
            // Text positions count from the edge instead, so the offset is taken from half the
            // width: at 640 the main menu starts at 320 - 170 = 150.
            case GameState::MainMenu: app.drawMenu(app.menuCursor, half - 170); break;
            case GameState::DifficultyMenu: app.drawMenu(app.menuCursor, half - 140); break;
            default: app.drawMenu(app.optionsCursor, half - 260); break;
        }
    }

    void hallOfFameScreen() {
        menuBackground();
        if (app.gameState == GameState::EnterInitials)
            app.drawInitialsEntry();
        else
            app.drawHighScores();
        image(MessageBoard::TitleImage, 0.0f, halfHeight - 40.0f, 512.0f, 64.0f);
        image(MessageBoard::HallOfFameImage, 0.0f, halfHeight - 80.0f, 256.0f, 32.0f);
    }

    // The same 640 x 480 units at every resolution.
    void pictureScreen(int number) {
        menuBackground();
        image(number, 0.0f, 0.0f, 640.0f, 480.0f);
    }

    void blackScreen() {
        // The start of the frame clears only the depth buffer, and this screen has no sky behind
        // its images. Without this clear the colours of an earlier picture would stay behind them.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        app.setScreenCamera();
        setBlend(device, Blend::Overlay);
    }

    void waveIntro() {
        blackScreen();
        // The fade starts at 1 s, is full at 2.5 s and is back at 0 at 4 s. At 3.25 s the argument
        // is 1.5, which folds to 0.5.
        const float fade = foldFade((app.stateTimer - 1.0f) * 0.6666667f);
        // The wave pictures are numbered in a row, so wave 3 gives Wave1Image + 2. Outside 1 to 8
        // the picture is left out rather than taken from a neighbouring number; the lives below
        // follow the same rule with 0 to 3.
        if (app.wave >= 1 && app.wave <= 8)
            image(MessageBoard::Wave1Image - 1 + static_cast<int>(app.wave), 0.0f, 8.0f, 256.0f, 32.0f, fade);
        if (app.lives >= 0 && app.lives <= 3)
            image(MessageBoard::Lives0Image + app.lives, 0.0f, -8.0f, 128.0f, 16.0f, fade);
    }

    void perspective(float fov, float nearPlane) {
        // Fills the game's projection only; the caller hands it to the device itself. The far
        // plane is 512 as for the other perspective cameras.
        D3DXMatrixPerspectiveFovLH(&app.projection, fov, width / height, nearPlane, 512.0f);
    }

    void titleFlight() {
        const float t = app.stateTimer;
        rebuildShipRotation();
        // The height of the point looked at. It is 5 during the first 20 seconds, then a cosine
        // eases it down: about 2.5 at 25 s and 0 by 30 s, where the view is level along -z.
        float lookUp = 0.0f;
        if (t < 20.0f)
            lookUp = 5.0f;
        else if (t > 20.0f && t < 30.0f)
            lookUp = 2.5f * (1.0f + std::cos((t - 20.0f) * 0.1f * Pi));
        const Vec3 eye{0.0f, 0.0f, 0.5f};
        const Vec3 target{0.0f, lookUp, -1.0f};
        const Vec3 up{0.0f, 1.0f, 0.0f};
        Mat44 view;
        D3DXMatrixLookAtLH(&view, &eye, &target, &up);
        perspective(QuarterPi, 1.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &app.projection);
        // The sky is drawn while depth writing is still off from drawFrame, so it leaves no depth
        // behind and the objects drawn later cover it.
        app.skybox->draw(eye.x, eye.y, eye.z);

        const Mat44 identity = identityMatrix();
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        // Its own product, not the lagging viewProjection.
        Mat44 viewProj;
        // The lagging matrix is built from the camera object, which this screen does not use. The
        // product must come from the fixed eye and target above.
        D3DXMatrixMultiply(&viewProj, &view, &app.projection);
        app.asteroids->draw(viewProj);
        app.ship->draw(view, app.projection, app.shipRotation, app.reflectionsOn != 0);

        setBlend(device, Blend::Glow);
        // Explosions and lasers are still tested against the solid objects but write no depth, so
        // one glowing surface cannot cut a hole in another behind it.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        app.explosions->draw(viewProj, app.shipRotation);
        app.lasers->draw(viewProj, app.shipRotation);

        app.setScreenCamera();
        setBlend(device, Blend::Overlay);
        // The two pictures have separate time windows, with a gap from 20 to 25 seconds in which
        // neither is shown.
        if (t > 5.0f && t < 20.0f) image(MessageBoard::GameTitleImage, 0.0f, 0.0f, 512.0f, 32.0f);
        if (t > 25.0f && t < 40.0f) image(MessageBoard::TitleImage, 0.0f, 0.0f, 512.0f, 64.0f);
    }

    void intermission() {
        const float t = app.stateTimer;
        rebuildShipRotation();
        // For the first five seconds there is only the title on black, with the same fade as
        // waveIntro. The flight past the station starts after that.
        if (t < 5.0f) {
            blackScreen();
            image(MessageBoard::IntermissionImage, 0.0f, 0.0f, 256.0f, 32.0f, foldFade((t - 1.0f) * 0.6666667f));
            return;
        }
        // Runs from 0 at 5 s to 1 at 25 s and slides the eye along a straight line. At 15 s both
        // weights are 0.5 and the eye is at (-1.8, 0.25, 0.05). A later time carries it further
        // along the same line.
        const float s = (t - 5.0f) * 0.05f;
        const float r = 1.0f - s;
        const Vec3 eye{r * -2.1f + s * -1.5f, r * 0.2f + s * 0.3f, r * 2.7f + s * -2.6f};
        const Vec3 shipPosition = app.ship->getPosition();
        const Vec3 up{0.0f, 1.0f, 0.0f};
        Mat44 view;
        // Only the eye follows the line; the view keeps turning towards the ship's present
        // position.
        D3DXMatrixLookAtLH(&view, &eye, &shipPosition, &up);
        // A much nearer near plane than elsewhere, 0.01, and a wider angle, so surfaces very close
        // to the eye are not cut away.
        perspective(ThirdPi, 0.01f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &app.projection);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        app.skybox->draw(eye.x, eye.y, eye.z);
        const Mat44 identity = identityMatrix();
        // The station mesh is drawn with the device's world matrix, so the matrix is set to
        // identity before the call.
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        app.stationMesh->draw();
        app.ship->draw(view, app.projection, app.shipRotation, app.reflectionsOn != 0);
    }

    // True only when the life was lost with the ship itself. It forces the outside view, hides the
    // ship and lets the photograph fly.
    bool wreck() const { return app.gameState == GameState::LifeLost && app.failReason == FailReason::ShipDestroyed; }

    void playScene() {
        // The rotation comes first, since the chase camera's update takes it, and that update
        // comes before the view is set, since setChaseView reads the camera's matrix.
        rebuildShipRotation();
        const Vec3 shipPosition = app.ship->getPosition();
        // While paused the chase camera stands still.
        if (app.gameState != GameState::Paused) app.camera->update(shipPosition, app.shipRotation);

        // A wreck is shown from outside even if the player was flying in the cockpit view.
        const bool outside = app.viewMode == 0 || wreck();
        if (outside) {
            app.setChaseView();
            const Vec3 eye = app.camera->eyePosition();
            app.skybox->draw(eye.x, eye.y, eye.z);
        } else {
            app.setCockpitView();
            app.skybox->draw(shipPosition.x, shipPosition.y, shipPosition.z);
        }

        // Solid objects write depth and are lit. They come before all blended effects, which need
        // both the finished colours beneath them and the depth to be hidden by.
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        // A reference to the matrix formed in drawFrame. The view set-up above changes projection
        // but not this product, so the whole scene uses one and the same matrix. The ship below
        // gets the camera's present view instead.
        const Mat44& viewProj = app.viewProjection;
        app.debris->draw(viewProj);
        app.asteroids->draw(viewProj);
        app.satellites->draw(viewProj);
        app.enemies->draw(viewProj);
        if (app.viewMode == 0 && !wreck())
            app.ship->draw(app.camera->viewMatrix(), app.projection, app.shipRotation, app.reflectionsOn != 0);
        if (wreck() && app.zephyraOn) photograph(shipPosition);

        setBlend(device, Blend::Glow);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        app.explosions->draw(viewProj, app.shipRotation);
        app.lasers->draw(viewProj, app.shipRotation);
        // Smoke is weighted by its alpha, unlike the glow before it, and the factors must be
        // changed before it is drawn.
        setBlend(device, Blend::Additive);
        app.smoke->draw(viewProj, app.shipRotation);
        // From here the depth test passes everywhere, so target markers can appear in front of
        // nearer objects.
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);

        if (!outside) {
            const float speed = app.ship->speed;
            app.asteroids->drawTargetMarkers(viewProj, shipPosition, app.shipRotation, speed);
            app.enemies->drawTargetMarkers(viewProj, shipPosition, app.shipRotation, speed);
            // The cockpit model is solid again, so blending, lighting and depth writing all go
            // back to the settings of the solid objects.
            setBlend(device, Blend::Opaque);
            device->SetRenderState(D3DRS_LIGHTING, TRUE);
            device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            app.cockpit->draw(app.ship->getEyePosition(), app.shipRotation, app.ship->health, speed, app.wave > 4,
                              app.zephyraOn != 0);
        }
    }

    // The photograph flies from the wreck to just in front of the camera over six seconds,
    // spinning about the vertical axis.
    void photograph(const Vec3& shipPosition) {
        const float t = app.stateTimer;
        // The two weights add up to 1. Both matrices are pure translations, so the blend is one as
        // well, with only the position moving: at 3 s it is halfway between ship and camera.
        const float k = t / 6.0f;
        const float rest = (6.0f - t) / 6.0f;
        const Vec3 eye = app.camera->eyePosition();
        Mat44 toEye;
        Mat44 toShip;
        D3DXMatrixTranslation(&toEye, eye.x + 0.02f, eye.y + 0.1f, eye.z + 0.03f);
        D3DXMatrixTranslation(&toShip, shipPosition.x, shipPosition.y, shipPosition.z);
        Mat44 blend;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) blend.m[r][c] = k * toEye.m[r][c] + rest * toShip.m[r][c];
        const Vec3 axis{0.0f, 1.0f, 0.0f};
        Mat44 spin;
        // Four radians a second make about 3.8 turns in the six seconds.
        D3DXMatrixRotationAxis(&spin, &axis, 4.0f * t);
        Mat44 world;
        // The spin is the first factor, so the picture turns about its own middle and is moved
        // afterwards. The other order would swing it around the world's axis.
        D3DXMatrixMultiply(&world, &spin, &blend);
        device->SetTransform(D3DTS_WORLD, &world);
        app.photoMesh->draw();
    }

    // A read-out in the bitmap font, with stage 0's alpha put back for the images after it.
    void readOut(const char* text, float x, float y) {
        // The font's states are set before the colour and the drawing. The texture is released
        // afterwards, and the alpha stage goes back to the values drawFrame starts with.
        app.bitmapFont.prepareTextStates();
        device->SetRenderState(D3DRS_TEXTUREFACTOR, BitmapFont::TextColour);
        app.bitmapFont.drawText(text, x, y);
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    }

    void hud() {
        app.setScreenCamera();
        // The cockpit view leaves lighting on and blending off, and the depth test is not certain
        // either, so the HUD sets all of them itself.
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        setBlend(device, Blend::Overlay);
        app.radar->drawDisc();
        app.healthGauge->draw();
        if (app.lives >= 0 && app.lives <= 3)
            image(MessageBoard::Lives0Image + app.lives, 72.0f - halfWidth, halfHeight - 12.0f, 128.0f, 16.0f);
        image(MessageBoard::ScoreImage, halfWidth - 36.0f, 40.0f - halfHeight, 128.0f, 16.0f);

        char text[BitmapFont::TextBufferSize];
        // The banked and the running score as one signed 32-bit sum.
        const int32_t total = static_cast<int32_t>(app.score + static_cast<uint32_t>(app.waveScore));
        std::snprintf(text, sizeof text, "%08d", total);
        readOut(text, width - 248.0f, height - 38.0f);

        // Waves without a limit carry a marker instead of a time, and then neither label nor clock
        // is drawn.
        if (!sameBits(app.waveTimeLeft, NoTimeLimit)) {
            image(MessageBoard::TimeRemainingImage, 78.0f - halfWidth, 40.0f - halfHeight, 256.0f, 16.0f);
            // 125.7 seconds gives 2 minutes and 125 % 60 = 5 seconds, shown as 2:05. The factor
            // lies slightly above 1/60, so that a full 60 seconds counts as one minute.
            const int32_t minutes = truncToInt32(app.waveTimeLeft * 0.016666668f);
            const int32_t seconds = truncToInt32(app.waveTimeLeft) % 60;
            std::snprintf(text, sizeof text, "%d:%02d", minutes, seconds);
            readOut(text, 6.0f, height - 38.0f);
        }
        if (app.invulnerable()) image(MessageBoard::InvulnerableImage, 0.0f, 20.0f - halfHeight, 256.0f, 32.0f);
        // Only the destination factor changes. With the source alpha from Overlay this gives the
        // Additive pair, so the contacts brighten the disc under them.
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        app.drawRadarContacts();
    }

    void overlays() {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // The same pair as Blend::Shade: the panel's own colour is dropped and a panel alpha of
        // 0.5 would leave half of the scene's brightness.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        if (app.gameState == GameState::Playing) return;

        // The scene darkened by the panel's alpha, then the message over it. The panel covers
        // the whole screen whatever depth the scene left: the cockpit puts the depth test back
        // to less-or-equal after writing its own depths nearer than the panel, which would
        // otherwise hide the panel wherever the cockpit and its glass are.
        app.setScreenCamera();
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        app.drawScreenPanel(0);
        // Back to the Overlay pair. With the source factor still at zero the message would only
        // darken the screen and show no colours.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        switch (app.gameState) {
            case GameState::Paused:
                image(MessageBoard::PausedImage, 0.0f, 0.0f, 256.0f, 32.0f);
                break;
            case GameState::WaveCleared:
                image(MessageBoard::WaveClearedImage, 0.0f, 0.0f, 256.0f, 32.0f);
                // An exact comparison: the slightest damage loses the picture.
                if (app.ship->health == 1.0f) image(MessageBoard::NoDamageImage, 0.0f, -16.0f, 256.0f, 16.0f);
                break;
            default: {
                int message = MessageBoard::WaveFailedImage;
                // Only LifeLost gets here, as draw() calls this for four states and the other
                // three are dealt with above. Running out of lives goes before the reason for the
                // loss, so the last ship shows the game over picture and not the lost ship one.
                if (app.lives < 0)
                    message = MessageBoard::GameOverImage;
                else if (app.failReason == FailReason::ShipDestroyed)
                    message = MessageBoard::ShipLostImage;
                image(message, 0.0f, 0.0f, 256.0f, 32.0f);
                break;
            }
        }
    }

    GameApp& app;
    IDirect3DDevice8* device;
    const float width;
    const float height;
    const float halfWidth;
    const float halfHeight;
};

}  // namespace

HRESULT GameApp::drawFrame() {
    // Once the player has quit, the frame reports failure and the shell closes the window.
    auto result = [this] { return quitRequested ? E_FAIL : S_OK; };
    if (device == nullptr) return result();

    // Depth only; the colours are left for the screens to paint over or clear.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Formed before this frame's camera set-up: the view and projection of the last frame.
    if (camera != nullptr) {
        const Mat44 view = camera->viewMatrix();
        // Without a camera the old product is kept.
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
    }
    // A scene that did not begin must not be ended, so this leaves before EndScene.
    if (FAILED(device->BeginScene())) return result();

    // The screens leave their last states on the device, such as a depth test that always passes.
    // This sets the common start again each frame: unlit, opaque, depth tested but not written,
    // which the skies rely on.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);

    // Without the scene's objects there is nothing to draw beyond the cleared frame.
    if (sceneCreated()) FrameScreens(*this).draw();

    device->EndScene();
    return result();
}

}  // namespace zarnith
