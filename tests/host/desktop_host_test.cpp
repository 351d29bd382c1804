/*
 * Runs the desktop host with and without an X display, through the same platform calls the shell
 * makes. Without a display, the tests set the environment first, because the host looks for its
 * display while it is being constructed, and then check what it writes and which services it still
 * offers. With one, the fixture installs a host on a private X server, and window, input and
 * Direct3D calls go through it. Key events pushed into SDL come back as messages, pass the
 * accelerator table and end in a window procedure that records them. A host has to be installed
 * before those calls and uninstalled before it is destroyed.
 */
#include "host/desktop_host.h"

#include "host/xvfb_fixture.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zarnith {
namespace {

constexpr DWORD GameWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr WORD ToggleCommand = 40003;
constexpr WORD CloseCommand = 40006;

// Each host in these tests gets this path, so its settings stay in the test's temporary folder.
std::string temporarySettingsPath() {
    return std::string(::testing::TempDir()) + "zarnith_desktop_host_test.reg";
}

// Messages the window procedure received, in order.
std::vector<MSG> received;

// A window procedure is a plain function pointer with no room for state, so it records into the
// global vector. Passing each message on to the default procedure keeps the window behaving
// normally.
LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back(MSG{window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

// Sets an environment variable, or removes it when value is null, and puts the former state back
// at the end of the scope. Instances declared before a host outlive it, since locals are destroyed
// in reverse order.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        // Remembered apart from the text, so that a variable that was set but empty is restored as
        // empty and not removed.
        hadValue_ = old != nullptr;
        // The text is copied, because the pointer from getenv may no longer hold the old value
        // once setenv has run.
        if (hadValue_) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (hadValue_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // The pointer is kept, not a copy, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    bool hadValue_ = false;
    std::string old_;
};

// One way of having no display. A null display removes DISPLAY; said must appear somewhere in what
// the host writes.
struct NoDisplayCase {
    const char* name;
    const char* display;
    const char* said;
};

const NoDisplayCase noDisplayCases[] = {
    {"none set", nullptr, "zarnith: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
    // The X11 driver is asked for by name.
    {"a display number nobody serves", ":1234", "zarnith: cannot open display :1234"},
};

class DesktopHostWithoutDisplayCase : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(DesktopHostWithoutDisplayCase, SaysWhyInTheDesktopsTermsAndOffersNoDisplaySystem) {
    const NoDisplayCase& c = GetParam();
    const ScopedEnvironment driver("SDL_VIDEODRIVER", c.display != nullptr ? "x11" : nullptr);
    const ScopedEnvironment display("DISPLAY", c.display);
    // Removed in both cases, so that a Wayland session on the machine running the tests cannot
    // supply a display after all.
    const ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    testing::internal::CaptureStderr();
    DesktopHost host(temporarySettingsPath());
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find(c.said), std::string::npos) << written;
    EXPECT_FALSE(host.hasDisplay());
}

INSTANTIATE_TEST_SUITE_P(Displays, DesktopHostWithoutDisplayCase, testing::ValuesIn(noDisplayCases), test::CaseName());

TEST(DesktopHostWithoutDisplay, OffersNoDisplaySystemButTheClocks) {
    const ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    const ScopedEnvironment display("DISPLAY", nullptr);
    testing::internal::CaptureStderr();
    {
        // The inner scope destroys the host before the last check, which asks whether SDL was shut
        // down with it.
        DesktopHost host(temporarySettingsPath());
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(host.hasDisplay());
        installHost(&host);
        EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
        // The clocks still run.
        int64_t frequency = 0;
        EXPECT_EQ(QueryPerformanceFrequency(&frequency), TRUE);
        EXPECT_GT(frequency, 0);
        // Uninstalled while the host still exists, so that the platform calls never hold a pointer
        // to a destroyed one.
        installHost(nullptr);
    }
    // With 0 SDL returns the mask of every running subsystem, so 0 means that none is left.
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(DesktopHostServices, WithoutADisplayThereIsNoInput) {
    const ScopedEnvironment display("DISPLAY", nullptr);
    const ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    testing::internal::CaptureStderr();
    DesktopHost host(temporarySettingsPath());
    testing::internal::GetCapturedStderr();
    // A non-null start value, so that the null found below must have been written by the refused
    // call.
    IDirectInput8* input = reinterpret_cast<IDirectInput8*>(uintptr_t(1));
    EXPECT_EQ(host.createInput(&input), DIERR_NOTINITIALIZED);
    EXPECT_EQ(input, nullptr);
}

class DesktopHostTest : public test::XvfbTest {
protected:
    void SetUp() override {
        test::XvfbTest::SetUp();
        // The base may skip or fail, but its return does not end this function, so it has to stop
        // here before making a host without a server.
        if (IsSkipped() || HasFatalFailure()) return;
        resetWindowing();
        received.clear();
        host = std::make_unique<DesktopHost>(temporarySettingsPath());
        ASSERT_TRUE(host->hasDisplay());
        installHost(host.get());
    }
    // Windowing is reset while the host is still installed, then the host is uninstalled and only
    // then destroyed. GoogleTest also calls this after a skipped SetUp, when host is still null.
    void TearDown() override {
        resetWindowing();
        installHost(nullptr);
        host.reset();
    }

    // The shell's window, made through the platform calls as the shell makes it.
    HWND makeGameWindow() {
        WNDCLASSA windowClass;
        windowClass.lpfnWndProc = recordingProcedure;
        windowClass.lpszClassName = "D3D Window";
        EXPECT_EQ(RegisterClassA(&windowClass), TRUE);
        return CreateWindowExA(0, "D3D Window", "Zarnith", GameWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }

    std::unique_ptr<DesktopHost> host;
};

TEST_F(DesktopHostTest, TheShellsWindowIsARealWindow) {
    const HWND window = makeGameWindow();
    ASSERT_NE(window, nullptr);
    SDL_Window* native = SdlWindowSystem::sdlWindow(window);
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(native), "Zarnith");
    RECT client;
    ASSERT_EQ(GetClientRect(window, &client), TRUE);
    // The client area has the full size asked for; the caption and the frame take nothing from it.
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    // Changing the style must change the existing SDL window, which is how a captioned window
    // loses its border.
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(DestroyWindow(window), TRUE);
    // The handle is stale by now, and looking it up must give null rather than the old SDL window.
    EXPECT_EQ(SdlWindowSystem::sdlWindow(window), nullptr);
}

TEST_F(DesktopHostTest, AltEnterAndAltF4ReachTheWindowAsTheirCommands) {
    const ACCEL accelerators[] = {{FVIRTKEY | FALT, VK_RETURN, ToggleCommand}, {FVIRTKEY | FALT, VK_F4, CloseCommand}};
    registerAcceleratorTable(113, accelerators, 2);
    const HWND window = makeGameWindow();
    ASSERT_NE(window, nullptr);
    const HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));
    ASSERT_NE(table, nullptr);

    for (SDL_Keycode key : {SDLK_RETURN, SDLK_F4}) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        // The event names its target by SDL's window id, which is how it finds its way to the
        // right window handle.
        event.key.windowID = SDL_GetWindowID(SdlWindowSystem::sdlWindow(window));
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = KMOD_LALT;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // The shell's loop: translate accelerators, dispatch the rest.
    MSG msg;
    // PeekMessageA returns FALSE once the queue is empty, so the loop ends where GetMessageA would
    // wait for more.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        // A nonzero answer means the key was already sent to the window as a command, so
        // dispatching it too would handle it twice.
        if (TranslateAcceleratorA(window, table, &msg) == 0) DispatchMessageA(&msg);
    }
    std::vector<WORD> commands;
    // The low word of wParam is the command's id; for an accelerator the high word is 1, so the
    // whole value would not match.
    for (const MSG& m : received)
        if (m.message == WM_COMMAND) commands.push_back(LOWORD(m.wParam));
    EXPECT_EQ(commands, (std::vector<WORD>{ToggleCommand, CloseCommand}));
    DestroyWindow(window);
}

TEST_F(DesktopHostTest, TheDisplaySystemMakesTheOpenGlDeviceOnTheShellsWindow) {
    const HWND window = makeGameWindow();
    ASSERT_NE(window, nullptr);
    IDirect3D8* direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(direct3d->GetAdapterDisplayMode(0, &desktop), S_OK);
    ASSERT_EQ(direct3d->CheckDeviceType(0, D3DDEVTYPE_HAL, desktop.Format, desktop.Format, TRUE), S_OK);

    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // The Clear below includes the depth buffer, which exists only because it is asked for here.
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    params.hDeviceWindow = window;
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = desktop.Format;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              S_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    // A count of 0 shows that nothing else still holds the device. It goes before the display
    // system and the window it was made from.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3d->Release(), 0u);
    DestroyWindow(window);
}

}  // namespace
}  // namespace zarnith
