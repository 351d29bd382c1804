/*
 * Opens SDL windows for the shell and turns SDL events into messages on the shell's own queue. A
 * fixed table of slots holds the id and the last reported minimised and focus state of each window
 * created here; window events whose window has no slot are dropped. pumpEvents drains SDL and
 * passes each event to the translators, which post messages and note in a record that lives for
 * one call what has gone out already. Client sizes come in as drawable pixels and are converted to
 * window units by the ratio the live window shows.
 */
#include "host/sdl/sdl_window_system.h"

#include "host/gl/gl_context.h"
#include "host/run_log.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zarnith {

namespace {

// Modifier bits of a key message's lParam, as the accelerator translation reads them: Alt in
// bit 29 as on the original platform, Ctrl and Shift in the otherwise unused bits 25 and 26.
constexpr LPARAM AltBit = LPARAM(1) << 29;
constexpr LPARAM ControlBit = LPARAM(1) << 25;
constexpr LPARAM ShiftBit = LPARAM(1) << 26;

constexpr UINT IconMask = 0xF0;
constexpr int IDOK = 1;

// Packs a size as WM_SIZE carries it, width in the low word and height in the high word: 1280 by
// 720 gives 0x02D00500. Each side is cut to 16 bits, and the shift is done unsigned so a tall
// window cannot reach a sign bit.
LPARAM sizeParam(int width, int height) {
    return static_cast<LPARAM>((static_cast<uint32_t>(height & 0xFFFF) << 16) | static_cast<uint32_t>(width & 0xFFFF));
}

// A handle wider than 32 bits cannot be an SDL id and becomes 0, the value the lookups below treat
// as no window; plain truncation could turn it into some other window's id.
uint32_t idOf(HWND window) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(window);
    return id <= 0xFFFFFFFFu ? static_cast<uint32_t>(id) : 0;
}

void writeToStandardError(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
}

}  // namespace

HWND SdlWindowSystem::handleOf(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(SDL_GetWindowID(window)));
}

SDL_Window* SdlWindowSystem::sdlWindow(HWND window) {
    const uint32_t id = idOf(window);
    if (id == 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
    return SDL_GetWindowFromID(id);
}

int SdlWindowSystem::slotOf(uint32_t id) const {
    // A free slot holds id 0, so looking for 0 would find an unused entry and pass it off as a
    // window.
    if (id == 0) return -1;
    for (int i = 0; i < MaxWindows; ++i)
        if (windows_[i].id == id) return i;
    return -1;
}

int SdlWindowSystem::freeSlot() const {
    for (int i = 0; i < MaxWindows; ++i)
        if (windows_[i].id == 0) return i;
    return -1;
}

int SdlWindowSystem::firstOpenSlot() const {
    for (int i = 0; i < MaxWindows; ++i)
        if (windows_[i].id != 0) return i;
    return -1;
}

HWND SdlWindowSystem::createWindow(const char* title, DWORD style, int clientWidth, int clientHeight) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || clientWidth <= 0 || clientHeight <= 0) return nullptr;
    const int slot = freeSlot();
    // The slot is secured before SDL makes anything, because a window without a slot would have
    // its events dropped and could not report focus or minimising.
    if (slot < 0) return nullptr;

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if ((style & WS_POPUP) != 0)
        flags |= SDL_WINDOW_BORDERLESS;
    else if ((style & WS_THICKFRAME) != 0)
        flags |= SDL_WINDOW_RESIZABLE;
    flags |= (style & WS_VISIBLE) != 0 ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;

    // SDL reads the OpenGL attributes in force at the moment it creates the window, so this call
    // has to come first.
    GlContext::prepareWindowAttributes();
    SDL_Window* window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, clientWidth, clientHeight, flags);
    if (window == nullptr) {
        logWarning("could not create the window (SDL: %s)", SDL_GetError());
        return nullptr;
    }
    // Minimised and focused start as false and change when pumpEvents translates the window's
    // events, so hasFocus answers false until a focus event has been pumped.
    windows_[slot] = WindowState{SDL_GetWindowID(window), false, false};
    const HWND handle = handleOf(window);
    // The size asked for is in drawable pixels; on a scaled desktop the window is smaller
    // in window units.
    setClientSize(handle, clientWidth, clientHeight);
    if (!icon_.empty()) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(icon_.data(), iconWidth_, iconHeight_, 32,
                                                               iconWidth_ * 4, SDL_PIXELFORMAT_ARGB8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    return handle;
}

// Scales by windowUnits / drawablePixels, rounded to the nearest unit by adding half the divisor.
// For a window of 800 units with a 1600 pixel drawable, 1001 pixels give (2 * 1001 * 800 + 1600) /
// 3200 = 501. An unknown or equal scale returns pixels as they are.
int SdlWindowSystem::unitsForPixels(int pixels, int windowUnits, int drawablePixels) {
    if (pixels <= 0) return 1;
    if (windowUnits <= 0 || drawablePixels <= 0 || windowUnits == drawablePixels) return pixels;
    const int64_t units = (2 * int64_t(pixels) * windowUnits + drawablePixels) / (2 * int64_t(drawablePixels));
    return units > 0 ? static_cast<int>(units) : 1;
}

void SdlWindowSystem::setClientSize(HWND window, int clientWidth, int clientHeight) {
    SDL_Window* native = sdlWindow(window);
    if (native == nullptr) return;
    int unitsWide = 0, unitsHigh = 0, pixelsWide = 0, pixelsHigh = 0;
    SDL_GetWindowSize(native, &unitsWide, &unitsHigh);
    SDL_GL_GetDrawableSize(native, &pixelsWide, &pixelsHigh);
    const int width = unitsForPixels(clientWidth, unitsWide, pixelsWide);
    const int height = unitsForPixels(clientHeight, unitsHigh, pixelsHigh);
    if (width != unitsWide || height != unitsHigh) SDL_SetWindowSize(native, width, height);
}

// Drops the old picture first, so bad arguments leave no icon rather than the previous one. Rows
// are packed while copying, since createWindow passes SDL a pitch of exactly four bytes per pixel:
// for a width of 32 and a pitch of 160, row 1 moves from offset 160 to 128.
void SdlWindowSystem::setIcon(const uint8_t* pixels, int width, int height, int pitch) {
    icon_.clear();
    iconWidth_ = 0;
    iconHeight_ = 0;
    if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width * 4) return;
    icon_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int row = 0; row < height; ++row)
        std::memcpy(icon_.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 4,
                    pixels + static_cast<size_t>(row) * static_cast<size_t>(pitch), static_cast<size_t>(width) * 4);
    iconWidth_ = width;
    iconHeight_ = height;
}

// The slot is emptied before SDL destroys the window, so window events still queued for it, or
// raised by the destruction, find no slot and are dropped by translateWindowEvent.
void SdlWindowSystem::destroyWindow(HWND window) {
    SDL_Window* native = sdlWindow(window);
    const int slot = slotOf(idOf(window));
    if (slot >= 0) windows_[slot] = WindowState{};
    if (native != nullptr) SDL_DestroyWindow(native);
}

void SdlWindowSystem::setMinimumSize(HWND window, int clientWidth, int clientHeight) {
    SDL_Window* native = sdlWindow(window);
    if (native == nullptr) return;
    int unitsWide = 0, unitsHigh = 0, pixelsWide = 0, pixelsHigh = 0;
    SDL_GetWindowSize(native, &unitsWide, &unitsHigh);
    SDL_GL_GetDrawableSize(native, &pixelsWide, &pixelsHigh);
    SDL_SetWindowMinimumSize(native, unitsForPixels(clientWidth, unitsWide, pixelsWide),
                             unitsForPixels(clientHeight, unitsHigh, pixelsHigh));
}

void SdlWindowSystem::setStyle(HWND window, DWORD style) {
    SDL_Window* native = sdlWindow(window);
    if (native == nullptr) return;
    const bool popup = (style & WS_POPUP) != 0;
    SDL_SetWindowBordered(native, popup ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(native, !popup && (style & WS_THICKFRAME) != 0 ? SDL_TRUE : SDL_FALSE);
    if ((style & WS_VISIBLE) != 0)
        SDL_ShowWindow(native);
    else
        SDL_HideWindow(native);
}

RECT SdlWindowSystem::windowRect(HWND window) {
    SDL_Window* native = sdlWindow(window);
    if (native == nullptr) return RECT{};
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(native, &x, &y);
    SDL_GetWindowSize(native, &width, &height);
    return RECT{x, y, x + width, y + height};
}

// Measured in drawable pixels, unlike windowRect, so the two differ on a scaled desktop: a window
// 800 units wide may report 1600 here.
RECT SdlWindowSystem::clientRect(HWND window) {
    SDL_Window* native = sdlWindow(window);
    if (native == nullptr) return RECT{};
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(native, &width, &height);
    return RECT{0, 0, width, height};
}

void SdlWindowSystem::setWindowRect(HWND window, const RECT& screenRect) {
    SDL_Window* native = sdlWindow(window);
    if (native == nullptr) return;
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;
    SDL_SetWindowPosition(native, screenRect.left, screenRect.top);
    // SDL windows are at least one pixel each way.
    SDL_SetWindowSize(native, width > 0 ? width : 1, height > 0 ? height : 1);
}

// Frees every tracked window before grabbing one, so at most one of them holds the pointer and a
// repeated call cannot leave an older grab behind. The rectangle's coordinates are not read; its
// presence alone asks for the grab.
void SdlWindowSystem::clipCursor(const RECT* rect) {
    for (const WindowState& state : windows_) {
        if (state.id == 0) continue;
        if (SDL_Window* native = SDL_GetWindowFromID(state.id)) SDL_SetWindowGrab(native, SDL_FALSE);
    }
    if (rect == nullptr) return;
    const int slot = firstOpenSlot();
    if (slot < 0) return;
    if (SDL_Window* native = SDL_GetWindowFromID(windows_[slot].id)) SDL_SetWindowGrab(native, SDL_TRUE);
}

void SdlWindowSystem::showCursor(bool visible) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlWindowSystem::messageBoxesWanted() {
    const char* setting = std::getenv(NoMessageBoxVariable);
    return setting == nullptr || setting[0] == '\0' || std::strcmp(setting, "0") == 0;
}

int SdlWindowSystem::messageBox(HWND window, const char* text, const char* caption, UINT type) {
    if (text != nullptr) {
        // The log keeps what the player was told, on one line.
        std::string line = text;
        for (char& c : line)
            if (c == '\n') c = ' ';
        logInfo("message box: %s", line.c_str());
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !messageBoxesWanted()) {
        writeToStandardError(text, caption);
        return IDOK;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    // The icon is a field of four bits, not a set of flags: the warning value contains the
    // error value's bit.
    if ((type & IconMask) == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if ((type & IconMask) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    if (SDL_ShowSimpleMessageBox(flags, caption != nullptr ? caption : "", text != nullptr ? text : "",
                                 sdlWindow(window)) != 0)
        writeToStandardError(text, caption);
    return IDOK;
}

// Counts what it queues, because pumpEvents stops waiting as soon as posted is no longer zero.
// Messages that must wake a waiting caller have to go through here.
void SdlWindowSystem::post(PumpState& pump, uint32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    postMessageToQueue(MSG{reinterpret_cast<HWND>(static_cast<uintptr_t>(id)), message, wParam, lParam});
    ++pump.posted;
}

void SdlWindowSystem::translateWindowEvent(const SDL_Event& event, PumpState& pump) {
    const uint32_t id = event.window.windowID;
    const int slot = slotOf(id);
    // Events of windows made elsewhere (the display probe's) are none of the shell's business.
    if (slot < 0) return;
    WindowState& state = windows_[slot];
    switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            state.minimized = true;
            post(pump, id, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED: {
            // A maximised window is reported as SIZE_RESTORED too, with its drawable size in
            // pixels to match clientRect. If the window is gone, the size sent is 0 by 0.
            state.minimized = false;
            int width = 0, height = 0;
            if (SDL_Window* native = SDL_GetWindowFromID(id)) SDL_GL_GetDrawableSize(native, &width, &height);
            post(pump, id, WM_SIZE, SIZE_RESTORED, sizeParam(width, height));
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            // SDL sends both a close event and SDL_QUIT when the last window is closed; the flag
            // is shared with translate, so within one pump the window gets a single WM_CLOSE.
            if (!pump.closed[slot]) {
                pump.closed[slot] = true;
                post(pump, id, WM_CLOSE, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (!pump.painted[slot]) {
                pump.painted[slot] = true;
                post(pump, id, WM_PAINT, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT_RESIZED:
            // SDL reports only the outcome of an interactive resize, so each one is bracketed
            // as a whole move-size loop; the end reads the size current at that moment, which
            // covers every later resize of the same pump.
            if (!pump.resized[slot]) {
                pump.resized[slot] = true;
                post(pump, id, WM_ENTERSIZEMOVE, 0, 0);
                post(pump, id, WM_EXITSIZEMOVE, 0, 0);
            }
            break;
        // The program as a whole gains or loses the player's attention with its one window.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            state.focused = true;
            post(pump, id, WM_ACTIVATEAPP, TRUE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            state.focused = false;
            post(pump, id, WM_ACTIVATEAPP, FALSE, 0);
            break;
        default:
            break;
    }
}

// Turns Alt+Enter and Alt+F4 presses into WM_SYSKEYDOWN; other keys post nothing here.
// Alt+Shift+Enter gives an lParam of 1 | 1 << 29 | 1 << 26 = 0x24000001, the low 1 being the
// repeat count.
void SdlWindowSystem::translateKey(const SDL_Event& event, PumpState& pump) {
    const SDL_KeyboardEvent& key = event.key;
    // A held chord must not switch the display over and over.
    if (key.repeat != 0 || (key.keysym.mod & KMOD_ALT) == 0) return;
    WORD virtualKey = 0;
    switch (key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            virtualKey = VK_RETURN;
            break;
        case SDLK_F4:
            virtualKey = VK_F4;
            break;
        default:
            return;
    }
    // A key event may carry no window of ours, for instance id 0 when no window has the keyboard;
    // the chord then goes to the first open window.
    int slot = slotOf(key.windowID);
    if (slot < 0) slot = firstOpenSlot();
    if (slot < 0) return;
    LPARAM lParam = 1 | AltBit;
    if ((key.keysym.mod & KMOD_CTRL) != 0) lParam |= ControlBit;
    if ((key.keysym.mod & KMOD_SHIFT) != 0) lParam |= ShiftBit;
    post(pump, windows_[slot].id, WM_SYSKEYDOWN, virtualKey, lParam);
}

void SdlWindowSystem::translate(const SDL_Event& event, PumpState& pump) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            translateWindowEvent(event, pump);
            break;
        case SDL_QUIT:
            // The desktop asks the program to end (last window closed, or a terminating signal):
            // every open window is asked to close, once per pump.
            for (int slot = 0; slot < MaxWindows; ++slot) {
                if (windows_[slot].id == 0 || pump.closed[slot]) continue;
                pump.closed[slot] = true;
                post(pump, windows_[slot].id, WM_CLOSE, 0, 0);
            }
            break;
        case SDL_KEYDOWN:
            translateKey(event, pump);
            break;
        default:
            break;
    }
}

// Drains what SDL has queued and, with wait, blocks until at least one message was posted. The
// PumpState lives for this call alone, so repeats collapse within one pump and are reported afresh
// in the next.
void SdlWindowSystem::pumpEvents(bool wait) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        // Nothing can ever arrive; a waiting caller sleeps instead of spinning.
        if (wait) SDL_Delay(10);
        return;
    }
    PumpState pump;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) translate(event, pump);
    // Events that translate to nothing, such as mouse motion, leave posted at 0 and the wait goes
    // on. After each wake the rest of the queue is drained as well, so a burst is collapsed in the
    // same pump.
    while (wait && pump.posted == 0) {
        if (SDL_WaitEvent(&event) == 0) {
            SDL_Delay(10);
            return;
        }
        translate(event, pump);
        while (SDL_PollEvent(&event) != 0) translate(event, pump);
    }
}

bool SdlWindowSystem::performanceCounter(int64_t* count) {
    if (count == nullptr) return false;
    *count = static_cast<int64_t>(SDL_GetPerformanceCounter());
    return true;
}

bool SdlWindowSystem::performanceFrequency(int64_t* frequency) {
    if (frequency == nullptr) return false;
    const Uint64 value = SDL_GetPerformanceFrequency();
    if (value == 0) return false;
    *frequency = static_cast<int64_t>(value);
    return true;
}

// SDL's tick count is cut to 32 bits and wraps after about 49 days, so intervals should be taken
// as unsigned differences.
DWORD SdlWindowSystem::milliseconds() { return static_cast<DWORD>(SDL_GetTicks()); }

void SdlWindowSystem::sleep(DWORD milliseconds) { SDL_Delay(milliseconds); }

// Answers from the last pumped event, not from SDL, so it lags until pumpEvents runs; an untracked
// or destroyed window is false. hasFocus works the same way.
bool SdlWindowSystem::isMinimized(HWND window) const {
    const int slot = slotOf(idOf(window));
    return slot >= 0 && windows_[slot].minimized;
}

bool SdlWindowSystem::hasFocus(HWND window) const {
    const int slot = slotOf(idOf(window));
    return slot >= 0 && windows_[slot].focused;
}

}  // namespace zarnith
