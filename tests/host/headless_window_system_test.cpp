/*
 * Runs the window, clock, message box and message loop calls against a headless host that is
 * installed anew for each test. Time moves when a test calls advance(), and messages reach the
 * loop through post(), usually from a driver callback that the loop calls to pump. Window
 * procedures are plain functions, so the recording one reports into a vector outside the fixture,
 * which SetUp empties.
 */
#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarnith {
namespace {

LRESULT recordingProcedure(HWND, UINT message, WPARAM wParam, LPARAM);
// Lives at namespace level because a window procedure is a bare function pointer and cannot carry
// a fixture with it.
std::vector<std::pair<UINT, WPARAM>> dispatched;

LRESULT recordingProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
    dispatched.emplace_back(message, wParam);
    return 0;
}

// The headless host installed for the platform calls.
class HeadlessWindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.install();
        dispatched.clear();
    }
    void TearDown() override { host.uninstall(); }

    // Creation already sends WM_GETMINMAXINFO to recordingProcedure, so a test that counts
    // messages should clear dispatched after calling this.
    HWND makeWindow(int width, int height) {
        WNDCLASSA windowClass;
        windowClass.lpfnWndProc = recordingProcedure;
        windowClass.lpszClassName = "D3D Window";
        RegisterClassA(&windowClass);
        return CreateWindowExA(0, "D3D Window", "Zarnith", WS_VISIBLE | WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT,
                               width, height, nullptr, nullptr, nullptr, nullptr);
    }

    HeadlessHost host;
    HeadlessWindowSystem& windows = host.windowSystem();
};

TEST_F(HeadlessWindowSystemTest, TheClockGivesBackExactlyTheFloatSeconds) {
    const float steps[] = {0.02f, 0.0166f, 0.1f, 1.0f / 3.0f, 1.0e-5f, 0.5f};
    int64_t frequency = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // A power of two keeps the conversion to ticks free of rounding. The smallest step, 1.0e-5f,
    // lies between 2^-17 and 2^-16, so the last bit of its 24-bit significand is worth 2^-40
    // seconds, exactly one tick.
    EXPECT_EQ(frequency, int64_t(1) << 40);
    for (float step : steps) {
        int64_t before = 0;
        int64_t after = 0;
        ASSERT_TRUE(QueryPerformanceCounter(&before));
        EXPECT_NE(before, 0) << "a zero reading would look like a stopped timer";
        windows.advance(step);
        ASSERT_TRUE(QueryPerformanceCounter(&after));
        const double seconds = static_cast<double>(after - before) / static_cast<double>(frequency);
        EXPECT_EQ(static_cast<float>(seconds), step);
        EXPECT_EQ(seconds, static_cast<double>(step)) << "exact even in double";
    }

    // Nothing else moves the clock.
    int64_t before = 0;
    int64_t after = 0;
    QueryPerformanceCounter(&before);
    // Sleep returns without adding time, and negative or zero steps are ignored.
    Sleep(50);
    windows.advance(-1.0f);
    windows.advance(0.0f);
    QueryPerformanceCounter(&after);
    EXPECT_EQ(after, before);
}

TEST_F(HeadlessWindowSystemTest, MillisecondsFollowTheCounter) {
    const DWORD start = timeGetTime();
    EXPECT_EQ(start, 1000u) << "the counter starts at one second";
    windows.advance(0.0166f);
    EXPECT_EQ(timeGetTime(), 1016u) << "whole milliseconds, truncated";
    // The fraction cut from the reading is not lost in the clock: 1016.6 + 2500 = 3516.6, which
    // reads as 3516.
    windows.advance(2.5f);
    EXPECT_EQ(timeGetTime(), 3516u);

    windows.setPerformanceCounterAvailable(false);
    // A value the calls would not produce by chance, to show that a failing call leaves the output
    // alone.
    int64_t value = 7;
    EXPECT_FALSE(QueryPerformanceFrequency(&value));
    EXPECT_FALSE(QueryPerformanceCounter(&value));
    EXPECT_EQ(value, 7);
    windows.advance(1.0f);
    EXPECT_EQ(timeGetTime(), 4516u) << "the fallback clock keeps running";
}

TEST_F(HeadlessWindowSystemTest, WindowsKeepTheirClientSizeAndStyle) {
    HWND window = makeWindow(640, 480);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windows.lastWindow(), window);
    ASSERT_NE(windows.window(window), nullptr);
    EXPECT_EQ(windows.window(window)->title, "Zarnith");
    // Creation asks the procedure for size limits; this one gives none.
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].first, WM_GETMINMAXINFO);
    EXPECT_EQ(windows.window(window)->minimumSize.x, 0);
    // Drops the creation message, so that the emptiness check below covers only the calls in
    // between.
    dispatched.clear();

    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    RECT bounds;
    ASSERT_TRUE(GetWindowRect(window, &bounds));
    // The whole window is as wide as its client area, so no frame is added in spite of WS_CAPTION.
    EXPECT_EQ(bounds.right - bounds.left, 640);
    EXPECT_EQ(bounds.left, HeadlessWindowSystem::WindowLeft);

    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    EXPECT_EQ(windows.window(window)->style, WS_POPUP | WS_SYSMENU | WS_VISIBLE);

    SetWindowPos(window, HWND_NOTOPMOST, 10, 20, 800, 600, SWP_SHOWWINDOW);
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.left, 10);
    // Position plus size: 20 + 600 = 620.
    EXPECT_EQ(bounds.bottom, 620);
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_TRUE(dispatched.empty()) << "moving posts nothing by itself";

    ClipCursor(&bounds);
    EXPECT_TRUE(windows.cursorClipped());
    EXPECT_EQ(windows.cursorClip().right, bounds.right);
    ClipCursor(nullptr);
    EXPECT_FALSE(windows.cursorClipped());
    SetCursor(nullptr);
    EXPECT_FALSE(windows.cursorVisible());

    DestroyWindow(window);
    // The record outlives the window and is only marked dead, so looking up the old handle still
    // gives a valid pointer.
    EXPECT_FALSE(windows.window(window)->alive);
    EXPECT_EQ(windows.createWindow("x", 0, 0, 10), nullptr);
}

// Answers the size query by writing through lParam, which carries a MINMAXINFO pointer for this
// message only.
LRESULT limitingProcedure(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_GETMINMAXINFO) {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{320, 240};
    }
    return 0;
}

TEST_F(HeadlessWindowSystemTest, TheProceduresMinimumTrackingSizeLimitsTheWindow) {
    WNDCLASSA windowClass;
    windowClass.lpfnWndProc = limitingProcedure;
    windowClass.lpszClassName = "Limited Window";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "Limited Window", "Zarnith", WS_VISIBLE | WS_CAPTION, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windows.window(window)->minimumSize.x, 320);
    EXPECT_EQ(windows.window(window)->minimumSize.y, 240);
    DestroyWindow(window);
}

TEST_F(HeadlessWindowSystemTest, MessageBoxesAreRecordedAndEchoed) {
    // The capture must start before the first box, since the echo is written during the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Could not reset the Direct3D device.\n\nThis sample will now exit.", "Zarnith",
                          MB_ICONERROR),
              1);
    MessageBoxA(nullptr, "Second", "Zarnith", MB_ICONWARNING);
    const std::string echoed = testing::internal::GetCapturedStderr();
    // Each line break becomes one space in the echo, so "\n\n" turns into two spaces and a box
    // takes one line. The stored text below keeps its breaks.
    EXPECT_EQ(echoed,
              "Zarnith: Could not reset the Direct3D device.  This sample will now exit.\n"
              "Zarnith: Second\n");
    ASSERT_EQ(windows.messageBoxes().size(), 2u);
    EXPECT_EQ(windows.messageBoxes()[0].type, MB_ICONERROR);
    EXPECT_EQ(windows.messageBoxes()[0].text, "Could not reset the Direct3D device.\n\nThis sample will now exit.");
    EXPECT_EQ(windows.messageBoxes()[1].caption, "Zarnith");
    EXPECT_EQ(windows.messageBoxes()[1].type, MB_ICONWARNING);
    windows.clearMessageBoxes();
    EXPECT_TRUE(windows.messageBoxes().empty());
}

TEST_F(HeadlessWindowSystemTest, TheDriverFeedsTheMessageLoop) {
    HWND window = makeWindow(320, 200);
    dispatched.clear();
    std::vector<bool> pumps;
    // The flag is false when PeekMessageA pumps and true when GetMessageA waits. The first pump
    // posts WM_SIZE and moves the clock, the second posts nothing, and the third, a wait, posts
    // WM_CLOSE. The lambda holds references to locals, so it must not be called after this test
    // body ends.
    windows.setDriver([&](bool wait) {
        pumps.push_back(wait);
        if (pumps.size() == 1) {
            windows.post(window, WM_SIZE, SIZE_MINIMIZED);
            windows.advance(0.25f);
        } else if (wait) {
            windows.post(window, WM_CLOSE);
        }
    });

    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_SIZE);
    EXPECT_EQ(msg.wParam, SIZE_MINIMIZED);
    // 1000 ms at the start plus the 250 ms the driver added.
    EXPECT_EQ(timeGetTime(), 1250u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "a pump that posts nothing lets a frame run";
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_CLOSE);
    EXPECT_EQ(pumps, (std::vector<bool>{false, false, true}));
    DispatchMessageA(&msg);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].first, WM_CLOSE);

    // Without a driver a wait ends the loop instead of blocking.
    windows.setDriver(nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // GetMessageA returns false for WM_QUIT, which is what ends an ordinary message loop.
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
}

}  // namespace
}  // namespace zarnith
