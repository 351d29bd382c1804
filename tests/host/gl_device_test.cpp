/*
 * Drives a Direct3D 8 device built on OpenGL and SDL through its public interface, and checks
 * return codes, back buffer pixels, stored states and what appears on the screen. A fixture opens
 * a small window and a display object for each test; the test then creates the device with its own
 * presentation parameters. Pixels are read by locking the back buffer, while the scaling tests
 * take screenshots of the X display after presenting. Window changes reach the device through SDL
 * events, so a test has to pump them before it looks for their effect. Surfaces must be released
 * before a reset, because a held one makes the reset fail.
 */
#include "host/gl/gl_device.h"

#include "host/gl/gl_back_buffer.h"
#include "host/gl/letterbox.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_window_system.h"
#include "host/x11_screenshot.h"
#include "host/xvfb_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zarnith {
namespace {

constexpr DWORD GameWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

// Passing D3DFMT_UNKNOWN as the depth format asks for a device without a depth buffer, since it
// also turns EnableAutoDepthStencil off. The device window is left for createDevice to fill in,
// and full-screen tests clear Windowed on the returned copy.
D3DPRESENT_PARAMETERS windowedParams(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8,
                                     D3DFORMAT depth = D3DFMT_D24S8) {
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = format;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN ? TRUE : FALSE;
    params.AutoDepthStencilFormat = depth;
    return params;
}

// Queues a made-up SDL window event without touching the real window. The handle's integer value
// serves as the SDL window id, and nothing reacts until the test calls pump().
void pushWindowEvent(HWND window, Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    event.window.event = kind;
    SDL_PushEvent(&event);
}

// Owns the objects of one test. A test calls createDevice itself, so that it can choose the format
// and size; a device it leaves in the member is released by TearDown.
class GlDeviceTest : public test::SdlVideoTest {
protected:
    void SetUp() override {
        test::SdlVideoTest::SetUp();
        // A skip or fatal failure in the base SetUp merely returns from that function, so it has
        // to be checked here before windows are created on a video system that may not be running.
        if (IsSkipped() || HasFatalFailure()) return;
        window = windows.createWindow("Zarnith", GameWindowStyle, 64, 48);
        ASSERT_NE(window, nullptr);
        display = new SdlDisplay(windows, 0);
        ASSERT_TRUE(display->openGlAvailable());
    }

    // Runs after a failed or skipped SetUp too, so each pointer may still be null. The device goes
    // first, then the display that created it, then the window both of them used.
    void TearDown() override {
        safeRelease(device);
        safeRelease(display);
        if (window != nullptr) windows.destroyWindow(window);
        test::SdlVideoTest::TearDown();
    }

    // Takes the parameters by value, so anything CreateDevice writes back is lost to the caller;
    // tests that look at written-back values go through Reset. The assertions here return from
    // this helper alone, and the test body carries on after a failure.
    void createDevice(D3DPRESENT_PARAMETERS params) {
        params.hDeviceWindow = window;
        ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  S_OK);
        ASSERT_NE(device, nullptr);
    }

    // Lets go of the surface before returning, because a surface still held would make a later
    // Reset fail. Without a surface the caller gets the descriptor as it was constructed, next to
    // a recorded failure.
    D3DSURFACE_DESC backBufferDesc() {
        D3DSURFACE_DESC desc;
        IDirect3DSurface8* surface = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), S_OK);
        if (surface == nullptr) return desc;
        EXPECT_EQ(surface->GetDesc(&desc), S_OK);
        surface->Release();
        return desc;
    }

    // The back buffer as top-down rows in its own format.
    std::vector<BYTE> readPixels(int32_t* pitch = nullptr) {
        IDirect3DSurface8* surface = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), S_OK);
        if (surface == nullptr) return {};
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        D3DLOCKED_RECT locked;
        // Stays empty when the lock fails, and pitch then keeps the caller's value.
        std::vector<BYTE> pixels;
        if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == S_OK) {
            const BYTE* bits = static_cast<const BYTE*>(locked.pBits);
            // Copies whole rows, pitch times height bytes, so offsets into the copy must use the
            // pitch and not the width. The copy is made before the unlock because the mapped bits
            // are valid just while the lock is held.
            pixels.assign(bits, bits + static_cast<size_t>(locked.Pitch) * desc.Height);
            if (pitch != nullptr) *pitch = locked.Pitch;
            EXPECT_EQ(surface->UnlockRect(), S_OK);
        }
        surface->Release();
        return pixels;
    }

    // The X8R8G8B8 pixel at (x, y), counted from the top left, as 0xRRGGBB.
    uint32_t rgbAt(int x, int y) {
        // Each call reads back the whole buffer, which is fine for a few probes but slow in a loop
        // over pixels.
        int32_t pitch = 0;
        const std::vector<BYTE> pixels = readPixels(&pitch);
        // The marker has bits above the low 24 set, so it cannot equal a colour that a test
        // expects.
        if (pixels.empty()) return 0xDEADBEEF;
        // With 64 pixels per row the pitch is 256, so pixel (10, 5) starts at byte 5 * 256 + 10 *
        // 4 = 1320. The factor 4 ties this helper to 32-bit formats.
        const BYTE* p = &pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x) * 4];
        // The bytes lie in memory as blue, green, red and an unused one, which is dropped here.
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }

    // Lets the window system handle the queued SDL events, then empties the message queue and
    // discards what it held. Without this a pushed minimise or restore would not have reached the
    // device yet.
    void pump() {
        windows.pumpEvents(false);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        }
    }

    // Declared before the raw pointers and handed to the display, the window system has to outlive
    // the display and device, which TearDown sees to by releasing them first.
    SdlWindowSystem windows;
    HWND window = nullptr;
    SdlDisplay* display = nullptr;
    IDirect3DDevice8* device = nullptr;
};

TEST_F(GlDeviceTest, ClearedColourIsReadBackAfterPresent) {
    createDevice(windowedParams(64, 48));
    EXPECT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699u, 1.0f, 0), S_OK);
    EXPECT_EQ(device->EndScene(), S_OK);
    // The swap effect is DISCARD, under which Direct3D promises nothing about the buffer after a
    // present. The test requires that this device still returns the cleared picture.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);

    int32_t pitch = 0;
    const std::vector<BYTE> pixels = readPixels(&pitch);
    // Rows are expected without padding: 64 * 4 = 256 bytes each, and 256 * 48 = 12288 bytes in
    // all.
    ASSERT_EQ(pitch, 64 * 4);
    ASSERT_EQ(pixels.size(), size_t(64 * 4 * 48));
    // 0xFF336699 is stored as 99 66 33 and a fourth byte that is not compared. ASSERT stops at the
    // first wrong pixel, so one bad clear does not print thousands of failures.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i + 0], 0x99) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 1], 0x66) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 2], 0x33) << "pixel " << i / 4;
    }
}

TEST_F(GlDeviceTest, ClearRectanglesCountRowsFromTheTop) {
    createDevice(windowedParams(64, 48));
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), S_OK);
    // The right and bottom edges are exclusive: the first rectangle covers columns 10 to 19 and
    // rows 5 to 14. In a 64 x 48 buffer the second is left with columns 60 to 63 and rows 40 to
    // 47.
    const D3DRECT rects[] = {{10, 5, 20, 15}, {60, 40, 200, 200}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);
    EXPECT_EQ(rgbAt(10, 5), 0x00FF00u);
    EXPECT_EQ(rgbAt(19, 14), 0x00FF00u);
    EXPECT_EQ(rgbAt(20, 14), 0xFF0000u);
    EXPECT_EQ(rgbAt(19, 15), 0xFF0000u);
    // Counted from the bottom as OpenGL does, the first rectangle would cover rows 33 to 42 and
    // this pixel would be green, so it catches a missing flip.
    EXPECT_EQ(rgbAt(12, 40), 0xFF0000u);
    // A rectangle reaching past the buffer is cut at its edge.
    EXPECT_EQ(rgbAt(63, 47), 0x00FF00u);
    EXPECT_EQ(rgbAt(59, 47), 0xFF0000u);
}

TEST_F(GlDeviceTest, ClearTouchesOnlyTheBuffersItsFlagsName) {
    createDevice(windowedParams(64, 48, D3DFMT_X8R8G8B8, D3DFMT_D16));
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), S_OK);
    // The white colour argument is a trap: if a depth clear also wrote the colour buffer, the blue
    // checked next would be gone.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 0.5f, 0), S_OK);
    EXPECT_EQ(rgbAt(30, 30), 0x0000FFu);
    // The D16 buffer has no stencil to clear.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // A rectangle count without a rectangle array is refused, and so is a depth outside 0 to 1 on
    // the next line.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
}

// The colour clear at the end shows that the device itself works and that the refusal comes from
// the missing depth buffer alone.
TEST_F(GlDeviceTest, WithoutDepthBufferADepthClearFails) {
    createDevice(windowedParams(64, 48, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN));
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), S_OK);
}

// The length of expected doubles as the number of bytes per pixel, from which the test works out
// the pitch.
struct FormatCase {
    D3DFORMAT format;
    std::vector<BYTE> expected;  // first pixel after clearing to 0x80FF8040
};

TEST_F(GlDeviceTest, BackBufferIsReadInItsOwnFormat) {
    // Bytes are listed in memory order, low byte first. For R5G6B5, red 0xFF becomes 31, green
    // 0x80 becomes 32 and blue 0x40 becomes 8, which packs to 0xFC08 and is stored as 08 FC.
    // Formats with an X bit read it as set.
    const FormatCase cases[] = {
        {D3DFMT_X8R8G8B8, {0x40, 0x80, 0xFF, 0xFF}},
        {D3DFMT_A8R8G8B8, {0x40, 0x80, 0xFF, 0x80}},
        {D3DFMT_R5G6B5, {0x08, 0xFC}},      // 11111 100000 01000
        {D3DFMT_X1R5G5B5, {0x08, 0xFE}},    // 1 11111 10000 01000
        {D3DFMT_A1R5G5B5, {0x08, 0xFE}},    // alpha 0x80 keeps the bit
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        // createDevice overwrites the member, so the previous case's device must be released first
        // or its reference would be lost. In the first round the pointer is still null.
        safeRelease(device);
        createDevice(windowedParams(8, 4, c.format));
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF8040u, 1.0f, 0), S_OK);
        EXPECT_EQ(backBufferDesc().Format, c.format);
        int32_t pitch = 0;
        const std::vector<BYTE> pixels = readPixels(&pitch);
        // Eight pixels give a pitch of 32 bytes in the 32-bit formats and 16 in the 16-bit ones,
        // without padding.
        EXPECT_EQ(pitch, static_cast<int32_t>(8 * c.expected.size()));
        ASSERT_GE(pixels.size(), c.expected.size());
        EXPECT_EQ(std::vector<BYTE>(pixels.begin(), pixels.begin() + static_cast<ptrdiff_t>(c.expected.size())),
                  c.expected);
    }
}

TEST_F(GlDeviceTest, WritesThroughALockAreStored) {
    createDevice(windowedParams(16, 8));
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), S_OK);
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), S_OK);
    D3DLOCKED_RECT locked;
    // Covers columns 2 to 5 and rows 1 to 3. One row down and one pixel of 4 bytes to the right of
    // its corner is therefore (3, 2) in the buffer.
    const RECT area{2, 1, 6, 4};
    ASSERT_EQ(surface->LockRect(&locked, &area, 0), S_OK);
    // pBits points at the rectangle's top-left pixel: write (3, 2) of the buffer.
    BYTE* pixel = static_cast<BYTE*>(locked.pBits) + locked.Pitch + 4;
    // Written blue, green, red, so the pixel reads back as 0x332211.
    pixel[0] = 0x11;
    pixel[1] = 0x22;
    pixel[2] = 0x33;
    ASSERT_EQ(surface->UnlockRect(), S_OK);
    // A second unlock has no lock left to end and must be refused.
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);
    // Its right edge of 17 lies one past the 16-pixel width. A lock is refused in that case,
    // whereas a clear rectangle is cut to the buffer.
    const RECT outside{10, 0, 17, 2};
    EXPECT_EQ(surface->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
    surface->Release();

    EXPECT_EQ(rgbAt(3, 2), 0x332211u);
    // The neighbours to the left and above must stay black, which catches a write that lands one
    // pixel or one row off.
    EXPECT_EQ(rgbAt(2, 2), 0x000000u);
    EXPECT_EQ(rgbAt(3, 1), 0x000000u);
}

TEST_F(GlDeviceTest, ResetChangesTheBackBufferAndWindowSize) {
    createDevice(windowedParams(64, 48));
    D3DSURFACE_DESC desc = backBufferDesc();
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 48u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);

    D3DPRESENT_PARAMETERS params = windowedParams(100, 70);
    ASSERT_EQ(device->Reset(&params), S_OK);
    desc = backBufferDesc();
    EXPECT_EQ(desc.Width, 100u);
    EXPECT_EQ(desc.Height, 70u);
    // The reset has to resize the window along with the buffer, so that the client area matches
    // the new back buffer.
    const RECT client = windows.clientRect(window);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 70);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456u, 1.0f, 0), S_OK);
    // The far corner lies outside the old 64 x 48 area, so this fails if the size was reported as
    // changed but the storage was not enlarged.
    EXPECT_EQ(rgbAt(99, 69), 0x123456u);
}

TEST_F(GlDeviceTest, WindowedZeroSizeTakesTheClientSize) {
    createDevice(windowedParams(64, 48));
    // Resizes the window behind the device's back; the reset below has to ask for the current
    // client size and not reuse the 64 x 48 it was created with.
    windows.setWindowRect(window, RECT{0, 0, 90, 60});
    D3DPRESENT_PARAMETERS params = windowedParams(0, 0);
    ASSERT_EQ(device->Reset(&params), S_OK);
    // Reset writes the size it settled on back into the caller's structure, in place of the zeros.
    EXPECT_EQ(params.BackBufferWidth, 90u);
    EXPECT_EQ(params.BackBufferHeight, 60u);
    EXPECT_EQ(backBufferDesc().Width, 90u);
}

TEST_F(GlDeviceTest, ResetRefusesWhileABackBufferSurfaceIsHeldOrParametersAreUnusable) {
    createDevice(windowedParams(64, 48));
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), S_OK);
    D3DPRESENT_PARAMETERS params = windowedParams(32, 32);
    // Reset has to replace the back buffer, which it cannot do while the caller holds a reference
    // to the old one.
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    surface->Release();

    // One unusable value in each: a luminance back buffer format, a 32-bit depth format, and a
    // width far too large.
    D3DPRESENT_PARAMETERS bad[] = {windowedParams(32, 32, D3DFMT_L8), windowedParams(32, 32, D3DFMT_X8R8G8B8, D3DFMT_D32),
                                   windowedParams(100000, 32)};
    for (D3DPRESENT_PARAMETERS& p : bad) EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    // A refused reset leaves the device as it was.
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(backBufferDesc().Width, 64u);
    // These are the parameters refused above. They succeed now, so the held surface was the sole
    // obstacle.
    EXPECT_EQ(device->Reset(&params), S_OK);
}

TEST_F(GlDeviceTest, ResetReturnsStatesToTheirDefaults) {
    createDevice(windowedParams(64, 48));
    // Both values differ from the defaults, lighting on and MODULATE for stage 0, so a reset that
    // kept the states would be noticed.
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), S_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), S_OK);
    D3DPRESENT_PARAMETERS params = windowedParams(64, 48);
    ASSERT_EQ(device->Reset(&params), S_OK);
    DWORD value = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_LIGHTING, &value), S_OK);
    EXPECT_EQ(value, DWORD(TRUE));
    ASSERT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, &value), S_OK);
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    // The depth test starts enabled because windowedParams asks for an automatic depth buffer by
    // default.
    ASSERT_EQ(device->GetRenderState(D3DRS_ZENABLE, &value), S_OK);
    EXPECT_EQ(value, DWORD(D3DZB_TRUE));
}

TEST_F(GlDeviceTest, FullScreenMinimisedLosesTheDeviceUntilReset) {
    createDevice(windowedParams(64, 48));
    // A windowed device survives minimising.
    pushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    pump();
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    // Undoes the pushed minimise before going full screen, where a window still counted as
    // minimised would make the device lost.
    pushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
    pump();

    D3DPRESENT_PARAMETERS fullScreen = windowedParams(640, 480);
    fullScreen.Windowed = FALSE;
    ASSERT_EQ(device->Reset(&fullScreen), S_OK);
    EXPECT_NE(SDL_GetWindowFlags(SdlWindowSystem::sdlWindow(window)) & SDL_WINDOW_FULLSCREEN, 0u);
    // In full screen the reported display mode is the size of the back buffer, not that of the
    // desktop.
    D3DDISPLAYMODE mode;
    ASSERT_EQ(device->GetDisplayMode(&mode), S_OK);
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(mode.Height, 480u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);

    // From here the device passes through three stages: lost while minimised, not reset once
    // restored, and usable after a successful Reset. A game loop polls TestCooperativeLevel to
    // tell them apart.
    pushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    pump();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // A reset cannot bring the device back while the window is still minimised, and it reports the
    // loss and not an invalid call.
    EXPECT_EQ(device->Reset(&fullScreen), D3DERR_DEVICELOST);

    pushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
    pump();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Restoring the window is not enough to present again; Present reports the device as lost
    // until the reset has been done.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(device->Reset(&fullScreen), S_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);

    // Back to a window of the asked size, showing the desktop mode.
    D3DPRESENT_PARAMETERS windowed = windowedParams(64, 48);
    ASSERT_EQ(device->Reset(&windowed), S_OK);
    EXPECT_EQ(SDL_GetWindowFlags(SdlWindowSystem::sdlWindow(window)) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(windows.clientRect(window).right, 64);
    ASSERT_EQ(device->GetDisplayMode(&mode), S_OK);
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(display->GetAdapterDisplayMode(0, &desktop), S_OK);
    EXPECT_EQ(mode.Width, desktop.Width);
    EXPECT_EQ(mode.Height, desktop.Height);
    EXPECT_EQ(mode.Format, desktop.Format);
}

// Pumps the window's events until its drawable has the size, at most about two seconds.
bool waitForDrawable(SdlWindowSystem& windows, HWND window, int width, int height) {
    for (int i = 0; i < 100; ++i) {
        // A resize reaches the program as an event from the X server, so the events are handled
        // before each look at the client size.
        windows.pumpEvents(false);
        const RECT client = windows.clientRect(window);
        if (client.right == width && client.bottom == height) return true;
        SDL_Delay(20);
    }
    return false;
}

// Presents the back buffer until the screen shows colour inside the rectangle (window
// coordinates from the top), at most about two seconds; answers the last screenshot.
test::Screenshot presentAndShoot(IDirect3DDevice8* device, const RECT& area, uint32_t colour, int probeX, int probeY) {
    test::Screenshot shot;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        shot = test::takeScreenshot(area.left, area.top, area.right - area.left, area.bottom - area.top);
        // The width is tested first because a failed screenshot has no pixels to probe. When the
        // rounds run out, the last shot is returned even if the colour never came, which is why
        // callers check its width and pixels themselves.
        if (shot.width > 0 && shot.at(probeX, probeY) == colour) break;
        SDL_Delay(20);
    }
    return shot;
}

TEST_F(GlDeviceTest, FullScreenCoversTheDisplayAtItsOwnModeAndShowsTheWholePictureLetterboxed) {
    // The monitor's mode is noted before, during and after full screen, and all three must agree.
    SDL_DisplayMode before{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &before), 0);
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    createDevice(windowedParams(64, 48));

    D3DPRESENT_PARAMETERS fullScreen = windowedParams(640, 480);
    fullScreen.Windowed = FALSE;
    ASSERT_EQ(device->Reset(&fullScreen), S_OK);
    SDL_Window* native = SdlWindowSystem::sdlWindow(window);
    // A borderless window over the display, never a change of the monitor's video mode.
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
    // The bars are worked out from the full display size, so the picture is meaningful once the
    // window has really grown to cover it.
    ASSERT_TRUE(waitForDrawable(windows, window, bounds.w, bounds.h));
    SDL_DisplayMode during{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &during), 0);
    EXPECT_EQ(during.w, before.w);
    EXPECT_EQ(during.h, before.h);
    // The game's resolution is the back buffer's.
    D3DDISPLAYMODE mode;
    ASSERT_EQ(device->GetDisplayMode(&mode), S_OK);
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(mode.Height, 480u);
    EXPECT_EQ(backBufferDesc().Width, 640u);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), S_OK);
    // A single green row on top of a red picture marks its upper edge: upside down or cropped, the
    // green would appear elsewhere or not at all.
    const D3DRECT topRow{0, 0, 640, 1};
    ASSERT_EQ(device->Clear(1, &topRow, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);
    const PresentRect picture = letterboxRect(640, 480, bounds.w, bounds.h);
    // The rectangle's y counts from the bottom, as OpenGL does, while screenshots count from the
    // top. With 1001 screen rows, a picture 980 high and y of 10, the top is 1001 - 10 - 980 = 11.
    const int pictureTop = bounds.h - picture.y - picture.height;
    const test::Screenshot shot =
        presentAndShoot(device, RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h}, 0xFF0000u,
                        bounds.w / 2, bounds.h / 2);
    ASSERT_EQ(shot.width, bounds.w);
    // The whole picture, its first row included, scaled into the middle; black bars around.
    EXPECT_EQ(shot.at(bounds.w / 2, bounds.h / 2), 0xFF0000u);
    // Steps over the green row after scaling. For a picture 960 rows high, 2 * 960 / 480 + 2 = 6
    // rows down, while the green takes up two.
    EXPECT_EQ(shot.at(picture.x + 2, pictureTop + 2 * picture.height / 480 + 2), 0xFF0000u);
    EXPECT_EQ(shot.at(bounds.w / 2, pictureTop), 0x00FF00u);
    EXPECT_EQ(shot.at(picture.x + picture.width - 1, pictureTop + picture.height - 1), 0xFF0000u);
    // Bars exist just along the direction the picture does not fill. Without this test and the one
    // for picture.x, a probe could fall outside the screenshot.
    if (pictureTop > 0) {
        EXPECT_EQ(shot.at(bounds.w / 2, pictureTop - 1), 0x000000u);
        EXPECT_EQ(shot.at(bounds.w / 2, pictureTop + picture.height), 0x000000u);
    }
    if (picture.x > 0) {
        EXPECT_EQ(shot.at(picture.x - 1, bounds.h / 2), 0x000000u);
        EXPECT_EQ(shot.at(picture.x + picture.width, bounds.h / 2), 0x000000u);
    }

    D3DPRESENT_PARAMETERS windowed = windowedParams(64, 48);
    ASSERT_EQ(device->Reset(&windowed), S_OK);
    SDL_DisplayMode after{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &after), 0);
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(after.h, before.h);
}

TEST_F(GlDeviceTest, AWindowOfAnotherSizeThanTheBackBufferShowsItScaledNeverCropped) {
    createDevice(windowedParams(64, 48));
    // As when a window manager refuses the asked size: the drawable is wider than the buffer.
    SDL_Window* native = SdlWindowSystem::sdlWindow(window);
    // Resizing through SDL and not through Reset leaves the back buffer at 64 x 48, so Present has
    // to scale.
    SDL_SetWindowSize(native, 256, 96);
    ASSERT_TRUE(waitForDrawable(windows, window, 256, 96));
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), S_OK);
    int x = 0, y = 0;
    // Screenshots are taken in screen coordinates, so the window's position has to be added to the
    // area.
    SDL_GetWindowPosition(native, &x, &y);
    const test::Screenshot shot = presentAndShoot(device, RECT{x, y, x + 256, y + 96}, 0x0000FFu, 128, 48);
    ASSERT_EQ(shot.width, 256);
    // 64 x 48 scaled to 128 x 96, centred: bars of 64 pixels at either side.
    EXPECT_EQ(shot.at(128, 48), 0x0000FFu);
    // These two are opposite corners of the scaled picture, and the two probes after them are the
    // first bar pixels outside it. An error of one pixel in size or position shows up.
    EXPECT_EQ(shot.at(64, 0), 0x0000FFu);
    EXPECT_EQ(shot.at(191, 95), 0x0000FFu);
    EXPECT_EQ(shot.at(63, 48), 0x000000u);
    EXPECT_EQ(shot.at(192, 48), 0x000000u);
}

TEST_F(GlDeviceTest, SceneAndPresentCallsAreChecked) {
    createDevice(windowedParams(64, 48));
    // Begin and end must alternate: an end without a scene is refused, and so is a second begin
    // inside one.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), S_OK);
    // Presenting part of the buffer is refused, as is a window handle that names no window. Naming
    // the device's own window is allowed.
    const RECT part{0, 0, 10, 10};
    EXPECT_EQ(device->Present(&part, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, reinterpret_cast<HWND>(uintptr_t(9999)), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, window, nullptr), S_OK);
    IDirect3DSurface8* surface = nullptr;
    // With one back buffer, index 0 is the last valid one. A refused call must leave the output
    // pointer null so that a caller does not release garbage.
    EXPECT_EQ(device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface, nullptr);
}

TEST_F(GlDeviceTest, KeepsEveryStateItIsGiven) {
    createDevice(windowedParams(64, 48));
    // The light getters are called on the concrete class. The cast holds because the display
    // created this object.
    GlDevice* gl = static_cast<GlDevice*>(device);

    ASSERT_EQ(device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0Fu), S_OK);
    DWORD value = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_AMBIENT, &value), S_OK);
    EXPECT_EQ(value, 0x000F0F0Fu);
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRS_COUNT), 0), D3DERR_INVALIDCALL);

    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR), S_OK);
    ASSERT_EQ(device->GetTextureStageState(1, D3DTSS_ADDRESSU, &value), S_OK);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_MIRROR));
    EXPECT_EQ(device->SetTextureStageState(D3DTEXTURESTAGES, D3DTSS_COLOROP, 0), D3DERR_INVALIDCALL);

    Mat44 matrix;
    D3DXMatrixTranslation(&matrix, 1.0f, 2.0f, 3.0f);
    const D3DTRANSFORMSTATETYPE transforms[] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE0,
                                                D3DTS_TEXTURE1};
    for (D3DTRANSFORMSTATETYPE state : transforms) {
        // Stamps each matrix with its own state number. Reading starts after all of them are set,
        // so two transforms sharing one slot would return the wrong number.
        matrix.m[3][3] = static_cast<float>(state);
        ASSERT_EQ(device->SetTransform(state, &matrix), S_OK);
    }
    for (D3DTRANSFORMSTATETYPE state : transforms) {
        Mat44 read;
        ASSERT_EQ(device->GetTransform(state, &read), S_OK);
        EXPECT_EQ(read.m[3][3], static_cast<float>(state));
        EXPECT_EQ(read.m[3][1], 2.0f);
    }
    // The value 4 lies in the gap between the projection transform, 3, and the first texture
    // transform, 16, and must not be mapped onto a neighbour.
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), &matrix), D3DERR_INVALIDCALL);

    // A light never set is the default white directional one along +z.
    D3DLIGHT8 light;
    ASSERT_EQ(gl->GetLight(2, &light), S_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.0f);
    // Changes the default light and writes it back, so that the second read can tell stored values
    // from defaults.
    light.Type = D3DLIGHT_SPOT;
    light.Range = 200.0f;
    ASSERT_EQ(device->SetLight(2, &light), S_OK);
    ASSERT_EQ(device->LightEnable(2, TRUE), S_OK);
    D3DLIGHT8 stored;
    ASSERT_EQ(gl->GetLight(2, &stored), S_OK);
    EXPECT_EQ(stored.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(stored.Range, 200.0f);
    BOOL enabled = FALSE;
    ASSERT_EQ(gl->GetLightEnable(2, &enabled), S_OK);
    EXPECT_EQ(enabled, TRUE);
    // The limit itself is one past the last valid light index.
    EXPECT_EQ(device->SetLight(GlDevice::MaxLights, &light), D3DERR_INVALIDCALL);

    D3DMATERIAL8 material;
    material.Diffuse = D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 1.0f};
    material.Power = 8.0f;
    ASSERT_EQ(device->SetMaterial(&material), S_OK);
    D3DMATERIAL8 readMaterial;
    ASSERT_EQ(device->GetMaterial(&readMaterial), S_OK);
    EXPECT_EQ(readMaterial.Diffuse.r, 1.0f);
    EXPECT_EQ(readMaterial.Power, 8.0f);
}

TEST_F(GlDeviceTest, DrawingNeedsASceneAndAStream) {
    createDevice(windowedParams(64, 48));
    IDirect3DVertexBuffer8* buffer = nullptr;
    // A position takes 12 bytes, so 72 bytes hold six vertices, exactly the two triangles drawn
    // below.
    ASSERT_EQ(device->CreateVertexBuffer(72, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, &buffer), S_OK);
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 12), S_OK);
    // Buffer, vertex format and stream are all in place here, so the missing scene is the one
    // reason for the refusal.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
    // Takes the stream away inside a running scene, which leaves the missing stream as the reason
    // for the next refusal.
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), S_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), S_OK);
    buffer->Release();
}

TEST_F(GlDeviceTest, CapsDescribeTheHardwareDevice) {
    createDevice(windowedParams(64, 48));
    D3DCAPS8 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), S_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_NE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED, 0u);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_NE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP, 0u);
    // This bit marks the null reference device, so a real hardware device must not report it.
    EXPECT_EQ(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE, 0u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    // The texture limit depends on the graphics driver, so just a lower bound is checked.
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
}

TEST_F(GlDeviceTest, ASurfaceKeepsItsDeviceAlive) {
    createDevice(windowedParams(64, 48));
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), S_OK);
    // The shell's "references still held" check sees the surface's reference.
    EXPECT_EQ(device->Release(), 1u);
    // The test's own reference is gone, so the member is cleared to keep TearDown from releasing
    // the device a second time.
    device = nullptr;
    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(surface->GetDevice(&owner), S_OK);
    // GetDevice added a reference, making two. Releasing it leaves the surface's own, and the
    // surface's final release gives that one up as well.
    EXPECT_EQ(owner->Release(), 1u);
    EXPECT_EQ(surface->Release(), 0u);
}

}  // namespace
}  // namespace zarnith
