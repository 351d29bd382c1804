/*
 * Checks how SDL windows are created, styled, placed and looked up by handle, and how SDL events
 * become Win32 messages. The event tests share one path: makeQuietWindow creates a hidden window
 * and empties the queue, then translate pushes SDL events, runs one pump and returns the messages
 * it left. The quiet window must come first, or messages from its creation would be taken for
 * results. The scale arithmetic and the message box without video are tested without a window.
 */
#include "host/sdl/sdl_window_system.h"

#include "host/x11_screenshot.h"
#include "host/xvfb_fixture.h"
#include "support/case_name.h"

#include <SDL2/SDL_syswm.h>

#include <gtest/gtest.h>

#include <vector>

namespace zarnith {
namespace {

// The caption and thick frame here stand for a framed, resizable window. The popup style below has
// neither, which is what makes the window borderless and fixed in size.
constexpr DWORD GameWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr DWORD FullScreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;
// Bit 29 of a key message's lParam is the Win32 context code, set while Alt is down.
constexpr LPARAM AltBit = LPARAM(1) << 29;
// Win32 reserves bit 25, so its use for Ctrl is an agreement between the window system and whoever
// reads these messages.
constexpr LPARAM ControlBit = LPARAM(1) << 25;

// A window handle is the SDL window ID widened to pointer size, so narrowing it gives the ID that
// SDL events carry.
uint32_t idOf(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

// Every queued message; no host is installed, so taking them pumps nothing more.
std::vector<MSG> takeMessages() {
    // The null window filter takes messages for any window of this thread, and PM_REMOVE leaves
    // the queue empty for the next step of a test.
    std::vector<MSG> messages;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) messages.push_back(msg);
    return messages;
}

SDL_Event windowEvent(uint32_t id, Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id;
    event.window.event = kind;
    return event;
}

// The modifiers travel inside the event, so a chord can be tested with no real key held down.
SDL_Event keyEvent(uint32_t id, SDL_Keycode key, Uint16 mod, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = id;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

class SdlWindowSystemTest : public test::SdlVideoTest {
protected:
    void TearDown() override {
        // The window goes before the base fixture is torn down. A test that destroys its window
        // itself must clear or replace this member, or it would be destroyed twice.
        if (window != nullptr) windows.destroyWindow(window);
        test::SdlVideoTest::TearDown();
    }

    // A hidden window: the X server sends it no events of its own, so every message a test
    // sees comes from the events it pushed.
    void makeQuietWindow() {
        // WS_VISIBLE is left out on purpose: that is what keeps the window hidden.
        window = windows.createWindow("quiet", WS_CAPTION | WS_THICKFRAME, 320, 200);
        ASSERT_NE(window, nullptr);
        windows.pumpEvents(false);
        takeMessages();
    }

    std::vector<MSG> translate(const std::vector<SDL_Event>& events) {
        // SDL_PushEvent wants a non-const pointer, hence the copy. It returns 1 when queued and 0
        // when an event filter dropped the event, which would spoil the test.
        for (SDL_Event event : events) EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        // The pump must not wait here, since many cases expect no message and would never return.
        windows.pumpEvents(false);
        return takeMessages();
    }

    SdlWindowSystem windows;
    HWND window = nullptr;
};

TEST_F(SdlWindowSystemTest, CreatesAWindowWithTheClientSizeCaptionAndStyle) {
    window = windows.createWindow("Zarnith", GameWindowStyle, 640, 480);
    ASSERT_NE(window, nullptr);
    SDL_Window* native = SdlWindowSystem::sdlWindow(window);
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(native), "Zarnith");
    const Uint32 flags = SDL_GetWindowFlags(native);
    EXPECT_NE(flags & SDL_WINDOW_OPENGL, 0u);
    EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(flags & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_NE(flags & SDL_WINDOW_SHOWN, 0u);

    // As in Win32, the client rectangle starts at 0, 0, so its right and bottom are the width and
    // height.
    const RECT client = windows.clientRect(window);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    const RECT screen = windows.windowRect(window);
    // The outer rectangle has the client's size: the frame the desktop draws is not counted.
    EXPECT_EQ(screen.right - screen.left, 640);
    EXPECT_EQ(screen.bottom - screen.top, 480);
}

TEST_F(SdlWindowSystemTest, StyleSwitchesBetweenBorderlessAndResizableFrame) {
    window = windows.createWindow("Zarnith", GameWindowStyle, 320, 240);
    ASSERT_NE(window, nullptr);
    SDL_Window* native = SdlWindowSystem::sdlWindow(window);
    // The same native window is checked after each change, so a style switch must alter it in
    // place and keep its handle valid.
    windows.setStyle(window, FullScreenStyle);
    EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_RESIZABLE, 0u);
    windows.setStyle(window, GameWindowStyle);
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_RESIZABLE, 0u);
}

TEST_F(SdlWindowSystemTest, WindowRectRoundTripsThroughSetWindowRect) {
    window = windows.createWindow("Zarnith", GameWindowStyle, 320, 240);
    ASSERT_NE(window, nullptr);
    // A RECT holds edges, not sizes: left 40 and width 500 give right 540, top 30 and height 300
    // give bottom 330.
    windows.setWindowRect(window, RECT{40, 30, 40 + 500, 30 + 300});
    const RECT screen = windows.windowRect(window);
    EXPECT_EQ(screen.left, 40);
    EXPECT_EQ(screen.top, 30);
    EXPECT_EQ(screen.right, 540);
    EXPECT_EQ(screen.bottom, 330);
    const RECT client = windows.clientRect(window);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 300);
}

TEST_F(SdlWindowSystemTest, WindowsShowTheIconTheyAreGiven) {
    // Two pixels in blue-green-red-alpha bytes, rows padded to 12 bytes.
    const uint8_t pixels[] = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80, 0, 0, 0, 0};
    // The arguments are width 2, height 1 and 12 bytes a row. Two pixels fill only 8 bytes, so the
    // last four are padding and must not reach the icon. The icon is set before createWindow
    // because new windows take it up.
    windows.setIcon(pixels, 2, 1, 12);
    window = windows.createWindow("Zarnith", GameWindowStyle, 320, 200);
    ASSERT_NE(window, nullptr);
    windows.pumpEvents(false);
    SDL_SysWMinfo info;
    // SDL needs the version filled in before the call, to know which layout of the struct the
    // caller has.
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(SdlWindowSystem::sdlWindow(window), &info), SDL_TRUE) << SDL_GetError();
    const std::vector<unsigned long> icon = test::windowProperty(info.info.x11.window, "_NET_WM_ICON");
    // Width, height, then each pixel as 0xAARRGGBB.
    ASSERT_EQ(icon.size(), 4u);
    EXPECT_EQ(icon[0], 2u);
    EXPECT_EQ(icon[1], 1u);
    // The bytes 10 20 30 FF are blue, green, red and alpha, so the value reads FF 30 20 10 from
    // the top.
    EXPECT_EQ(icon[2], 0xFF302010u);
    EXPECT_EQ(icon[3], 0x80605040u);

    // Without a picture, new windows have no icon.
    windows.destroyWindow(window);
    windows.setIcon(nullptr, 0, 0, 0);
    window = windows.createWindow("Zarnith", GameWindowStyle, 320, 200);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(SDL_GetWindowWMInfo(SdlWindowSystem::sdlWindow(window), &info), SDL_TRUE);
    EXPECT_TRUE(test::windowProperty(info.info.x11.window, "_NET_WM_ICON").empty());
}

TEST_F(SdlWindowSystemTest, StaleAndForeignHandlesNameNoWindow) {
    window = windows.createWindow("Zarnith", GameWindowStyle, 320, 240);
    ASSERT_NE(window, nullptr);
    const HWND stale = window;
    windows.destroyWindow(window);
    // Cleared so that TearDown does not destroy the window a second time.
    window = nullptr;
    EXPECT_EQ(SdlWindowSystem::sdlWindow(stale), nullptr);
    EXPECT_EQ(SdlWindowSystem::sdlWindow(reinterpret_cast<HWND>(uintptr_t(0x7FFF1234))), nullptr);
    // A stale handle gives an empty rectangle instead of an error, so callers must be ready for a
    // zero size.
    const RECT empty = windows.clientRect(stale);
    EXPECT_EQ(empty.right, 0);
    EXPECT_EQ(empty.bottom, 0);
}

struct ExpectedMessage {
    UINT message;
    WPARAM wParam;
};

// An empty expected list means that the event must post nothing at all.
struct TranslationCase {
    const char* name;
    int eventKind;  // SDL_WindowEventID, or -1 for SDL_QUIT
    std::vector<ExpectedMessage> expected;
};

// Maximising is reported as SIZE_RESTORED, so WM_SIZE only tells minimised from not minimised. SDL
// sends SIZE_CHANGED for the program's own resizes too, so only RESIZED, which comes from outside,
// is bracketed by the enter and exit messages.
const TranslationCase translationCases[] = {
    {"minimise", SDL_WINDOWEVENT_MINIMIZED, {{WM_SIZE, SIZE_MINIMIZED}}},
    {"restore", SDL_WINDOWEVENT_RESTORED, {{WM_SIZE, SIZE_RESTORED}}},
    {"show", SDL_WINDOWEVENT_SHOWN, {{WM_SIZE, SIZE_RESTORED}}},
    {"maximise", SDL_WINDOWEVENT_MAXIMIZED, {{WM_SIZE, SIZE_RESTORED}}},
    {"close", SDL_WINDOWEVENT_CLOSE, {{WM_CLOSE, 0}}},
    {"quit", -1, {{WM_CLOSE, 0}}},
    {"expose", SDL_WINDOWEVENT_EXPOSED, {{WM_PAINT, 0}}},
    {"user resize", SDL_WINDOWEVENT_RESIZED, {{WM_ENTERSIZEMOVE, 0}, {WM_EXITSIZEMOVE, 0}}},
    {"own size change", SDL_WINDOWEVENT_SIZE_CHANGED, {}},
    {"move", SDL_WINDOWEVENT_MOVED, {}},
    {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, {{WM_ACTIVATEAPP, TRUE}}},
    {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, {{WM_ACTIVATEAPP, FALSE}}},
};

class WindowEventTranslation : public SdlWindowSystemTest, public testing::WithParamInterface<TranslationCase> {};

TEST_P(WindowEventTranslation, WindowEventsBecomeShellMessages) {
    const TranslationCase& c = GetParam();
    makeQuietWindow();
    const uint32_t id = idOf(window);
    SDL_Event event{};
    if (c.eventKind < 0)
        event.type = SDL_QUIT;
    else
        event = windowEvent(id, static_cast<Uint8>(c.eventKind));
    const std::vector<MSG> messages = translate({event});
    // This has to stop the test on a mismatch, because the loop uses the message count to index
    // the expected list.
    ASSERT_EQ(messages.size(), c.expected.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        // SDL_QUIT names no window, yet its WM_CLOSE must still be addressed to the one that
        // exists.
        EXPECT_EQ(messages[i].hwnd, window);
        EXPECT_EQ(messages[i].message, c.expected[i].message);
        EXPECT_EQ(messages[i].wParam, c.expected[i].wParam);
    }
}

INSTANTIATE_TEST_SUITE_P(Events, WindowEventTranslation, testing::ValuesIn(translationCases), test::CaseName());

TEST_F(SdlWindowSystemTest, RepeatedEventsOfOnePumpCollapse) {
    makeQuietWindow();
    const uint32_t id = idOf(window);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Closing the last window makes SDL report both a close and a quit.
    std::vector<MSG> messages = translate({windowEvent(id, SDL_WINDOWEVENT_CLOSE), quit});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_CLOSE);

    messages = translate({windowEvent(id, SDL_WINDOWEVENT_RESIZED), windowEvent(id, SDL_WINDOWEVENT_RESIZED),
                          windowEvent(id, SDL_WINDOWEVENT_EXPOSED), windowEvent(id, SDL_WINDOWEVENT_EXPOSED)});
    // Four events give three messages: one enter and exit pair for both resizes, then one paint
    // for both exposures.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].message, WM_ENTERSIZEMOVE);
    EXPECT_EQ(messages[1].message, WM_EXITSIZEMOVE);
    EXPECT_EQ(messages[2].message, WM_PAINT);

    // A later pump brackets a later resize again.
    messages = translate({windowEvent(id, SDL_WINDOWEVENT_RESIZED)});
    ASSERT_EQ(messages.size(), 2u);
}

TEST_F(SdlWindowSystemTest, EventsOfUnknownWindowsAreIgnored) {
    makeQuietWindow();
    // No window has this ID, so the close is dropped and not passed on to the window that does
    // exist.
    EXPECT_TRUE(translate({windowEvent(idOf(window) + 100, SDL_WINDOWEVENT_CLOSE)}).empty());
}

// When posted is false, the test stops after checking that the queue is empty, and the last two
// fields are not used.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    Uint16 mod;
    Uint8 repeat;
    bool posted;
    WPARAM virtualKey;
    LPARAM modifierBits;
};

// Enter and F4 count only with Alt down, and Alt with another key posts nothing. An auto-repeat is
// dropped too, so holding Alt+Enter does not ask for the same switch again and again.
const KeyCase keyCases[] = {
    {"Alt+Enter", SDLK_RETURN, KMOD_LALT, 0, true, VK_RETURN, AltBit},
    {"right Alt+keypad Enter", SDLK_KP_ENTER, KMOD_RALT, 0, true, VK_RETURN, AltBit},
    {"Alt+F4", SDLK_F4, KMOD_LALT, 0, true, VK_F4, AltBit},
    {"Ctrl+Alt+Enter", SDLK_RETURN, KMOD_LALT | KMOD_LCTRL, 0, true, VK_RETURN, AltBit | ControlBit},
    {"Enter", SDLK_RETURN, KMOD_NONE, 0, false, 0, 0},
    {"F4", SDLK_F4, KMOD_NONE, 0, false, 0, 0},
    {"Alt+Z", SDLK_z, KMOD_LALT, 0, false, 0, 0},
    {"held Alt+Enter", SDLK_RETURN, KMOD_LALT, 1, false, 0, 0},
};

class AltChord : public SdlWindowSystemTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(AltChord, BecomesASystemKeyMessage) {
    const KeyCase& c = GetParam();
    makeQuietWindow();
    const std::vector<MSG> messages = translate({keyEvent(idOf(window), c.key, c.mod, c.repeat)});
    if (!c.posted) {
        EXPECT_TRUE(messages.empty());
        return;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].hwnd, window);
    EXPECT_EQ(messages[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(messages[0].wParam, c.virtualKey);
    // The mask also takes in bit 26, which no case expects, so a stray bit there fails the test.
    EXPECT_EQ(messages[0].lParam & (AltBit | ControlBit | (LPARAM(1) << 26)), c.modifierBits);
}

INSTANTIATE_TEST_SUITE_P(Chords, AltChord, testing::ValuesIn(keyCases), test::CaseName());

TEST_F(SdlWindowSystemTest, RemembersMinimisedAndFocusState) {
    makeQuietWindow();
    const uint32_t id = idOf(window);
    EXPECT_FALSE(windows.isMinimized(window));
    // The state follows the events that were pumped. The hidden window is never really minimised,
    // but the pushed event is enough.
    translate({windowEvent(id, SDL_WINDOWEVENT_MINIMIZED)});
    EXPECT_TRUE(windows.isMinimized(window));
    translate({windowEvent(id, SDL_WINDOWEVENT_RESTORED)});
    EXPECT_FALSE(windows.isMinimized(window));

    translate({windowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_TRUE(windows.hasFocus(window));
    translate({windowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_FALSE(windows.hasFocus(window));
}

TEST_F(SdlWindowSystemTest, WaitingPumpReturnsOnceAMessageIsPosted) {
    makeQuietWindow();
    const uint32_t id = idOf(window);
    // Events that post nothing do not end the wait; the one after them does.
    SDL_Event move = windowEvent(id, SDL_WINDOWEVENT_MOVED);
    SDL_Event close = windowEvent(id, SDL_WINDOWEVENT_CLOSE);
    // Both events are queued before the pump, because a waiting pump would block with nothing to
    // wake it.
    SDL_PushEvent(&move);
    SDL_PushEvent(&close);
    windows.pumpEvents(true);
    const std::vector<MSG> messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_CLOSE);
}

struct ScaleCase {
    const char* name;
    int pixels, windowUnits, drawablePixels, expected;
};

// The result is pixels * windowUnits / drawablePixels, rounded: 640 * 800 / 1600 = 320, 641 gives
// 320.5 and so 321, and 1280 * 1000 / 1250 = 1024. A zero window or drawable size returns the
// pixels unchanged, and a result below 1 becomes 1.
const ScaleCase scaleCases[] = {
    {"unscaled desktop: one unit a pixel", 640, 800, 800, 640},
    {"scale 2", 640, 800, 1600, 320},
    {"rounded to the nearest unit", 641, 800, 1600, 321},
    {"scale 1.25", 1280, 1000, 1250, 1024},
    {"a window not shown yet has no scale to go by", 640, 0, 0, 640},
    {"never an empty window", 0, 800, 1600, 1},
    {"the largest size", 16384, 1, 16384, 1},
};

class WindowScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(WindowScale, DrawablePixelsBecomeWindowUnitsAtTheDesktopsScale) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(SdlWindowSystem::unitsForPixels(c.pixels, c.windowUnits, c.drawablePixels), c.expected)
        << c.pixels << " px, window " << c.windowUnits << " units / " << c.drawablePixels << " px";
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowScale, testing::ValuesIn(scaleCases), test::CaseName());

// Without a video subsystem there is nothing to show a box on.
TEST(SdlWindowSystemNoVideo, MessageBoxWritesCaptionAndTextToStandardError) {
    // The test only means something with video off, so any fixture run earlier in this process
    // must have shut it down again.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    SdlWindowSystem windows;
    testing::internal::CaptureStderr();
    const int answer = windows.messageBox(nullptr, "Could not reset the Direct3D device.", "Zarnith", MB_ICONERROR);
    const std::string written = testing::internal::GetCapturedStderr();
    // 1 is IDOK, so a caller sees the same answer as if someone had pressed OK.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(written, "Zarnith: Could not reset the Direct3D device.\n");
    // Creating a window without video fails with a null handle, which callers have to check for.
    EXPECT_EQ(windows.createWindow("Zarnith", GameWindowStyle, 640, 480), nullptr);
}

}  // namespace
}  // namespace zarnith
