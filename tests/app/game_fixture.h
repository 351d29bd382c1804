// A created game on the headless host, with cues that record what is done to them, for the
// tests of the flow, the menus and the world update.
#pragma once

#include "app/game_app.h"
#include "host/headless/headless_host.h"
#include "platform/random.h"
#include "shell/sound_cue.h"

#include <gtest/gtest.h>

namespace zarnith::test {

// One sound buffer that remembers its state and counts the calls made on it.
class FakeCueBuffer : public IDirectSoundBuffer {
public:
    HRESULT GetStatus(DWORD* status) override {
        *status = playing ? (DSBSTATUS_PLAYING | (looping ? DSBSTATUS_LOOPING : 0)) : 0;
        return S_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        playing = true;
        looping = (flags & DSBPLAY_LOOPING) != 0;
        ++plays;
        return S_OK;
    }
    HRESULT Stop() override {
        playing = false;
        ++stops;
        return S_OK;
    }
    HRESULT SetCurrentPosition(DWORD p) override {
        position = p;
        if (p == 0) ++rewinds;
        return S_OK;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        if (play != nullptr) *play = position;
        if (write != nullptr) *write = position;
        return S_OK;
    }
    HRESULT SetVolume(LONG v) override {
        volume = v;
        ++volumeSets;
        return S_OK;
    }
    HRESULT GetVolume(LONG* v) override {
        *v = volume;
        return S_OK;
    }
    HRESULT SetFrequency(DWORD f) override {
        frequency = f;
        ++frequencySets;
        return S_OK;
    }
    HRESULT GetFrequency(DWORD* f) override {
        *f = frequency;
        return S_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX*) override { return S_OK; }
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return E_FAIL; }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return S_OK; }
    HRESULT Restore() override { return S_OK; }

    void resetCounts() { plays = stops = rewinds = volumeSets = frequencySets = 0; }

    bool playing = false;
    bool looping = false;
    DWORD position = 0;
    LONG volume = 0;
    DWORD frequency = 22050;
    int plays = 0;
    int stops = 0;
    int rewinds = 0;
    int volumeSets = 0;
    int frequencySets = 0;
};

class GameFixture : public ::testing::Test {
public:
    // The length of every frame a test runs; public for the case tables that scale by it.
    static constexpr float Dt = 0.02f;

protected:
    void SetUp() override {
        host.install();
        Random::reset();
        app = std::make_unique<GameApp>();
        ASSERT_EQ(app->create(nullptr), S_OK);
        ASSERT_TRUE(app->sceneCreated());
        app->elapsedTime = Dt;
        // The first read acquires the mouse; later frames derive the controls.
        frame();
    }
    void TearDown() override {
        if (app != nullptr && app->window != nullptr) app->handleMessage(app->window, WM_CLOSE, 0, 0);
        app.reset();
        host.uninstall();
    }

    // Gives the game a cue on one recording buffer, in the member's slot; the game owns it.
    FakeCueBuffer* giveCue(SoundCue* GameApp::*slot) {
        auto* buffer = new FakeCueBuffer();
        IDirectSoundBuffer* buffers[1] = {buffer};
        delete (app.get()->*slot);
        app.get()->*slot = new SoundCue(buffers, 1024, 1, nullptr);
        buffer->resetCounts();
        return buffer;
    }

    HRESULT frame(float dt = Dt) {
        app->elapsedTime = dt;
        return app->frameUpdate();
    }
    // Frames until the state is reached, at most limit of them; answers whether it was.
    bool runUntil(GameState state, int limit, float dt = Dt) {
        for (int i = 0; i < limit; ++i) {
            if (app->gameState == state) return true;
            frame(dt);
        }
        return app->gameState == state;
    }
    // One frame with key held, then one with everything released.
    void tap(BYTE key, float dt = Dt) {
        input().press(key);
        frame(dt);
        input().releaseAll();
        frame(dt);
    }
    InputState& input() { return host.inputState(); }

    // Puts the game into the first frame of play of wave n.
    void startPlaying(uint32_t n = 1, float difficulty = 1.0f) {
        app->difficulty = difficulty;
        app->buildWaveTable();
        app->gameInProgress = 1;
        app->wave = n;
        app->lives = 3;
        app->gameState = GameState::WaveIntro;
        app->stateTimer = 5.5f;
        frame();
        ASSERT_EQ(app->gameState, GameState::Playing);
    }

    HeadlessHost host;
    std::unique_ptr<GameApp> app;
};

}  // namespace zarnith::test
