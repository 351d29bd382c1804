/*
 * Plays the part of the desktop's window system with one canvas and one fixed window handle. The
 * constructor registers browser callbacks that carry this object as their user data; they update
 * the key, button and motion state, or queue window messages through post. The game reads the
 * state by polling and the messages from the queue. Pointer lock and full screen are requests to
 * the browser, so the object remembers what was wanted apart from what was granted. The WebGL
 * context is made on the first demand and lives until the destructor.
 */
#include "host/web/web_window_system.h"

#include "host/run_log.h"
#include "host/web/web_key_codes.h"
#include "host/web/web_page.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <SDL_mouse.h>
#include <SDL_scancode.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace zarnith {

namespace {

// Modifier bits of a key message's lParam, as the desktop's window system sets them.
constexpr LPARAM AltBit = LPARAM(1) << 29;
// Control and Shift travel in bits that Win32 leaves reserved in key messages.
constexpr LPARAM ControlBit = LPARAM(1) << 25;
constexpr LPARAM ShiftBit = LPARAM(1) << 26;
// Win32's value for the OK button.
constexpr int IDOK = 1;

const char* const WindowTarget = EMSCRIPTEN_EVENT_TARGET_WINDOW;
const char* const DocumentTarget = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;

// The pointer is the one given at registration, so the object must stay at its address while the
// listeners exist.
WebWindowSystem* of(void* userData) { return static_cast<WebWindowSystem*>(userData); }

// Keys the browser keeps though the game knows them: reloading and its own full-screen key.
bool browserKey(const char* code) { return std::strcmp(code, "F5") == 0 || std::strcmp(code, "F11") == 0; }

// The result tells the browser whether to drop its own action for the key.
EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void* userData) {
    return of(userData)->keyChanged(e->code, true, e->repeat != 0, e->altKey != 0, e->ctrlKey != 0, e->shiftKey != 0);
}
EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* e, void* userData) {
    return of(userData)->keyChanged(e->code, false, false, e->altKey != 0, e->ctrlKey != 0, e->shiftKey != 0);
}
// Reported as handled, which keeps the browser from starting a selection or a drag on the canvas.
EM_BOOL onMouseDown(int, const EmscriptenMouseEvent* e, void* userData) {
    of(userData)->buttonChanged(e->button, true);
    return EM_TRUE;
}
EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* e, void* userData) {
    of(userData)->buttonChanged(e->button, false);
    return EM_FALSE;
}
// Movement is used instead of position, because the position stands still while the pointer is
// locked.
EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* e, void* userData) {
    of(userData)->moved(e->movementX, e->movementY);
    return EM_FALSE;
}
EM_BOOL onFocus(int, const EmscriptenFocusEvent*, void* userData) {
    of(userData)->focusChanged(true);
    return EM_FALSE;
}
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* userData) {
    of(userData)->focusChanged(false);
    return EM_FALSE;
}
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* userData) {
    of(userData)->visibilityChanged(e->hidden != 0);
    return EM_FALSE;
}
EM_BOOL onFullScreen(int, const EmscriptenFullscreenChangeEvent* e, void* userData) {
    of(userData)->fullScreenChanged(e->isFullscreen != 0);
    return EM_FALSE;
}

}  // namespace

// Keys are heard on the whole window, so the canvas need not be the focused element.
WebWindowSystem::WebWindowSystem() {
    emscripten_set_keydown_callback(WindowTarget, this, EM_TRUE, onKeyDown);
    emscripten_set_keyup_callback(WindowTarget, this, EM_TRUE, onKeyUp);
    emscripten_set_mousedown_callback(CanvasTarget, this, EM_TRUE, onMouseDown);
    // A button let go outside the canvas is let go all the same.
    emscripten_set_mouseup_callback(WindowTarget, this, EM_TRUE, onMouseUp);
    emscripten_set_mousemove_callback(WindowTarget, this, EM_TRUE, onMouseMove);
    emscripten_set_focus_callback(WindowTarget, this, EM_TRUE, onFocus);
    emscripten_set_blur_callback(WindowTarget, this, EM_TRUE, onBlur);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
    emscripten_set_fullscreenchange_callback(DocumentTarget, this, EM_TRUE, onFullScreen);
    // The event tells of changes alone, so the state at the start is asked for here. Otherwise a
    // page opened in a background tab would count as visible.
    EmscriptenVisibilityChangeEvent visibility{};
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = visibility.hidden != 0;
}

WebWindowSystem::~WebWindowSystem() {
    // The callbacks hold a pointer to this object, so they have to go before it does. The call
    // removes the program's other html5 listeners as well.
    emscripten_html5_remove_all_event_listeners();
    if (context_ > 0) emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
}

void WebWindowSystem::post(UINT message, WPARAM wParam, LPARAM lParam) {
    // Browser events go on arriving without a window; their messages are dropped.
    if (!open_) return;
    postMessageToQueue(MSG{Handle, message, wParam, lParam});
}

HWND WebWindowSystem::createWindow(const char*, DWORD, int clientWidth, int clientHeight) {
    // One window at a time: a second is refused until the first is destroyed.
    if (open_ || clientWidth <= 0 || clientHeight <= 0) return nullptr;
    open_ = true;
    setCanvasSize(clientWidth, clientHeight);
    return Handle;
}

void WebWindowSystem::destroyWindow(HWND window) {
    if (!isWindow(window)) return;
    // Gives the pointer back to the player. The canvas and its context stay, so a window created
    // later uses them again.
    setPointerLock(false);
    open_ = false;
}

// The window sits at 0, 0 and has no frame, which is why the client rectangle is the same one.
RECT WebWindowSystem::windowRect(HWND window) {
    if (!isWindow(window)) return RECT{};
    int width = 0, height = 0;
    canvasSize(width, height);
    return RECT{0, 0, width, height};
}

RECT WebWindowSystem::clientRect(HWND window) { return windowRect(window); }

void WebWindowSystem::setWindowRect(HWND window, const RECT& screenRect) {
    if (!isWindow(window)) return;
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;
    // The position is ignored. An empty or inverted rectangle gives a side of 1 instead of a size
    // of zero or less.
    setCanvasSize(width > 0 ? width : 1, height > 0 ? height : 1);
}

// The pointer cannot be confined to a rectangle in a browser, so the rectangle's values go unused
// and its presence asks for the lock.
void WebWindowSystem::clipCursor(const RECT* rect) { setPointerLock(rect != nullptr); }

void WebWindowSystem::showCursor(bool visible) { zarnith_web_set_cursor_visible(visible ? 1 : 0); }

int WebWindowSystem::messageBox(HWND, const char* text, const char* caption, UINT) {
    // The log gets a copy with the line breaks turned into spaces, to keep it to one line; the
    // page gets the text as it came.
    std::string line = text != nullptr ? text : "";
    for (char& c : line)
        if (c == '\n') c = ' ';
    logInfo("message box: %s", line.c_str());
    zarnith_web_show_message(caption != nullptr ? caption : "", text != nullptr ? text : "");
    // Returned at once, without waiting for the player to read the message.
    return IDOK;
}

void WebWindowSystem::pumpEvents(bool wait) {
    // There is nothing to gather here, since the browser delivers events through the callbacks. An
    // empty message without a window gives a waiting caller something to take.
    if (wait) postMessageToQueue(MSG{nullptr, WM_NULL, 0, 0});
}

bool WebWindowSystem::performanceCounter(int64_t* count) {
    if (count == nullptr) return false;
    // Microseconds of the page's clock.
    *count = static_cast<int64_t>(emscripten_get_now() * 1000.0);
    return true;
}

// Goes with performanceCounter, which multiplies milliseconds by 1000: 16.5 ms count as 16500, at
// a million counts a second. The two have to change together.
bool WebWindowSystem::performanceFrequency(int64_t* frequency) {
    if (frequency == nullptr) return false;
    *frequency = 1000000;
    return true;
}

// Going through 64 bits makes the value wrap to 0 after about 49.7 days; converting a double that
// is too large straight to DWORD would be undefined.
DWORD WebWindowSystem::milliseconds() { return static_cast<DWORD>(static_cast<int64_t>(emscripten_get_now())); }

// Asks the browser and not the remembered wish, because the player can leave full screen without
// the game.
bool WebWindowSystem::isFullScreen() const {
    EmscriptenFullscreenChangeEvent status{};
    return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen != 0;
}

void WebWindowSystem::setCanvasSize(int width, int height) {
    // Setting the size clears the canvas. The page is told afterwards, when the new size is in
    // place.
    emscripten_set_canvas_element_size(CanvasTarget, width, height);
    zarnith_web_canvas_resized(width, height);
}

void WebWindowSystem::canvasSize(int& width, int& height) const {
    // If the query fails, the caller gets 0 by 0 and not old values.
    width = 0;
    height = 0;
    emscripten_get_canvas_element_size(CanvasTarget, &width, &height);
}

void WebWindowSystem::requestFullScreen() {
    // Set even when the screen is already full, so that a later exit by the player is recognised.
    fullScreenWanted_ = true;
    if (isFullScreen()) return;
    // The page's own styles scale the canvas; the browser only shows the stage element.
    EmscriptenFullscreenStrategy strategy{};
    strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_DEFAULT;
    strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
    strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
    // EM_TRUE lets the request wait for the player's next input when the browser does not allow it
    // now.
    emscripten_request_fullscreen_strategy(StageTarget, EM_TRUE, &strategy);
}

void WebWindowSystem::leaveFullScreen() {
    // Cleared before the exit: otherwise fullScreenChanged would take it for the player's doing
    // and queue an Alt+Enter.
    fullScreenWanted_ = false;
    if (isFullScreen()) emscripten_exit_fullscreen();
}

intptr_t WebWindowSystem::glContext() {
    // There is one attempt; a failure is remembered as 0 and not tried again.
    if (contextTried_) return context_;
    contextTried_ = true;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // The picture lives in the device's own framebuffer; the canvas needs colour only.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    // The canvas does not keep its picture once shown, so a frame cannot build on what the last
    // one left there.
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(CanvasTarget, &attributes);
    // Failures come back as 0 or less and are all stored as 0.
    context_ = context > 0 ? static_cast<intptr_t>(context) : 0;
    if (context_ > 0) emscripten_webgl_make_context_current(context);
    return context_;
}

// Hands out the live array, not a copy: its entries change as key events arrive.
const uint8_t* WebWindowSystem::keyState(int* count) const {
    if (count != nullptr) *count = KeyCount;
    return keys_;
}

void WebWindowSystem::takeMotion(int* dx, int* dy) {
    if (dx != nullptr) *dx = static_cast<int>(motionX_);
    if (dy != nullptr) *dy = static_cast<int>(motionY_);
    // Both sums start again, even that of an axis whose pointer was null.
    motionX_ = 0;
    motionY_ = 0;
}

void WebWindowSystem::setPointerLock(bool on) {
    // Asking again for what is already wanted sends the browser nothing.
    if (on == lockWanted_) return;
    lockWanted_ = on;
    // Browsers grant the lock only in answer to the player's input: the request waits for
    // the next click or key.
    if (on)
        emscripten_request_pointerlock(CanvasTarget, EM_TRUE);
    else
        emscripten_exit_pointerlock();
}

// Records the key and tells whether the browser should leave it alone. F5 and F11 are recorded
// like the others but stay with the browser, as do keys without a scancode.
bool WebWindowSystem::keyChanged(const char* code, bool down, bool repeat, bool alt, bool control, bool shift) {
    const int scancode = scancodeOfKeyName(code);
    // Scancode 0 means no key and is not stored; the upper bound keeps the write inside the array.
    // A repeat just stores 1 again.
    if (scancode > 0 && scancode < KeyCount) keys_[scancode] = down ? 1 : 0;
    // Alt+Enter switches between the window and full screen, as on the desktop.
    if (down && !repeat && alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
        // The low 1 is the repeat count. With Alt this makes 0x20000001, and Shift raises it to
        // 0x24000001.
        LPARAM lParam = 1 | AltBit;
        if (control) lParam |= ControlBit;
        if (shift) lParam |= ShiftBit;
        // The switch itself is left to whoever handles the message.
        post(WM_SYSKEYDOWN, VK_RETURN, lParam);
    }
    // The game's keys do not scroll the page or move the browser's focus.
    return scancode > 0 && !browserKey(code);
}

void WebWindowSystem::buttonChanged(int button, bool down) {
    // The browser's buttons: 0 left, 1 middle, 2 right, 3 and 4 the extra ones.
    constexpr int sdlButtonOf[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT, SDL_BUTTON_X1, SDL_BUTTON_X2};
    // Must come before the table is read, which has five entries.
    if (button < 0 || button >= 5) return;
    // The right button is 2 in the browser and 3 in SDL, whose mask for it is 1 << 2 = 4.
    const uint32_t bit = SDL_BUTTON(sdlButtonOf[button]);
    buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
}

// Several events may come between two calls of takeMotion, so the steps are added up.
void WebWindowSystem::moved(long dx, long dy) {
    motionX_ += dx;
    motionY_ += dy;
}

void WebWindowSystem::focusChanged(bool focused) {
    // A repeated event would otherwise queue a second activation message.
    if (focused == focused_) return;
    focused_ = focused;
    if (!focused) {
        // Keys and buttons held when the page lost the focus would never be seen let go.
        std::memset(keys_, 0, sizeof(keys_));
        buttons_ = 0;
    }
    post(WM_ACTIVATEAPP, focused ? TRUE : FALSE, 0);
}

void WebWindowSystem::visibilityChanged(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden) {
        post(WM_SIZE, SIZE_MINIMIZED, 0);
        // Called at once, while the message waits in the queue: browsers hold back a hidden page's
        // frames, so the game may not read it until the page is shown again.
        if (hiddenHandler_ != nullptr) hiddenHandler_();
        return;
    }
    int width = 0, height = 0;
    canvasSize(width, height);
    // Height goes in the upper 16 bits and width in the lower: 800 by 600 gives 0x02580320.
    post(WM_SIZE, SIZE_RESTORED,
         static_cast<LPARAM>((static_cast<uint32_t>(height & 0xFFFF) << 16) | static_cast<uint32_t>(width & 0xFFFF)));
}

void WebWindowSystem::fullScreenChanged(bool fullScreen) {
    // True for an exit the game did not ask for, such as the player pressing Escape. The queued
    // Alt+Enter lets the game make its own switch to the window; entering full screen needs no
    // message.
    if (!fullScreen && fullScreenWanted_) {
        // Cleared first, so that one exit queues one message.
        fullScreenWanted_ = false;
        post(WM_SYSKEYDOWN, VK_RETURN, 1 | AltBit);
    }
}

}  // namespace zarnith
