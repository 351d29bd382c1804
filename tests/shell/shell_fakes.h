// Fakes of the host services the shell runs on: a window system with a scripted message
// source and a hand-driven clock, a display system with chosen adapters, modes, caps and
// failures, a device that records what it is asked, and sound buffers with visible state.
#pragma once

#include "platform/host.h"
#include "shell/app_shell.h"

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zarnith::fakes {

// One ordered record of what the shell, the fakes and the game hooks did.
std::vector<std::string>& events();
// Index of the first event equal to name at or after from; -1 when there is none.
int eventIndex(const std::string& name, size_t from = 0);
int eventCount(const std::string& name);
// The event TestShell logs for a message it handles.
std::string messageEvent(UINT message);

class FakeWindowSystem : public WindowSystem {
public:
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };
    struct Scripted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    HWND createWindow(const char* title, DWORD style, int clientWidth, int clientHeight) override;
    void destroyWindow(HWND window) override;
    void setStyle(HWND window, DWORD style) override;
    void setMinimumSize(HWND window, int clientWidth, int clientHeight) override;
    RECT windowRect(HWND window) override;
    RECT clientRect(HWND window) override;
    void setWindowRect(HWND window, const RECT& screenRect) override;
    void clipCursor(const RECT* rect) override;
    void showCursor(bool visible) override;
    int messageBox(HWND window, const char* text, const char* caption, UINT type) override;
    void pumpEvents(bool wait) override;
    bool performanceCounter(int64_t* count) override;
    bool performanceFrequency(int64_t* frequency) override;
    DWORD milliseconds() override;
    void sleep(DWORD milliseconds) override;

    // The window's client area on the screen.
    HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
    bool exists = false;
    bool failCreate = false;
    std::string title;
    DWORD style = 0;
    POINT minimumSize;
    RECT screen{100, 50, 100, 50};

    int clipCalls = 0;
    bool clipped = false;
    RECT clipRect;
    bool cursorVisible = true;
    std::vector<Box> boxes;

    // One scripted message is posted to the window per pump.
    std::deque<Scripted> script;
    int pumps = 0;
    // A loop that never ends gets a quit message with this code after this many pumps.
    static constexpr int RunawayPumps = 100000;
    static constexpr int RunawayExitCode = 77;

    // Every reading first advances the counter by the step.
    int64_t counter = 1000;
    int64_t counterStep = 0;
    int64_t frequency = 1000;
    bool frequencyWorks = true;
    int frequencyQueries = 0;
    DWORD millisecondClock = 0;
    DWORD slept = 0;
    int sleeps = 0;
};

// What a fake device did, kept apart from the device so that it outlives it.
struct DeviceRecord {
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    DWORD behavior = 0;
    HWND focusWindow = nullptr;
    D3DPRESENT_PARAMETERS created;
    D3DPRESENT_PARAMETERS current;
    std::vector<D3DPRESENT_PARAMETERS> resets;
    bool alive = true;
    int presents = 0;
    int cooperativeTests = 0;
    HRESULT cooperative = S_OK;
    // Answers of TestCooperativeLevel before the steady one above.
    std::deque<HRESULT> cooperativeScript;
    HRESULT resetResult = S_OK;
};

struct FakeDeviceType {
    bool present = true;
    D3DCAPS8 caps;
    // Display formats CheckDeviceType accepts.
    std::set<uint32_t> formats;
    // Depth formats CheckDeviceFormat accepts, and those that then fail the match test.
    std::set<uint32_t> depthFormats;
    std::set<uint32_t> depthMismatch;
    HRESULT createResult = S_OK;
};

struct FakeAdapter {
    D3DDISPLAYMODE desktop{1280, 720, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes;
    // HAL, REF.
    FakeDeviceType types[2];
};

D3DCAPS8 halCaps();
D3DCAPS8 refCaps();
// A typical adapter: desktop 1280 x 720 in X8R8G8B8, 640 x 480, 800 x 600 and 1024 x 768
// in X8R8G8B8 and R5G6B5; HAL and REF accept both formats and D16.
FakeAdapter typicalAdapter();

class FakeDirect3D : public IDirect3D8 {
public:
    UINT GetAdapterCount() override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

    std::vector<FakeAdapter> adapters{typicalAdapter()};
    std::vector<std::shared_ptr<DeviceRecord>> devices;
    // Depth candidates asked of CheckDeviceFormat, in order.
    std::vector<uint32_t> depthQueries;

private:
    FakeDeviceType* deviceType(UINT adapter, D3DDEVTYPE type);
};

struct BufferRecord {
    bool alive = true;
    DWORD status = 0;
    HRESULT statusResult = S_OK;
    DWORD position = 0;
    int plays = 0;
    DWORD lastPlayFlags = 0;
    DWORD lastPriority = 0;
    int stops = 0;
    int locks = 0;
    int unlocks = 0;
    int restores = 0;
    std::deque<HRESULT> restoreScript;
    HRESULT restoreResult = S_OK;
    std::vector<BYTE> memory;
    std::vector<WAVEFORMATEX> formats;
};

class FakeSoundBuffer : public IDirectSoundBuffer {
public:
    explicit FakeSoundBuffer(std::shared_ptr<BufferRecord> record) : record_(std::move(record)) {}
    ~FakeSoundBuffer() override { record_->alive = false; }

    HRESULT GetStatus(DWORD* status) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT SetVolume(LONG) override { return S_OK; }
    HRESULT GetVolume(LONG* volume) override;
    HRESULT SetFrequency(DWORD) override { return S_OK; }
    HRESULT GetFrequency(DWORD* frequency) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
    HRESULT Restore() override;

private:
    std::shared_ptr<BufferRecord> record_;
};

struct SoundDeviceRecord {
    bool alive = true;
    HWND window = nullptr;
    DWORD level = 0;
    HRESULT levelResult = S_OK;
    std::vector<DSBUFFERDESC> bufferDescs;
    std::vector<std::shared_ptr<BufferRecord>> buffers;
};

class FakeSoundDevice : public IDirectSound8 {
public:
    explicit FakeSoundDevice(std::shared_ptr<SoundDeviceRecord> record) : record_(std::move(record)) {}
    ~FakeSoundDevice() override { record_->alive = false; }

    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;

private:
    std::shared_ptr<SoundDeviceRecord> record_;
};

class FakeSettings : public SettingsStore {
public:
    LONG open(const char*) override { return ERROR_SUCCESS; }
    LONG query(const char*, DWORD*, BYTE*, DWORD*) override { return ERROR_FILE_NOT_FOUND; }
    LONG set(const char*, DWORD, const BYTE*, DWORD) override { return ERROR_SUCCESS; }
    LONG close() override { return ERROR_SUCCESS; }
};

class FakeHost : public Host {
public:
    FakeHost();
    ~FakeHost() override;

    IDirect3D8* createDirect3D() override;
    HRESULT createInput(IDirectInput8** input) override;
    HRESULT createSound(IDirectSound8** sound) override;
    HRESULT createMusicObject(const GUID& classId, void** object) override;
    WindowSystem& windows() override { return windowSystem; }
    SettingsStore& settings() override { return settingsStore; }

    FakeWindowSystem windowSystem;
    FakeSettings settingsStore;
    FakeDirect3D* direct3d;
    bool direct3dAvailable = true;
    HRESULT soundResult = S_OK;
    std::shared_ptr<SoundDeviceRecord> sound = std::make_shared<SoundDeviceRecord>();
};

// The game side of the shell: every hook logs itself and answers a chosen status.
class TestShell : public AppShell {
public:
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
    // Logs "message:<code in hex>" and forwards unchanged, as the game does.
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    struct Accept {
        D3DDEVTYPE type;
        DWORD behavior;
        D3DFORMAT format;
    };
    std::function<HRESULT(const D3DCAPS8*, DWORD, D3DFORMAT)> accept;
    std::vector<Accept> accepted;

    HRESULT sceneInitResult = S_OK;
    // Answers of initDeviceResources for successive calls; S_OK once they run out.
    std::deque<HRESULT> initResults;
    HRESULT updateResult = S_OK;
    // frameRender fails from this many renders on (0: never).
    int renderFailsAt = 0;
    int updates = 0;
    int renders = 0;
    std::vector<float> elapsedTimes;
};

}  // namespace zarnith::fakes
