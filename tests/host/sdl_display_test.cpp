/*
 * Checks the Direct3D 8 display object built on SDL: how it translates pixel formats and driver
 * names, which modes, device types and depth formats it offers, and which device requests it
 * accepts. The translations are static functions tested without a display. The rest runs on
 * fixtures that build on one another: SDL video, then a display object, then a window with
 * presentation parameters. Teardown goes the opposite way, from device to window to display to SDL
 * video. Expected modes are worked out from SDL's own list, so they follow the display in use.
 */
#include "host/sdl/sdl_display.h"

#include "host/sdl/sdl_window_system.h"
#include "host/xvfb_fixture.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include <vector>

namespace zarnith {
namespace {

// A resizable window with a caption and a minimize box; there is no maximize box among the flags.
constexpr DWORD GameWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

struct FormatMapping {
    const char* name;
    uint32_t sdl;
    D3DFORMAT expected;
};

// Channel order and alpha make no difference: 24 and 32 bits give X8R8G8B8, 16 bits R5G6B5 and 15
// bits X1R5G5B5, so BGR565 maps just as RGB565 does. The 12-bit, 8-bit and YUV formats have no
// counterpart and give D3DFMT_UNKNOWN.
const FormatMapping formatMappings[] = {
    {"RGB888", SDL_PIXELFORMAT_RGB888, D3DFMT_X8R8G8B8}, {"ARGB8888", SDL_PIXELFORMAT_ARGB8888, D3DFMT_X8R8G8B8},
    {"BGR888", SDL_PIXELFORMAT_BGR888, D3DFMT_X8R8G8B8}, {"RGB24", SDL_PIXELFORMAT_RGB24, D3DFMT_X8R8G8B8},
    {"RGB565", SDL_PIXELFORMAT_RGB565, D3DFMT_R5G6B5},   {"BGR565", SDL_PIXELFORMAT_BGR565, D3DFMT_R5G6B5},
    {"RGB555", SDL_PIXELFORMAT_RGB555, D3DFMT_X1R5G5B5}, {"RGB444", SDL_PIXELFORMAT_RGB444, D3DFMT_UNKNOWN},
    {"INDEX8", SDL_PIXELFORMAT_INDEX8, D3DFMT_UNKNOWN},  {"RGB332", SDL_PIXELFORMAT_RGB332, D3DFMT_UNKNOWN},
    {"YV12", SDL_PIXELFORMAT_YV12, D3DFMT_UNKNOWN},      {"unknown", SDL_PIXELFORMAT_UNKNOWN, D3DFMT_UNKNOWN},
};

class DisplayFormatMapping : public testing::TestWithParam<FormatMapping> {};

TEST_P(DisplayFormatMapping, DisplayFormatsMapByTheirBitsPerPixel) {
    const FormatMapping& c = GetParam();
    EXPECT_EQ(SdlDisplay::formatFromSdl(c.sdl), c.expected) << SDL_GetPixelFormatName(c.sdl);
}

INSTANTIATE_TEST_SUITE_P(Formats, DisplayFormatMapping, testing::ValuesIn(formatMappings), test::CaseName());

TEST(SdlDisplayFormats, EachDisplayFormatNamesAnSdlFormatThatMapsToItAgain) {
    // Several SDL formats share one Direct3D format, so only this direction of the round trip can
    // hold for all: Direct3D to SDL and back.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5})
        EXPECT_EQ(SdlDisplay::formatFromSdl(SdlDisplay::sdlFormatOf(format)), format);
    // A8R8G8B8 may be a back buffer but is not a display format, so it gets 0, the value of
    // SDL_PIXELFORMAT_UNKNOWN.
    EXPECT_EQ(SdlDisplay::sdlFormatOf(D3DFMT_A8R8G8B8), 0u);
}

TEST(SdlDisplayNames, DriverVersionAndRendererAsAPlayerQuotesThem) {
    // The number is kept up to the first space after it, and an "ES" before it stays: "OpenGL ES
    // 3.2 Mesa 22.3.6" gives "ES 3.2". Null and empty strings share one fallback text.
    const std::pair<const char*, const char*> versions[] = {
        {"2.1 Mesa 22.3.6", "2.1"},
        {"4.5 (Core Profile) Mesa 22.3.6", "4.5"},
        {"3.0", "3.0"},
        {"OpenGL ES 3.2 Mesa 22.3.6", "ES 3.2"},
        {"", "an unknown version"},
        {nullptr, "an unknown version"},
    };
    for (const auto& [given, quoted] : versions) EXPECT_EQ(SdlDisplay::shortVersion(given), quoted);
    // A closing remark in parentheses goes, together with the space before it. The Intel case
    // shows that cutting at the first '(' would be wrong: "(R)" stays and " (KBL GT2)" is dropped.
    const std::pair<const char*, const char*> renderers[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "llvmpipe"},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Mesa Intel(R) UHD Graphics 620"},
        {"softpipe", "softpipe"},
        {"", "unknown renderer"},
        {nullptr, "unknown renderer"},
    };
    for (const auto& [given, quoted] : renderers) EXPECT_EQ(SdlDisplay::shortRenderer(given), quoted);
}

// Gives each test a display object and the current mode of adapter 0, from which the tests derive
// their expectations.
class SdlDisplayTest : public test::SdlVideoTest {
protected:
    void SetUp() override {
        test::SdlVideoTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before the display is built.
        if (IsSkipped() || HasFatalFailure()) return;
        display = new SdlDisplay(windows, 0);
        ASSERT_GE(display->GetAdapterCount(), 1u);
        ASSERT_EQ(display->GetAdapterDisplayMode(0, &desktop), S_OK);
    }
    void TearDown() override {
        // The display is reference counted, hence a release and not a delete, and it must go
        // before the base class ends its video setup.
        safeRelease(display);
        test::SdlVideoTest::TearDown();
    }

    SdlWindowSystem windows;
    SdlDisplay* display = nullptr;
    D3DDISPLAYMODE desktop;
};

TEST_F(SdlDisplayTest, ListsTheDisplaysModesInTheirFormats) {
    const char* current = std::getenv("DISPLAY");
    // The fixed sizes hold only when the private server is running and DISPLAY names it. On any
    // other display the desktop may have any size.
    if (test::XvfbServer::instance().state() == test::XvfbServer::State::Running && current != nullptr &&
        test::XvfbServer::instance().display() == current) {
        // The private server's one screen.
        EXPECT_EQ(desktop.Width, 1280u);
        EXPECT_EQ(desktop.Height, 1024u);
        EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    }
    // Every SDL mode in a usable format, in SDL's order, then the usual game resolutions that
    // fit the desktop, in its format, where SDL does not list them.
    std::vector<D3DDISPLAYMODE> expected;
    for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
        SDL_DisplayMode mode{};
        ASSERT_EQ(SDL_GetDisplayMode(0, i, &mode), 0);
        // Modes without a Direct3D format are left out, so an index into the expected list can be
        // lower than SDL's index for the same mode.
        const D3DFORMAT format = SdlDisplay::formatFromSdl(mode.format);
        if (format != D3DFMT_UNKNOWN)
            expected.push_back(D3DDISPLAYMODE{UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), format});
    }
    const std::vector<std::array<UINT, 2>> usual = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},
                                                    {1280, 720},  {1280, 800},  {1280, 960},  {1280, 1024},
                                                    {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
                                                    {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440},
                                                    {3840, 2160}};
    for (const auto& size : usual) {
        // Both sides must fit: on a 1280 x 1024 desktop, 1280 x 1024 itself stays, while 1366 x
        // 768 is dropped for its width alone.
        if (size[0] > desktop.Width || size[1] > desktop.Height) continue;
        // The format counts too: a 640 x 480 mode that SDL lists only in 16 bits does not keep the
        // 32-bit one from being added. The refresh rate is not part of the comparison.
        bool listed = false;
        for (const D3DDISPLAYMODE& mode : expected)
            listed = listed || (mode.Width == size[0] && mode.Height == size[1] && mode.Format == desktop.Format);
        if (!listed) expected.push_back(D3DDISPLAYMODE{size[0], size[1], desktop.RefreshRate, desktop.Format});
    }
    // The default start mode is there on any monitor of at least 640 x 480.
    bool hasDefault = false;
    for (const D3DDISPLAYMODE& mode : expected) hasDefault = hasDefault || (mode.Width == 640 && mode.Height == 480);
    EXPECT_TRUE(hasDefault);
    ASSERT_FALSE(expected.empty());
    // Equal counts are required before the loop, which walks both lists with one index and so
    // checks the order as well as the contents.
    ASSERT_EQ(display->GetAdapterModeCount(0), expected.size());
    for (UINT i = 0; i < expected.size(); ++i) {
        D3DDISPLAYMODE mode;
        ASSERT_EQ(display->EnumAdapterModes(0, i, &mode), S_OK);
        EXPECT_EQ(mode.Width, expected[i].Width);
        EXPECT_EQ(mode.Height, expected[i].Height);
        EXPECT_EQ(mode.Format, expected[i].Format);
    }
    D3DDISPLAYMODE mode;
    // Valid indices end at count - 1, so the count itself is the first one refused.
    EXPECT_EQ(display->EnumAdapterModes(0, UINT(expected.size()), &mode), D3DERR_INVALIDCALL);
    // Adapters are numbered from 0, so their count is an adapter that does not exist. The mode
    // count answers 0 for it, whereas the mode query reports an error.
    const UINT missing = display->GetAdapterCount();
    EXPECT_EQ(display->GetAdapterModeCount(missing), 0u);
    EXPECT_EQ(display->GetAdapterDisplayMode(missing, &mode), D3DERR_INVALIDCALL);
}

TEST_F(SdlDisplayTest, TheDesktopsFormOffersNoDeviceThatDrawsNothing) {
    // The false as third argument is what withdraws the reference device; the fixture's display
    // leaves it out and does offer that device. Both the caps query and the type check must agree
    // on the refusal. This second object is the test's own, so the test releases it.
    SdlDisplay* desktopForm = new SdlDisplay(windows, 1, false);
    D3DCAPS8 caps;
    EXPECT_EQ(desktopForm->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_EQ(desktopForm->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(desktopForm->CheckDeviceType(0, D3DDEVTYPE_REF, desktop.Format, desktop.Format, TRUE), D3DERR_NOTAVAILABLE);
    desktopForm->Release();
}

TEST_F(SdlDisplayTest, OffersTheOpenGlDeviceAndTheNullReference) {
    EXPECT_TRUE(display->openGlAvailable());
    D3DCAPS8 caps;
    ASSERT_EQ(display->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_NE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED, 0u);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    // This bit tells the two devices apart: clear on the hardware device and set on the reference
    // one, so a caller can see which it has from the caps alone.
    EXPECT_EQ(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE, 0u);
    ASSERT_EQ(display->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), S_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE, 0u);
    // A software device is an invalid call, not merely unavailable as the reference device is when
    // it has been switched off.
    EXPECT_EQ(display->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_INVALIDCALL);
}

struct TypeCase {
    const char* name;
    D3DDEVTYPE type;
    D3DFORMAT display;
    D3DFORMAT backBuffer;
    BOOL windowed;
    HRESULT expected;
};

// A back buffer may add alpha to the display format, as A8R8G8B8 on X8R8G8B8, but may not change
// its depth, as R5G6B5 on X8R8G8B8. A mode that cannot be served is "not available", while an
// unknown device type or adapter is an invalid call.
TEST_F(SdlDisplayTest, DeviceTypeChecksFollowTheDisplayFormats) {
    ASSERT_EQ(desktop.Format, D3DFMT_X8R8G8B8) << "the cases below assume a 24- or 32-bit desktop";
    // A 16-bit format the desktop is not in can run windowed nowhere, and full screen only
    // where the display lists a mode in it.
    const HRESULT fullScreen16 = [&] {
        // The first R5G6B5 mode settles the answer. A display that lists none makes the table
        // expect a refusal for 16-bit full screen as well.
        for (UINT i = 0; i < display->GetAdapterModeCount(0); ++i) {
            D3DDISPLAYMODE mode;
            if (display->EnumAdapterModes(0, i, &mode) == S_OK && mode.Format == D3DFMT_R5G6B5) return S_OK;
        }
        return D3DERR_NOTAVAILABLE;
    }();
    // One test over the table: the expected answer for 16-bit full screen comes from the modes
    // this display lists.
    const TypeCase cases[] = {
        {"desktop windowed", D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, S_OK},
        {"desktop full screen", D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, S_OK},
        {"alpha back buffer", D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE, S_OK},
        {"reference", D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, S_OK},
        {"mismatched back buffer", D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, FALSE, D3DERR_NOTAVAILABLE},
        {"16-bit windowed", D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},
        {"16-bit full screen", D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, fullScreen16},
        {"not a display format", D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
        {"unknown device type", D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, D3DERR_INVALIDCALL},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(display->CheckDeviceType(0, c.type, c.display, c.backBuffer, c.windowed), c.expected) << c.name;
    EXPECT_EQ(display->CheckDeviceType(display->GetAdapterCount(), D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                       TRUE),
              D3DERR_INVALIDCALL);
}

struct DepthCase {
    const char* name;
    D3DFORMAT format;
    HRESULT expected;
};

// Having the right number of bits is not enough: D15S1 is 16 bits wide and D24X4S4 has 24 bits of
// depth, yet both are refused.
const DepthCase depthCases[] = {
    {"D16", D3DFMT_D16, S_OK},
    {"D24X8", D3DFMT_D24X8, S_OK},
    {"D24S8", D3DFMT_D24S8, S_OK},
    {"D15S1", D3DFMT_D15S1, D3DERR_NOTAVAILABLE},
    {"D24X4S4", D3DFMT_D24X4S4, D3DERR_NOTAVAILABLE},
    {"D32", D3DFMT_D32, D3DERR_NOTAVAILABLE},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one that SdlDisplayTest already has.
class DepthFormat : public SdlDisplayTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(DepthFormat, OnlyTheSixteenAndTwentyFourBitOnesAreOffered) {
    const DepthCase& c = GetParam();
    // Both device types must give the same answers; the trace names the type in a failure message,
    // since the loop shares its checks.
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        SCOPED_TRACE(type == D3DDEVTYPE_HAL ? "hardware" : "reference");
        EXPECT_EQ(display->CheckDeviceFormat(0, type, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                             c.format),
                  c.expected);
        EXPECT_EQ(display->CheckDepthStencilMatch(0, type, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, c.format), c.expected);
        // The depth format need not be as wide as the target: D24S8 is accepted with R5G6B5 just
        // as with X8R8G8B8.
        EXPECT_EQ(display->CheckDepthStencilMatch(0, type, D3DFMT_R5G6B5, D3DFMT_R5G6B5, c.format), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DepthFormat, testing::ValuesIn(depthCases), test::CaseName());

TEST_F(SdlDisplayTest, DepthFormatsAreSurfacesAndTheDisplayFormatARenderTarget) {
    // The table above accepts D16 as a surface, so the refusal here is due to the texture resource
    // type alone.
    EXPECT_EQ(display->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_TEXTURE, D3DFMT_D16),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(display->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                         D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8),
              S_OK);
}

// Adds a window and a set of parameters that CreateDevice accepts. A test that wants a refusal
// changes one thing at a time from there.
class SdlDisplayDeviceTest : public SdlDisplayTest {
protected:
    void SetUp() override {
        SdlDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        window = windows.createWindow("Zarnith", GameWindowStyle, 64, 48);
        ASSERT_NE(window, nullptr);
        params.BackBufferWidth = 64;
        params.BackBufferHeight = 48;
        // A windowed device has to use the format the desktop is in, so this is taken from the
        // desktop and not fixed.
        params.BackBufferFormat = desktop.Format;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        params.hDeviceWindow = window;
    }
    // The device goes before the window it presents to, and the window before the display. The
    // window is still null if SetUp stopped early.
    void TearDown() override {
        safeRelease(device);
        if (window != nullptr) windows.destroyWindow(window);
        SdlDisplayTest::TearDown();
    }

    HWND window = nullptr;
    D3DPRESENT_PARAMETERS params;
    // Starts null, so that the refusal test can tell that no device was handed out.
    IDirect3DDevice8* device = nullptr;
};

TEST_F(SdlDisplayDeviceTest, CreatesTheOpenGlDeviceOnTheWindow) {
    ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              S_OK);
    D3DCAPS8 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), S_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    // In Direct3D 8 four null arguments present the whole back buffer to the window named at
    // creation.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(SdlDisplayDeviceTest, CreatesTheNullReferenceDevice) {
    ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
              S_OK);
    D3DCAPS8 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), S_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE, 0u);
    // The reference device has to take a complete frame, in the order a game issues it, with
    // success at each step, so that callers need no special path for it.
    EXPECT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
    EXPECT_EQ(device->EndScene(), S_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(SdlDisplayDeviceTest, RefusesUnusableCreationRequests) {
    // Exactly one kind of vertex processing must be asked for: none and both at once are each
    // refused.
    const DWORD noProcessing = 0;
    const DWORD twoKinds = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    EXPECT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, noProcessing, &params, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, twoKinds, &params, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, &device),
              D3DERR_INVALIDCALL);
    // A number that createWindow did not return. The focus window passed beside it is valid, but
    // that does not rescue the request.
    params.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t(0x7FFF0001));
    EXPECT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    // In Direct3D 8 a null device window stands for the focus window, so the handle is no longer
    // at issue and the refusal comes from D32, which the depth table also rules out.
    params.hDeviceWindow = nullptr;
    params.AutoDepthStencilFormat = D3DFMT_D32;
    EXPECT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
}

}  // namespace
}  // namespace zarnith
