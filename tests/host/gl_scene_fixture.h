// A tiny scene on the OpenGL device for pixel tests: a hidden-size window, a device with a
// depth buffer, quads in screen pixels or in 3D, textures filled from a function, and the back
// buffer read back as 8-bit RGBA, top row first.
#pragma once

#include "host/gl/gl_device.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_window_system.h"
#include "host/xvfb_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace zarnith::test {

// Channels are ints, so near can subtract them without wrapping and pixel can return -1 in each
// one for a failed read, a value no byte can hold.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// The tolerance applies to each channel separately and is inclusive, alpha too: with tolerance 2,
// 130 matches 128 but 131 does not. With 0 the colours must be equal.
inline bool near(const Rgba& have, const Rgba& want, int tolerance) {
    return std::abs(have.r - want.r) <= tolerance && std::abs(have.g - want.g) <= tolerance &&
           std::abs(have.b - want.b) <= tolerance && std::abs(have.a - want.a) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// A colour value 0..1 as the 8-bit value a buffer holds.
inline int byteOf(float v) {
    // Clamping comes before scaling, so 1.2 gives 255 rather than 306.
    if (v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    // Adding a half before the truncating cast rounds to the nearest byte: 0.5 becomes 127.5 + 0.5
    // = 128.
    return static_cast<int>(v * 255.0f + 0.5f);
}

// Alpha comes first in the argument list. Each argument must be 0..255, because nothing is masked
// and a larger value would spill into the channel above. argb(255, 0, 0, 255) is 0xFF0000FF,
// opaque blue.
inline D3DCOLOR argb(int a, int r, int g, int b) {
    return (static_cast<D3DCOLOR>(a) << 24) | (static_cast<D3DCOLOR>(r) << 16) | (static_cast<D3DCOLOR>(g) << 8) |
           static_cast<D3DCOLOR>(b);
}

// Copied byte for byte into the vertex buffer, so the field order is the one ScreenFvf describes:
// position with rhw, colour, texture coordinates. That is 16 + 4 + 8 = 28 bytes, also used as the
// stream stride.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
// Must change together with ScreenVertex. XYZRHW marks the positions as already in screen space,
// so the matrices from setCamera do not affect these quads.
constexpr DWORD ScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The layout of SceneFvf: position, normal, texture coordinates, 32 bytes. It carries no vertex
// colour.
struct SceneVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD SceneFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The window, display, device and buffers are made in that order, each from the one before, and
// are torn down in reverse.
class GlSceneTest : public SdlVideoTest {
protected:
    // A full read back is 64 * 48 * 4 = 12288 bytes, and the 4:3 shape is the aspect ratio
    // setCamera uses.
    static constexpr UINT Width = 64;
    static constexpr UINT Height = 48;

    void SetUp() override {
        SdlVideoTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be tested for here before a window is made.
        if (IsSkipped() || HasFatalFailure()) return;
        window = windows.createWindow("Zarnith", WS_VISIBLE | WS_CAPTION, static_cast<int>(Width),
                                      static_cast<int>(Height));
        // A failed assertion returns from SetUp with the later members still null, and GoogleTest
        // runs TearDown all the same.
        ASSERT_NE(window, nullptr);
        display = new SdlDisplay(windows, 0);
        ASSERT_TRUE(display->openGlAvailable());
        createDevice(D3DFMT_A8R8G8B8);
    }

    void TearDown() override {
        // Buffers go before the device that made them, the device before its display, and the
        // window last of these because the device presents to it.
        safeRelease(screenBuffer);
        safeRelease(sceneBuffer);
        safeRelease(device);
        safeRelease(display);
        if (window != nullptr) windows.destroyWindow(window);
        SdlVideoTest::TearDown();
    }

    // A windowed Width x Height back buffer of format with a depth and stencil buffer.
    D3DPRESENT_PARAMETERS windowedParameters(D3DFORMAT format) const {
        D3DPRESENT_PARAMETERS params;
        params.BackBufferWidth = Width;
        params.BackBufferHeight = Height;
        params.BackBufferFormat = format;
        params.BackBufferCount = 1;
        // With the discard effect the back buffer's contents are not promised after Present, so
        // pixels have to be read back before presenting.
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.hDeviceWindow = window;
        return params;
    }

    // Overwrites device and both buffers without releasing what they held, so a test that wants
    // another format must release all three first.
    void createDevice(D3DFORMAT format) {
        D3DPRESENT_PARAMETERS params = windowedParameters(format);
        ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  S_OK);
        // The same object under its concrete type. It holds no reference of its own, so it is
        // stale as soon as device is released.
        gl = static_cast<GlDevice*>(device);
        // Plain drawing: no lighting, no culling, vertex colour times texture.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Without culling a quad shows whichever way its corners wind.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Stage 0 starts by taking alpha from the texture alone. Modulate lets the vertex alpha
        // count too: 128 in both gives about 64.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // Six vertices are one quad as two separate triangles. The dynamic usage is what permits
        // the discarding lock in the draw helpers, which rewrite the buffer for each quad.
        ASSERT_EQ(device->CreateVertexBuffer(sizeof(ScreenVertex) * 6, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, ScreenFvf,
                                             D3DPOOL_DEFAULT, &screenBuffer),
                  S_OK);
        ASSERT_EQ(device->CreateVertexBuffer(sizeof(SceneVertex) * 6, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, SceneFvf,
                                             D3DPOOL_DEFAULT, &sceneBuffer),
                  S_OK);
    }

    void clear(D3DCOLOR colour) {
        // No rectangles means the whole target. Depth 1.0 is the farthest value, so whatever is
        // drawn next at a smaller depth passes the depth test. The stencil part is left as it was.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), S_OK);
    }

    // A rectangle in pixels, top-left corner first, drawn as two clockwise triangles.
    HRESULT drawScreenQuad(float left, float top, float right, float bottom, D3DCOLOR colour, float u0 = 0.0f,
                           float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f, float z = 0.0f) {
        // The corners on the diagonal, bottom left and top right, appear twice because a triangle
        // list shares no vertices. (left, top) gets (u0, v0) and (right, bottom) gets (u1, v1). An
        // rhw of 1 means no perspective in the texture mapping.
        const ScreenVertex quad[6] = {
            {left, bottom, z, 1.0f, colour, u0, v1},  {left, top, z, 1.0f, colour, u0, v0},
            {right, top, z, 1.0f, colour, u1, v0},    {left, bottom, z, 1.0f, colour, u0, v1},
            {right, top, z, 1.0f, colour, u1, v0},    {right, bottom, z, 1.0f, colour, u1, v1},
        };
        BYTE* data = nullptr;
        // Offset 0 and size 0 lock the whole buffer. Discarding gives fresh storage, so an earlier
        // quad still waiting to be drawn keeps its vertices.
        HRESULT hr = screenBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
        if (FAILED(hr)) return hr;
        std::memcpy(data, quad, sizeof(quad));
        screenBuffer->Unlock();
        device->SetStreamSource(0, screenBuffer, sizeof(ScreenVertex));
        device->SetVertexShader(ScreenFvf);
        // The helper opens and closes its own scene, so call it outside one. Only the lock's and
        // the draw's results reach the caller.
        device->BeginScene();
        hr = device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        device->EndScene();
        return hr;
    }

    // A quad in world space from corners a (top left), b (top right), c (bottom right), d
    // (bottom left), all with one normal, clockwise as seen from -z.
    HRESULT drawSceneQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, float u0 = 0.0f, float v0 = 0.0f,
                          float u1 = 1.0f, float v1 = 1.0f) {
        // Two triangles, d-a-b and d-b-c, sharing the diagonal from d to b. Corner a gets (u0, v0)
        // and c gets (u1, v1).
        const SceneVertex quad[6] = {
            {d.x, d.y, d.z, normal.x, normal.y, normal.z, u0, v1}, {a.x, a.y, a.z, normal.x, normal.y, normal.z, u0, v0},
            {b.x, b.y, b.z, normal.x, normal.y, normal.z, u1, v0}, {d.x, d.y, d.z, normal.x, normal.y, normal.z, u0, v1},
            {b.x, b.y, b.z, normal.x, normal.y, normal.z, u1, v0}, {c.x, c.y, c.z, normal.x, normal.y, normal.z, u1, v1},
        };
        BYTE* data = nullptr;
        HRESULT hr = sceneBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
        if (FAILED(hr)) return hr;
        std::memcpy(data, quad, sizeof(quad));
        sceneBuffer->Unlock();
        // Stream and vertex format are set on each draw, so screen and scene quads can be mixed in
        // any order.
        device->SetStreamSource(0, sceneBuffer, sizeof(SceneVertex));
        device->SetVertexShader(SceneFvf);
        device->BeginScene();
        hr = device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        device->EndScene();
        return hr;
    }

    // A square of half-size s facing the eye at depth z, centred on the view axis.
    HRESULT drawFacingSquare(float s, float z) {
        // The normal points back along -z at the eye, so a light shining along +z meets the square
        // head on.
        return drawSceneQuad({-s, s, z}, {s, s, z}, {s, -s, z}, {-s, -s, z}, {0.0f, 0.0f, -1.0f});
    }

    // Perspective camera at the origin looking along +z.
    void setCamera(float fov = 1.0471976f) {
        // The field of view is vertical and in radians, 60 degrees by default. At depth 2 half the
        // view is 2 * tan(30) = 1.155 high, so drawFacingSquare(1, 2) reaches 24 / 1.155, about 21
        // pixels, from the centre.
        Mat44 identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixPerspectiveFovLH(&projection, fov, static_cast<float>(Width) / static_cast<float>(Height), 0.1f,
                                   100.0f);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // A width x height texture of format whose pixel (x, y) is texel(x, y) as 0xAARRGGBB,
    // packed into the format (not for DXT).
    IDirect3DTexture8* makeTexture(UINT w, UINT h, D3DFORMAT format, const std::function<D3DCOLOR(UINT, UINT)>& texel) {
        IDirect3DTexture8* texture = nullptr;
        // EXPECT is used because ASSERT cannot return from a function with a result. On failure
        // the caller gets null, otherwise a one-level texture it must release.
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &texture), S_OK);
        if (texture == nullptr) return nullptr;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (UINT y = 0; y < h; ++y) {
            // Rows are found through the pitch, which may be larger than the width times the pixel
            // size.
            BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * static_cast<size_t>(locked.Pitch);
            for (UINT x = 0; x < w; ++x) {
                const D3DCOLOR c = texel(x, y);
                const unsigned a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                switch (format) {
                    case D3DFMT_A8R8G8B8:
                    case D3DFMT_X8R8G8B8:
                        // A D3DCOLOR in little-endian memory is already blue, green, red, alpha,
                        // the order of both formats.
                        std::memcpy(row + x * 4, &c, 4);
                        break;
                    case D3DFMT_R5G6B5: {
                        // The low bits are cut off, not rounded: (255, 128, 0) gives 31, 32 and 0,
                        // packed as 0xFC00.
                        const uint16_t word = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                        std::memcpy(row + x * 2, &word, 2);
                        break;
                    }
                    case D3DFMT_X1R5G5B5:
                    case D3DFMT_A1R5G5B5: {
                        // Alpha keeps only its top bit, so 128 and above is opaque and 127 is
                        // clear.
                        const uint16_t word =
                            static_cast<uint16_t>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                        std::memcpy(row + x * 2, &word, 2);
                        break;
                    }
                    case D3DFMT_A4R4G4B4: {
                        // The top four bits of each channel: 0x80FF4020 becomes 0x8F42.
                        const uint16_t word =
                            static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
                        std::memcpy(row + x * 2, &word, 2);
                        break;
                    }
                    case D3DFMT_L8:
                        // Luminance is taken from red alone; green and blue are ignored.
                        row[x] = static_cast<BYTE>(r);
                        break;
                    case D3DFMT_A8:
                        row[x] = static_cast<BYTE>(a);
                        break;
                    default:
                        // Reported once for each pixel, which is left unwritten.
                        ADD_FAILURE() << "no packing for format " << format;
                        break;
                }
            }
        }
        EXPECT_EQ(texture->UnlockRect(0), S_OK);
        return texture;
    }

    // With every texel equal, the result does not depend on texture coordinates or filtering. The
    // caller releases the texture.
    IDirect3DTexture8* solidTexture(D3DCOLOR colour) {
        return makeTexture(4, 4, D3DFMT_A8R8G8B8, [colour](UINT, UINT) { return colour; });
    }

    std::vector<BYTE> readRgba() {
        std::vector<BYTE> rgba;
        EXPECT_EQ(gl->readBackBuffer(rgba), S_OK);
        return rgba;
    }

    // Reads the whole back buffer on each call, so a test of many pixels does better with one
    // readRgba. The position must lie inside the buffer; it is not checked.
    Rgba pixel(int x, int y) {
        const std::vector<BYTE> rgba = readRgba();
        // An empty read gives a colour outside 0..255 instead of indexing an empty vector.
        if (rgba.empty()) return Rgba{-1, -1, -1, -1};
        // Rows run from the top: pixel (32, 24) starts at byte (24 * 64 + 32) * 4 = 6272.
        const BYTE* p = &rgba[(static_cast<size_t>(y) * Width + static_cast<size_t>(x)) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    Rgba centre() { return pixel(static_cast<int>(Width / 2), static_cast<int>(Height / 2)); }

    SdlWindowSystem windows;
    HWND window = nullptr;
    SdlDisplay* display = nullptr;
    IDirect3DDevice8* device = nullptr;
    GlDevice* gl = nullptr;
    IDirect3DVertexBuffer8* screenBuffer = nullptr;
    IDirect3DVertexBuffer8* sceneBuffer = nullptr;
};

}  // namespace zarnith::test
