// Frame rates of the OpenGL device on one context: a bare Clear + Present loop, and a heavy
// proxy frame of a few hundred lit, textured, indexed mesh draws, at 640 x 480 and
// 1280 x 720, with their ratio. Needs a display (run under `xvfb-run -a`); vsync is off.
// The full play frame (wave 8, cockpit view) is measured once the presentation code draws it.
#include "host/gl/gl_device.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_window_system.h"
#include "platform/windowing.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace zarnith;

namespace {

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

constexpr UINT Rings = 12;
constexpr UINT Segments = 16;
constexpr int MeshDraws = 300;

struct Scene {
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    IDirect3DTexture8* texture = nullptr;
    UINT vertexCount = 0;
    UINT faceCount = 0;

    void release() {
        safeRelease(vertices);
        safeRelease(indices);
        safeRelease(texture);
    }
};

bool makeScene(IDirect3DDevice8* device, Scene& scene) {
    std::vector<Vertex> vertices;
    for (UINT r = 0; r <= Rings; ++r) {
        const float a = 3.14159265f * static_cast<float>(r) / Rings;
        for (UINT s = 0; s <= Segments; ++s) {
            const float b = 6.2831853f * static_cast<float>(s) / Segments;
            const float x = std::sin(a) * std::cos(b), y = std::cos(a), z = std::sin(a) * std::sin(b);
            vertices.push_back({x, y, z, x, y, z, static_cast<float>(s) / Segments, static_cast<float>(r) / Rings});
        }
    }
    std::vector<uint16_t> indices;
    for (UINT r = 0; r < Rings; ++r)
        for (UINT s = 0; s < Segments; ++s) {
            const uint16_t a = static_cast<uint16_t>(r * (Segments + 1) + s), b = static_cast<uint16_t>(a + Segments + 1);
            const uint16_t quad[6] = {a, static_cast<uint16_t>(a + 1), b, b, static_cast<uint16_t>(a + 1),
                                      static_cast<uint16_t>(b + 1)};
            indices.insert(indices.end(), quad, quad + 6);
        }
    scene.vertexCount = static_cast<UINT>(vertices.size());
    scene.faceCount = static_cast<UINT>(indices.size() / 3);
    BYTE* data = nullptr;
    const UINT vertexBytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
    const UINT indexBytes = static_cast<UINT>(indices.size() * sizeof(uint16_t));
    if (FAILED(device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                          D3DPOOL_MANAGED, &scene.vertices)) ||
        FAILED(scene.vertices->Lock(0, 0, &data, 0)))
        return false;
    std::memcpy(data, vertices.data(), vertexBytes);
    scene.vertices->Unlock();
    if (FAILED(device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &scene.indices)) ||
        FAILED(scene.indices->Lock(0, 0, &data, 0)))
        return false;
    std::memcpy(data, indices.data(), indexBytes);
    scene.indices->Unlock();
    if (FAILED(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &scene.texture))) return false;
    for (UINT level = 0; level < scene.texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT locked;
        scene.texture->GetLevelDesc(level, &desc);
        if (FAILED(scene.texture->LockRect(level, &locked, nullptr, 0))) return false;
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                const D3DCOLOR c = ((x / 4 + y / 4) & 1) != 0 ? 0xFFC08040u : 0xFF4080C0u;
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch) + x * 4, &c, 4);
            }
        scene.texture->UnlockRect(level);
    }
    return true;
}

// The game's usual states: two directional lights and a spot, linear mip filtering, the
// stage-0 modulate of texture and lit colour.
void setStates(IDirect3DDevice8* device, UINT width, UINT height) {
    Mat44 view, projection;
    const Vec3 eye{0, 0, -12}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0471976f, static_cast<float>(width) / static_cast<float>(height), 0.1f,
                               512.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0Fu);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    for (DWORD i = 0; i < 3; ++i) {
        D3DLIGHT8 light;
        light.Type = i < 2 ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_SPOT;
        light.Diffuse = light.Ambient = light.Specular = D3DCOLORVALUE{1, 1, 1, 1};
        light.Direction = D3DVECTOR{i == 0 ? 0.1f : -0.1f, i == 0 ? 0.2f : -0.2f, 1.0f};
        light.Position = D3DVECTOR{0, 0, -12};
        light.Range = 256;
        light.Falloff = 7;
        light.Attenuation1 = 0.01f;
        light.Theta = 0.01f;
        light.Phi = 0.7f;
        device->SetLight(i, &light);
        device->LightEnable(i, TRUE);
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
}

HRESULT heavyFrame(IDirect3DDevice8* device, const Scene& scene, int frame) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000010u, 1.0f, 0);
    device->BeginScene();
    device->SetTexture(0, scene.texture);
    device->SetStreamSource(0, scene.vertices, sizeof(Vertex));
    device->SetIndices(scene.indices, 0);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    for (int i = 0; i < MeshDraws; ++i) {
        Mat44 spin, place, world;
        D3DXMatrixRotationY(&spin, 0.01f * static_cast<float>(frame + i));
        D3DXMatrixTranslation(&place, static_cast<float>(i % 20) - 9.5f, static_cast<float>(i / 20) - 7.0f,
                              static_cast<float>(i % 7));
        D3DXMatrixMultiply(&world, &spin, &place);
        D3DMATERIAL8 material;
        material.Diffuse = material.Ambient = D3DCOLORVALUE{0.5f + 0.002f * static_cast<float>(i), 0.7f, 0.9f, 1.0f};
        device->SetMaterial(&material);
        device->SetTransform(D3DTS_WORLD, &world);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, scene.vertexCount, 0, scene.faceCount);
    }
    device->EndScene();
    return device->Present(nullptr, nullptr, nullptr, nullptr);
}

double framesPerSecond(int frames, const auto& body) {
    body(-1);  // warm-up: programs and first uploads
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) body(i);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return frames / seconds.count();
}

}  // namespace

int main() {
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || displayName[0] == '\0') {
        std::fprintf(stderr, "render: no display; run it as `xvfb-run -a %s`\n", "bench/render");
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "render: SDL video failed: %s\n", SDL_GetError());
        return 1;
    }
    int status = 0;
    {
        SdlWindowSystem windows;
        HWND window = windows.createWindow("Zarnith", WS_VISIBLE | WS_CAPTION, 640, 480);
        SdlDisplay* display = new SdlDisplay(windows, 0);
        const UINT sizes[2][2] = {{640, 480}, {1280, 720}};
        IDirect3DDevice8* device = nullptr;
        std::printf("%-10s %14s %14s %8s\n", "size", "bare fps", "heavy fps", "ratio");
        for (const auto& size : sizes) {
            D3DPRESENT_PARAMETERS params;
            params.BackBufferWidth = size[0];
            params.BackBufferHeight = size[1];
            params.BackBufferFormat = D3DFMT_X8R8G8B8;
            params.SwapEffect = D3DSWAPEFFECT_DISCARD;
            params.Windowed = TRUE;
            params.EnableAutoDepthStencil = TRUE;
            params.AutoDepthStencilFormat = D3DFMT_D24S8;
            params.hDeviceWindow = window;
            HRESULT hr = device == nullptr ? display->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                                                   D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device)
                                           : device->Reset(&params);
            Scene scene;
            if (FAILED(hr) || !makeScene(device, scene)) {
                std::fprintf(stderr, "render: no OpenGL device at %ux%u\n", size[0], size[1]);
                scene.release();
                status = 1;
                break;
            }
            setStates(device, size[0], size[1]);
            const double bare = framesPerSecond(300, [&](int) {
                device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000010u, 1.0f, 0);
                device->BeginScene();
                device->EndScene();
                device->Present(nullptr, nullptr, nullptr, nullptr);
            });
            const double heavy = framesPerSecond(40, [&](int frame) { heavyFrame(device, scene, frame); });
            char label[32];
            std::snprintf(label, sizeof(label), "%ux%u", size[0], size[1]);
            std::printf("%-10s %14.1f %14.1f %8.3f   (%d draws of %u triangles)\n", label, bare, heavy, heavy / bare,
                        MeshDraws, scene.faceCount);
            scene.release();
        }
        safeRelease(device);
        safeRelease(display);
        windows.destroyWindow(window);
    }
    SDL_Quit();
    return status;
}
