// What the OpenGL device needs of the window it draws into, apart from OpenGL itself: its
// context, the drawable's size, the swap, the desktop's mode and the window's full-screen and
// minimised states. The desktop's form is on SDL (host/sdl/sdl_gl_window_port.h), the
// browser's on its canvas (host/web/web_gl_window_port.h).
#pragma once

#include "platform/graphics_device.h"

namespace zarnith {

class GlWindowPort {
public:
    virtual ~GlWindowPort() = default;

    // Makes the window's context current unless it already is; false when it cannot be.
    virtual bool makeCurrent() = 0;
    // 1 waits for the display's refresh at each swap, 0 does not; ports that cannot choose
    // keep their own pacing.
    virtual void setSwapInterval(int interval) = 0;
    // The mode of the display the window is on; false when it cannot be told.
    virtual bool desktopMode(D3DDISPLAYMODE& mode) = 0;
    virtual bool isMinimized() = 0;
    // The client size from (0, 0), in drawable pixels.
    virtual RECT clientRect() = 0;
    // Covers the display with the window (never a video-mode switch) for a picture of width x
    // height (ports whose drawable keeps the picture's size take it); false when refused.
    virtual bool enterFullScreen(int width, int height) = 0;
    // Back to a window whose drawable is clientWidth x clientHeight pixels (as near as the
    // desktop allows); false when the full-screen state cannot be left.
    virtual bool enterWindowed(int clientWidth, int clientHeight) = 0;
    virtual void drawableSize(int& width, int& height) = 0;
    // Shows the default framebuffer's picture.
    virtual void swap() = 0;
};

}  // namespace zarnith
