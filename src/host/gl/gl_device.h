// The hardware graphics device on OpenGL 3.3 core (OpenGL ES 3.0 in the browser): one context
// on the game's window, reached through its window port (host/gl/gl_window_port.h).
//
// The back buffer is an offscreen framebuffer of exactly the size and depth format the
// present parameters ask for; Present copies it onto the window's drawable and swaps,
// scaled with its aspect ratio kept whenever the sizes differ (full screen is a borderless
// window over the whole display at the desktop's mode, never a video-mode switch, so the
// back buffer is the game's resolution shown scaled). Its rows are stored the OpenGL way, bottom row
// first; reading it back through GetBackBuffer gives top-down rows in the asked format.
// Between calls the back buffer stays bound as the framebuffer that drawing goes to.
//
// Drawing goes through GlPipelineState, which emulates the fixed-function pipeline with a
// small family of programs. Resources (textures, cube textures, vertex and index buffers)
// hold a reference to the device; the device counts them by pool, and D3DPOOL_DEFAULT ones
// must be released before Reset as on the original platform, while the others survive it
// (the OpenGL context lives as long as the device). Bound textures, streams and indices are
// kept as plain pointers, not references, so that a released resource never keeps its
// device alive; a resource unbinds itself when it goes.
#pragma once

#include "host/gl/gl_pipeline_state.h"
#include "host/gl/gl_window_port.h"
#include "platform/graphics_device.h"

#include <memory>
#include <vector>

namespace zarnith {

class GlProgramSet;

class GlDevice final : public IDirect3DDevice8 {
public:
    static constexpr DWORD MaxLights = 8;
    static constexpr UINT MaxBackBufferEdge = 16384;
    static constexpr UINT MaxStreamStride = 255;

    // Whether behavior names exactly one kind of vertex processing.
    static bool validBehavior(DWORD behavior);
    // Makes a device on window for adapter, drawing through port (whose context the device
    // then owns), applying params as Reset does. swapInterval 1 waits for the display's refresh
    // at Present, 0 does not.
    static HRESULT create(std::unique_ptr<GlWindowPort> port, UINT adapter, HWND window, DWORD behavior,
                          D3DPRESENT_PARAMETERS* params, int swapInterval, IDirect3DDevice8** device);
    // The capabilities of the hardware device on an adapter, given the context's largest
    // texture edge.
    static D3DCAPS8 halCaps(UINT adapter, DWORD maxTextureSize);

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirty) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount) override;

    // Makes the device's context current; false when it cannot be.
    bool makeCurrent() { return current(); }
    // Bookkeeping of the device's resources (called by them); with resource creation in
    // gl_device_resources.cpp.
    void resourceCreated(D3DPOOL pool);
    void resourceDestroyed(IDirect3DResource8* resource, D3DPOOL pool);
    void forgetTexture(unsigned name) { pipeline_.forgetTexture(name); }
    void forgetBuffer(unsigned name) { pipeline_.forgetBuffer(name); }
    UINT liveResources() const { return liveResources_; }
    UINT liveDefaultPoolResources() const { return liveDefaultPool_; }
    // Programs of the pipeline family held now (each new combination of state kinds makes
    // one); those compiled in all, the program set's at creation included; and those
    // compiled after the first Present, each of which made its frame wait.
    UINT programCount() const { return pipeline_.programCount(); }
    const GlShaderProgram::Key& programKey(UINT index) const { return pipeline_.programKey(index); }
    UINT programCompiles() const { return pipeline_.compiles(); }
    UINT lateProgramCompiles() const { return pipeline_.lateCompiles(); }

    // The light record and enable flag at index; the default light when never set.
    HRESULT GetLight(DWORD index, D3DLIGHT8* light);
    HRESULT GetLightEnable(DWORD index, BOOL* enable);

    // Back-buffer access for its surface objects. Reset refuses to run while one of them
    // is alive, as the original platform does, so a surface never outlives its buffer.
    void surfaceCreated() { ++liveSurfaces_; }
    void surfaceDestroyed() { --liveSurfaces_; }
    UINT liveSurfaces() const { return liveSurfaces_; }
    D3DSURFACE_DESC backBufferDesc() const;
    // The whole back buffer as 8-bit R, G, B, A pixels, top row first.
    HRESULT readBackBuffer(std::vector<BYTE>& rgba);
    // Stores one rectangle of such a whole-buffer picture back into the back buffer.
    HRESULT writeBackBuffer(const std::vector<BYTE>& rgba, const RECT& rect);

private:
    GlDevice(std::unique_ptr<GlWindowPort> port, UINT adapter, HWND window);
    ~GlDevice() override;

    bool fullScreenLost() const;
    // Checks present parameters against what the device can run, filling the window's size
    // for a windowed zero size; D3DERR_INVALIDCALL when they ask for something it cannot.
    HRESULT validate(D3DPRESENT_PARAMETERS* params) const;
    HRESULT applyPresentParameters(const D3DPRESENT_PARAMETERS& params);
    // Compiles the programs of the data folder's program set (GlProgramSet), if it has one,
    // and draws each of its shapes once (gl_device_warm_up.cpp).
    void compileProgramSet();
    UINT drawShapes(const GlProgramSet& set);
    HRESULT enterFullScreen(const D3DPRESENT_PARAMETERS& params);
    bool makeBackBuffer(UINT width, UINT height, bool depth, D3DFORMAT depthFormat);
    void freeBackBuffer();
    void resetStates();
    bool current();
    // Checks a draw of count vertices from startVertex (or indices from startIndex) against
    // the bound buffers, so that nothing outside them is ever read.
    bool drawable(bool indexed, UINT startVertex, UINT count) const;
    bool indicesFit(UINT startIndex, UINT count) const;
    // True when the triangles of a draw of vertexCount stream vertices from firstVertex lie
    // wholly outside the view volume, so drawing them cannot change the frame.
    bool outsideView(D3DPRIMITIVETYPE type, UINT firstVertex, UINT vertexCount) const;

    std::unique_ptr<GlWindowPort> port_;
    UINT adapter_;
    HWND window_;
    DWORD maxTextureSize_ = 0;

    D3DPRESENT_PARAMETERS params_;
    D3DDISPLAYMODE fullScreenMode_;
    UINT liveSurfaces_ = 0;
    bool lost_ = false;
    bool needsReset_ = false;
    bool inScene_ = false;

    unsigned framebuffer_ = 0;
    unsigned colorTexture_ = 0;
    unsigned depthBuffer_ = 0;
    bool hasStencil_ = false;

    UINT liveResources_ = 0;
    UINT liveDefaultPool_ = 0;
    bool pipelineReady_ = false;
    GlDeviceState state_;
    GlPipelineState pipeline_;
};

}  // namespace zarnith
