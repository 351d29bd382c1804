// What the X server shows, for tests that look at a presented picture as the player sees it:
// a part of the root window read back from the server (DISPLAY must name it), and the
// properties of a window as the desktop sees them. Xlib stays in x11_screenshot.cpp: its
// macros clash with GoogleTest's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zarnith::test {

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first

    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// The root window's pixels in the rectangle; empty when the server cannot be reached.
Screenshot takeScreenshot(int left, int top, int width, int height);

// The video mode every active monitor of the screen runs, as "WIDTHxHEIGHT@ID" (the mode's
// id tells two modes of one size apart), and the screen's own size as "screen WIDTHxHEIGHT".
std::vector<std::string> screenModes();

// The 32-bit items of a window's property (by the X window id), e.g. _NET_WM_ICON; empty when
// the window has none.
std::vector<unsigned long> windowProperty(unsigned long window, const char* name);

}  // namespace zarnith::test
