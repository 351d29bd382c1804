/*
 * Stands in for the window system, Direct3D, DirectSound, the host and the game side of the shell,
 * without touching real hardware. Tests preset results or scripts in public fields, run the shell,
 * then read back what it did. Window, device and game calls add names to one shared event log, so
 * their relative order can be checked. Devices and sound buffers keep their state in shared
 * records, which a test can still read after the object itself is gone.
 */
#include "shell_fakes.h"

#include <algorithm>
#include <cstdio>

namespace zarnith::fakes {

std::vector<std::string>& events() {
    // One log serves the whole process, so entries from an earlier test remain until someone
    // clears the vector through the returned reference.
    static std::vector<std::string> log;
    return log;
}

// Returns an absolute index, not one relative to from, so passing the result plus one finds the
// next occurrence. The answer is -1 when there is no match or from lies past the end.
int eventIndex(const std::string& name, size_t from) {
    const auto& log = events();
    for (size_t i = from; i < log.size(); ++i)
        if (log[i] == name) return static_cast<int>(i);
    return -1;
}

int eventCount(const std::string& name) {
    // Names must match exactly, so "pump" does not count the "pump(wait)" entries.
    return static_cast<int>(std::count(events().begin(), events().end(), name));
}

// Window system.

HWND FakeWindowSystem::createWindow(const char* windowTitle, DWORD windowStyle, int clientWidth, int clientHeight) {
    // Fails before anything is recorded: a refused window leaves no event and keeps the old title,
    // style and rectangle.
    if (failCreate) return nullptr;
    exists = true;
    title = windowTitle;
    style = windowStyle;
    // The client size is added to the current corner, so the position is kept: left 100 and width
    // 640 give right 740. The fake window has no border, so its client area is as large as its
    // window rectangle.
    screen.right = screen.left + clientWidth;
    screen.bottom = screen.top + clientHeight;
    events().push_back("createWindow");
    return handle;
}

void FakeWindowSystem::destroyWindow(HWND) {
    exists = false;
    events().push_back("destroyWindow");
}

void FakeWindowSystem::setStyle(HWND, DWORD windowStyle) { style = windowStyle; }
void FakeWindowSystem::setMinimumSize(HWND, int clientWidth, int clientHeight) {
    minimumSize = POINT{clientWidth, clientHeight};
}

RECT FakeWindowSystem::windowRect(HWND) { return screen; }

RECT FakeWindowSystem::clientRect(HWND) { return RECT{0, 0, screen.right - screen.left, screen.bottom - screen.top}; }

void FakeWindowSystem::setWindowRect(HWND, const RECT& screenRect) {
    screen = screenRect;
    events().push_back("setWindowRect");
}

void FakeWindowSystem::clipCursor(const RECT* rect) {
    ++clipCalls;
    // A null rectangle means the cursor is released. clipRect then keeps its last value, so it is
    // meaningful only while clipped is true.
    clipped = rect != nullptr;
    if (rect != nullptr) clipRect = *rect;
}

void FakeWindowSystem::showCursor(bool visible) { cursorVisible = visible; }

int FakeWindowSystem::messageBox(HWND owner, const char* text, const char* caption, UINT type) {
    boxes.push_back(Box{owner, text, caption, type});
    events().push_back("messageBox");
    // 1 is IDOK, so the caller carries on as if the user had dismissed the box.
    return 1;
}

// Delivers at most one message per call. Scripted messages go first, in order; the quit below is
// considered only once the script is empty.
void FakeWindowSystem::pumpEvents(bool wait) {
    ++pumps;
    events().push_back(wait ? "pump(wait)" : "pump");
    if (!script.empty()) {
        // Copied before pop_front, which destroys the front element.
        const Scripted next = script.front();
        script.pop_front();
        postMessageToQueue(MSG{handle, next.message, next.wParam, next.lParam});
        return;
    }
    // Keeps a message loop from hanging the test: waiting with nothing scripted would block for
    // good, and a polling loop ends after RunawayPumps calls. The special exit code lets a test
    // tell this from a normal quit.
    if (wait || pumps >= RunawayPumps) postMessageToQueue(MSG{nullptr, WM_QUIT, RunawayExitCode, 0});
}

bool FakeWindowSystem::performanceCounter(int64_t* count) {
    // The step is added before the value is handed out: counter 100 with step 10 reads 110 first.
    // With step 0 the reading is just what the test set.
    counter += counterStep;
    *count = counter;
    return true;
}

bool FakeWindowSystem::performanceFrequency(int64_t* value) {
    ++frequencyQueries;
    *value = frequency;
    // The value is written even when the query reports failure, so a caller that ignores the
    // result would pick up a plausible frequency.
    return frequencyWorks;
}

DWORD FakeWindowSystem::milliseconds() { return millisecondClock; }

void FakeWindowSystem::sleep(DWORD milliseconds) {
    // Only recorded: no real time passes and millisecondClock does not move, so a test must
    // advance it itself.
    ++sleeps;
    slept += milliseconds;
}

// Display system and device.

D3DCAPS8 halCaps() {
    D3DCAPS8 caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    return caps;
}

// Sets no hardware vertex processing or pure device bits, unlike halCaps, so choices based on
// capabilities can differ between the two.
D3DCAPS8 refCaps() {
    D3DCAPS8 caps;
    caps.DeviceType = D3DDEVTYPE_REF;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    return caps;
}

// Builds six modes, 640x480, 800x600 and 1024x768, each in a 32-bit and a 16-bit format. HAL and
// REF share the same formats and differ only in their capabilities.
FakeAdapter typicalAdapter() {
    FakeAdapter adapter;
    for (UINT width : {640u, 800u, 1024u}) {
        const UINT height = width * 3 / 4;
        adapter.modes.push_back(D3DDISPLAYMODE{width, height, 60, D3DFMT_X8R8G8B8});
        adapter.modes.push_back(D3DDISPLAYMODE{width, height, 60, D3DFMT_R5G6B5});
    }
    // Slot 0 is HAL and slot 1 is REF, the same order deviceType uses for its lookup.
    adapter.types[0].caps = halCaps();
    adapter.types[1].caps = refCaps();
    for (FakeDeviceType& type : adapter.types) {
        type.formats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
        type.depthFormats = {D3DFMT_D16};
    }
    return adapter;
}

namespace {

// Answers only GetDesc. The description is a copy taken at creation, so a later Reset of the
// device does not change it.
class FakeSurface : public IDirect3DSurface8 {
public:
    explicit FakeSurface(const D3DSURFACE_DESC& desc) : desc_(desc) {}
    HRESULT GetDevice(IDirect3DDevice8** device) override {
        *device = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        *desc = desc_;
        return S_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRect() override { return E_NOTIMPL; }

private:
    D3DSURFACE_DESC desc_;
};

// Works on a DeviceRecord shared with the test. Calls that a render pass makes succeed without
// effect, while getters and resource creation mostly return E_NOTIMPL and leave their output
// unwritten.
class FakeDevice : public IDirect3DDevice8 {
public:
    explicit FakeDevice(std::shared_ptr<DeviceRecord> record) : record_(std::move(record)) {}
    // The record outlives the device, so a test can see here that the last reference was released.
    ~FakeDevice() override { record_->alive = false; }

    HRESULT TestCooperativeLevel() override {
        ++record_->cooperativeTests;
        // Scripted answers are used up one per call, then the steady value applies: with two
        // entries, the third call returns cooperative.
        if (!record_->cooperativeScript.empty()) {
            const HRESULT hr = record_->cooperativeScript.front();
            record_->cooperativeScript.pop_front();
            return hr;
        }
        return record_->cooperative;
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        events().push_back("Reset");
        // Stored before the result is checked, so failed attempts are visible too. current changes
        // only on success, and a failed Reset therefore leaves the back buffer description as it
        // was.
        record_->resets.push_back(*params);
        if (FAILED(record_->resetResult)) return record_->resetResult;
        record_->current = *params;
        return S_OK;
    }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override {
        events().push_back("Present");
        ++record_->presents;
        return S_OK;
    }
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) override {
        // Describes the buffer from the parameters of the last successful creation or reset. Each
        // call makes a new surface, which the caller has to release.
        D3DSURFACE_DESC desc;
        desc.Format = record_->current.BackBufferFormat;
        desc.Width = record_->current.BackBufferWidth;
        desc.Height = record_->current.BackBufferHeight;
        *surface = new FakeSurface(desc);
        return S_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return E_NOTIMPL; }
    HRESULT GetDeviceCaps(D3DCAPS8*) override { return E_NOTIMPL; }
    HRESULT BeginScene() override { return S_OK; }
    HRESULT EndScene() override { return S_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return S_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return S_OK; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return E_NOTIMPL; }
    HRESULT SetMaterial(const D3DMATERIAL8*) override { return S_OK; }
    HRESULT GetMaterial(D3DMATERIAL8*) override { return E_NOTIMPL; }
    HRESULT SetLight(DWORD, const D3DLIGHT8*) override { return S_OK; }
    HRESULT LightEnable(DWORD, BOOL) override { return S_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return S_OK; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return S_OK; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return S_OK; }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**) override {
        return E_NOTIMPL;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override {
        return E_NOTIMPL;
    }
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**) override { return E_NOTIMPL; }
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**) override { return E_NOTIMPL; }
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8*, UINT) override { return S_OK; }
    HRESULT SetIndices(IDirect3DIndexBuffer8*, UINT) override { return S_OK; }
    HRESULT SetVertexShader(DWORD) override { return S_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return S_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT) override { return S_OK; }

private:
    std::shared_ptr<DeviceRecord> record_;
};

}  // namespace

// Shared lookup for the checks below. It gives null for an unknown adapter, a type other than HAL
// or REF, or an entry marked absent. The pointer leads into adapters, so it must not be kept while
// that vector changes.
FakeDeviceType* FakeDirect3D::deviceType(UINT adapter, D3DDEVTYPE type) {
    if (adapter >= adapters.size()) return nullptr;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return nullptr;
    FakeDeviceType& entry = adapters[adapter].types[type == D3DDEVTYPE_HAL ? 0 : 1];
    return entry.present ? &entry : nullptr;
}

UINT FakeDirect3D::GetAdapterCount() { return static_cast<UINT>(adapters.size()); }

HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    *mode = adapters[adapter].desktop;
    return S_OK;
}

UINT FakeDirect3D::GetAdapterModeCount(UINT adapter) {
    return adapter < adapters.size() ? static_cast<UINT>(adapters[adapter].modes.size()) : 0;
}

HRESULT FakeDirect3D::EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) {
    // The adapter is tested first because the second half indexes adapters with it.
    if (adapter >= adapters.size() || index >= adapters[adapter].modes.size()) return D3DERR_INVALIDCALL;
    *mode = adapters[adapter].modes[index];
    return S_OK;
}

HRESULT FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                      D3DFORMAT backBufferFormat, BOOL) {
    const FakeDeviceType* entry = deviceType(adapter, type);
    // Display and back buffer formats must be equal. X8R8G8B8 with R5G6B5 is refused even if the
    // device lists both.
    if (entry == nullptr || displayFormat != backBufferFormat || entry->formats.count(displayFormat) == 0)
        return D3DERR_NOTAVAILABLE;
    return S_OK;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                                        D3DFORMAT checkFormat) {
    // Noted before any check, so the list shows the order in which formats were tried, refused
    // ones included.
    depthQueries.push_back(checkFormat);
    const FakeDeviceType* entry = deviceType(adapter, type);
    if (entry == nullptr || usage != D3DUSAGE_DEPTHSTENCIL || entry->depthFormats.count(checkFormat) == 0)
        return D3DERR_NOTAVAILABLE;
    return S_OK;
}

HRESULT FakeDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT,
                                             D3DFORMAT depthStencilFormat) {
    const FakeDeviceType* entry = deviceType(adapter, type);
    // depthMismatch lists refusals, so a format passes unless named there. Being separate from
    // depthFormats, it allows a format that CheckDeviceFormat accepts to fail at this second step.
    if (entry == nullptr || entry->depthMismatch.count(depthStencilFormat) != 0) return D3DERR_NOTAVAILABLE;
    return S_OK;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    const FakeDeviceType* entry = deviceType(adapter, type);
    if (entry == nullptr) return D3DERR_NOTAVAILABLE;
    *caps = entry->caps;
    return S_OK;
}

HRESULT FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
    // Logged before the checks, so events count attempts while devices holds only successful
    // creations. A test can thus follow a fallback from HAL to REF.
    events().push_back(type == D3DDEVTYPE_HAL ? "CreateDevice:HAL" : "CreateDevice:REF");
    *device = nullptr;
    const FakeDeviceType* entry = deviceType(adapter, type);
    if (entry == nullptr) return D3DERR_NOTAVAILABLE;
    if (FAILED(entry->createResult)) return entry->createResult;
    auto record = std::make_shared<DeviceRecord>();
    record->type = type;
    record->behavior = behaviorFlags;
    record->focusWindow = focusWindow;
    // created keeps the original parameters; current starts equal and then follows each successful
    // Reset.
    record->created = *params;
    record->current = *params;
    devices.push_back(record);
    *device = new FakeDevice(record);
    return S_OK;
}

// Sound.

HRESULT FakeSoundBuffer::GetStatus(DWORD* status) {
    *status = record_->status;
    // The status is written whatever the result, so a test can combine a failing call with any
    // status bits.
    return record_->statusResult;
}

HRESULT FakeSoundBuffer::Play(DWORD, DWORD priority, DWORD flags) {
    ++record_->plays;
    record_->lastPriority = priority;
    record_->lastPlayFlags = flags;
    // Adds the playing bit and leaves the others and the position alone. Looping shows only in
    // lastPlayFlags, not in the status.
    record_->status |= DSBSTATUS_PLAYING;
    return S_OK;
}

HRESULT FakeSoundBuffer::Stop() {
    ++record_->stops;
    // Clears just the playing bit. The position stays, as in DirectSound, so a following Play
    // resumes there.
    record_->status &= ~DSBSTATUS_PLAYING;
    return S_OK;
}

HRESULT FakeSoundBuffer::SetCurrentPosition(DWORD position) {
    record_->position = position;
    return S_OK;
}

HRESULT FakeSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
    // Either pointer may be null. Both cursors report the same position.
    if (play != nullptr) *play = record_->position;
    if (write != nullptr) *write = record_->position;
    return S_OK;
}

HRESULT FakeSoundBuffer::GetVolume(LONG* volume) {
    *volume = 0;
    return S_OK;
}

HRESULT FakeSoundBuffer::GetFrequency(DWORD* frequency) {
    *frequency = 22050;
    return S_OK;
}

HRESULT FakeSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    record_->formats.push_back(*format);
    return S_OK;
}

HRESULT FakeSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                              DWORD) {
    ++record_->locks;
    // A range past the end is refused rather than wrapped into a second part. In a 64-byte buffer,
    // offset 32 with 32 bytes fits, but 33 bytes fail. The attempt is already counted in locks.
    if (offset + bytes > record_->memory.size()) return DSERR_INVALIDCALL;
    *part1 = record_->memory.data() + offset;
    *bytes1 = bytes;
    if (part2 != nullptr) *part2 = nullptr;
    if (bytes2 != nullptr) *bytes2 = 0;
    return S_OK;
}

HRESULT FakeSoundBuffer::Unlock(void*, DWORD, void*, DWORD) {
    ++record_->unlocks;
    return S_OK;
}

// A scripted result takes precedence over restoreResult and is used once. With DSERR_BUFFERLOST
// then S_OK scripted, the first call leaves the buffer lost and the second clears the flag.
HRESULT FakeSoundBuffer::Restore() {
    ++record_->restores;
    HRESULT hr = record_->restoreResult;
    if (!record_->restoreScript.empty()) {
        hr = record_->restoreScript.front();
        record_->restoreScript.pop_front();
    }
    if (hr == S_OK) record_->status &= ~DSBSTATUS_BUFFERLOST;
    return hr;
}

HRESULT FakeSoundDevice::SetCooperativeLevel(HWND window, DWORD level) {
    record_->window = window;
    record_->level = level;
    return record_->levelResult;
}

HRESULT FakeSoundDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void*) {
    record_->bufferDescs.push_back(*desc);
    auto record = std::make_shared<BufferRecord>();
    record->memory.resize(desc->dwBufferBytes);
    // The device record keeps a share, so the test can reach the memory and counts of each buffer
    // by creation order.
    record_->buffers.push_back(record);
    *buffer = new FakeSoundBuffer(record);
    return S_OK;
}

HRESULT FakeSoundDevice::DuplicateSoundBuffer(IDirectSoundBuffer*, IDirectSoundBuffer** duplicate) {
    // The duplicate has a status, position and counts of its own, so playing it does not show on
    // the source buffer.
    auto record = std::make_shared<BufferRecord>();
    record_->buffers.push_back(record);
    *duplicate = new FakeSoundBuffer(record);
    return S_OK;
}

// Host.

FakeHost::FakeHost() : direct3d(new FakeDirect3D) {}

FakeHost::~FakeHost() { direct3d->Release(); }

IDirect3D8* FakeHost::createDirect3D() {
    if (!direct3dAvailable) return nullptr;
    // The returned pointer carries a new reference for the caller; without it, the caller's
    // Release would use up the host's.
    direct3d->AddRef();
    return direct3d;
}

HRESULT FakeHost::createInput(IDirectInput8** input) {
    *input = nullptr;
    return E_NOTIMPL;
}

HRESULT FakeHost::createSound(IDirectSound8** out) {
    *out = nullptr;
    if (FAILED(soundResult)) return soundResult;
    sound->alive = true;
    *out = new FakeSoundDevice(sound);
    return S_OK;
}

HRESULT FakeHost::createMusicObject(const GUID&, void** object) {
    *object = nullptr;
    return E_NOINTERFACE;
}

// The game side.

HRESULT TestShell::newGame() {
    events().push_back("newGame");
    return S_OK;
}

HRESULT TestShell::acceptDevice(const D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) {
    // Each candidate is recorded before the decision, so rejected ones are listed too. With no
    // accept callback set, all are accepted.
    accepted.push_back(Accept{caps->DeviceType, behavior, format});
    return accept ? accept(caps, behavior, format) : S_OK;
}

HRESULT TestShell::sceneInit() {
    events().push_back("sceneInit");
    return sceneInitResult;
}

HRESULT TestShell::initDeviceResources() {
    events().push_back("initDeviceResources");
    // Results are taken one per call, then success follows: a single E_FAIL makes the first call
    // fail and the second succeed.
    if (initResults.empty()) return S_OK;
    const HRESULT hr = initResults.front();
    initResults.pop_front();
    return hr;
}

HRESULT TestShell::restoreDeviceResources() {
    events().push_back("restoreDeviceResources");
    return S_OK;
}

HRESULT TestShell::frameUpdate() {
    events().push_back("frameUpdate");
    ++updates;
    // Stored per update because elapsedTime holds only the current frame's value.
    elapsedTimes.push_back(elapsedTime);
    return updateResult;
}

HRESULT TestShell::frameRender() {
    events().push_back("frameRender");
    ++renders;
    // The count is raised first, so renderFailsAt 3 lets two frames through and fails the third
    // and later ones. With 0 no frame fails.
    return renderFailsAt > 0 && renders >= renderFailsAt ? E_FAIL : S_OK;
}

HRESULT TestShell::releaseDeviceResources() {
    events().push_back("releaseDeviceResources");
    return S_OK;
}

HRESULT TestShell::deleteDeviceResources() {
    events().push_back("deleteDeviceResources");
    return S_OK;
}

HRESULT TestShell::shutdown() {
    events().push_back("shutdown");
    return S_OK;
}

LRESULT TestShell::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before forwarding, so events caused by handling the message come after its own entry.
    events().push_back(messageEvent(message));
    return AppShell::handleMessage(window, message, wParam, lParam);
}

std::string messageEvent(UINT message) {
    char text[32];
    // Pads to four lowercase hex digits: WM_CLOSE gives "message:0x0010". Even eight digits fit
    // the buffer.
    std::snprintf(text, sizeof(text), "message:0x%04x", message);
    return text;
}

}  // namespace zarnith::fakes
