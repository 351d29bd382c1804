// Windows, messages and clocks without a desktop. Windows are records; message boxes are
// recorded (and echoed on standard error); the performance counter is injected, so a
// frame's measured time is exactly what the driver of the run says it is.
#pragma once

#include "platform/windowing.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zarnith {

struct MessageBoxRecord {
    HWND window = nullptr;
    UINT type = 0;
    std::string text;
    std::string caption;
};

struct HeadlessWindowRecord {
    HWND handle = nullptr;
    std::string title;
    DWORD style = 0;
    // Screen rectangle of the client area.
    RECT rect;
    // The smallest client size the window may be dragged to (0: none given).
    POINT minimumSize;
    bool alive = false;
};

class HeadlessWindowSystem : public WindowSystem {
public:
    // 2^40 ticks per second: every float number of seconds a frame may last is a whole
    // number of ticks, and (double)ticks / 2^40 gives it back exactly.
    static constexpr int64_t CounterFrequency = int64_t(1) << 40;
    // The counter starts at one second (a counter reading of 0 would look like "not
    // stopped" to a frame timer).
    static constexpr int64_t CounterStart = CounterFrequency;
    // Where new windows are placed on the imaginary screen.
    static constexpr LONG WindowLeft = 64;
    static constexpr LONG WindowTop = 48;

    // Called by pumpEvents: may post messages (post / postMessageToQueue) and advance the
    // clock. With wait it is expected to post at least one message; if it does not, the
    // loop asks again.
    using Driver = std::function<void(bool wait)>;

    HeadlessWindowSystem();

    // --- WindowSystem
    HWND createWindow(const char* title, DWORD style, int clientWidth, int clientHeight) override;
    void destroyWindow(HWND window) override;
    void setStyle(HWND window, DWORD style) override;
    void setMinimumSize(HWND window, int clientWidth, int clientHeight) override;
    RECT windowRect(HWND window) override;
    RECT clientRect(HWND window) override;
    // Moves and resizes; posts no message (the driver sends what a desktop would).
    void setWindowRect(HWND window, const RECT& screenRect) override;
    void clipCursor(const RECT* rect) override;
    void showCursor(bool visible) override;
    // Records the box, writes "caption: text" as one line to standard error (line breaks
    // of the text shown as spaces) and answers messageBoxAnswer (IDOK, 1).
    int messageBox(HWND window, const char* text, const char* caption, UINT type) override;
    // Runs the driver; without one, a wait posts WM_QUIT so that nothing blocks forever.
    void pumpEvents(bool wait) override;
    // False (and nothing written) after setPerformanceCounterAvailable(false).
    bool performanceCounter(int64_t* count) override;
    bool performanceFrequency(int64_t* frequency) override;
    // Derived from the counter: whole milliseconds since the counter's zero, wrapping.
    DWORD milliseconds() override;
    // Advances nothing: time moves only through advance.
    void sleep(DWORD milliseconds) override;

    // --- The clock
    // Adds llround((double)seconds * 2^40) ticks; negative or non-finite values add nothing,
    // steps above MaxStepSeconds add that much.
    static constexpr float MaxStepSeconds = 1.0e6f;
    void advance(float seconds);
    void advanceTicks(int64_t ticks);
    int64_t ticks() const { return ticks_; }
    // Makes the performance counter (and its frequency) unavailable, as on a machine
    // without one; milliseconds() keeps running.
    void setPerformanceCounterAvailable(bool available) { counterAvailable_ = available; }

    // --- Messages
    void setDriver(Driver driver) { driver_ = std::move(driver); }
    // Posts to the shared queue (the same as postMessageToQueue).
    void post(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // --- Inspection
    // The newest window made, alive or not (null before the first).
    HWND lastWindow() const { return lastWindow_; }
    // The record of a window, or null for an unknown handle.
    const HeadlessWindowRecord* window(HWND handle) const;
    const std::vector<MessageBoxRecord>& messageBoxes() const { return messageBoxes_; }
    void clearMessageBoxes() { messageBoxes_.clear(); }
    void setMessageBoxEcho(bool echo) { echoMessageBoxes_ = echo; }
    int messageBoxAnswer = 1;
    bool cursorVisible() const { return cursorVisible_; }
    bool cursorClipped() const { return cursorClipped_; }
    RECT cursorClip() const { return cursorClip_; }
    int clipCursorCalls() const { return clipCursorCalls_; }

private:
    HeadlessWindowRecord* find(HWND handle);

    std::vector<HeadlessWindowRecord> windows_;
    HWND lastWindow_ = nullptr;
    std::vector<MessageBoxRecord> messageBoxes_;
    bool echoMessageBoxes_ = true;
    bool cursorVisible_ = true;
    bool cursorClipped_ = false;
    RECT cursorClip_;
    int clipCursorCalls_ = 0;
    Driver driver_;
    int64_t ticks_ = CounterStart;
    bool counterAvailable_ = true;
};

}  // namespace zarnith
