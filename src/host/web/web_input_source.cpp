/*
 * Forwards the input devices' questions to the web window system, and answers false on focus or
 * full screen for a window that is not its own.
 */
#include "host/web/web_input_source.h"

#include "host/web/web_window_system.h"

namespace zarnith {

bool WebInputSource::hasFocus(HWND window) { return windows_.isWindow(window) && windows_.hasFocus(); }

bool WebInputSource::isFullscreen(HWND window) { return windows_.isWindow(window) && windows_.isFullScreen(); }

const uint8_t* WebInputSource::keyState(int* count) { return windows_.keyState(count); }

uint32_t WebInputSource::mouseButtons() { return windows_.mouseButtons(); }

// Taking the motion also clears it, so a second reader would find none.
void WebInputSource::takeMotion(int* dx, int* dy) { windows_.takeMotion(dx, dy); }

// Tells what was asked for, not whether the browser granted it.
bool WebInputSource::relativeMode() { return windows_.pointerLockWanted(); }

void WebInputSource::setRelativeMode(bool on) { windows_.setPointerLock(on); }

}  // namespace zarnith
