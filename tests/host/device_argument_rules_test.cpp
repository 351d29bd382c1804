// The argument rules of resource creation, vertex formats and present parameters, run against
// both graphics devices: the recording device the tests and the simulator use must refuse exactly what the
// OpenGL device players run refuses. The OpenGL half needs a display (a private Xvfb).
#include "host/gl/gl_device.h"
#include "host/recording_test_device.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_window_system.h"
#include "host/xvfb_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

namespace zarnith {
namespace {

// The first half of every test parameter: it chooses the device a case runs against.
enum class DeviceKind { Recording, OpenGl };

const char* kindName(DeviceKind kind) { return kind == DeviceKind::Recording ? "Recording" : "OpenGl"; }

// Failures name the device and the case rather than their bytes.
std::ostream& operator<<(std::ostream& out, DeviceKind kind) { return out << kindName(kind); }

// Limits the printing operator below to types with a name member, which the case tables have.
// Without the constraint the template would offer itself for any type printed in this namespace,
// DeviceKind among them.
template <typename Case>
concept NamedCase = requires(const Case& c) {
    c.name;
};

template <NamedCase Case>
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// No device refuses these for their size: both devices take textures of this edge.
constexpr UINT Small = 16;
// Wider than any device's largest texture.
constexpr UINT Huge = 1u << 20;
// Outside the pools Direct3D 8 defines, which are numbered from 0 to 3.
constexpr D3DPOOL UnknownPool = static_cast<D3DPOOL>(9);
// Two position kinds at once: no vertex layout has them.
constexpr DWORD TwoPositions = D3DFVF_XYZ | D3DFVF_XYZRHW;
// Nine texture coordinate sets, one more than a vertex carries.
constexpr DWORD NineTextureSets = D3DFVF_XYZ | (9u << D3DFVF_TEXCOUNT_SHIFT);

// A device of the parameter's kind: the recording device as the tests make it, or the OpenGL
// device on a window of the X server.
template <typename Case>
class BothDevicesTest : public test::SdlVideoTest, public testing::WithParamInterface<std::tuple<DeviceKind, Case>> {
protected:
    static constexpr UINT Width = 64;
    static constexpr UINT Height = 48;

    // The recording branch returns before the base's SetUp, so those cases need neither an X
    // server nor OpenGL and run even where the others are skipped.
    void SetUp() override {
        if (kind() == DeviceKind::Recording) {
            RecordingDevice* recording = nullptr;
            ASSERT_EQ(test::makeRecordingTestDevice(Width, Height, &recording), S_OK);
            // The test's reference passes to device, and TearDown releases it like the OpenGL one.
            device = recording;
            return;
        }
        test::SdlVideoTest::SetUp();
        // A skip or failure in the base does not end this function by itself, and nothing below
        // works without video.
        if (IsSkipped() || HasFatalFailure()) return;
        window = windows.createWindow("Zarnith", WS_VISIBLE | WS_CAPTION, static_cast<int>(Width),
                                      static_cast<int>(Height));
        ASSERT_NE(window, nullptr);
        display = new SdlDisplay(windows, 0);
        // Once the server runs, missing OpenGL is a failure and not a skip, so that the OpenGL
        // half cannot drop out unnoticed.
        ASSERT_TRUE(display->openGlAvailable());
        D3DPRESENT_PARAMETERS params = windowedParams();
        params.hDeviceWindow = window;
        ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                        &device),
                  S_OK);
    }

    // Takes things down in the reverse of the order they were made: device, display, window, then
    // video. It also runs after a SetUp that stopped early, so each pointer may still be null. The
    // base's TearDown runs for the recording cases too, where the base's SetUp did not.
    void TearDown() override {
        safeRelease(device);
        safeRelease(display);
        if (window != nullptr) windows.destroyWindow(window);
        test::SdlVideoTest::TearDown();
    }

    // A windowed X8R8G8B8 back buffer of the fixture's size, as both devices are made with.
    static D3DPRESENT_PARAMETERS windowedParams() {
        // The reset tests start from these same values, so a refusal there comes from the fields a
        // case changes.
        D3DPRESENT_PARAMETERS params;
        params.BackBufferWidth = Width;
        params.BackBufferHeight = Height;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        return params;
    }

    // The base class depends on the template parameter, so GetParam is found only through this.
    DeviceKind kind() const { return std::get<0>(this->GetParam()); }
    const Case& arguments() const { return std::get<1>(this->GetParam()); }

    // What a creation call answered and left in its output: an object exactly when it succeeded.
    template <typename Resource>
    void expectMade(HRESULT result, Resource* made, HRESULT expected) {
        // Checks the answer and the output against the expected result. A refused call must leave
        // null, and since the tests start the pointer at a non-null value, a call that does not
        // touch its output fails here. An object that was made is released at once, so no case
        // leaves one behind on the device.
        EXPECT_EQ(result, expected);
        EXPECT_EQ(made != nullptr, SUCCEEDED(expected));
        if (made != nullptr) made->Release();
    }

    // Has to outlive display, which is made on it; TearDown releases display before the fixture's
    // members are destroyed.
    SdlWindowSystem windows;
    HWND window = nullptr;
    // Both pointers own a reference and are given up by Release, not delete. For the recording
    // cases display and window stay null.
    SdlDisplay* display = nullptr;
    IDirect3DDevice8* device = nullptr;
};

// Builds names such as OpenGl_ZeroWidth. GoogleTest takes only letters, digits and underscores
// here and wants each name once per suite, so a new case needs a name without spaces that its
// table does not use yet.
template <typename Case>
std::string caseName(const testing::TestParamInfo<std::tuple<DeviceKind, Case>>& info) {
    return std::string(kindName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

// Combined with each table, so every row runs once per device against a single expected result.
// That is what holds the two devices to the same rules: 17 texture rows make 34 tests.
const auto deviceKinds = testing::Values(DeviceKind::Recording, DeviceKind::OpenGl);

// The arguments of one CreateTexture call and its answer. A levels value of 0 asks for the whole
// chain down to 1 x 1.
struct TextureCase {
    const char* name;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT expected;
};

// A 16 x 8 texture has the levels 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so 5 is the largest count
// accepted and 6 is refused. Render targets are refused even in the default pool, the one where
// Direct3D allows them. To test a new rule, start from an accepted row and change one argument, so
// that no other rule can be the cause of the refusal.
const TextureCase textureCases[] = {
    {"Plain", Small, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, S_OK},
    {"FullChain", Small, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, S_OK},
    {"LastLevelOfTheChain", Small, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, S_OK},
    {"DynamicInTheDefaultPool", Small, Small, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, S_OK},
    {"Compressed", 8, 8, 2, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, S_OK},
    {"ZeroWidth", 0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"ZeroHeight", Small, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"WiderThanAnyDevice", Huge, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"TallerThanAnyDevice", 8, Huge, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"MoreLevelsThanTheChain", Small, 8, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"DepthFormat", Small, 8, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"UnknownFormat", Small, 8, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"RenderTarget", Small, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    {"RenderTargetOutsideTheDefaultPool", Small, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
     D3DERR_INVALIDCALL},
    {"DepthUsage", Small, 8, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    {"DynamicAndManaged", Small, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"UnknownPool", Small, 8, 1, 0, D3DFMT_A8R8G8B8, UnknownPool, D3DERR_INVALIDCALL},
};

using TextureRulesTest = BothDevicesTest<TextureCase>;

TEST_P(TextureRulesTest, CreateTextureAnswersAlike) {
    const TextureCase& c = arguments();
    // The pointer starts as its own address, which is never null, so a null afterwards can only
    // have been written by the call.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(&texture);
    const HRESULT result = device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture);
    expectMade(result, texture, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, TextureRulesTest, testing::Combine(deviceKinds, testing::ValuesIn(textureCases)),
                         caseName<TextureCase>);

// As for textures, but one edge serves for both sides of a face.
struct CubeCase {
    const char* name;
    UINT edge, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT expected;
};

// An edge of 16 gives five levels, 16, 8, 4, 2 and 1, so asking for 6 is one too many.
const CubeCase cubeCases[] = {
    {"Plain", Small, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, S_OK},
    {"FullChain", Small, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, S_OK},
    {"ZeroEdge", 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"LargerThanAnyDevice", Huge, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"MoreLevelsThanTheChain", Small, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"DepthFormat", Small, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"RenderTarget", Small, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    {"DepthUsage", Small, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    {"DynamicAndManaged", Small, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"UnknownPool", Small, 1, 0, D3DFMT_A8R8G8B8, UnknownPool, D3DERR_INVALIDCALL},
};

using CubeTextureRulesTest = BothDevicesTest<CubeCase>;

TEST_P(CubeTextureRulesTest, CreateCubeTextureAnswersAlike) {
    const CubeCase& c = arguments();
    // Starts non-null, so that a refused call has to clear it.
    IDirect3DCubeTexture8* cube = reinterpret_cast<IDirect3DCubeTexture8*>(&cube);
    const HRESULT result = device->CreateCubeTexture(c.edge, c.levels, c.usage, c.format, c.pool, &cube);
    expectMade(result, cube, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CubeTextureRulesTest, testing::Combine(deviceKinds, testing::ValuesIn(cubeCases)),
                         caseName<CubeCase>);

// Length is in bytes. An fvf of 0 describes no vertex, so the buffer is plain bytes and has no
// vertex size to be measured against.
struct VertexBufferCase {
    const char* name;
    UINT length;
    DWORD usage, fvf;
    D3DPOOL pool;
    HRESULT expected;
};

// A D3DFVF_XYZ vertex is three floats, or 12 bytes: a length of 12 holds one and is accepted, 8
// does not and is refused. The nine texture sets come with 256 bytes, more than the 12 + 9 * 8 =
// 84 such a vertex would need, so the format is the reason and not the length. The last row is 16
// bytes short of 4 GiB and is answered with a lack of memory, not with an invalid call.
const VertexBufferCase vertexBufferCases[] = {
    {"PlainBytes", 64, 0, 0, D3DPOOL_MANAGED, S_OK},
    {"OneVertex", 12, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, S_OK},
    {"SystemMemory", 64, 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_SYSTEMMEM, S_OK},
    {"DynamicInTheDefaultPool", 64, D3DUSAGE_DYNAMIC, D3DFVF_XYZ, D3DPOOL_DEFAULT, S_OK},
    {"Empty", 0, 0, 0, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"ShorterThanOneVertex", 8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"FormatWithTwoPositions", 64, 0, TwoPositions, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"FormatWithNineTextureSets", 256, 0, NineTextureSets, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"FormatWithUnknownFlags", 64, 0, D3DFVF_XYZ | 0x80000000u, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"RenderTarget", 64, D3DUSAGE_RENDERTARGET, 0, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    {"DynamicAndManaged", 64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"UnknownPool", 64, 0, 0, UnknownPool, D3DERR_INVALIDCALL},
    {"MoreThanVideoMemory", 0xFFFFFFF0u, 0, 0, D3DPOOL_MANAGED, D3DERR_OUTOFVIDEOMEMORY},
};

using VertexBufferRulesTest = BothDevicesTest<VertexBufferCase>;

TEST_P(VertexBufferRulesTest, CreateVertexBufferAnswersAlike) {
    const VertexBufferCase& c = arguments();
    // Non-null before the call, so that expectMade can tell a cleared output from an untouched
    // one.
    IDirect3DVertexBuffer8* buffer = reinterpret_cast<IDirect3DVertexBuffer8*>(&buffer);
    const HRESULT result = device->CreateVertexBuffer(c.length, c.usage, c.fvf, c.pool, &buffer);
    expectMade(result, buffer, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, VertexBufferRulesTest,
                         testing::Combine(deviceKinds, testing::ValuesIn(vertexBufferCases)),
                         caseName<VertexBufferCase>);

// Length is in bytes, and format gives the size of one index: 2 bytes for D3DFMT_INDEX16 and 4 for
// D3DFMT_INDEX32.
struct IndexBufferCase {
    const char* name;
    UINT length;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT expected;
};

// The shortest length depends on the format: 2 bytes would hold a 16-bit index but are refused for
// 32-bit ones, where 4 is the least. As with vertex buffers, a length just under 4 GiB is a lack
// of memory and not an invalid call.
const IndexBufferCase indexBufferCases[] = {
    {"SixteenBit", 64, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, S_OK},
    {"OneThirtyTwoBitIndex", 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, S_OK},
    {"Empty", 0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"ShorterThanOneSixteenBitIndex", 1, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"ShorterThanOneThirtyTwoBitIndex", 2, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"PixelFormat", 64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"RenderTarget", 64, D3DUSAGE_RENDERTARGET, D3DFMT_INDEX16, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    {"DynamicAndManaged", 64, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
    {"UnknownPool", 64, 0, D3DFMT_INDEX16, UnknownPool, D3DERR_INVALIDCALL},
    {"MoreThanVideoMemory", 0xFFFFFFF0u, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, D3DERR_OUTOFVIDEOMEMORY},
};

using IndexBufferRulesTest = BothDevicesTest<IndexBufferCase>;

TEST_P(IndexBufferRulesTest, CreateIndexBufferAnswersAlike) {
    const IndexBufferCase& c = arguments();
    // Non-null here too, so a refusal that leaves the output alone is caught.
    IDirect3DIndexBuffer8* buffer = reinterpret_cast<IDirect3DIndexBuffer8*>(&buffer);
    const HRESULT result = device->CreateIndexBuffer(c.length, c.usage, c.format, c.pool, &buffer);
    expectMade(result, buffer, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, IndexBufferRulesTest,
                         testing::Combine(deviceKinds, testing::ValuesIn(indexBufferCases)), caseName<IndexBufferCase>);

// In Direct3D 8 a vertex format code is passed to SetVertexShader in place of a shader handle, so
// fvf goes in as it is.
struct VertexFormatCase {
    const char* name;
    DWORD fvf;
    HRESULT expected;
};

// The rules are stricter here than for buffers: 0 is fine for a buffer of plain bytes but refused
// for drawing, which needs a position. Normal and diffuse colour without a position are refused
// for the same reason.
const VertexFormatCase vertexFormatCases[] = {
    {"LitMeshVertex", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, S_OK},
    {"ScreenVertex", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, S_OK},
    {"PlainBytes", 0, D3DERR_INVALIDCALL},
    {"NoPosition", D3DFVF_NORMAL | D3DFVF_DIFFUSE, D3DERR_INVALIDCALL},
    {"TwoPositions", TwoPositions, D3DERR_INVALIDCALL},
    {"NineTextureSets", NineTextureSets, D3DERR_INVALIDCALL},
};

using VertexFormatRulesTest = BothDevicesTest<VertexFormatCase>;

TEST_P(VertexFormatRulesTest, SetVertexShaderAnswersAlike) {
    const VertexFormatCase& c = arguments();
    EXPECT_EQ(device->SetVertexShader(c.fvf), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, VertexFormatRulesTest,
                         testing::Combine(deviceKinds, testing::ValuesIn(vertexFormatCases)),
                         caseName<VertexFormatCase>);

// The three present parameters a case changes; the rest come from windowedParams.
struct PresentCase {
    const char* name;
    UINT backBuffers;
    D3DMULTISAMPLE_TYPE multiSample;
    D3DSWAPEFFECT swapEffect;
    HRESULT expected;
};

// A count of 0 leaves the choice to the device and is accepted, as is 1, while 2 and 3 are refused
// whatever the swap effect. The accepted swap effects have the values 1 to 3, and the last two
// rows try the numbers on either side, 0 and 4.
const PresentCase presentCases[] = {
    {"OneBackBuffer", 1, D3DMULTISAMPLE_NONE, D3DSWAPEFFECT_DISCARD, S_OK},
    {"BackBufferCountLeftToTheDevice", 0, D3DMULTISAMPLE_NONE, D3DSWAPEFFECT_COPY, S_OK},
    {"FlipSwap", 1, D3DMULTISAMPLE_NONE, D3DSWAPEFFECT_FLIP, S_OK},
    {"TwoBackBuffers", 2, D3DMULTISAMPLE_NONE, D3DSWAPEFFECT_DISCARD, D3DERR_INVALIDCALL},
    {"ThreeBackBuffers", 3, D3DMULTISAMPLE_NONE, D3DSWAPEFFECT_FLIP, D3DERR_INVALIDCALL},
    {"Multisampled", 1, static_cast<D3DMULTISAMPLE_TYPE>(2), D3DSWAPEFFECT_DISCARD, D3DERR_INVALIDCALL},
    {"NoSwapEffect", 1, D3DMULTISAMPLE_NONE, static_cast<D3DSWAPEFFECT>(0), D3DERR_INVALIDCALL},
    {"UnknownSwapEffect", 1, D3DMULTISAMPLE_NONE, static_cast<D3DSWAPEFFECT>(4), D3DERR_INVALIDCALL},
};

using PresentRulesTest = BothDevicesTest<PresentCase>;

TEST_P(PresentRulesTest, ResetAnswersAlike) {
    const PresentCase& c = arguments();
    // A local copy, because Reset writes back into the structure it is given.
    D3DPRESENT_PARAMETERS params = windowedParams();
    params.BackBufferCount = c.backBuffers;
    params.MultiSampleType = c.multiSample;
    params.SwapEffect = c.swapEffect;
    EXPECT_EQ(device->Reset(&params), c.expected);
    // Looked at only after success. It matters most for the row that passes 0, where the device
    // must replace the count with the 1 it really uses.
    if (SUCCEEDED(c.expected)) {
        EXPECT_EQ(params.BackBufferCount, 1u) << "filled in as the device runs";
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, PresentRulesTest, testing::Combine(deviceKinds, testing::ValuesIn(presentCases)),
                         caseName<PresentCase>);

}  // namespace
}  // namespace zarnith
