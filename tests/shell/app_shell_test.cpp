/*
 * Drives the application shell against a fake window system, display and device, and checks the
 * state, calls and order that result. A test arranges the fakes, then enters through create,
 * runFrame, run, runTurn or a window message, and reads the shell's fields, the device record and
 * one shared event log. Time comes from a counter the tests move, at 1000 counts to a second, so a
 * frame has no length until the counter moves. Tests that call run need something that ends the
 * loop, either a render set to fail or a posted close key.
 */
#include "shell/app_shell.h"

#include "shell_fixture.h"
#include "support/case_name.h"

#include <cstring>
#include <ostream>

namespace zarnith::fakes {
namespace {

// Bit 29 of a key message's lParam says that Alt is held, which is what separates Alt+Enter and
// Alt+F4 from the plain keys.
constexpr LPARAM AltDown = LPARAM(1) << 29;
// Ends the text of an error that closes the program. Two tests compare against it, so a change of
// wording in the shell has to be made here too.
constexpr const char* ExitSuffix = "\n\nThis sample will now exit.";

using AppShellTest = ShellFixture;

// The message the queue holds next, taken out; WM_NULL when it is empty.
MSG takeQueued() {
    // PeekMessageA leaves the struct unfilled when the queue is empty, so the zeroed MSG returned
    // in that case is what gives callers WM_NULL.
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return MSG{};
    return msg;
}

// Takes messages out until it meets WM_QUIT or runs dry. Whatever stood before the quit message is
// lost, so call it after any check that needs the queue.
bool quitQueued() {
    for (MSG msg = takeQueued(); msg.message != WM_NULL; msg = takeQueued())
        if (msg.message == WM_QUIT) return true;
    return false;
}

TEST_F(AppShellTest, CreateMakesWindowThenSceneThenDeviceThenStartsTheGame) {
    TestShell& app = createdShell(true);

    EXPECT_TRUE(windows().exists);
    EXPECT_EQ("D3D8 Application", windows().title);
    EXPECT_EQ(0x10CE0000u, windows().style);
    EXPECT_EQ(app.window, app.focusWindow);
    EXPECT_EQ(400, app.clientRect.right - app.clientRect.left);
    EXPECT_EQ(300, app.clientRect.bottom - app.clientRect.top);

    // The log holds one index per event, so the comparisons below pin the whole start-up chain:
    // the scene needs no device, the device needs the window, and the game starts only after the
    // device resources are restored.
    const int window = eventIndex("createWindow");
    const int scene = eventIndex("sceneInit");
    const int device = eventIndex("CreateDevice:HAL");
    const int init = eventIndex("initDeviceResources");
    const int restore = eventIndex("restoreDeviceResources");
    const int game = eventIndex("newGame");
    EXPECT_LT(window, scene);
    EXPECT_LT(scene, device);
    EXPECT_LT(device, init);
    EXPECT_LT(init, restore);
    EXPECT_LT(restore, game);
    EXPECT_EQ(1, eventCount("newGame"));

    EXPECT_TRUE(app.active);
    EXPECT_TRUE(app.ready);
    EXPECT_TRUE(app.windowed);
    EXPECT_EQ(400u, app.backBufferDesc.Width);
    EXPECT_EQ(300u, app.backBufferDesc.Height);
    EXPECT_EQ(D3DFMT_X8R8G8B8, app.backBufferDesc.Format);

    // The clock starts at the end of create: the first frame measures from there.
    windows().counter += 20;
    // The counter moved by 20 since create ended, and 20 / 1000 gives the 0.02 seconds expected
    // below. Had the clock started earlier or at the first frame, this value would differ.
    EXPECT_EQ(S_OK, app.runFrame());
    ASSERT_EQ(1u, app.elapsedTimes.size());
    EXPECT_FLOAT_EQ(0.02f, app.elapsedTimes[0]);
}

struct CreateFailureCase {
    const char* name;
    // Breaks one thing in the fakes or the shell. It is a plain function pointer, so the lambdas
    // in the table cannot capture and get what they change as arguments.
    void (*arrange)(FakeHost&, TestShell&);
    HRESULT expected;
    const char* text;
    // Also tells whether a window existed when create failed, because the scene is set up after
    // the window. The test uses it for the shutdown count as well.
    bool sceneInitRuns;
};

const CreateFailureCase createFailureCases[] = {
    {"no display system", [](FakeHost& h, TestShell&) { h.direct3dAvailable = false; }, makeStatus(0x82000001u),
     "Could not initialize Direct3D. You may\n", false},
    {"no adapters", [](FakeHost& h, TestShell&) { h.direct3d->adapters.clear(); }, makeStatus(0x82000003u),
     "Could not find any compatible Direct3D\ndevices.", false},
    {"no window", [](FakeHost& h, TestShell&) { h.windowSystem.failCreate = true; }, E_FAIL,
     "Generic application error. Enable\ndebug output for detailed information.", false},
    {"scene init fails", [](FakeHost&, TestShell& s) { s.sceneInitResult = E_OUTOFMEMORY; }, E_OUTOFMEMORY,
     "Not enough memory.", true},
};

class CreateFailure : public AppShellTest, public testing::WithParamInterface<CreateFailureCase> {};

TEST_P(CreateFailure, ShowsTheErrorAndReturnsItsCode) {
    const CreateFailureCase& c = GetParam();
    TestShell& app = makeShell();
    // Must come before create, which reads the changed fakes. The shell itself is already
    // constructed here, so only create can meet the failure.
    c.arrange(host, app);

    EXPECT_EQ(c.expected, app.create(nullptr));
    EXPECT_EQ(nullptr, app.direct3d);
    EXPECT_EQ(nullptr, app.device);
    // Create has to give back what it took on each failing path; a count of 2 here would mean a
    // leaked display reference.
    EXPECT_EQ(1, display().referenceCount());
    ASSERT_EQ(1u, windows().boxes.size());
    const std::string& text = windows().boxes[0].text;
    EXPECT_EQ(0u, text.find(c.text));
    // The last occurrence of the suffix has to start exactly its own length before the end, so
    // nothing may follow it. The check before it pins only the start of the text, which leaves the
    // middle free.
    EXPECT_EQ(text.size() - std::strlen(ExitSuffix), text.rfind(ExitSuffix));
    EXPECT_EQ(MB_ICONERROR, windows().boxes[0].type);
    EXPECT_EQ(c.sceneInitRuns ? 1 : 0, eventCount("sceneInit"));
    EXPECT_EQ(0, eventCount("newGame"));
    // An exit error closes a window that exists, which ends the game's side as well.
    EXPECT_FALSE(windows().exists);
    // Shutdown is reached through the closing of the window. With no window there is nothing to
    // close, so the first three cases expect 0 and only the scene failure expects 1.
    EXPECT_EQ(c.sceneInitRuns ? 1 : 0, eventCount("shutdown"));
}

INSTANTIATE_TEST_SUITE_P(Failures, CreateFailure, testing::ValuesIn(createFailureCases), test::CaseName());

// Pauses are counted: 0, 1, 2, then 1, then 0, and ready returns only at 0. A plain flag would
// resume at the first unpause, while the second pause is still in force.
TEST_F(AppShellTest, NestedPausesRestartTheClockOnlyAtTheLastUnpause) {
    TestShell& app = createdShell();
    windows().counter += 100;
    app.pause(true);
    windows().counter += 100;
    app.pause(true);
    EXPECT_EQ(2u, app.pauseCount);
    EXPECT_FALSE(app.ready);

    windows().counter += 100;
    app.pause(false);
    EXPECT_EQ(1u, app.pauseCount);
    EXPECT_FALSE(app.ready);
    // Still stopped: the frame sees no time and is skipped.
    windows().counter += 100;
    EXPECT_EQ(S_OK, app.runFrame());
    EXPECT_EQ(0, app.updates);

    windows().counter += 100;
    app.pause(false);
    EXPECT_EQ(0u, app.pauseCount);
    EXPECT_TRUE(app.ready);
    windows().counter += 250;
    EXPECT_EQ(S_OK, app.runFrame());
    ASSERT_EQ(1u, app.elapsedTimes.size());
    // The counter moved 750 in all, yet only the 250 after the last unpause count. The 100 that
    // ran before the first pause are dropped too, since the clock restarts rather than continuing.
    EXPECT_FLOAT_EQ(0.25f, app.elapsedTimes[0]);
}

// An unpause at count 0 must leave the unsigned count at 0. If it wrapped round, the next pause
// would not bring the count to 1 and the shell could stay stopped.
TEST_F(AppShellTest, UnpauseWithoutPauseChangesNothing) {
    TestShell& app = createdShell();
    windows().counter += 40;
    app.pause(false);
    EXPECT_EQ(0u, app.pauseCount);
    EXPECT_TRUE(app.ready);
    // The clock was not restarted by the stray unpause.
    EXPECT_EQ(S_OK, app.runFrame());
    ASSERT_EQ(1u, app.elapsedTimes.size());
    // All 40 counts since create are still measured, giving 0.04. A restarted clock would have
    // made this a frame of no length, with no entry in elapsedTimes.
    EXPECT_FLOAT_EQ(0.04f, app.elapsedTimes[0]);
    app.pause(true);
    EXPECT_EQ(1u, app.pauseCount);
    EXPECT_FALSE(app.ready);
}

// With the counter unmoved the frame still reports success, so a loop simply tries again. One
// count is enough for a full frame of 0.001 seconds.
TEST_F(AppShellTest, FrameOfZeroLengthIsSkippedEntirely) {
    TestShell& app = createdShell();
    const int presents = lastDevice().presents;
    EXPECT_EQ(S_OK, app.runFrame());
    EXPECT_EQ(0, app.updates);
    EXPECT_EQ(0, app.renders);
    EXPECT_EQ(presents, lastDevice().presents);

    windows().counter += 1;
    EXPECT_EQ(S_OK, app.runFrame());
    EXPECT_EQ(1, app.updates);
    EXPECT_EQ(1, app.renders);
    EXPECT_EQ(presents + 1, lastDevice().presents);
    EXPECT_FLOAT_EQ(0.001f, app.elapsedTime);
}

TEST_F(AppShellTest, FailedUpdateOrRenderEndsTheFrameWithItsCode) {
    TestShell& app = createdShell();
    app.updateResult = E_OUTOFMEMORY;
    windows().counter += 10;
    EXPECT_EQ(E_OUTOFMEMORY, app.runFrame());
    // A failed update stops the frame before drawing, so the render counter is still 0 and the
    // next render will be the first.
    EXPECT_EQ(0, app.renders);

    app.updateResult = S_OK;
    // Counts render calls from 1, and the failing call is counted as well. The failure must keep
    // the unfinished picture from being presented.
    app.renderFailsAt = 1;
    const int presents = lastDevice().presents;
    windows().counter += 10;
    EXPECT_EQ(E_FAIL, app.runFrame());
    EXPECT_EQ(presents, lastDevice().presents);
}

// A lost device is not an error to the caller: runFrame returns S_OK so that the loop keeps
// asking. Reset must wait for D3DERR_DEVICENOTRESET, because Direct3D refuses it while the device
// is still lost.
TEST_F(AppShellTest, LostDeviceDrawsNothingUntilItCanBeReset) {
    TestShell& app = createdShell();
    lastDevice().cooperative = D3DERR_DEVICELOST;
    for (int i = 0; i < 3; ++i) {
        windows().counter += 10;
        EXPECT_EQ(S_OK, app.runFrame());
    }
    EXPECT_EQ(0, app.updates);
    EXPECT_EQ(0, app.renders);
    EXPECT_EQ(0, lastDevice().presents);
    EXPECT_EQ(0, eventCount("Reset"));

    // Another failure of the cooperative test is passed on.
    lastDevice().cooperative = D3DERR_INVALIDCALL;
    EXPECT_EQ(D3DERR_INVALIDCALL, app.runFrame());
    EXPECT_EQ(0, app.updates);
}

struct ResetFormatCase {
    const char* name;
    bool windowed;
    D3DFORMAT expectedFormat;
};

// Windowed the back buffer follows the desktop; full screen it keeps the mode's format.
const ResetFormatCase resetFormatCases[] = {{"windowed", true, D3DFMT_A8R8G8B8}, {"full screen", false, D3DFMT_R5G6B5}};

class DeviceReset : public AppShellTest, public testing::WithParamInterface<ResetFormatCase> {};

TEST_P(DeviceReset, ReadyForResetIsResetWithTheCurrentDesktopFormatWhenWindowed) {
    const ResetFormatCase& c = GetParam();
    TestShell& app = createdShell(c.windowed);
    // The desktop format changed while the device was lost.
    display().adapters[0].desktop.Format = D3DFMT_A8R8G8B8;
    lastDevice().cooperative = D3DERR_DEVICENOTRESET;
    // Drops the events of create, so that the whole log can be compared below and an extra call
    // would show up.
    events().clear();

    // The counter has not moved since create, yet the reset happens. The device is therefore
    // tested before a frame of no length is skipped, and this same frame then updates nothing.
    EXPECT_EQ(S_OK, app.runFrame());
    ASSERT_EQ(1u, lastDevice().resets.size());
    EXPECT_EQ(c.expectedFormat, lastDevice().resets[0].BackBufferFormat);
    // Only the windowed path reads the desktop mode again. In full screen the catalog keeps the
    // X8R8G8B8 from start-up, although the display now reports another format.
    EXPECT_EQ(c.windowed ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, app.catalog.adapters[0].desktopMode.Format);
    EXPECT_EQ((std::vector<std::string>{"releaseDeviceResources", "Reset", "restoreDeviceResources"}), events());
    EXPECT_EQ(0, app.updates);
}

INSTANTIATE_TEST_SUITE_P(Modes, DeviceReset, testing::ValuesIn(resetFormatCases), test::CaseName());

TEST_F(AppShellTest, RunPlaysFramesUntilAFailedFrameClosesTheWindow) {
    TestShell& app = createdShell();
    // Moves the counter by itself, since a test cannot step in while run is looping. Without it
    // each frame would have no length, the failing render would never be reached and run would not
    // return.
    windows().counterStep = 10;
    app.renderFailsAt = 3;

    // The failed frame does not show in the result: it closes the window, and run ends through the
    // quit message with 0. Three renders against two presents show where the last frame stopped.
    EXPECT_EQ(0, app.run());
    EXPECT_EQ(3, app.updates);
    EXPECT_EQ(3, app.renders);
    EXPECT_EQ(2, lastDevice().presents);
    EXPECT_EQ(1, eventCount("shutdown"));
    EXPECT_FALSE(lastDevice().alive);
    EXPECT_FALSE(windows().exists);
    for (float dt : app.elapsedTimes) EXPECT_FLOAT_EQ(0.01f, dt);
}

TEST_F(AppShellTest, RunHandlesEveryWaitingMessageBeforeTheNextFrame) {
    TestShell& app = createdShell();
    windows().counterStep = 10;
    app.renderFailsAt = 1;
    PostMessageA(app.window, WM_ENTERMENULOOP, 0, 0);
    PostMessageA(app.window, WM_EXITMENULOOP, 0, 0);

    EXPECT_EQ(0, app.run());
    const int exitLoop = eventIndex(messageEvent(WM_EXITMENULOOP));
    // A name that is not in the log gives -1, which would pass the comparison with frameUpdate.
    // This check rules that out first.
    ASSERT_GE(exitLoop, 0);
    EXPECT_LT(eventIndex(messageEvent(WM_ENTERMENULOOP)), exitLoop);
    EXPECT_LT(exitLoop, eventIndex("frameUpdate"));
}

TEST_F(AppShellTest, AcceleratorsToggleFullScreenAndClose) {
    TestShell& app = createdShell();
    windows().counterStep = 10;
    // Enter without Alt is an ordinary key; Alt+Enter switches; Alt+F4 closes.
    PostMessageA(app.window, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(app.window, WM_SYSKEYDOWN, VK_RETURN, AltDown);
    PostMessageA(app.window, WM_SYSKEYDOWN, VK_F4, AltDown);

    EXPECT_EQ(0, app.run());
    // The plain Enter reaches the window unchanged. The two Alt keys are turned into commands
    // before dispatch, hence no WM_SYSKEYDOWN in the log and two WM_COMMAND, one for the switch
    // and one for the close.
    EXPECT_EQ(1, eventCount(messageEvent(WM_KEYDOWN)));
    EXPECT_EQ(0, eventCount(messageEvent(WM_SYSKEYDOWN)));
    EXPECT_EQ(2, eventCount(messageEvent(WM_COMMAND)));
    ASSERT_EQ(1u, host.direct3d->devices[0]->resets.size());
    EXPECT_FALSE(host.direct3d->devices[0]->resets[0].Windowed);
    EXPECT_EQ(1, eventCount("shutdown"));
    // All three keys are handled before the first frame, and the last one closes the window, so
    // this run ends without a failing render.
    EXPECT_EQ(0, app.updates);
}

TEST_F(AppShellTest, MinimisedWindowWaitsForMessagesWithoutRunningFrames) {
    TestShell& app = createdShell();
    windows().counterStep = 10;
    app.renderFailsAt = 1;
    PostMessageA(app.window, WM_SIZE, SIZE_MINIMIZED, 0);
    // Scripted rather than posted, because it must arrive only once the loop waits. A posted
    // restore would be drained together with the minimise, and the loop would never have to wait.
    windows().script.push_back({WM_SIZE, SIZE_RESTORED, 0});

    EXPECT_EQ(0, app.run());
    const int minimised = eventIndex(messageEvent(WM_SIZE));
    // The second argument is where the search starts. Both size messages log the same name, so the
    // restore is looked for one place after the minimise.
    const int wait = eventIndex("pump(wait)", minimised);
    const int restored = eventIndex(messageEvent(WM_SIZE), minimised + 1);
    ASSERT_GE(minimised, 0);
    EXPECT_LT(minimised, wait);
    EXPECT_LT(wait, restored);
    EXPECT_LT(restored, eventIndex("frameUpdate"));
    EXPECT_EQ(1, app.updates);
}

// Driven in turns (the browser's animation frames), the loop does what run() does without
// ever waiting: every waiting message first, then one frame, and the end with run()'s result.
TEST_F(AppShellTest, TurnsHandleTheWaitingMessagesThenOneFrameUntilTheEnd) {
    TestShell& app = createdShell();
    windows().counterStep = 10;
    app.renderFailsAt = 3;
    PostMessageA(app.window, WM_ENTERMENULOOP, 0, 0);
    PostMessageA(app.window, WM_EXITMENULOOP, 0, 0);

    // Starts at a value the loop does not produce, so that a turn which writes it too early can be
    // noticed. It becomes 0 when the window has closed.
    int exitCode = -1;
    ASSERT_TRUE(app.runTurn(&exitCode));
    EXPECT_LT(eventIndex(messageEvent(WM_EXITMENULOOP)), eventIndex("frameUpdate"));
    EXPECT_EQ(1, app.updates);
    ASSERT_TRUE(app.runTurn(&exitCode));
    EXPECT_EQ(2, app.updates);
    // The third frame fails and closes the window; the next turn sees the end.
    int turns = 2;
    while (app.runTurn(&exitCode) && turns < 10) ++turns;
    EXPECT_EQ(3, app.updates);
    EXPECT_EQ(0, exitCode);
    EXPECT_EQ(1, eventCount("shutdown"));
    EXPECT_FALSE(windows().exists);
    EXPECT_EQ(-1, eventIndex("pump(wait)"));
}

TEST_F(AppShellTest, TurnsOfAMinimisedGameRunNoFramesAndNeverWait) {
    TestShell& app = createdShell();
    windows().counterStep = 10;
    PostMessageA(app.window, WM_SIZE, SIZE_MINIMIZED, 0);

    int exitCode = -1;
    EXPECT_TRUE(app.runTurn(&exitCode));
    EXPECT_TRUE(app.runTurn(&exitCode));
    EXPECT_EQ(0, app.updates);
    EXPECT_EQ(-1, eventIndex("pump(wait)"));
    // The next turn handles this restore and then plays a frame in the same turn, so one update is
    // seen at once. The exit code is still untouched, as the game goes on.
    PostMessageA(app.window, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_TRUE(app.runTurn(&exitCode));
    EXPECT_EQ(1, app.updates);
    EXPECT_EQ(-1, exitCode);
}

TEST_F(AppShellTest, RunKeepsPollingALostDevice) {
    TestShell& app = createdShell();
    windows().counterStep = 10;
    app.renderFailsAt = 1;
    // One answer is used up per device test: three lost frames, then a fourth test that passes.
    // That fourth frame updates once and fails in its render, so it ends the run with nothing
    // presented.
    lastDevice().cooperativeScript = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICELOST};

    EXPECT_EQ(0, app.run());
    EXPECT_EQ(4, host.direct3d->devices[0]->cooperativeTests);
    EXPECT_EQ(1, app.updates);
    EXPECT_EQ(0, host.direct3d->devices[0]->presents);
}

TEST_F(AppShellTest, DestroyGraphicsWithoutDeviceStillShutsDown) {
    TestShell& app = makeShell();
    // Set by hand, as create never ran, so that the checks below prove the flags are cleared even
    // when there is no device to release.
    app.active = TRUE;
    app.ready = TRUE;
    EXPECT_EQ(S_OK, app.destroyGraphics());
    EXPECT_EQ((std::vector<std::string>{"shutdown"}), events());
    EXPECT_FALSE(app.active);
    EXPECT_FALSE(app.ready);
}

// The message table, one message in one state per case.
enum class Effect { None, Inactive, ClipReleasedInactive, Active, Painted, CursorHidden, MinTrack, Closed, Paused,
                    Resumed, Toggled };

// One row of the table: the message, the shell state it meets, the value the window procedure must
// return and the one effect allowed. Effects not named by the row are checked not to have
// happened.
struct MessageCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool windowed;
    bool active;
    bool ready;
    bool pausedBefore;
    LRESULT expected;
    Effect effect;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure report instead of
// the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class MessageTableTest : public ShellFixture, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTableTest, HandlesTheMessage) {
    const MessageCase& c = GetParam();
    TestShell& app = createdShell(true);
    // Pausing comes before the flags are forced, since it changes ready itself. The flags are then
    // written directly, so a full screen row runs on a device that was created windowed.
    if (c.pausedBefore) app.pause(true);
    app.windowed = c.windowed ? TRUE : FALSE;
    app.active = c.active ? TRUE : FALSE;
    app.ready = c.ready ? TRUE : FALSE;
    // Taken before the message is sent, because a closing message releases the shell's device
    // while the record is still read below.
    DeviceRecord& device = lastDevice();
    const int presents = device.presents;
    const int clips = windows().clipCalls;
    const HWND window = app.window;
    MINMAXINFO info;
    // Only WM_GETMINMAXINFO carries a pointer for the handler to write through; the other messages
    // in the table get 0.
    const LPARAM lParam = c.message == WM_GETMINMAXINFO ? reinterpret_cast<LPARAM>(&info) : 0;
    events().clear();

    EXPECT_EQ(c.expected, SendMessageA(window, c.message, c.wParam, lParam));

    const bool closed = c.effect == Effect::Closed;
    EXPECT_EQ(closed, !windows().exists);
    EXPECT_EQ(closed, !device.alive);
    // Empties the queue as it looks, so no later check in this test can rely on queued messages.
    EXPECT_EQ(closed, quitQueued());
    EXPECT_EQ(c.effect == Effect::Painted ? 1 : 0, app.renders);
    EXPECT_EQ(presents + (c.effect == Effect::Painted ? 1 : 0), device.presents);
    EXPECT_EQ(c.effect == Effect::CursorHidden, !windows().cursorVisible);
    EXPECT_EQ(c.effect == Effect::Toggled ? 1u : 0u, device.resets.size());
    EXPECT_EQ(c.effect == Effect::Paused ? 1u : 0u, app.pauseCount);

    switch (c.effect) {
        case Effect::Inactive:
            EXPECT_FALSE(app.active);
            // Minimising a window must leave the cursor clip alone; only the full screen case
            // makes one more clip call to release it.
            EXPECT_EQ(clips, windows().clipCalls);
            break;
        case Effect::ClipReleasedInactive:
            EXPECT_FALSE(app.active);
            EXPECT_EQ(clips + 1, windows().clipCalls);
            EXPECT_FALSE(windows().clipped);
            break;
        case Effect::Active:
            EXPECT_TRUE(app.active);
            break;
        case Effect::MinTrack:
            EXPECT_EQ(100, info.ptMinTrackSize.x);
            EXPECT_EQ(100, info.ptMinTrackSize.y);
            break;
        case Effect::Closed:
            // Guards the order checks that follow: a release that never happened would give -1 and
            // count as earlier than the rest.
            EXPECT_GE(eventIndex("releaseDeviceResources"), 0);
            EXPECT_LT(eventIndex("releaseDeviceResources"), eventIndex("deleteDeviceResources"));
            EXPECT_LT(eventIndex("deleteDeviceResources"), eventIndex("shutdown"));
            EXPECT_LT(eventIndex("shutdown"), eventIndex("destroyWindow"));
            EXPECT_EQ(nullptr, app.device);
            EXPECT_EQ(nullptr, app.direct3d);
            EXPECT_FALSE(app.active);
            EXPECT_FALSE(app.ready);
            break;
        case Effect::Paused:
            EXPECT_FALSE(app.ready);
            break;
        case Effect::Resumed:
            EXPECT_TRUE(app.ready);
            break;
        case Effect::Toggled:
            EXPECT_FALSE(device.resets[0].Windowed);
            EXPECT_FALSE(app.windowed);
            EXPECT_TRUE(app.ready);
            break;
        // Nothing may change, so both flags are compared with the values the row started from
        // rather than with fixed ones.
        case Effect::None:
            EXPECT_EQ(c.active, app.active != FALSE);
            EXPECT_EQ(c.ready, app.ready != FALSE);
            break;
        // Painted and CursorHidden end here because the checks before the switch already cover
        // them completely.
        default:
            break;
    }
}

constexpr bool W = true;   // windowed
constexpr bool F = false;  // full screen

// The columns after wParam are windowed, active, ready and paused before. ExitMenuLoop, for
// example, starts not ready with one pause, so the unpause takes the count from 1 to 0 and ready
// comes back. A result of 1 for a system command means it was swallowed. The comparison uses the
// whole wParam, so SC_MOVE | 2 passes to the default. WM_COMMAND does the opposite: an accelerator
// sets the high word to 1, and only the low word picks the command.
const MessageCase messageCases[] = {
    {"SizeMinimisedFullScreen", WM_SIZE, SIZE_MINIMIZED, F, true, true, false, 0, Effect::ClipReleasedInactive},
    {"SizeMinimisedWindowed", WM_SIZE, SIZE_MINIMIZED, W, true, true, false, 0, Effect::Inactive},
    {"SizeMaxHideWindowed", WM_SIZE, SIZE_MAXHIDE, W, true, true, false, 0, Effect::Inactive},
    {"SizeRestored", WM_SIZE, SIZE_RESTORED, W, false, true, false, 0, Effect::Active},
    {"SizeMaximised", WM_SIZE, SIZE_MAXIMIZED, W, false, true, false, 0, Effect::Active},
    {"PaintWhilePausedWindowed", WM_PAINT, 0, W, true, false, false, 0, Effect::Painted},
    {"PaintWhileReady", WM_PAINT, 0, W, true, true, false, 0, Effect::None},
    {"PaintWhilePausedFullScreen", WM_PAINT, 0, F, true, false, false, 0, Effect::None},
    {"SetCursorFullScreen", WM_SETCURSOR, 0, F, true, true, false, 1, Effect::CursorHidden},
    {"SetCursorWindowed", WM_SETCURSOR, 0, W, true, true, false, 0, Effect::None},
    {"SetCursorFullScreenPaused", WM_SETCURSOR, 0, F, true, false, false, 0, Effect::None},
    {"MinMaxInfo", WM_GETMINMAXINFO, 0, W, true, true, false, 0, Effect::MinTrack},
    {"HitTestFullScreen", WM_NCHITTEST, 0, F, true, true, false, HTCLIENT, Effect::None},
    {"SysCommandSizeFullScreen", WM_SYSCOMMAND, SC_SIZE, F, true, true, false, 1, Effect::None},
    {"SysCommandMoveFullScreen", WM_SYSCOMMAND, SC_MOVE, F, true, true, false, 1, Effect::None},
    {"SysCommandMaximiseFullScreen", WM_SYSCOMMAND, SC_MAXIMIZE, F, true, true, false, 1, Effect::None},
    {"SysCommandKeyMenuFullScreen", WM_SYSCOMMAND, SC_KEYMENU, F, true, true, false, 1, Effect::None},
    {"SysCommandMonitorPowerFullScreen", WM_SYSCOMMAND, SC_MONITORPOWER, F, true, true, false, 1, Effect::None},
    {"SysCommandMoveWindowed", WM_SYSCOMMAND, SC_MOVE, W, true, true, false, 0, Effect::None},
    {"SysCommandMoveWithLowBitsIsNotSwallowed", WM_SYSCOMMAND, SC_MOVE | 2, F, true, true, false, 0, Effect::None},
    {"SysCommandCloseGoesToDefault", WM_SYSCOMMAND, SC_CLOSE, F, true, true, false, 0, Effect::Closed},
    {"EnterMenuLoop", WM_ENTERMENULOOP, 0, W, true, true, false, 0, Effect::Paused},
    {"ExitMenuLoop", WM_EXITMENULOOP, 0, W, true, false, true, 0, Effect::Resumed},
    {"EnterSizeMove", WM_ENTERSIZEMOVE, 0, W, true, true, false, 0, Effect::Paused},
    {"PowerQuerySuspend", WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, W, true, true, false, 1, Effect::None},
    {"PowerResumeSuspend", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, W, true, true, false, 1, Effect::None},
    {"PowerOther", WM_POWERBROADCAST, 4, W, true, true, false, 0, Effect::None},
    {"CommandToggle", WM_COMMAND, IDM_TOGGLEFULLSCREEN, W, true, true, false, 0, Effect::Toggled},
    {"CommandToggleFromAccelerator", WM_COMMAND, IDM_TOGGLEFULLSCREEN | (1u << 16), W, true, true, false, 0,
     Effect::Toggled},
    {"CommandToggleWhilePaused", WM_COMMAND, IDM_TOGGLEFULLSCREEN, W, true, false, false, 0, Effect::None},
    {"CommandToggleWhileInactive", WM_COMMAND, IDM_TOGGLEFULLSCREEN, W, false, true, false, 0, Effect::None},
    {"CommandExit", WM_COMMAND, IDM_EXIT, W, true, true, false, 0, Effect::Closed},
    {"CommandOther", WM_COMMAND, 40004, W, true, true, false, 0, Effect::None},
    {"Close", WM_CLOSE, 0, W, true, true, false, 0, Effect::Closed},
};

INSTANTIATE_TEST_SUITE_P(Messages, MessageTableTest, ::testing::ValuesIn(messageCases), test::CaseName());

TEST_F(AppShellTest, MovingTheWindowResetsNothing) {
    TestShell& app = createdShell(true);
    SendMessageA(app.window, WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_FALSE(app.ready);
    // Still 400 by 300 (530 - 130 and 370 - 70), only in another place. The reset depends on the
    // size, so the new position is stored and the device is left alone.
    windows().screen = RECT{130, 70, 530, 370};
    SendMessageA(app.window, WM_EXITSIZEMOVE, 0, 0);

    EXPECT_EQ(0u, lastDevice().resets.size());
    EXPECT_EQ(130, app.windowBounds.left);
    EXPECT_EQ(70, app.windowBounds.top);
    EXPECT_TRUE(app.ready);
    EXPECT_EQ(0u, app.pauseCount);
}

TEST_F(AppShellTest, ResizingTheWindowResetsToTheNewClientSize) {
    TestShell& app = createdShell(true);
    SendMessageA(app.window, WM_ENTERSIZEMOVE, 0, 0);
    // The new size is 900 - 100 = 800 by 550 - 50 = 500. It is read only when the drag ends, so a
    // long drag costs one reset.
    windows().screen = RECT{100, 50, 900, 550};
    events().clear();
    SendMessageA(app.window, WM_EXITSIZEMOVE, 0, 0);

    ASSERT_EQ(1u, lastDevice().resets.size());
    EXPECT_EQ(800u, lastDevice().resets[0].BackBufferWidth);
    EXPECT_EQ(500u, lastDevice().resets[0].BackBufferHeight);
    EXPECT_TRUE(lastDevice().resets[0].Windowed);
    EXPECT_EQ(800u, app.backBufferDesc.Width);
    EXPECT_EQ(500u, app.backBufferDesc.Height);
    EXPECT_EQ(800, app.clientRect.right);
    EXPECT_TRUE(app.ready);
    EXPECT_LT(eventIndex("releaseDeviceResources"), eventIndex("Reset"));
    EXPECT_LT(eventIndex("Reset"), eventIndex("restoreDeviceResources"));
    // A reset keeps the device, so what was set up once for it stays; only the resources released
    // before the reset are restored.
    EXPECT_EQ(0, eventCount("initDeviceResources"));
}

TEST_F(AppShellTest, FailedResetAfterResizeShowsTheErrorAndCloses) {
    TestShell& app = createdShell(true);
    lastDevice().resetResult = D3DERR_INVALIDCALL;
    SendMessageA(app.window, WM_ENTERSIZEMOVE, 0, 0);
    windows().screen = RECT{100, 50, 900, 550};

    // The message still returns 0 with the reset failed. The handler deals with the error itself,
    // since the sender of a window message could do nothing with the code.
    EXPECT_EQ(0, SendMessageA(app.window, WM_EXITSIZEMOVE, 0, 0));
    ASSERT_EQ(1u, windows().boxes.size());
    EXPECT_EQ(std::string("Could not reset the Direct3D device.") + ExitSuffix, windows().boxes[0].text);
    EXPECT_EQ(MB_ICONERROR, windows().boxes[0].type);
    EXPECT_FALSE(windows().exists);
    EXPECT_EQ(1, eventCount("shutdown"));
}

TEST_F(AppShellTest, ResizeInFullScreenIsIgnored) {
    TestShell& app = createdShell(false);
    SendMessageA(app.window, WM_ENTERSIZEMOVE, 0, 0);
    // Differs from the size at creation, so a windowed shell would reset here. In full screen the
    // display mode decides the back buffer, and only the pause has to be undone.
    windows().screen = RECT{0, 0, 1024, 768};
    SendMessageA(app.window, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(0u, lastDevice().resets.size());
    EXPECT_TRUE(app.ready);
}

// The window procedure is static and finds its shell through instance(). Messages can arrive while
// no shell exists, and these must go to the default handling instead of through a null pointer.
TEST_F(AppShellTest, WindowProcedureWithoutShellUsesTheDefault) {
    EXPECT_EQ(nullptr, AppShell::instance());
    EXPECT_EQ(HTCLIENT, AppShell::windowProc(nullptr, WM_NCHITTEST, 0, 0));
    TestShell& app = makeShell();
    EXPECT_EQ(&app, AppShell::instance());
    // Destroying the shell clears the instance it registered when it was constructed. The
    // reference app dangles from here on and must not be used.
    shell.reset();
    EXPECT_EQ(nullptr, AppShell::instance());
}

}  // namespace
}  // namespace zarnith::fakes
