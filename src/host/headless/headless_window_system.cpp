/*
 * Stands in for the desktop with plain records and a tick counter. Calls on a window look its
 * record up by handle, and an unknown handle is ignored or answered with an empty rectangle. Time
 * comes from the one counter, which both the performance counter and milliseconds read, so the two
 * cannot drift apart. Messages go to the shared queue, and pumpEvents lets the driver post them
 * and advance the clock.
 */
#include "host/headless/headless_window_system.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zarnith {

// A pointer returned by window() goes stale when the vector grows; the first four windows fit
// without that.
HeadlessWindowSystem::HeadlessWindowSystem() { windows_.reserve(4); }

HeadlessWindowRecord* HeadlessWindowSystem::find(HWND handle) {
    for (HeadlessWindowRecord& record : windows_)
        if (record.handle == handle && handle != nullptr) return &record;
    return nullptr;
}

const HeadlessWindowRecord* HeadlessWindowSystem::window(HWND handle) const {
    for (const HeadlessWindowRecord& record : windows_)
        if (record.handle == handle && handle != nullptr) return &record;
    return nullptr;
}

HWND HeadlessWindowSystem::createWindow(const char* title, DWORD style, int clientWidth, int clientHeight) {
    if (clientWidth <= 0 || clientHeight <= 0) return nullptr;
    // Records are never removed, so their count gives a fresh handle: 0x1001 for the first window,
    // 0x1002 for the second.
    HeadlessWindowRecord record;
    // Handles are small distinct numbers, never dereferenced.
    record.handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + windows_.size() + 1));
    record.title = title != nullptr ? title : "";
    record.style = style;
    // A client area of 640 by 480 gives the rectangle 64, 48, 704, 528.
    record.rect = RECT{WindowLeft, WindowTop, WindowLeft + clientWidth, WindowTop + clientHeight};
    record.alive = true;
    windows_.push_back(record);
    lastWindow_ = record.handle;
    return record.handle;
}

void HeadlessWindowSystem::destroyWindow(HWND handle) {
    // The record stays, so a destroyed window can still be looked up and inspected.
    if (HeadlessWindowRecord* record = find(handle)) record->alive = false;
}

void HeadlessWindowSystem::setStyle(HWND handle, DWORD style) {
    if (HeadlessWindowRecord* record = find(handle)) record->style = style;
}

void HeadlessWindowSystem::setMinimumSize(HWND handle, int clientWidth, int clientHeight) {
    if (HeadlessWindowRecord* record = find(handle)) record->minimumSize = POINT{clientWidth, clientHeight};
}

RECT HeadlessWindowSystem::windowRect(HWND handle) {
    const HeadlessWindowRecord* record = find(handle);
    return record != nullptr ? record->rect : RECT{};
}

RECT HeadlessWindowSystem::clientRect(HWND handle) {
    const HeadlessWindowRecord* record = find(handle);
    if (record == nullptr) return RECT{};
    // Moves the stored screen rectangle to the origin: 64, 48, 704, 528 becomes 0, 0, 640, 480.
    return RECT{0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
}

void HeadlessWindowSystem::setWindowRect(HWND handle, const RECT& screenRect) {
    HeadlessWindowRecord* record = find(handle);
    if (record == nullptr) return;
    // A window keeps at least one pixel of client area.
    RECT rect = screenRect;
    // The left and top edges hold and the far edge gives way: left 100 with right 90 ends as right
    // 101.
    if (rect.right <= rect.left) rect.right = rect.left + 1;
    if (rect.bottom <= rect.top) rect.bottom = rect.top + 1;
    record->rect = rect;
}

void HeadlessWindowSystem::clipCursor(const RECT* rect) {
    ++clipCursorCalls_;
    cursorClipped_ = rect != nullptr;
    cursorClip_ = rect != nullptr ? *rect : RECT{};
}

void HeadlessWindowSystem::showCursor(bool visible) { cursorVisible_ = visible; }

int HeadlessWindowSystem::messageBox(HWND handle, const char* text, const char* caption, UINT type) {
    MessageBoxRecord record;
    record.window = handle;
    record.type = type;
    record.text = text != nullptr ? text : "";
    record.caption = caption != nullptr ? caption : "";
    if (echoMessageBoxes_) {
        std::string line = record.text;
        // Changes the echoed copy only; the recorded text keeps its line breaks.
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(stderr, "%s: %s\n", record.caption.c_str(), line.c_str());
    }
    // Moving the record empties its strings, so this has to follow the echo.
    messageBoxes_.push_back(std::move(record));
    return messageBoxAnswer;
}

void HeadlessWindowSystem::pumpEvents(bool wait) {
    if (driver_) {
        driver_(wait);
        return;
    }
    // With neither a driver nor a wait, nothing is posted and the call just returns.
    if (wait) postMessageToQueue(MSG{nullptr, WM_QUIT, 0, 0});
}

bool HeadlessWindowSystem::performanceCounter(int64_t* count) {
    if (!counterAvailable_ || count == nullptr) return false;
    *count = ticks_;
    return true;
}

bool HeadlessWindowSystem::performanceFrequency(int64_t* frequency) {
    if (!counterAvailable_ || frequency == nullptr) return false;
    *frequency = CounterFrequency;
    return true;
}

DWORD HeadlessWindowSystem::milliseconds() {
    // Whole seconds and the fraction apart, so that the product cannot overflow.
    const int64_t seconds = ticks_ / CounterFrequency;
    const int64_t fraction = ticks_ % CounterFrequency;
    // At 1.5 * 2^40 ticks this is 1 * 1000 plus 500, so 1500. The fraction is below 2^40, so its
    // product with 1000 fits easily.
    const int64_t total = seconds * 1000 + (fraction * 1000) / CounterFrequency;
    // Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days of counted time.
    return static_cast<DWORD>(static_cast<uint64_t>(total));
}

void HeadlessWindowSystem::sleep(DWORD) {}

void HeadlessWindowSystem::advance(float seconds) {
    // Infinity is turned away here and adds nothing; it is not cut to the largest step.
    if (!std::isfinite(seconds) || seconds <= 0.0f) return;
    // Beyond a million seconds a step is cut, so that the tick count cannot overflow.
    if (seconds > MaxStepSeconds) seconds = MaxStepSeconds;
    // Multiplied as double, where a float times a power of two stays exact: 0.5 seconds gives
    // 549755813888 ticks. Rounding matters only for steps finer than one tick.
    advanceTicks(std::llround(static_cast<double>(seconds) * static_cast<double>(CounterFrequency)));
}

void HeadlessWindowSystem::advanceTicks(int64_t ticks) {
    if (ticks <= 0) return;
    // Compares with the room left before adding, so the sum cannot overflow; the counter stops at
    // INT64_MAX instead of turning negative.
    ticks_ = ticks > INT64_MAX - ticks_ ? INT64_MAX : ticks_ + ticks;
}

void HeadlessWindowSystem::post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    postMessageToQueue(MSG{handle, message, wParam, lParam});
}

}  // namespace zarnith
