/*
 * Fills the game's sound cue members from a table, sets up the DirectMusic menu tune, and tears
 * both down. A failure of the sound bank ends initAudio with an error, while a missing cue or tune
 * only leaves a null pointer, which the music code checks before use. The cue and music members
 * are shared with the state steps, which play and stop them. deleteCues and releaseMusic are
 * separate, so shutdown needs both.
 */
#include "app/game_app.h"

#include "platform/saturating_cast.h"
#include "shell/cue_controls.h"
#include "shell/sound_bank.h"

#include <new>

namespace zarnith {

namespace {

struct CueRow {
    const char* file;
    DWORD flags;
    SoundCue* GameApp::*cue;
};

// DirectSound refuses volume or frequency changes on a buffer created without the matching flag,
// so a cue that is faded or re-pitched must ask for it in its table row.
constexpr DWORD Volume = DSBCAPS_CTRLVOLUME;
constexpr DWORD VolumeAndFrequency = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
constexpr DWORD BuffersPerCue = 5;

// In creation order.
constexpr CueRow cueTable[] = {
    {"spring.wav", 0, &GameApp::springCue},
    {"engine.wav", VolumeAndFrequency, &GameApp::engineCue},
    {"marsshipengine.wav", VolumeAndFrequency, &GameApp::marsShipEngineCue},
    {"marsshiplaser.wav", 0, &GameApp::marsShipLaserCue},
    {"enginestart.wav", 0, &GameApp::engineStartCue},
    {"rumble.wav", Volume, &GameApp::rumbleCue},
    {"explosion1.wav", 0, &GameApp::explosion1Cue},
    {"explosion2.wav", 0, &GameApp::explosion2Cue},
    {"laser.wav", 0, &GameApp::laserCue},
    {"danger.wav", 0, &GameApp::dangerCue},
    {"win.wav", 0, &GameApp::winCue},
    {"lose.wav", 0, &GameApp::loseCue},
    {"hit.wav", 0, &GameApp::hitCue},
    {"menuloop2.wav", Volume, &GameApp::menuLoop2Cue},
    {"menuselect.wav", Volume, &GameApp::menuSelectCue},
    {"menuback.wav", Volume, &GameApp::menuBackCue},
    {"stationorder.wav", 0, &GameApp::stationOrderCue},
};

// The order in which shutdown deletes them.
constexpr SoundCue* GameApp::*cueDeleteOrder[] = {
    &GameApp::hitCue,         &GameApp::winCue,           &GameApp::loseCue,
    &GameApp::menuLoop2Cue,   &GameApp::springCue,        &GameApp::stationOrderCue,
    &GameApp::engineCue,      &GameApp::engineStartCue,   &GameApp::marsShipEngineCue,
    &GameApp::marsShipLaserCue, &GameApp::rumbleCue,      &GameApp::laserCue,
    &GameApp::explosion1Cue,  &GameApp::explosion2Cue,    &GameApp::dangerCue,
    &GameApp::menuSelectCue,  &GameApp::menuBackCue,
};
// A new cue needs a row in both tables. The counts catch a forgotten row, but not one member
// listed twice in place of another.
static_assert(sizeof cueTable / sizeof cueTable[0] == 17);
static_assert(sizeof cueDeleteOrder / sizeof cueDeleteOrder[0] == 17);

}  // namespace

HRESULT GameApp::initAudio(HWND target) {
    if (soundBank == nullptr) soundBank = new (std::nothrow) SoundBank();
    if (soundBank == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = soundBank->initialize(target, DSSCL_PRIORITY, 2, 22050, 16);
    if (FAILED(hr)) return hr;

    for (const CueRow& row : cueTable) {
        SoundCue*& cue = this->*row.cue;
        // createCue's result is not examined, so the pointer is cleared first and stays null if no
        // cue is set.
        cue = nullptr;
        soundBank->createCue(&cue, row.file, row.flags, GUID_NULL, BuffersPerCue);
    }

    // COM has to be initialised on this thread before the CoCreateInstance calls below.
    CoInitialize(nullptr);
    void* object = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                   IID_IDirectMusicLoader8, &object)))
        musicLoader = static_cast<IDirectMusicLoader8*>(object);
    object = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr,
                                   CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IDirectMusicPerformance8,
                                   &object)))
        musicPerformance = static_cast<IDirectMusicPerformance8*>(object);

    if (musicPerformance != nullptr)
        musicPerformance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_DYNAMIC_MONO, 64, DMUS_AUDIOF_ALL, nullptr);

    if (musicLoader != nullptr) {
        wchar_t path[MAX_PATH] = L"menuloop.wav";
        object = nullptr;
        if (SUCCEEDED(musicLoader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, path,
                                                      &object))) {
            menuMusic = static_cast<IDirectMusicSegment8*>(object);
        } else {
            // Without the tune every later music step is skipped.
            safeRelease(musicPerformance);
        }
    }

    // The segment's sound data must be in the performance before startMenuMusic plays it.
    if (musicPerformance != nullptr && menuMusic != nullptr) menuMusic->Download(musicPerformance);
    return S_OK;
}

// Maps speed to a playback rate of 4000 + 44100 * speed, held to 4000..44100. Speed 0.5 gives 4000
// + 22050 = 26050; speed 1 gives 48100 and is cut to 44100. The sum is 64-bit because subtracting
// a value near INT32_MIN would overflow 32 bits.
DWORD GameApp::engineFrequencyOf(float speed) {
    const int64_t frequency = 4000 - static_cast<int64_t>(truncToInt32(-44100.0f * speed));
    if (frequency < 4000) return 4000;
    if (frequency > 44100) return 44100;
    return static_cast<DWORD>(frequency);
}

void GameApp::startMenuMusic() {
    if (musicPerformance == nullptr || menuMusic == nullptr) return;
    musicPerformance->PlaySegmentEx(menuMusic, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr);
}

// Cues go before the bank that created them. Nulling each pointer makes a second call harmless and
// lets initAudio build a new bank.
void GameApp::deleteCues() {
    for (SoundCue* GameApp::*member : cueDeleteOrder) {
        delete (this->*member);
        this->*member = nullptr;
    }
    delete soundBank;
    soundBank = nullptr;
}

void GameApp::releaseMusic() {
    // DirectMusic requires CloseDown before the performance's last reference is released.
    if (musicPerformance != nullptr) musicPerformance->CloseDown();
    safeRelease(musicLoader);
    safeRelease(musicPerformance);
    safeRelease(menuMusic);
}

}  // namespace zarnith
