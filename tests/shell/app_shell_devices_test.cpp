/*
 * Exercises how the application shell finds, chooses, creates and switches its Direct3D devices,
 * against a fake display and window system. Tests first arrange the fake adapters, then build the
 * catalogue alone or run the whole create, and read the outcome from the catalogue, the device
 * records, the message boxes and the event log. The catalogue's choice of adapter, device and mode
 * feeds device creation and the switch between window and full screen. Arrangements must be in
 * place before the build, because it is the step that queries the adapters. The last tests cover
 * the error texts shared by these paths.
 */
#include "shell/app_shell.h"

#include "shell_fixture.h"
#include "support/case_name.h"

#include <cstring>

namespace zarnith::fakes {
namespace {

constexpr const char* ExitSuffix = "\n\nThis sample will now exit.";
constexpr const char* ReferenceSuffix =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";
// The text for codes that have none of their own, E_FAIL among them.
constexpr const char* GenericText = "Generic application error. Enable\ndebug output for detailed information.";

class DeviceCatalogTest : public ShellFixture {
protected:
    // Builds the catalogue alone, the way create does first.
    HRESULT build() {
        // An existing shell is kept, so a test can call makeShell, change its settings and then
        // build. Tests that build twice reset the shell in between to get a fresh catalogue.
        if (!shell) makeShell();
        shell->direct3d = host.createDirect3D();
        return shell->buildDeviceCatalog();
    }

    // Returns the fake itself, not a copy: changes count for the next build, not for a catalogue
    // already built.
    FakeAdapter& adapter(size_t index = 0) { return display().adapters[index]; }
    // Holds only while adapter 0 lists its hardware device. If that device is dropped, entry 0 is
    // another type or unused.
    const DeviceInfo& hal() { return shell->catalog.adapters[0].devices[0]; }
};

D3DDISPLAYMODE mode(UINT width, UINT height, uint32_t format, UINT refresh = 60) {
    return D3DDISPLAYMODE{width, height, refresh, static_cast<D3DFORMAT>(format)};
}

// Spells each mode as width x height / format number, for example 640x480/22, so a failed
// comparison can be read directly. Refresh rates are left out, and only the first modeCount
// entries are in use.
std::vector<std::string> modeList(const DeviceInfo& device) {
    std::vector<std::string> list;
    for (UINT i = 0; i < device.modeCount; ++i)
        list.push_back(std::to_string(device.modes[i].width) + "x" + std::to_string(device.modes[i].height) + "/" +
                       std::to_string(static_cast<uint32_t>(device.modes[i].format)));
    return list;
}

void acceptFormats(FakeAdapter& adapter, std::set<uint32_t> formats) {
    for (FakeDeviceType& type : adapter.types) type.formats = formats;
}

// Modes narrower than 640 or lower than 400 are dropped: 640x350 and 512x480 go, 640x400 stays.
// The 75 and 85 Hz entries merge into the modes of the same size and format. The rest is ordered
// by falling format number, then by rising size.
TEST_F(DeviceCatalogTest, DropsSmallModesMergesRefreshRatesAndSortsByFormatThenSize) {
    // With the top bit set this is a negative number when read as signed. The expected list has it
    // last, behind 21, so the falling order compares formats as signed values; an unsigned
    // comparison would put it first.
    constexpr uint32_t HighBitFormat = 0x80000016u;
    adapter().modes = {mode(320, 240, 22),  mode(640, 350, 22),      mode(512, 480, 22),       mode(640, 400, 25),
                       mode(800, 600, 22),  mode(800, 600, 22, 75),  mode(640, 480, 23),       mode(640, 480, 23, 85),
                       mode(1024, 768, 21), mode(640, 480, 22),      mode(640, 480, HighBitFormat)};
    acceptFormats(adapter(), {21, 22, 23, 25, HighBitFormat});

    ASSERT_EQ(S_OK, build());
    const std::vector<std::string> expected = {"640x400/25", "640x480/23", "640x480/22", "800x600/22",
                                               "1024x768/21", "640x480/" + std::to_string(HighBitFormat)};
    ASSERT_EQ(2u, shell->catalog.adapters[0].deviceCount);
    EXPECT_EQ(expected, modeList(shell->catalog.adapters[0].devices[0]));
    EXPECT_EQ(expected, modeList(shell->catalog.adapters[0].devices[1]));
    EXPECT_EQ(D3DDEVTYPE_HAL, shell->catalog.adapters[0].devices[0].deviceType);
    EXPECT_EQ(D3DDEVTYPE_REF, shell->catalog.adapters[0].devices[1].deviceType);
}

TEST_F(DeviceCatalogTest, AdapterWithOnlySmallModesContributesNoDevice) {
    FakeAdapter small = typicalAdapter();
    // The last mode is wide enough and fails on its height alone.
    small.modes = {mode(320, 240, 22), mode(512, 384, 22), mode(800, 300, 23)};
    small.desktop = mode(1024, 768, 22);
    FakeAdapter usable = typicalAdapter();
    usable.desktop = mode(1920, 1080, 22);
    display().adapters = {small, usable};

    ASSERT_EQ(S_OK, build());
    EXPECT_EQ(1u, shell->catalog.adapterCount);
    // The desktop width identifies the adapter: the usable one, second on the display, has moved
    // up to index 0. Catalogue indices therefore need not equal display indices once an adapter is
    // left out.
    EXPECT_EQ(1920u, shell->catalog.adapters[0].desktopMode.Width);
    EXPECT_EQ(0u, shell->catalog.currentAdapter);

    // Alone, it leaves nothing to run on.
    shell.reset();
    display().adapters = {small};
    EXPECT_EQ(makeStatus(0x82000003u), build());
}

TEST_F(DeviceCatalogTest, DeviceThatCannotRenderWindowedIsListedButNotChosen) {
    FakeAdapter fullScreenOnly = typicalAdapter();
    // Clearing Caps2 takes away the capability to render into a window, for the hardware and the
    // reference device alike.
    for (FakeDeviceType& type : fullScreenOnly.types) type.caps.Caps2 = 0;
    display().adapters = {fullScreenOnly, typicalAdapter()};

    ASSERT_EQ(S_OK, build());
    EXPECT_EQ(2u, shell->catalog.adapterCount);
    EXPECT_EQ(2u, shell->catalog.adapters[0].deviceCount);
    // Modes are still collected for a device that can only run full screen; it is passed over just
    // for the start, which needs a window, and adapter 1 is selected without a warning.
    EXPECT_EQ(6u, shell->catalog.adapters[0].devices[0].modeCount);
    EXPECT_FALSE(shell->catalog.adapters[0].devices[0].canDoWindowed);
    EXPECT_EQ(1u, shell->catalog.currentAdapter);
    EXPECT_EQ(0u, shell->catalog.adapters[1].currentDevice);
    EXPECT_TRUE(shell->catalog.adapters[1].devices[0].canDoWindowed);
    EXPECT_TRUE(shell->windowed);
    EXPECT_TRUE(windows().boxes.empty());

    // Without any windowed device there is nothing to start on.
    shell.reset();
    display().adapters = {fullScreenOnly};
    EXPECT_EQ(makeStatus(0x82000004u), build());
}

// An index outside every list used here, so it remains visible when the search does not write
// selectedModeIndex.
constexpr UINT UntouchedModeIndex = 99;

// The expected indices count in the sorted list of the catalogue, not in the order of modes.
struct StartModeCase {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes;
    UINT expectedMode;
    UINT expectedSelected;
    uint32_t expectedPreferredFormat;
};

// In the second row the sort puts format 23 ahead of 22, so 640x480/23 becomes index 0 and is
// taken. In the third, 26 sorts first but is passed over, which leaves 23 at index 1. In the
// fourth, 22 and 21 are both 640x480 and neither is 16-bit, so the later one, index 1, stays. In
// the last, nothing matches: the device keeps mode 0, and the shell's selected index and format
// are unchanged.
const StartModeCase startModeCases[] = {
    {"stored mode listed", typicalAdapter().modes, 4, 4, 22},
    {"stored mode missing: first 16-bit 640x480",
     {mode(640, 480, 22), mode(1024, 768, 22), mode(640, 480, 23)},
     0,
     0,
     23},
    {"a format above the 16-bit ones is passed over",
     {mode(640, 480, 26), mode(640, 480, 22), mode(640, 480, 23)},
     1,
     1,
     23},
    {"without a 16-bit 640x480 the last one wins", {mode(640, 480, 22), mode(640, 480, 21)}, 1, 1, 21},
    {"without any 640x480", {mode(1024, 768, 22), mode(1280, 720, 22)}, 0, UntouchedModeIndex, 22},
};

class CatalogStartMode : public DeviceCatalogTest, public testing::WithParamInterface<StartModeCase> {};

TEST_P(CatalogStartMode, IsTheStoredOneElseA640By480Mode) {
    const StartModeCase& c = GetParam();
    adapter().modes = c.modes;
    acceptFormats(adapter(), {21, 22, 23, 26});
    makeShell();
    // The stored mode has a refresh rate of 0 while listed modes have 60, and the first case still
    // finds it, so the rate plays no part in the match.
    shell->preferredMode = mode(800, 600, 22, 0);
    shell->selectedModeIndex = UntouchedModeIndex;

    ASSERT_EQ(S_OK, build());
    for (UINT d = 0; d < 2; ++d) EXPECT_EQ(c.expectedMode, shell->catalog.adapters[0].devices[d].currentMode);
    EXPECT_EQ(c.expectedSelected, shell->selectedModeIndex);
    // Only the format follows the mode that was found. The stored width and height stay at 800 by
    // 600 even when a 640x480 mode is selected.
    EXPECT_EQ(800u, shell->preferredMode.Width);
    EXPECT_EQ(600u, shell->preferredMode.Height);
    EXPECT_EQ(c.expectedPreferredFormat, static_cast<uint32_t>(shell->preferredMode.Format));
}

INSTANTIATE_TEST_SUITE_P(Modes, CatalogStartMode, testing::ValuesIn(startModeCases), test::CaseName());

// The pure behaviour is the hardware one, 0x40, with the pure device bit 0x10 added, so a pure
// device also processes vertices in hardware.
constexpr DWORD PureBehaviour = 0x50, HardwareBehaviour = 0x40, MixedBehaviour = 0x80, SoftwareBehaviour = 0x20;
constexpr DWORD HardwareTransformCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
constexpr DWORD PureDeviceCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;

// asked lists the behaviours in the order they are offered to the game. It proves that the search
// stops at the first one accepted and skips those the capabilities rule out.
struct BehaviourCase {
    const char* name;
    DWORD devCaps;
    std::set<DWORD> rejected;
    DWORD expected;  // 0: no behaviour, the device is not listed
    std::vector<DWORD> asked;
};

// With hardware transform the order is pure (if the device has it), hardware, mixed, software;
// without it, software is the only one offered. Refusing pure and hardware therefore ends at
// mixed, while refusing software on a device without hardware transform leaves nothing.
const BehaviourCase behaviourCases[] = {
    {"pure device", PureDeviceCaps, {}, PureBehaviour, {PureBehaviour}},
    {"hardware transform", HardwareTransformCaps, {}, HardwareBehaviour, {HardwareBehaviour}},
    {"no hardware transform", 0, {}, SoftwareBehaviour, {SoftwareBehaviour}},
    {"pure refused", PureDeviceCaps, {PureBehaviour}, HardwareBehaviour, {PureBehaviour, HardwareBehaviour}},
    {"hardware refused",
     PureDeviceCaps,
     {PureBehaviour, HardwareBehaviour},
     MixedBehaviour,
     {PureBehaviour, HardwareBehaviour, MixedBehaviour}},
    {"all hardware refused",
     PureDeviceCaps,
     {PureBehaviour, HardwareBehaviour, MixedBehaviour},
     SoftwareBehaviour,
     {PureBehaviour, HardwareBehaviour, MixedBehaviour, SoftwareBehaviour}},
    {"everything refused", 0, {SoftwareBehaviour}, 0, {SoftwareBehaviour}},
};

class CatalogBehaviour : public DeviceCatalogTest, public testing::WithParamInterface<BehaviourCase> {};

TEST_P(CatalogBehaviour, IsTheFirstTheGameAccepts) {
    const BehaviourCase& c = GetParam();
    adapter().modes = {mode(640, 480, 22)};
    adapter().types[0].caps.DevCaps = c.devCaps;
    // Without the reference device, all recorded questions concern the hardware one. It also means
    // that refusing every behaviour empties the catalogue, which the last row needs for its error
    // code.
    adapter().types[1].present = false;
    makeShell();
    const std::set<DWORD> rejected = c.rejected;
    // The set is captured by value because the shell belongs to the fixture and keeps this
    // function after the locals of the test body are gone.
    shell->accept = [rejected](const D3DCAPS8*, DWORD behavior, D3DFORMAT) {
        return rejected.count(behavior) != 0 ? E_FAIL : S_OK;
    };

    const HRESULT hr = build();
    std::vector<DWORD> asked;
    for (const TestShell::Accept& a : shell->accepted) {
        EXPECT_EQ(D3DDEVTYPE_HAL, a.type);
        EXPECT_EQ(D3DFMT_X8R8G8B8, a.format);
        asked.push_back(a.behavior);
    }
    EXPECT_EQ(c.asked, asked);
    if (c.expected == 0) {
        EXPECT_EQ(makeStatus(0x82000003u), hr);
        return;
    }
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(1u, hal().modeCount);
    EXPECT_EQ(c.expected, hal().modes[0].behavior);
}

INSTANTIATE_TEST_SUITE_P(Caps, CatalogBehaviour, testing::ValuesIn(behaviourCases), test::CaseName());

// supported holds the formats the device can use for depth, mismatched those that fail the check
// against the render target, and asked the formats queried, in order.
struct DepthFormatCase {
    const char* name;
    UINT depthBits;
    UINT stencilBits;
    std::set<uint32_t> supported;
    std::set<uint32_t> mismatched;
    uint32_t expected;  // 0: none found
    std::vector<uint32_t> asked;
};

// A candidate with too few bits is skipped without a query: a demand for 16 depth bits never asks
// about 73, and one stencil bit rules out 80, so 73 is asked first. A supported format that fails
// the match, 80 in the fourth row, sends the search on to 77. With 33 depth bits no candidate
// qualifies and no query is made.
const DepthFormatCase depthFormatCases[] = {
    {"16 bits", 16, 0, {80, 73, 77, 75, 79, 71}, {}, 80, {80}},
    {"15-bit candidate too small", 16, 0, {73, 77}, {}, 77, {80, 77}},
    {"one stencil bit", 15, 1, {80, 73}, {}, 73, {73}},
    {"mismatch goes on", 16, 0, {80, 77}, {80}, 77, {80, 77}},
    {"eight stencil bits", 24, 8, {80, 77, 75}, {}, 75, {75}},
    {"four stencil bits prefers D24S8", 24, 4, {79, 75}, {}, 75, {75}},
    {"32 bits", 32, 0, {77, 71}, {}, 71, {71}},
    {"nothing supported", 16, 0, {}, {}, 0, {80, 77, 75, 79, 71}},
    {"two stencil bits", 16, 2, {}, {}, 0, {75, 79}},
    {"too many depth bits", 33, 0, {80, 71}, {}, 0, {}},
};

class CatalogDepthFormat : public DeviceCatalogTest, public testing::WithParamInterface<DepthFormatCase> {};

TEST_P(CatalogDepthFormat, IsTheFirstCandidateWithEnoughBits) {
    const DepthFormatCase& c = GetParam();
    adapter().types[0].depthFormats = c.supported;
    adapter().types[0].depthMismatch = c.mismatched;
    makeShell();
    // The search is called directly, without a build, so the Direct3D object it queries has to be
    // supplied here.
    shell->direct3d = host.createDirect3D();
    shell->minDepthBits = c.depthBits;
    shell->minStencilBits = c.stencilBits;
    display().depthQueries.clear();

    // Unknown has the value 0, which is what the rows without a result expect to read back.
    D3DFORMAT found = D3DFMT_UNKNOWN;
    EXPECT_EQ(c.expected != 0, shell->findDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, &found));
    EXPECT_EQ(c.expected, static_cast<uint32_t>(found));
    EXPECT_EQ(c.asked, display().depthQueries);
}

INSTANTIATE_TEST_SUITE_P(Bits, CatalogDepthFormat, testing::ValuesIn(depthFormatCases), test::CaseName());

TEST_F(DeviceCatalogTest, DepthBufferFormatReachesTheModesAndTheDevice) {
    // The hardware device can use one depth format only, so the same value must show up in each
    // listed mode and in the parameters the device is created with.
    adapter().types[0].depthFormats = {D3DFMT_D24X8};
    makeShell();
    shell->useDepthBuffer = TRUE;
    shell->startWindowed = 1;
    ASSERT_EQ(S_OK, shell->create(nullptr));
    for (UINT i = 0; i < hal().modeCount; ++i) EXPECT_EQ(D3DFMT_D24X8, hal().modes[i].depthStencilFormat);
    EXPECT_TRUE(lastDevice().created.EnableAutoDepthStencil);
    EXPECT_EQ(D3DFMT_D24X8, lastDevice().created.AutoDepthStencilFormat);
}

TEST_F(DeviceCatalogTest, CapacitiesIgnoreTheExcess) {
    // Twelve usable adapters: ten are kept.
    display().adapters.assign(12, typicalAdapter());
    ASSERT_EQ(S_OK, build());
    EXPECT_EQ(10u, shell->catalog.adapterCount);

    // 130 distinct modes: the first 100 found are kept.
    shell.reset();
    display().adapters = {typicalAdapter()};
    adapter().modes.clear();
    // The widths run from 640 to 769 and all differ, so nothing merges. Keeping the first 100 ends
    // at 640 + 99 = 739, which the sort by size leaves in the last place.
    for (UINT i = 0; i < 130; ++i) adapter().modes.push_back(mode(640 + i, 480, 22));
    ASSERT_EQ(S_OK, build());
    EXPECT_EQ(100u, hal().modeCount);
    EXPECT_EQ(739u, hal().modes[99].width);

    // 25 formats besides the desktop's: modes of formats beyond the twentieth are dropped.
    shell.reset();
    display().adapters = {typicalAdapter()};
    adapter().modes = {mode(640, 480, 22)};
    std::set<uint32_t> formats = {22};
    // The desktop format takes one of the twenty places, so 100 to 118 fill the other nineteen and
    // 119 to 124 are lost. Each kept format has one mode, giving 20, and the falling order puts
    // 118 first.
    for (uint32_t f = 100; f < 125; ++f) {
        adapter().modes.push_back(mode(800, 600, f));
        formats.insert(f);
    }
    acceptFormats(adapter(), formats);
    ASSERT_EQ(S_OK, build());
    EXPECT_EQ(20u, hal().modeCount);
    EXPECT_EQ(118u, static_cast<uint32_t>(hal().modes[0].format));
}

// arrange spoils one condition for the hardware device and leaves the reference device usable, so
// that there is something to fall back on.
struct HardwareLackCase {
    const char* name;
    void (*arrange)(FakeAdapter&, TestShell&);
    uint32_t code;
    const char* text;
};

// From row to row the hardware device gets further before it fails: not listed, listed without a
// usable mode, usable but not in a window, windowed but not on the desktop format, and finally
// refused by the game on that format. Each stage has its own code, 0x82000005 to 0x82000009.
const HardwareLackCase hardwareLackCases[] = {
    {"no hardware device", [](FakeAdapter& a, TestShell&) { a.types[0].formats.clear(); }, 0x82000005u,
     "No hardware-accelerated Direct3D devices\nwere found."},
    {"no usable hardware mode",
     [](FakeAdapter& a, TestShell& s) {
         // Both settings are needed: a depth buffer is demanded, and the hardware has no format to
         // offer for it.
         s.useDepthBuffer = TRUE;
         a.types[0].depthFormats.clear();
     },
     0x82000006u, "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
    {"hardware cannot render windowed", [](FakeAdapter& a, TestShell&) { a.types[0].caps.Caps2 = 0; }, 0x82000007u,
     "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
     "Press F2 while the app is running to see a\nlist of available devices and modes."},
    {"hardware refuses the desktop format", [](FakeAdapter& a, TestShell&) { a.types[0].formats = {D3DFMT_R5G6B5}; },
     0x82000008u,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
     "desktop display settings.\n"
     "Press F2 while the app is running to see a\nlist of available devices and modes."},
    {"game refuses hardware on the desktop format",
     [](FakeAdapter&, TestShell& s) {
         // Refuses only hardware on the desktop format. Hardware on other formats still passes,
         // which separates this case from having no usable mode, and the reference device passes
         // everywhere.
         s.accept = [](const D3DCAPS8* caps, DWORD, D3DFORMAT format) {
             return caps->DeviceType == D3DDEVTYPE_HAL && format == D3DFMT_X8R8G8B8 ? E_FAIL : S_OK;
         };
     },
     0x82000009u,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
     "accelerator with the current desktop display\nsettings.\n"
     "Press F2 while the app is running to see a\nlist of available devices and modes."},
};

class CatalogHardwareLack : public DeviceCatalogTest, public testing::WithParamInterface<HardwareLackCase> {};

TEST_P(CatalogHardwareLack, ReferenceDeviceStartsWithAWarningNamingIt) {
    const HardwareLackCase& c = GetParam();
    makeShell();
    // Runs after makeShell, because some rows change the shell's settings, and before the build
    // that reads them.
    c.arrange(adapter(), *shell);

    // Missing hardware is not an error of the build. It succeeds with the reference device
    // selected and has shown its warning by the time it returns.
    ASSERT_EQ(S_OK, build());
    const AdapterInfo& a = shell->catalog.adapters[0];
    EXPECT_EQ(D3DDEVTYPE_REF, a.devices[a.currentDevice].deviceType);
    EXPECT_TRUE(shell->windowed);
    ASSERT_EQ(1u, windows().boxes.size());
    EXPECT_EQ(std::string(c.text) + ReferenceSuffix, windows().boxes[0].text);
    // The text is compared twice, with the literal and with the lookup by code, to tie the wording
    // to the code.
    EXPECT_EQ(std::string(errorMessageText(makeStatus(c.code))) + ReferenceSuffix, windows().boxes[0].text);
    EXPECT_EQ(MB_ICONWARNING, windows().boxes[0].type);
}

INSTANTIATE_TEST_SUITE_P(Lacks, CatalogHardwareLack, testing::ValuesIn(hardwareLackCases), test::CaseName());

TEST_F(DeviceCatalogTest, DesktopFormatCountsOnlyForHardwareThatRendersWindowed) {
    // Adapter 0's hardware takes the desktop format but cannot render windowed; adapter 1's
    // can, but not on the desktop format: no hardware accepts the desktop format for a window.
    FakeAdapter first = typicalAdapter();
    first.types[0].caps.Caps2 = 0;
    FakeAdapter second = typicalAdapter();
    second.types[0].formats = {D3DFMT_R5G6B5};
    display().adapters = {first, second};

    ASSERT_EQ(S_OK, build());
    EXPECT_EQ(0u, shell->catalog.currentAdapter);
    EXPECT_EQ(1u, shell->catalog.adapters[0].currentDevice);
    ASSERT_EQ(1u, windows().boxes.size());
    // Code 0x82000007 would say that no hardware can render into a window, but adapter 1's can.
    // Nor is 0x82000009 right, since adapter 0's hardware takes the desktop format only in full
    // screen.
    EXPECT_EQ(std::string(errorMessageText(makeStatus(0x82000008u))) + ReferenceSuffix, windows().boxes[0].text);
}

class DeviceCreationTest : public ShellFixture {};

TEST_F(DeviceCreationTest, WindowedDeviceTakesClientSizeAndDesktopFormat) {
    TestShell& app = createdShell(true);
    const DeviceRecord& device = lastDevice();
    EXPECT_EQ(D3DDEVTYPE_HAL, device.type);
    // The pure device behaviour, the first one offered to the game when the capabilities allow it.
    EXPECT_EQ(0x50u, device.behavior);
    EXPECT_EQ(app.window, device.focusWindow);
    EXPECT_TRUE(device.created.Windowed);
    EXPECT_EQ(400u, device.created.BackBufferWidth);
    EXPECT_EQ(300u, device.created.BackBufferHeight);
    EXPECT_EQ(D3DFMT_X8R8G8B8, device.created.BackBufferFormat);
    EXPECT_EQ(1u, device.created.BackBufferCount);
    EXPECT_EQ(D3DSWAPEFFECT_DISCARD, device.created.SwapEffect);
    EXPECT_EQ(app.window, device.created.hDeviceWindow);
    EXPECT_FALSE(device.created.EnableAutoDepthStencil);
    // Direct3D 8 requires both full-screen values to be 0 for a windowed device.
    EXPECT_EQ(0u, device.created.FullScreen_RefreshRateInHz);
    EXPECT_EQ(0u, device.created.FullScreen_PresentationInterval);
    EXPECT_EQ(1, eventCount("setWindowRect"));
    EXPECT_FALSE(windows().clipped);
    EXPECT_TRUE(windows().boxes.empty());
}

TEST_F(DeviceCreationTest, FullScreenDeviceTakesTheModeAndConfinesTheCursor) {
    makeShell();
    // This size differs from the 400 by 300 client area, so the back buffer shows which of the two
    // was used.
    shell->preferredMode = D3DDISPLAYMODE{800, 600, 0, D3DFMT_X8R8G8B8};
    shell->startWindowed = 0;
    ASSERT_EQ(S_OK, shell->create(nullptr));
    const DeviceRecord& device = lastDevice();
    EXPECT_FALSE(device.created.Windowed);
    EXPECT_EQ(800u, device.created.BackBufferWidth);
    EXPECT_EQ(600u, device.created.BackBufferHeight);
    EXPECT_EQ(D3DFMT_X8R8G8B8, device.created.BackBufferFormat);
    EXPECT_FALSE(shell->windowed);
    // In full screen the window is not resized by the shell; the cursor is confined to the screen
    // instead.
    EXPECT_EQ(0, eventCount("setWindowRect"));
    EXPECT_TRUE(windows().clipped);
    EXPECT_EQ(windows().screen.left, windows().clipRect.left);
    EXPECT_EQ(windows().screen.right, windows().clipRect.right);
    EXPECT_EQ(800u, shell->backBufferDesc.Width);
}

// createResult is what creating the hardware device returns; initResult is the outcome of setting
// up resources on a device that was created. Each row lets one of the two fail.
struct HardwareFailureCase {
    const char* name;
    HRESULT createResult;
    HRESULT initResult;
    const char* text;
};

const HardwareFailureCase hardwareFailureCases[] = {
    {"creation fails", E_OUTOFMEMORY, S_OK, "Not enough memory."},
    {"resources fail", S_OK, D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
};

class HardwareFailure : public DeviceCreationTest, public testing::WithParamInterface<HardwareFailureCase> {};

TEST_P(HardwareFailure, FallsBackToTheReferenceDeviceWithAWarning) {
    const HardwareFailureCase& c = GetParam();
    display().adapters[0].types[0].createResult = c.createResult;
    makeShell();
    shell->startWindowed = 1;
    // The list holds a single result, used up by the hardware attempt, so the set-up on the
    // reference device succeeds.
    if (FAILED(c.initResult)) shell->initResults = {c.initResult};

    ASSERT_EQ(S_OK, shell->create(nullptr));
    ASSERT_EQ(1u, windows().boxes.size());
    EXPECT_EQ(std::string(c.text) + ReferenceSuffix, windows().boxes[0].text);
    EXPECT_EQ(MB_ICONWARNING, windows().boxes[0].type);
    const int hal = eventIndex("CreateDevice:HAL");
    const int box = eventIndex("messageBox");
    const int ref = eventIndex("CreateDevice:REF");
    EXPECT_LT(hal, box);
    EXPECT_LT(box, ref);
    // Only the second row has a device to clean up. Its resources are released, then deleted,
    // before the warning appears, and the hardware device is gone by the end.
    if (FAILED(c.initResult)) {
        EXPECT_LT(eventIndex("releaseDeviceResources", hal), eventIndex("deleteDeviceResources", hal));
        EXPECT_LT(eventIndex("deleteDeviceResources", hal), box);
        EXPECT_FALSE(display().devices[0]->alive);
    }
    EXPECT_EQ(D3DDEVTYPE_REF, lastDevice().type);
    EXPECT_TRUE(lastDevice().alive);
    EXPECT_EQ(1u, shell->catalog.adapters[0].currentDevice);
    EXPECT_TRUE(shell->active);
    // The game starts once, although two devices were tried.
    EXPECT_EQ(1, eventCount("newGame"));
}

INSTANTIATE_TEST_SUITE_P(Failures, HardwareFailure, testing::ValuesIn(hardwareFailureCases), test::CaseName());

// Each failure shows its own box: the first announces the switch to the reference device, the
// second the exit. Neither code has its own text, so only suffix and icon tell them apart. The
// result of create is that of the second failure, not the E_FAIL of the first.
TEST_F(DeviceCreationTest, ReferenceFailureAfterHardwareFailureEndsCreate) {
    display().adapters[0].types[0].createResult = E_FAIL;
    display().adapters[0].types[1].createResult = D3DERR_NOTAVAILABLE;
    makeShell();
    shell->startWindowed = 1;
    EXPECT_EQ(D3DERR_NOTAVAILABLE, shell->create(nullptr));
    ASSERT_EQ(2u, windows().boxes.size());
    EXPECT_EQ(std::string(GenericText) + ReferenceSuffix, windows().boxes[0].text);
    EXPECT_EQ(std::string(GenericText) + ExitSuffix, windows().boxes[1].text);
    EXPECT_EQ(MB_ICONERROR, windows().boxes[1].type);
    EXPECT_EQ(nullptr, shell->device);
    EXPECT_FALSE(windows().exists);
}

TEST_F(DeviceCreationTest, ReducedReferenceDeviceWarnsAndIsStillCreated) {
    // The flag is set on the first device type because that is the one selected at the start. The
    // warning follows from the capabilities of the selected device, whatever its type.
    display().adapters[0].types[0].caps.PrimitiveMiscCaps = D3DPMISCCAPS_NULLREFERENCE;
    TestShell& app = createdShell(true);
    ASSERT_EQ(1u, windows().boxes.size());
    EXPECT_EQ(
        "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\n"
        "computer only has a reduced-functionality reference device\n"
        "installed.  Install the DirectX SDK to get the full\nreference device.\n",
        windows().boxes[0].text);
    EXPECT_EQ(MB_ICONWARNING, windows().boxes[0].type);
    // The warning comes before the device is created, and creation goes on regardless; the text
    // carries neither the exit nor the reference suffix.
    EXPECT_LT(eventIndex("messageBox"), eventIndex("CreateDevice:HAL"));
    EXPECT_NE(nullptr, app.device);
    EXPECT_TRUE(windows().exists);
}

class ToggleTest : public ShellFixture {};

TEST_F(ToggleTest, SwitchesToFullScreenAndBack) {
    TestShell& app = createdShell(true);
    DeviceRecord& device = lastDevice();

    ASSERT_EQ(S_OK, app.toggleFullscreen());
    // The switch resets the existing device. The count of devices at the end is still one, so
    // nothing was recreated in either direction.
    ASSERT_EQ(1u, device.resets.size());
    EXPECT_FALSE(device.resets[0].Windowed);
    EXPECT_EQ(640u, device.resets[0].BackBufferWidth);
    EXPECT_EQ(480u, device.resets[0].BackBufferHeight);
    EXPECT_EQ(D3DFMT_R5G6B5, device.resets[0].BackBufferFormat);
    EXPECT_EQ(1u, device.resets[0].BackBufferCount);
    EXPECT_EQ(0x90080000u, windows().style);
    EXPECT_TRUE(windows().clipped);
    EXPECT_FALSE(app.windowed);
    // The state is kept twice, in the shell and in the catalogue's device entry, and a switch has
    // to update both.
    EXPECT_FALSE(app.catalog.adapters[0].devices[0].windowed);
    EXPECT_TRUE(app.ready);
    EXPECT_EQ(640u, app.backBufferDesc.Width);

    // Counted before switching back, so that the one extra move can be put down to the return to
    // the window, whose size and position must be restored.
    const int moves = eventCount("setWindowRect");
    ASSERT_EQ(S_OK, app.toggleFullscreen());
    ASSERT_EQ(2u, device.resets.size());
    EXPECT_TRUE(device.resets[1].Windowed);
    EXPECT_EQ(400u, device.resets[1].BackBufferWidth);
    EXPECT_EQ(300u, device.resets[1].BackBufferHeight);
    EXPECT_EQ(D3DFMT_X8R8G8B8, device.resets[1].BackBufferFormat);
    EXPECT_EQ(0x10CE0000u, windows().style);
    EXPECT_FALSE(windows().clipped);
    EXPECT_EQ(moves + 1, eventCount("setWindowRect"));
    EXPECT_TRUE(app.windowed);
    // The start-up choice is not changed by a switch.
    EXPECT_EQ(1, app.startWindowed);
    EXPECT_EQ(1u, display().devices.size());
}

TEST_F(ToggleTest, FailedSwitchToFullScreenFailsAndTheCommandClosesTheWindow) {
    TestShell& app = createdShell(true);
    lastDevice().resetResult = D3DERR_INVALIDCALL;
    // The caller gets a plain E_FAIL, not the code of the failed reset, and the shell is left not
    // ready.
    EXPECT_EQ(E_FAIL, app.toggleFullscreen());
    EXPECT_FALSE(app.ready);

    // Puts back the state the failed switch has changed, so the command starts from a ready,
    // windowed shell and fails in the same way.
    app.windowed = TRUE;
    app.ready = TRUE;
    // The command handler turns the failure into the reset error of the exit kind, which closes
    // the window; calling toggleFullscreen directly showed no box.
    EXPECT_EQ(0, SendMessageA(app.window, WM_COMMAND, IDM_TOGGLEFULLSCREEN, 0));
    ASSERT_EQ(1u, windows().boxes.size());
    EXPECT_EQ(std::string("Could not reset the Direct3D device.") + ExitSuffix, windows().boxes[0].text);
    EXPECT_FALSE(windows().exists);
}

// Unlike the way to full screen, a failed reset on the way to the window is recovered: the old
// device is torn down and a new one created, with no message.
TEST_F(ToggleTest, FailedSwitchToWindowedRecreatesTheDevice) {
    TestShell& app = createdShell(false);
    lastDevice().resetResult = D3DERR_INVALIDCALL;
    // Drops the events of start-up, so that the positions compared below come from the switch
    // alone.
    events().clear();

    EXPECT_EQ(S_OK, app.toggleFullscreen());
    ASSERT_EQ(2u, display().devices.size());
    EXPECT_FALSE(display().devices[0]->alive);
    EXPECT_TRUE(display().devices[1]->alive);
    EXPECT_LT(eventIndex("Reset"), eventIndex("deleteDeviceResources"));
    EXPECT_LT(eventIndex("deleteDeviceResources"), eventIndex("CreateDevice:HAL"));
    EXPECT_TRUE(app.ready);
    EXPECT_TRUE(windows().boxes.empty());
}

TEST_F(ToggleTest, FullScreenDeviceWithoutWindowedModeMovesToOneWithIt) {
    TestShell& app = createdShell(false);
    // Changed after the start, so the running device is suddenly one that cannot go to a window.
    // The next one that can is device 1, the reference device.
    app.catalog.adapters[0].devices[0].canDoWindowed = FALSE;
    EXPECT_EQ(S_OK, app.toggleFullscreen());
    EXPECT_EQ(1u, app.catalog.adapters[0].currentDevice);
    EXPECT_EQ(D3DDEVTYPE_REF, lastDevice().type);
    // The new device is made in the start-up state again, full screen here.
    EXPECT_FALSE(lastDevice().created.Windowed);
    EXPECT_FALSE(display().devices[0]->alive);
    // The old device is replaced without a reset being tried on it.
    EXPECT_EQ(0u, display().devices[0]->resets.size());
}

TEST_F(ToggleTest, ForceWindowedFailsWithoutAnyWindowedDevice) {
    TestShell& app = createdShell(false);
    for (UINT d = 0; d < 2; ++d) app.catalog.adapters[0].devices[d].canDoWindowed = FALSE;
    // The search for a windowed device fails before anything is given up, so the running device
    // stays alive and no other is made.
    EXPECT_EQ(E_FAIL, app.forceWindowed());
    EXPECT_TRUE(lastDevice().alive);
    EXPECT_EQ(1u, display().devices.size());
}

TEST_F(ToggleTest, ForceWindowedReportsADeviceStillHeldElsewhere) {
    TestShell& app = createdShell(true);
    IDirect3DDevice8* held = app.device;
    // The extra reference keeps the count above zero when the shell releases the device, which is
    // how the shell notices that something still holds it.
    held->AddRef();

    EXPECT_EQ(makeStatus(0x8200000Au), app.forceWindowed());
    ASSERT_EQ(1u, windows().boxes.size());
    EXPECT_EQ(std::string("A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
                          "cleaned up).") + ExitSuffix,
              windows().boxes[0].text);
    // The shell drops its pointer and closes the window instead of creating a second device beside
    // the one still alive.
    EXPECT_EQ(nullptr, app.device);
    EXPECT_FALSE(windows().exists);
    EXPECT_EQ(1u, display().devices.size());
    EXPECT_TRUE(lastDevice().alive);
    // The count reaches 0 here, so the shell had given up its own reference and this was the last
    // one.
    EXPECT_EQ(0u, held->Release());
    EXPECT_FALSE(lastDevice().alive);
}

class ShowErrorTest : public ShellFixture {};

struct ShownErrorCase {
    const char* name;
    HRESULT code;
    ErrorKind kind;
    const char* text;
    const char* suffix;
    UINT icon;
};

// The kind decides the suffix and the icon, the code decides the text. The last two rows use codes
// of the shell's own range that have no text, and these fall back to the generic one just as
// E_FAIL does.
const ShownErrorCase shownErrorCases[] = {
    {"no display system", makeStatus(0x82000001u), ErrorKind::Exit,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
     "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
     "match\nthe installed DirectX DLLs.",
     ExitSuffix, MB_ICONERROR},
    {"no compatible devices", makeStatus(0x82000003u), ErrorKind::Exit,
     "Could not find any compatible Direct3D\ndevices.", ExitSuffix, MB_ICONERROR},
    {"no windowed device on the desktop", makeStatus(0x82000004u), ErrorKind::Exit,
     "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
     "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.",
     ExitSuffix, MB_ICONERROR},
    {"reset failed", makeStatus(0x8200000Cu), ErrorKind::Exit, "Could not reset the Direct3D device.", ExitSuffix,
     MB_ICONERROR},
    {"no hardware device", makeStatus(0x82000005u), ErrorKind::Reference,
     "No hardware-accelerated Direct3D devices\nwere found.", ReferenceSuffix, MB_ICONWARNING},
    {"reduced reference device", makeStatus(0x8200000Du), ErrorKind::Reference,
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
     "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
     "full\nreference device.\n",
     ReferenceSuffix, MB_ICONWARNING},
    {"out of memory", E_OUTOFMEMORY, ErrorKind::Warning, "Not enough memory.", "", MB_ICONWARNING},
    {"out of video memory", D3DERR_OUTOFVIDEOMEMORY, ErrorKind::Warning, "Not enough video memory.", "",
     MB_ICONWARNING},
    {"any other failure", E_FAIL, ErrorKind::Warning, GenericText, "", MB_ICONWARNING},
    {"an exit code without a text of its own", makeStatus(0x82000002u), ErrorKind::Exit, GenericText, ExitSuffix,
     MB_ICONERROR},
    {"a reference code without a text of its own", makeStatus(0x8200000Bu), ErrorKind::Reference, GenericText,
     ReferenceSuffix, MB_ICONWARNING},
};

class ShownError : public ShowErrorTest, public testing::WithParamInterface<ShownErrorCase> {};

TEST_P(ShownError, ShowsTheTextOfTheCodeWithTheSuffixOfTheKind) {
    const ShownErrorCase& c = GetParam();
    makeShell();
    shell->windowTitle = "Zarnith";
    // The code comes back unchanged, so a caller can report an error and return it in one
    // statement.
    EXPECT_EQ(c.code, shell->showError(c.code, c.kind));
    ASSERT_EQ(1u, windows().boxes.size());
    EXPECT_EQ(std::string(c.text) + c.suffix, windows().boxes[0].text);
    EXPECT_LT(windows().boxes[0].text.size(), 512u);
    EXPECT_EQ("Zarnith", windows().boxes[0].caption);
    EXPECT_EQ(nullptr, windows().boxes[0].owner);
    EXPECT_EQ(c.icon, windows().boxes[0].type);
}

INSTANTIATE_TEST_SUITE_P(Codes, ShownError, testing::ValuesIn(shownErrorCases), test::CaseName());

TEST_F(ShowErrorTest, OnlyTheExitKindClosesTheWindow) {
    const ErrorKind kinds[] = {ErrorKind::Warning, ErrorKind::Reference, ErrorKind::Exit};
    for (ErrorKind kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Renews the fake display and windows for each kind, since a window closed by one kind
        // would spoil the next. The pair stays balanced with the framework's own SetUp before the
        // loop and TearDown after it.
        TearDown();
        SetUp();
        TestShell& app = createdShell(true);
        app.showError(E_FAIL, kind);
        // Compares two truth values, so a window that stays open for Exit fails as surely as one
        // that closes for the other kinds.
        EXPECT_EQ(kind == ErrorKind::Exit, !windows().exists);
        EXPECT_EQ(kind == ErrorKind::Exit ? 1 : 0, eventCount("shutdown"));
    }
}

}  // namespace
}  // namespace zarnith::fakes
