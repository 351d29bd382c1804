/*
 * Exercises HeadlessDisplay through its Direct3D 8 style calls: listing adapter modes, answering
 * format checks, reporting caps and creating devices. The tests share a fixture that owns one
 * display through a raw pointer, and gtest builds a new fixture for each test and each table row,
 * so counters and changed settings do not carry over. Tables of cases drive the device type, depth
 * format and creation checks, while the plain tests cover changes to the display's settings. Those
 * settings are edited through deviceType() before the call they should affect, or handed over as a
 * list of adapters when the display is constructed.
 */
#include "host/headless/headless_display.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

// Holds one display for a test and releases it at the end.
class HeadlessDisplayTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test body early. It releases whatever display points to at
    // that moment, so a test that swaps the display must leave a valid one here.
    void TearDown() override { display->Release(); }

    static D3DPRESENT_PARAMETERS params(BOOL windowed, UINT width, UINT height, D3DFORMAT format) {
        D3DPRESENT_PARAMETERS p;
        p.Windowed = windowed;
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = format;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        return p;
    }

    // The default constructor gives one adapter with a 1280x720 X8R8G8B8 desktop, and the case
    // tables below depend on that setup.
    HeadlessDisplay* display = new HeadlessDisplay();
};

TEST_F(HeadlessDisplayTest, StandardAdapterListsItsModes) {
    ASSERT_EQ(display->GetAdapterCount(), 1u);
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(display->GetAdapterDisplayMode(0, &desktop), S_OK);
    EXPECT_EQ(desktop.Width, 1280u);
    EXPECT_EQ(desktop.Height, 720u);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(display->GetAdapterDisplayMode(1, &desktop), D3DERR_INVALIDCALL);

    // Modes come in pairs, one size in two formats, so five sizes give ten modes. Index 7 reads
    // sizes[3], which is 1280x720, and being odd it expects D3DFMT_R5G6B5. Changing the standard
    // mode list means changing this table, the count and the loop bound together.
    const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
    ASSERT_EQ(display->GetAdapterModeCount(0), 10u);
    for (UINT i = 0; i < 10; ++i) {
        D3DDISPLAYMODE mode;
        ASSERT_EQ(display->EnumAdapterModes(0, i, &mode), S_OK);
        EXPECT_EQ(mode.Width, sizes[i / 2][0]);
        EXPECT_EQ(mode.Height, sizes[i / 2][1]);
        EXPECT_EQ(mode.Format, i % 2 == 0 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5);
    }
    D3DDISPLAYMODE mode;
    // Index 10 is one past the last mode, so this pins the upper bound.
    EXPECT_EQ(display->EnumAdapterModes(0, 10, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(display->GetAdapterModeCount(1), 0u);
}

// One question to CheckDeviceType on adapter 0, with the exact result expected.
struct DeviceTypeCase {
    const char* name;
    D3DDEVTYPE type;
    D3DFORMAT display, backBuffer;
    BOOL windowed;
    HRESULT result;
};

// Full screen needs a display format found among the modes and a back buffer that fits it:
// X8R8G8B8 accepts an A8R8G8B8 back buffer, while R5G6B5 refuses X8R8G8B8. The same 16-bit pair
// that passes full screen is refused when windowed, because the desktop is X8R8G8B8.
const DeviceTypeCase deviceTypeCases[] = {
    {"32-bit full screen", D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, S_OK},
    {"16-bit full screen", D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, S_OK},
    {"16-bit on the reference device", D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, S_OK},
    {"an alpha back buffer", D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE, S_OK},
    {"no such mode", D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE, D3DERR_NOTAVAILABLE},
    {"a back buffer of another depth", D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
    {"windowed, not the desktop's", D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},
    {"a type not offered", D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
};

// The fixture supplies the display and WithParamInterface supplies GetParam(), so each row runs
// against its own display.
class DeviceTypeCheck : public HeadlessDisplayTest, public testing::WithParamInterface<DeviceTypeCase> {};

TEST_P(DeviceTypeCheck, AnswersByTheModesAndFormats) {
    const DeviceTypeCase& c = GetParam();
    EXPECT_EQ(display->CheckDeviceType(0, c.type, c.display, c.backBuffer, c.windowed), c.result)
        << c.type << " " << c.display << " " << c.backBuffer;
}

INSTANTIATE_TEST_SUITE_P(Types, DeviceTypeCheck, testing::ValuesIn(deviceTypeCases), test::CaseName());

struct DepthFormatCase {
    const char* name;
    D3DFORMAT depth;
    bool supported;
};

const DepthFormatCase depthFormatCases[] = {
    {"D16", D3DFMT_D16, true},      {"D24X8", D3DFMT_D24X8, true},      {"D24S8", D3DFMT_D24S8, true},
    {"D15S1", D3DFMT_D15S1, false}, {"D24X4S4", D3DFMT_D24X4S4, false}, {"D32", D3DFMT_D32, false},
};

class DepthFormatCheck : public HeadlessDisplayTest, public testing::WithParamInterface<DepthFormatCase> {};

// The two calls must give the same answer for a depth format, otherwise a caller could pick one
// that passes the first check and fails the second. D24S8 is accepted with a 16-bit display, so
// the depth format need not have the same bit count as the colour format.
TEST_P(DepthFormatCheck, FormatAndMatchAgree) {
    const DepthFormatCase& c = GetParam();
    const HRESULT expected = c.supported ? S_OK : D3DERR_NOTAVAILABLE;
    EXPECT_EQ(display->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         c.depth),
              expected)
        << c.depth;
    EXPECT_EQ(display->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, c.depth), expected)
        << c.depth;
}

INSTANTIATE_TEST_SUITE_P(Formats, DepthFormatCheck, testing::ValuesIn(depthFormatCases), test::CaseName());

TEST_F(HeadlessDisplayTest, ChecksAnswerConsistently) {
    // An adapter that does not exist gives D3DERR_INVALIDCALL, unlike a combination the adapter
    // lacks, which gives D3DERR_NOTAVAILABLE.
    EXPECT_EQ(display->CheckDeviceType(3, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_INVALIDCALL);
    EXPECT_EQ(display->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_CUBETEXTURE, D3DFMT_DXT5), S_OK);
    // D16 is accepted elsewhere as a depth-stencil surface; asked for as a plain texture with no
    // usage flag, it is refused.
    EXPECT_EQ(display->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_D16),
              D3DERR_NOTAVAILABLE);

    // A device type can be told to take fewer formats; its checks follow.
    display->deviceType(0, D3DDEVTYPE_HAL)->displayFormats = {D3DFMT_R5G6B5};
    display->deviceType(0, D3DDEVTYPE_HAL)->depthFormats = {D3DFMT_D24S8};
    // This call returns S_OK with the standard settings, so the refusal shows that the shortened
    // list is consulted at the time of the check.
    EXPECT_EQ(display->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(display->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D16),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(display->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D24S8), S_OK);
}

TEST_F(HeadlessDisplayTest, DeviceTypesReportTheirCaps) {
    D3DCAPS8 hal;
    D3DCAPS8 ref;
    ASSERT_EQ(display->GetDeviceCaps(0, D3DDEVTYPE_HAL, &hal), S_OK);
    ASSERT_EQ(display->GetDeviceCaps(0, D3DDEVTYPE_REF, &ref), S_OK);
    EXPECT_NE(hal.Caps2 & D3DCAPS2_CANRENDERWINDOWED, 0u);
    EXPECT_NE(hal.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_NE(hal.TextureCaps & D3DPTEXTURECAPS_CUBEMAP, 0u);
    // The null reference bit tells the two types apart: clear for HAL, set for REF.
    EXPECT_EQ(hal.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE, 0u);
    EXPECT_EQ(ref.DeviceType, D3DDEVTYPE_REF);
    EXPECT_NE(ref.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE, 0u);
    EXPECT_NE(ref.Caps2 & D3DCAPS2_CANRENDERWINDOWED, 0u);
    // The refused query is handed ref again, and the comparison further down still reads it, so a
    // failed GetDeviceCaps must leave PrimitiveMiscCaps as it was.
    EXPECT_EQ(display->GetDeviceCaps(0, D3DDEVTYPE_SW, &ref), D3DERR_NOTAVAILABLE);

    // The device made from a type reports the same caps.
    D3DPRESENT_PARAMETERS p = params(TRUE, 640, 480, D3DFMT_X8R8G8B8);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), S_OK);
    D3DCAPS8 made;
    ASSERT_EQ(device->GetDeviceCaps(&made), S_OK);
    // PrimitiveMiscCaps is compared because it differs between HAL and REF, so a REF device built
    // with HAL caps would fail here.
    EXPECT_EQ(made.PrimitiveMiscCaps, ref.PrimitiveMiscCaps);
    EXPECT_EQ(display->lastDevice()->deviceType(), D3DDEVTYPE_REF);
    // A count of zero shows that neither the display nor the lastDevice() call above keeps a
    // counted reference to the device.
    EXPECT_EQ(device->Release(), 0u);
}

struct CreateDeviceCase {
    const char* name;
    D3DDEVTYPE type;
    DWORD behavior;
    BOOL windowed;
    UINT width, height;
    D3DFORMAT format;
    HRESULT result;
};

// Exactly one kind of vertex processing must be named, pure is refused with mixed processing, and
// REF refuses hardware processing. Full screen also needs a listed size: 640x400 fails although
// its format is a listed one. These give D3DERR_INVALIDCALL, whereas a type that is not offered
// gives D3DERR_NOTAVAILABLE.
const CreateDeviceCase createDeviceCases[] = {
    {"pure hardware", D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, TRUE, 640, 480,
     D3DFMT_X8R8G8B8, S_OK},
    {"software", D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, FALSE, 800, 600, D3DFMT_R5G6B5, S_OK},
    {"no vertex processing named", D3DDEVTYPE_HAL, 0, TRUE, 640, 480, D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL},
    {"two kinds", D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, TRUE, 640,
     480, D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL},
    {"hardware on the reference device", D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING, TRUE, 640, 480,
     D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL},
    {"pure with mixed processing", D3DDEVTYPE_HAL, D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, TRUE, 640,
     480, D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL},
    {"a full-screen mode not listed", D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, FALSE, 640, 400,
     D3DFMT_R5G6B5, D3DERR_INVALIDCALL},
    {"a type not offered", D3DDEVTYPE_SW, D3DCREATE_SOFTWARE_VERTEXPROCESSING, TRUE, 640, 480, D3DFMT_X8R8G8B8,
     D3DERR_NOTAVAILABLE},
};

class CreateDevice : public HeadlessDisplayTest, public testing::WithParamInterface<CreateDeviceCase> {};

TEST_P(CreateDevice, ChecksBehaviourAndParameters) {
    const CreateDeviceCase& c = GetParam();
    D3DPRESENT_PARAMETERS p = params(c.windowed, c.width, c.height, c.format);
    // The pointer starts out non-null so that finding null after a failure proves CreateDevice
    // cleared it. The marker address is only a value to compare and must not be used as a device.
    UINT marker = 0;
    IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(&marker);
    EXPECT_EQ(display->CreateDevice(0, c.type, nullptr, c.behavior, &p, &device), c.result);
    if (SUCCEEDED(c.result)) {
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(p.BackBufferCount, 1u) << "filled in as the original platform does";
        D3DDISPLAYMODE mode;
        device->GetDisplayMode(&mode);
        // A windowed device reports the desktop's mode, so a 640 wide back buffer still gives
        // 1280; the full-screen 800x600 row gives 800.
        EXPECT_EQ(mode.Width, p.Windowed ? 1280u : p.BackBufferWidth);
        EXPECT_EQ(device->Release(), 0u);
    } else {
        EXPECT_EQ(device, nullptr);
    }
    // Each attempt is counted as made or failed.
    EXPECT_EQ(display->devicesCreated(), SUCCEEDED(c.result) ? 1u : 0u);
    // Refused parameters and a type that is not offered count as failures too, not just errors
    // raised later in creation.
    EXPECT_EQ(display->failedCreations(), SUCCEEDED(c.result) ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Attempts, CreateDevice, testing::ValuesIn(createDeviceCases), test::CaseName());

TEST_F(HeadlessDisplayTest, HardwareCreationCanBeMadeToFail) {
    // The forced result belongs to the HAL type alone, which is why the REF attempt below succeeds
    // on the same display.
    display->deviceType(0, D3DDEVTYPE_HAL)->createResult = D3DERR_OUTOFVIDEOMEMORY;
    D3DPRESENT_PARAMETERS p = params(TRUE, 640, 480, D3DFMT_X8R8G8B8);
    IDirect3DDevice8* device = nullptr;
    EXPECT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3DERR_OUTOFVIDEOMEMORY);
    // The requested type is recorded even when creation fails, while lastDevice() stays null until
    // a device is really made.
    EXPECT_EQ(display->lastRequestedType(), D3DDEVTYPE_HAL);
    EXPECT_EQ(display->lastDevice(), nullptr);
    ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), S_OK);
    EXPECT_EQ(display->lastDevice(), device);
    device->Release();
}

TEST_F(HeadlessDisplayTest, AdaptersAndTypesAreConfigurable) {
    // The fixture's display must be released before its pointer is overwritten, or it would leak.
    // Until the new one is assigned the pointer is stale and TearDown would release it again, so
    // keep ASSERTs and early returns out of this stretch.
    display->Release();
    HeadlessAdapter small;
    small.desktopMode = D3DDISPLAYMODE{1024, 768, 75, D3DFMT_R5G6B5};
    small.modes = {{320, 240, 60, D3DFMT_R5G6B5}};
    small.deviceTypes = {HeadlessDisplay::refDevice(0)};
    HeadlessAdapter second = HeadlessDisplay::standardAdapter(1);
    // Relies on the standard adapter listing HAL first; in another order this would remove the
    // wrong type.
    second.deviceTypes.erase(second.deviceTypes.begin());  // REF only
    display = new HeadlessDisplay({small, second});

    ASSERT_EQ(display->GetAdapterCount(), 2u);
    EXPECT_EQ(display->GetAdapterModeCount(0), 1u);
    EXPECT_EQ(display->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3DERR_NOTAVAILABLE);
    // With an R5G6B5 desktop the windowed 16-bit request passes, the reverse of the table row for
    // the standard desktop.
    EXPECT_EQ(display->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), S_OK)
        << "the desktop format, windowed";
    EXPECT_EQ(display->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE),
              D3DERR_NOTAVAILABLE);
    D3DCAPS8 caps;
    ASSERT_EQ(display->GetDeviceCaps(1, D3DDEVTYPE_REF, &caps), S_OK);
    // The ordinal matches the 1 given to standardAdapter(), which is also the adapter's position
    // in the constructor's list.
    EXPECT_EQ(caps.AdapterOrdinal, 1u);
}

}  // namespace
}  // namespace zarnith
