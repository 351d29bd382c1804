/*
 * Reads back from the X server what it currently shows: pixels of the root window, the modes its
 * monitors run, and the items of a window property. Each function opens a connection of its own,
 * copies the answer into standard containers, frees what Xlib allocated and closes the connection.
 * Nothing is kept between calls, so they may come in any order. A display that cannot be opened
 * gives an empty result, not an error.
 */
#include "host/x11_screenshot.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace zarnith::test {

// The rectangle must lie wholly on the root window: XGetImage answers one that reaches past it
// with a BadMatch error, on which Xlib's default handler ends the process.
Screenshot takeScreenshot(int left, int top, int width, int height) {
    Screenshot shot;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return shot;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // The size is set together with the pixels, so a failed read leaves width, height and rgb all
    // empty.
    if (image != nullptr) {
        shot.width = width;
        shot.height = height;
        shot.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                shot.rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + x] =
                    static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
}

std::vector<std::string> screenModes() {
    std::vector<std::string> modes;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return modes;
    const Window root = DefaultRootWindow(display);
    modes.push_back("screen " + std::to_string(DisplayWidth(display, DefaultScreen(display))) + "x" +
                    std::to_string(DisplayHeight(display, DefaultScreen(display))));
    if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
        for (int i = 0; i < resources->ncrtc; ++i) {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
            if (crtc == nullptr) continue;
            // A CRTC that drives nothing has mode 0 (None).
            if (crtc->mode != 0)
                modes.push_back(std::to_string(crtc->width) + "x" + std::to_string(crtc->height) + "@" +
                                std::to_string(crtc->mode));
            XRRFreeCrtcInfo(crtc);
        }
        XRRFreeScreenResources(resources);
    }
    XCloseDisplay(display);
    return modes;
}

std::vector<unsigned long> windowProperty(unsigned long window, const char* name) {
    std::vector<unsigned long> items;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return items;
    // True asks for an existing atom only, so looking up an unknown name gives None and does not
    // create it.
    const Atom property = XInternAtom(display, name, True);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (property != None &&
        XGetWindowProperty(display, static_cast<Window>(window), property, 0, 1 << 20, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands 32-bit items as longs.
        const long* values = reinterpret_cast<const long*>(data);
        // Where long has 64 bits an item with its top bit set may arrive sign-extended: 0xFF000000
        // as 0xFFFFFFFFFF000000. The mask restores the 32 bits.
        for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<unsigned long>(values[i]) & 0xFFFFFFFFul);
    }
    // Freed outside the branch, because data may also be set when the format is not 32.
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return items;
}

}  // namespace zarnith::test
