// The game: flow state, rules, settings and hall of fame, input, sound cues and music, and
// every world and presentation object. The shell drives it through its operation table.
#pragma once

#include "app/game_types.h"
#include "platform/key_bindings.h"
#include "platform/input_device.h"
#include "platform/music.h"
#include "platform/registry.h"
#include "render/bitmap_font.h"
#include "render/chase_camera.h"
#include "render/cockpit.h"
#include "render/health_gauge.h"
#include "render/mesh_object.h"
#include "render/message_board.h"
#include "render/radar.h"
#include "render/skybox.h"
#include "shell/app_shell.h"
#include "world/asteroid_field.h"
#include "world/debris_field.h"
#include "world/enemy_fleet.h"
#include "world/explosion_set.h"
#include "world/laser_bank.h"
#include "world/player_ship.h"
#include "world/radar_contacts.h"
#include "world/satellite_set.h"
#include "world/smoke_set.h"

#include <cstddef>
#include <memory>

namespace zarnith {

class SoundBank;
class SoundCue;

class GameApp : public AppShell {
public:
    // The window the settings ask for is never created smaller or larger than this.
    static constexpr UINT MinCreationSize = 320;
    static constexpr UINT MaxCreationSize = 16384;

    GameApp();
    ~GameApp() override;

    // The operation table entries the game supplies.
    HRESULT newGame() override;
    HRESULT acceptDevice(const D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override;
    HRESULT sceneInit() override;
    HRESULT initDeviceResources() override;
    HRESULT restoreDeviceResources() override;
    HRESULT frameUpdate() override;
    HRESULT frameRender() override;
    HRESULT releaseDeviceResources() override;
    HRESULT deleteDeviceResources() override;
    HRESULT shutdown() override;
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Settings and hall of fame (game_app_settings.cpp).
    void loadSettings();
    void saveSettings();
    // A DWORD value, or the default when it cannot be read.
    static void readRegistryDword(HKEY key, const char* name, DWORD* destination, DWORD fallback);
    // A string value into a buffer of size bytes (always terminated), or the default when
    // it cannot be read or does not fit.
    static void readRegistryString(HKEY key, const char* name, char* buffer, DWORD size, const char* fallback);
    static HRESULT writeRegistryDword(HKEY key, const char* name, DWORD value);
    static HRESULT writeRegistryString(HKEY key, const char* name, const char* text);
    // Enters score with initials into the hall of fame, below any equal score.
    void insertHighScore();
    // The typing of the initials in the EnterInitials state: letters, Backspace, Enter.
    // Reads stateTimer as it stands; the flow adds the frame time before calling it.
    void enterInitialsStep();

    // Input (game_app_input.cpp).
    HRESULT initInput(HWND window);
    void readControls();

    // Audio (game_app_audio.cpp).
    HRESULT initAudio(HWND window);
    // engine.wav's pitch at a ship speed: clamp(4000 - trunc(-44100 x speed), 4000, 44100) Hz.
    static DWORD engineFrequencyOf(float speed);
    // Plays menuloop.wav once through; skipped without the music objects.
    void startMenuMusic();

    // Game rules (game_app_world.cpp).
    // The eight waves from difficulty: counts and time limits.
    void buildWaveTable();
    // One step of every world object during play, a lost life and a cleared wave.
    void updateWorld();
    // The collision pass between ships, satellites, asteroids and bolts (game_app_collisions.cpp).
    void resolveCollisions();
    // Adds the points of a scoring hit to waveScore, base divided by the shots fired since
    // the last one (at least one) and scaled by difficulty; starts the count of shots
    // again. Answers the points added.
    int32_t awardPoints(uint32_t base);
    // The WaveSpec of wave n, wave 1 for a number below the table and wave 8 above it.
    const WaveSpec& waveSpecOf(uint32_t n) const;

    // Menus (game_app_menus.cpp).
    // The difficulty factor of a difficulty menu cursor; 1.0 for a cursor off the menu.
    static float difficultyOf(int32_t cursor);
    // "<", one character per step first..last ("?" at value, "=" elsewhere), ">" into out,
    // cut to size; answers out.
    static char* sliderText(char* out, size_t size, int32_t value, int32_t first, int32_t last);
    // Enter on MODE or DONE: recreates the device in mode optionsModeIndex when it differs
    // from the one in use. S_OK when nothing had to change; an exit-kind error otherwise.
    HRESULT applyDisplayMode();
    // Enter, Left and Right alike flip the on/off option of row; other rows stay.
    void toggleOptionRow(int32_t row);

    // Stops everything the music performance plays; skipped without music.
    void stopMusic();

    // Frame drawing (game_app_render.cpp).
    // The whole picture of gameState: depth clear, the lagging viewProjection, the screen of
    // the state. E_FAIL once quitRequested is set.
    HRESULT drawFrame();
    // The camera set-ups: each stores its projection (the screen camera excepted) and sets
    // the device's view and projection.
    void setTitleCamera();
    void setChaseView();
    void setCockpitView();
    // Orthographic, one unit per pixel, origin at the centre, y up; identity world and view.
    void setScreenCamera();
    // The text screens over the back buffer (text placed in pixels from the top left).
    void drawMenu(int32_t selected, int32_t left);
    void drawHighScores();
    void drawInitialsEntry();
    // The shade panel over the whole screen: 0 shadeMesh, 1 menuShadeMesh, else nothing.
    void drawScreenPanel(int32_t which);
    // The radar's dots for every live asteroid, satellite and enemy ship.
    void drawRadarContacts();

    // The letters that make the ship invulnerable, typed in order during play.
    static const char InvulnerabilityCode[8];
    static constexpr int32_t InvulnerabilityCodeLength = 7;
    // cheatProgress once the whole code is typed: the ship is invulnerable until the next game.
    static constexpr int32_t InvulnerableMark = 10;
    bool invulnerable() const { return cheatProgress == InvulnerableMark; }

    // How long a key waits before it is accepted again: KeyDelay in play and pause (keyTimer)
    // and for Escape in the main and difficulty menus, MenuKeyDelay for every other key of the
    // menus and screens (stateTimer).
    static constexpr float KeyDelay = 0.2f;
    static constexpr float MenuKeyDelay = 0.15f;
    // Nested re-entry runs stop at this depth.
    static constexpr int MaxReentryDepth = 8;

    // True once sceneInit has created every world object.
    bool sceneCreated() const { return stationMesh != nullptr; }

    // Rendering resources.
    BitmapFont bitmapFont;
    Mat44 projection;
    Mat44 viewProjection;
    Mat44 shipRotation;

    // Input.
    IDirectInput8* directInput = nullptr;
    IDirectInputDevice8* keyboardDevice = nullptr;
    IDirectInputDevice8* mouseDevice = nullptr;
    BYTE keyboardState[256] = {};
    KeyBindings keyBindings;  // the keys of the controls, from the settings
    float feltHealth = 1.0f;  // the ship's health the pad's rumble last answered
    static constexpr DWORD HurtRumbleMs = 200;
    static constexpr DWORD DestroyedRumbleMs = 700;
    Controls controls;
    DIMOUSESTATE2 mouseState;

    // Audio: the bank and one cue per sound file (each may be null).
    SoundBank* soundBank = nullptr;
    SoundCue* springCue = nullptr;
    SoundCue* engineCue = nullptr;
    SoundCue* marsShipEngineCue = nullptr;
    SoundCue* marsShipLaserCue = nullptr;
    SoundCue* engineStartCue = nullptr;
    SoundCue* rumbleCue = nullptr;
    SoundCue* explosion1Cue = nullptr;
    SoundCue* explosion2Cue = nullptr;
    SoundCue* laserCue = nullptr;
    SoundCue* dangerCue = nullptr;
    SoundCue* winCue = nullptr;
    SoundCue* loseCue = nullptr;
    SoundCue* hitCue = nullptr;
    SoundCue* menuLoop2Cue = nullptr;
    SoundCue* menuSelectCue = nullptr;
    SoundCue* menuBackCue = nullptr;
    SoundCue* stationOrderCue = nullptr;
    IDirectMusicLoader8* musicLoader = nullptr;
    IDirectMusicPerformance8* musicPerformance = nullptr;
    IDirectMusicSegment8* menuMusic = nullptr;

    // World and presentation objects, created by sceneInit and kept for the whole run.
    std::unique_ptr<ChaseCamera> camera;
    std::unique_ptr<Radar> radar;
    std::unique_ptr<HealthGauge> healthGauge;
    std::unique_ptr<Skybox> skybox;
    std::unique_ptr<Cockpit> cockpit;
    std::unique_ptr<DebrisField> debris;
    std::unique_ptr<AsteroidField> asteroids;
    std::unique_ptr<SatelliteSet> satellites;
    std::unique_ptr<PlayerShip> ship;
    std::unique_ptr<EnemyFleet> enemies;
    std::unique_ptr<MessageBoard> messageBoard;
    std::unique_ptr<MeshObject> shadeMesh;      // black.x, behind in-game overlays
    std::unique_ptr<MeshObject> menuShadeMesh;  // black2.x, behind menus and text screens
    std::unique_ptr<ExplosionSet> explosions;
    std::unique_ptr<LaserBank> lasers;
    std::unique_ptr<SmokeSet> smoke;
    std::unique_ptr<MeshObject> photoMesh;    // photo.x
    std::unique_ptr<MeshObject> stationMesh;  // station.x, the intermission scene

    // Settings and hall of fame.
    uint32_t sensitivity = 5;  // used in 0..10
    BYTE invertPitch = 1;
    BYTE headlightOn = 1;
    BYTE reflectionsOn = 1;
    BYTE zephyraOn = 1;
    HallOfFameEntry hallOfFame[HallOfFameSize];  // best first

    // Flow state.
    GameState gameState = GameState::Attract;
    float stateTimer = 0.0f;
    float keyTimer = 0.0f;
    float totalTime = 0.0f;
    const char* menuItems[MaxMenuItems] = {};
    int32_t menuItemCount = 0;
    int32_t menuCursor = 0;
    int32_t optionsCursor = 0;
    int32_t optionsModeIndex = 0;
    BYTE gameInProgress = 0;
    BYTE exitAfterCredits = 0;
    BYTE quitRequested = 0;
    // Whether the window has the player's focus (WM_ACTIVATEAPP); play pauses without it.
    BYTE windowFocused = 1;
    char initials[4] = {};
    uint32_t initialsLength = 0;

    // Game rules.
    uint32_t wave = 1;
    int32_t lives = 3;
    uint32_t score = 0;
    int32_t waveScore = 0;
    uint32_t shotsSinceScore = 0;
    float difficulty = 1.0f;
    WaveSpec waveTable[WaveCount];  // waves 1..8
    float waveTimeLeft = NoTimeLimit;
    BYTE asteroidLeft = 1;
    FailReason failReason = FailReason::SatelliteLost;
    int32_t cheatProgress = 0;
    uint32_t viewMode = 1;  // 1 cockpit view, 0 outside view
    float steerRate = 1.0f;

    // The options menu's two formatted items, rebuilt every frame.
    static constexpr size_t MenuTextSize = 80;
    char modeText[MenuTextSize] = {};
    char sensitivityText[MenuTextSize] = {};

    // How a state change starts the new state: its timer kept as it stands, set to 0, or set
    // to 0 around an at-once run of the new state's step (re-entry, so that a menu's texts
    // are in place for this frame's drawing).
    enum class StateEntry { KeepTimer, ResetTimer, Reenter };
    // The one way the flow changes state: gameState, then the timer as entry says. Answers
    // what a re-entry's step answered, S_OK otherwise.
    HRESULT enterState(GameState next, StateEntry entry);

protected:
    // Told of every state entered through enterState, re-entries of the same state
    // included, as it is entered (before its timer changes). The game itself ignores it; the
    // simulator reports transitions with it.
    virtual void stateEntered(GameState previous, GameState next) {
        (void)previous;
        (void)next;
    }

private:
    // The state steps of frameUpdate (game_app_flow.cpp, game_app_menus.cpp).
    HRESULT runState();
    // Re-entry into the state already set: its step runs at once in a nested frameUpdate,
    // between two resets of stateTimer.
    HRESULT reenter();
    void attractStep();
    HRESULT mainMenuStep();
    HRESULT difficultyMenuStep();
    HRESULT optionsMenuStep();
    void briefingStep();
    void waveIntroStep();
    void startWave();
    HRESULT playingStep();
    // What the pause key does in play: the play loops stop, menuback.wav, Paused.
    void enterPausedState();
    void typeCodeLetter();
    void steerShip();
    // A pad's rumble when the ship was hurt this frame (scaled by the damage) or destroyed.
    void feelDamage();
    void pausedStep();
    void lifeLostStep();
    void waveClearedStep();
    void intermissionStep();
    HRESULT hallOfFameStep();
    HRESULT creditsStep();
    // A game over or won: the hall of fame, through the initials when the score earns a row.
    void finishGame();
    // Stops engine, rumble, enemy engine and danger, as play is left.
    void stopPlayLoops();
    // Moves cursor by Down and Up over menuItemCount items; true when it moved.
    bool moveCursor(int32_t& cursor);
    // The mode list of the device in use, or null when the catalogue has none.
    const DeviceInfo* currentDeviceInfo() const;
    DeviceInfo* currentDeviceInfo();
    void buildOptionsItems();
    // Damage smoke and sparks for a ship at position with rotation, speed and health.
    void damageEffects(const Vec3& position, const Mat44& rotation, float speed, float health);

    int reentryDepth_ = 0;
    // The radar's contacts of the frame being drawn.
    RadarContact radarContacts_[MaxRadarContacts];

    HRESULT createWorldObjects();
    void loadDefaultSettings();
    void releaseInput();
    // Deletes the cues in their shutdown order, then the bank.
    void deleteCues();
    // Closes the performance down and releases the music objects.
    void releaseMusic();
};

}  // namespace zarnith
