/*
 * Carries out Direct3D 8 device calls with OpenGL, drawing into an offscreen framebuffer that
 * Present copies to the window. State setters store values in state_ and mark the affected part of
 * pipeline_ dirty; a draw call checks that state, tests the geometry against the view volume, lets
 * the pipeline prepare and then issues the GL draw. Creation and Reset share one path: validate
 * fills in and checks the parameters, then applyPresentParameters sets up the window, builds the
 * back buffer and returns the states to their defaults. Draws need a BeginScene first. Direct3D
 * counts pixel rows from the top and OpenGL from the bottom, so code that addresses pixels or
 * rectangles flips the rows.
 */
#include "host/gl/gl_device.h"

#include "host/resource_rules.h"
#include "host/run_log.h"

#include "host/gl/gl_back_buffer.h"
#include "host/gl/gl_cube_texture.h"
#include "host/gl/gl_index_buffer.h"
#include "host/gl/gl_texture.h"
#include "host/gl/gl_vertex_buffer.h"
#include "host/gl/letterbox.h"
#include "host/gl/view_volume_cull.h"

#include "host/gl/gl_api.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace zarnith {

namespace {

// Of the world matrices only D3DTS_WORLD itself is accepted, so the further ones used for vertex
// blending are refused. Texture matrices are accepted for as many stages as D3DTEXTURESTAGES
// allows.
bool isTransform(D3DTRANSFORMSTATETYPE state) {
    return state == D3DTS_WORLD || state == D3DTS_VIEW || state == D3DTS_PROJECTION ||
           (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + D3DTEXTURESTAGES);
}

// A display mode carries no alpha, so the two formats with alpha map to the layout of the same
// size that ignores those bits. Other formats pass through unchanged.
D3DFORMAT displayFormatOf(D3DFORMAT backBuffer) {
    switch (backBuffer) {
        case D3DFMT_A8R8G8B8:
            return D3DFMT_X8R8G8B8;
        case D3DFMT_A1R5G5B5:
            return D3DFMT_X1R5G5B5;
        default:
            return backBuffer;
    }
}

// OpenGL ES has only the float form of this call, while desktop OpenGL has long had the double
// one.
void clearDepth(float depth) {
#if defined(ZARNITH_GLES)
    glClearDepthf(depth);
#else
    glClearDepth(static_cast<double>(depth));
#endif
}

bool isDepthStencilFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8;
}

}  // namespace

D3DCAPS8 GlDevice::halCaps(UINT adapter, DWORD maxTextureSize) {
    D3DCAPS8 caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = adapter;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.TextureCaps = D3DPTEXTURECAPS_CUBEMAP;
    caps.MaxTextureWidth = maxTextureSize;
    caps.MaxTextureHeight = maxTextureSize;
    caps.MaxTextureBlendStages = D3DTEXTURESTAGES;
    caps.MaxSimultaneousTextures = D3DTEXTURESTAGES;
    caps.MaxActiveLights = MaxLights;
    caps.MaxStreams = 1;
    caps.MaxStreamStride = MaxStreamStride;
    // A triangle list takes three vertices per primitive, the most of the supported types.
    // 0x7FFFFFFF / 3 is 715827882, and three times that is 2147483646, which still passes the
    // limit in vertexCountOf.
    caps.MaxPrimitiveCount = 0x7FFFFFFFu / 3;
    caps.MaxVertexIndex = 0x7FFFFFFFu;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = maxTextureSize;
    caps.MaxVertexW = 1.0e10f;
    return caps;
}

// Exactly one of the three processing flags must be set. Software and hardware together leave a
// value equal to none of them, so the call fails, as it does with no flag. Other behaviour bits
// are masked off and do not matter.
bool GlDevice::validBehavior(DWORD behavior) {
    const DWORD processing = behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                         D3DCREATE_MIXED_VERTEXPROCESSING);
    return processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING || processing == D3DCREATE_HARDWARE_VERTEXPROCESSING ||
           processing == D3DCREATE_MIXED_VERTEXPROCESSING;
}

// The port is taken over whatever the outcome: it moves into the device, or dies with the argument
// on an early return. *device stays null unless every step succeeds.
HRESULT GlDevice::create(std::unique_ptr<GlWindowPort> port, UINT adapter, HWND window, DWORD behavior,
                         D3DPRESENT_PARAMETERS* params, int swapInterval, IDirect3DDevice8** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (params == nullptr || port == nullptr || !validBehavior(behavior)) return D3DERR_INVALIDCALL;

    GlDevice* created = new (std::nothrow) GlDevice(std::move(port), adapter, window);
    if (created == nullptr) return E_OUTOFMEMORY;
    // The GL queries and the pipeline set-up below need a current context, so this comes before
    // them.
    if (!created->current()) {
        created->Release();
        return D3DERR_NOTAVAILABLE;
    }
    created->port_->setSwapInterval(swapInterval);
    // Starting from 0 means a query that writes nothing ends as a limit of 0, with which validate
    // refuses every size.
    GLint maxTexture = 0, maxCubeTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &maxCubeTexture);
    // One limit serves flat and cube textures alike in the caps, so it has to be the smaller one.
    // With 16384 for flat and 8192 for cube textures, 8192 is kept. It also bounds the back
    // buffer, whose colour storage is a texture.
    maxTexture = std::min(maxTexture, maxCubeTexture);
    created->maxTextureSize_ = maxTexture > 0 ? static_cast<DWORD>(maxTexture) : 0;
    // The result is remembered because the destructor destroys the pipeline only if init
    // succeeded, and draws refuse to run without it.
    created->pipelineReady_ = created->pipeline_.init();
    if (!created->pipelineReady_) {
        logWarning("the OpenGL pipeline could not be set up");
        created->Release();
        return D3DERR_NOTAVAILABLE;
    }

    // validate has to follow the size query above, since it compares the back buffer with
    // maxTextureSize_. It also fills in missing sizes, which the next step relies on.
    HRESULT hr = created->validate(params);
    if (SUCCEEDED(hr)) hr = created->applyPresentParameters(*params);
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    created->compileProgramSet();
    *device = created;
    return S_OK;
}

GlDevice::GlDevice(std::unique_ptr<GlWindowPort> port, UINT adapter, HWND window)
    : port_(std::move(port)), adapter_(adapter), window_(window) {
    resetStates();
}

GlDevice::~GlDevice() {
    // Deleting the context frees its framebuffer, programs and buffers with it.
    if (pipelineReady_ && current()) pipeline_.destroy();
    // The port goes last: destroying the pipeline needs the context that the port makes current.
    port_.reset();
}

// Methods here that make GL calls directly check this first, or rely on their caller having done
// so, as freeBackBuffer and makeBackBuffer do.
bool GlDevice::current() { return port_ != nullptr && port_->makeCurrent(); }

// Minimising counts as a loss in full screen only; a windowed device keeps running while
// minimised.
bool GlDevice::fullScreenLost() const { return params_.Windowed == FALSE && port_->isMinimized(); }

// Runs from the constructor and after each successful applyPresentParameters, so textures, buffers
// and the vertex format must be set again after a Reset. It reads params_, which therefore has to
// hold the new parameters before the call.
void GlDevice::resetStates() {
    state_.fixed.resetToDefaults(params_.EnableAutoDepthStencil != FALSE);
    for (DWORD stage = 0; stage < D3DTEXTURESTAGES; ++stage) {
        state_.textureNames[stage] = 0;
        state_.textureKinds[stage] = GlShaderProgram::NoTexture;
    }
    state_.streamBuffer = nullptr;
    state_.streamStride = 0;
    state_.indexBuffer = nullptr;
    state_.baseVertexIndex = 0;
    state_.vertexShader = 0;
    // The stored state was replaced as a whole, without the setters that mark single parts, so
    // everything is marked at once.
    pipeline_.touch(GlPipelineState::DirtyAll);
}

// Checks the parameters without touching the device, and writes to them only once every check has
// passed. A failure therefore leaves the caller's structure as it was.
HRESULT GlDevice::validate(D3DPRESENT_PARAMETERS* params) const {
    if (params == nullptr) return D3DERR_INVALIDCALL;
    if (params->hDeviceWindow != nullptr && params->hDeviceWindow != window_) return D3DERR_INVALIDCALL;
    if (!presentArgumentsValid(*params)) return D3DERR_INVALIDCALL;
    switch (params->BackBufferFormat) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            break;
        default:
            return D3DERR_INVALIDCALL;
    }
    if (params->EnableAutoDepthStencil != FALSE && !isDepthStencilFormat(params->AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    UINT width = params->BackBufferWidth;
    UINT height = params->BackBufferHeight;
    // A windowed device may leave either size at 0 to take it from the client area: 0 by 600 in an
    // 800 by 500 client area becomes 800 by 600. The minimum of 1 covers an empty client area. In
    // full screen a 0 stays and is refused below.
    if (params->Windowed != FALSE && (width == 0 || height == 0)) {
        const RECT client = port_->clientRect();
        const int clientWidth = client.right - client.left;
        const int clientHeight = client.bottom - client.top;
        if (width == 0) width = static_cast<UINT>(std::max(clientWidth, 1));
        if (height == 0) height = static_cast<UINT>(std::max(clientHeight, 1));
    }
    const UINT limit = std::min<UINT>(MaxBackBufferEdge, maxTextureSize_);
    if (width == 0 || height == 0 || width > limit || height > limit) return D3DERR_INVALIDCALL;
    // What the device runs with is written back, as the original platform does.
    params->BackBufferWidth = width;
    params->BackBufferHeight = height;
    params->BackBufferCount = 1;
    return S_OK;
}

// Records in fullScreenMode_ the mode the game asked for, which GetDisplayMode then reports
// although the monitor keeps its own. The mode is written only after the port has switched, so a
// failure leaves the old one in place.
HRESULT GlDevice::enterFullScreen(const D3DPRESENT_PARAMETERS& params) {
    // Full screen never changes the monitor's video mode: the window covers the display at the
    // desktop's mode, and the back buffer (the game's resolution) is scaled onto it at Present.
    D3DDISPLAYMODE desktop;
    if (!port_->desktopMode(desktop)) return D3DERR_NOTAVAILABLE;
    if (!port_->enterFullScreen(static_cast<int>(params.BackBufferWidth), static_cast<int>(params.BackBufferHeight)))
        return D3DERR_NOTAVAILABLE;
    fullScreenMode_.Width = params.BackBufferWidth;
    fullScreenMode_.Height = params.BackBufferHeight;
    // A refresh rate of 0 means no preference, and the desktop's rate is reported instead.
    if (params.FullScreen_RefreshRateInHz != 0)
        fullScreenMode_.RefreshRate = params.FullScreen_RefreshRateInHz;
    else
        fullScreenMode_.RefreshRate = desktop.RefreshRate;
    fullScreenMode_.Format = displayFormatOf(params.BackBufferFormat);
    return S_OK;
}

// Expects parameters that validate has passed. params_ and the flags change only at the end, so
// after a failure they still describe the old set-up, although the window or the back buffer may
// already have changed; Reset sets needsReset_ for that case.
HRESULT GlDevice::applyPresentParameters(const D3DPRESENT_PARAMETERS& params) {
    if (!current()) return D3DERR_NOTAVAILABLE;
    if (params.Windowed != FALSE) {
        if (!port_->enterWindowed(static_cast<int>(params.BackBufferWidth), static_cast<int>(params.BackBufferHeight)))
            return D3DERR_NOTAVAILABLE;
    } else {
        const HRESULT hr = enterFullScreen(params);
        if (FAILED(hr)) return hr;
    }
    if (!makeBackBuffer(params.BackBufferWidth, params.BackBufferHeight, params.EnableAutoDepthStencil != FALSE,
                        params.AutoDepthStencilFormat))
        return D3DERR_OUTOFVIDEOMEMORY;
    glViewport(0, 0, static_cast<GLsizei>(params.BackBufferWidth), static_cast<GLsizei>(params.BackBufferHeight));
    pipeline_.setTarget(params.BackBufferWidth, params.BackBufferHeight, depthBuffer_ != 0);
    // Building the back buffer and setting the viewport changed GL state directly, so whatever the
    // pipeline remembers of that state no longer holds.
    pipeline_.forgetGlState();
    // Must come before resetStates, which takes its depth default from params_.
    params_ = params;
    params_.hDeviceWindow = window_;
    // This is where a lost or half-reset device becomes usable again. A scene left open by the old
    // set-up is closed as well.
    lost_ = false;
    needsReset_ = false;
    inScene_ = false;
    resetStates();
    return S_OK;
}

// Can be called on a partly built or absent back buffer: names of 0 are skipped, and each name is
// zeroed afterwards so that a second call deletes nothing. A framebuffer_ of 0 is also how the
// other methods see that there is nothing to draw into.
void GlDevice::freeBackBuffer() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (colorTexture_ != 0) glDeleteTextures(1, &colorTexture_);
    if (depthBuffer_ != 0) glDeleteRenderbuffers(1, &depthBuffer_);
    framebuffer_ = 0;
    colorTexture_ = 0;
    depthBuffer_ = 0;
    hasStencil_ = false;
}

// Replaces the old back buffer and returns with the new framebuffer bound and cleared. On failure
// everything made so far is freed, so framebuffer_ is 0 and later draws, clears and presents are
// refused.
bool GlDevice::makeBackBuffer(UINT width, UINT height, bool depth, D3DFORMAT depthFormat) {
    freeBackBuffer();
    // Errors left by earlier calls are drained first; otherwise the check after the set-up would
    // blame them on this back buffer.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLsizei w = static_cast<GLsizei>(width);
    const GLsizei h = static_cast<GLsizei>(height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenTextures(1, &colorTexture_);
    // A bind affects the active unit alone, so choosing the upload unit leaves the textures bound
    // on other units in place.
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Only level 0 is given storage, so the texture is told that it has no further levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    if (depth) {
        GLenum internal = GL_DEPTH_COMPONENT16;
        GLenum attachment = GL_DEPTH_ATTACHMENT;
        if (depthFormat == D3DFMT_D24X8) internal = GL_DEPTH_COMPONENT24;
        // Stencil needs the packed format together with the combined attachment point. The two
        // other formats keep the plain depth attachment, and hasStencil_ stays false as
        // freeBackBuffer left it.
        if (depthFormat == D3DFMT_D24S8) {
            internal = GL_DEPTH24_STENCIL8;
            attachment = GL_DEPTH_STENCIL_ATTACHMENT;
            hasStencil_ = true;
        }
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, internal, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depthBuffer_);
    }
    if (glGetError() != GL_NO_ERROR || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Binds the default framebuffer before the failed one is deleted.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        freeBackBuffer();
        return false;
    }
    // A new back buffer starts black with the far depth, so a frame read before the first
    // clear is still the same on every run.
    glDisable(GL_SCISSOR_TEST);
    // glClear obeys the scissor test and the write masks, so values left over from drawing could
    // keep parts of the new buffer from being cleared.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    clearDepth(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0) | (hasStencil_ ? GL_STENCIL_BUFFER_BIT : 0));
    return true;
}

// The loss is latched in lost_: once a minimised full-screen window has been seen here, restoring
// it changes the answer from D3DERR_DEVICELOST to D3DERR_DEVICENOTRESET, and that stays until a
// Reset succeeds.
HRESULT GlDevice::TestCooperativeLevel() {
    if (fullScreenLost()) {
        lost_ = true;
        return D3DERR_DEVICELOST;
    }
    if (lost_ || needsReset_) return D3DERR_DEVICENOTRESET;
    return S_OK;
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    // Default-pool resources (back-buffer surfaces among them) must all be gone first.
    if (params == nullptr || liveSurfaces_ > 0 || liveDefaultPool_ > 0) return D3DERR_INVALIDCALL;
    // Works on a copy, so the caller's structure gets the filled-in values only if the whole reset
    // succeeds.
    D3DPRESENT_PARAMETERS checked = *params;
    HRESULT hr = validate(&checked);
    if (FAILED(hr)) return hr;
    // This is tested before anything is torn down, so the old back buffer survives a Reset tried
    // while the window is minimised.
    if (checked.Windowed == FALSE && port_->isMinimized()) {
        lost_ = true;
        return D3DERR_DEVICELOST;
    }
    hr = applyPresentParameters(checked);
    if (FAILED(hr)) {
        // Part of the old set-up may be gone; nothing runs until a reset succeeds.
        needsReset_ = true;
        return hr;
    }
    *params = checked;
    return S_OK;
}

HRESULT GlDevice::Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirty) {
    // Only whole-buffer presentation onto the device's own window is offered.
    if (source != nullptr || dest != nullptr || dirty != nullptr) return D3DERR_INVALIDCALL;
    if (destWindow != nullptr && destWindow != window_) return D3DERR_INVALIDCALL;
    if (fullScreenLost() || lost_ || needsReset_) return D3DERR_DEVICELOST;
    if (!current() || framebuffer_ == 0) return D3DERR_DEVICELOST;
    int drawableWidth = 0, drawableHeight = 0;
    port_->drawableSize(drawableWidth, drawableHeight);
    const int width = static_cast<int>(params_.BackBufferWidth);
    const int height = static_cast<int>(params_.BackBufferHeight);
    // Full screen, a window manager that refused the asked size, a resize not handled yet:
    // the picture is scaled whole onto the drawable, with black bars where it does not reach.
    const PresentRect target = letterboxRect(width, height, drawableWidth, drawableHeight);
    // A 1440 by 1080 target on a 1920 by 1080 drawable does not fill it, so the bars have to be
    // cleared below. When the target fills the drawable, the blit covers every pixel and the clear
    // is skipped.
    const bool fills = target.width == drawableWidth && target.height == drawableHeight;
    const bool sameSize = target.width == width && target.height == height;
    // The scissor test also cuts blits and clears, so a rectangle left enabled would crop the
    // picture.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (!fills) {
        // The colour mask matters for the clear but not for the blit, which is why it is set only
        // in this branch. The pipeline is then told to forget what it knew, because the mask was
        // changed without it.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        pipeline_.forgetGlState();
    }
    // A drawable without area gives nothing to blit, but the swap still happens. At equal size
    // GL_NEAREST copies the pixels exactly; otherwise GL_LINEAR smooths the scaling.
    if (target.width > 0 && target.height > 0)
        glBlitFramebuffer(0, 0, width, height, target.x, target.y, target.x + target.width, target.y + target.height,
                          GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    port_->swap();
    // Binds the back buffer again for both reading and drawing; without this the next draws would
    // land in the window's own framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    pipeline_.startDrawing();
    return S_OK;
}

// There is a single back buffer, so only index 0 is valid. Each call makes a new surface object,
// which the caller owns.
HRESULT GlDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index != 0 || type != D3DBACKBUFFER_TYPE_MONO || framebuffer_ == 0) return D3DERR_INVALIDCALL;
    GlBackBuffer* buffer = new (std::nothrow) GlBackBuffer(this);
    if (buffer == nullptr) return E_OUTOFMEMORY;
    *surface = buffer;
    return S_OK;
}

D3DSURFACE_DESC GlDevice::backBufferDesc() const {
    D3DSURFACE_DESC desc;
    // This is the format the game asked for. The storage is GL_RGBA8 whatever was asked, so Size
    // describes the surface as the game sees it and not the GL memory.
    desc.Format = params_.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = params_.BackBufferWidth;
    desc.Height = params_.BackBufferHeight;
    desc.Size = desc.Width * desc.Height * GlBackBuffer::bytesPerPixel(desc.Format);
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    return desc;
}

// Gives the whole buffer as tightly packed RGBA, four bytes per pixel, top row first. The flip
// swaps rows from both ends towards the middle: with three rows, 0 and 2 change places and 1
// stays.
HRESULT GlDevice::readBackBuffer(std::vector<BYTE>& rgba) {
    if (!current() || framebuffer_ == 0) return D3DERR_INVALIDCALL;
    const size_t width = params_.BackBufferWidth;
    const size_t height = params_.BackBufferHeight;
    const size_t rowBytes = width * 4;
    rgba.resize(rowBytes * height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows must follow each other without padding to match rowBytes. With a width of 3 a row has
    // 12 bytes, and an alignment of 8 would stretch it to 16 and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // OpenGL hands the bottom row first.
    for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba.begin() + static_cast<ptrdiff_t>(top * rowBytes),
                         rgba.begin() + static_cast<ptrdiff_t>((top + 1) * rowBytes),
                         rgba.begin() + static_cast<ptrdiff_t>(bottom * rowBytes));
    return S_OK;
}

// Expects an image of the whole back buffer in the layout readBackBuffer produces, and copies only
// the given rectangle from it. Right and bottom are exclusive; an empty rectangle, one outside the
// buffer or an image of another size is refused.
HRESULT GlDevice::writeBackBuffer(const std::vector<BYTE>& rgba, const RECT& rect) {
    const LONG width = static_cast<LONG>(params_.BackBufferWidth);
    const LONG height = static_cast<LONG>(params_.BackBufferHeight);
    if (!current() || colorTexture_ == 0) return D3DERR_INVALIDCALL;
    if (rect.left < 0 || rect.top < 0 || rect.right > width || rect.bottom > height || rect.left >= rect.right ||
        rect.top >= rect.bottom || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return D3DERR_INVALIDCALL;
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        // With a width of 640, row 2 and left 10, the offset is (2 * 640 + 10) * 4 = 5160 bytes.
        // Each row is uploaded on its own because the order is reversed: in a buffer 480 high,
        // image row 0 goes to texture row 479.
        const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(rect.left)) * 4;
        glTexSubImage2D(GL_TEXTURE_2D, 0, rect.left, height - 1 - y, rect.right - rect.left, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, rgba.data() + offset);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return S_OK;
}

HRESULT GlDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
    if (mode == nullptr) return D3DERR_INVALIDCALL;
    // In full screen the desktop's mode would be the wrong answer, because the game expects to see
    // the resolution it asked for.
    if (params_.Windowed == FALSE) {
        *mode = fullScreenMode_;
        return S_OK;
    }
    return port_->desktopMode(*mode) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS8* caps) {
    if (caps == nullptr) return D3DERR_INVALIDCALL;
    *caps = halCaps(adapter_, maxTextureSize_);
    return S_OK;
}

// The scene is just a flag: drawable refuses draws while it is clear, and nested or unmatched
// calls fail. Clear and Present do not look at it.
HRESULT GlDevice::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return S_OK;
}

HRESULT GlDevice::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return S_OK;
}

// All arguments are checked before any GL call, so asking for a depth or stencil clear on a buffer
// without one fails the whole call and leaves the colour untouched too.
HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if (count > 0 && rects == nullptr) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) != 0 && depthBuffer_ == 0) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) != 0 && !hasStencil_) return D3DERR_INVALIDCALL;
    // Written as a negation so that a NaN, which fails both comparisons, is refused as well.
    if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
    if (!current() || framebuffer_ == 0) return D3DERR_INVALIDCALL;

    GLbitfield mask = 0;
    if ((flags & D3DCLEAR_TARGET) != 0) mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & D3DCLEAR_ZBUFFER) != 0) mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & D3DCLEAR_STENCIL) != 0) mask |= GL_STENCIL_BUFFER_BIT;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // A clear writes whatever the drawing states say about writing; drawing sets its own.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // The colour is packed as ARGB: 0xFF336699 gives red 51 / 255 = 0.2, green 0.4, blue 0.6 and
    // alpha 1.
    glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>((color >> 24) & 0xFF) / 255.0f);
    clearDepth(z);
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    // The masks above are drawing state too.
    pipeline_.forgetGlState();
    if (count == 0) {
        glDisable(GL_SCISSOR_TEST);
        glClear(mask);
        return S_OK;
    }
    // Rectangles are in top-down pixel rows; the buffer is stored bottom row first.
    const LONG width = static_cast<LONG>(params_.BackBufferWidth);
    const LONG height = static_cast<LONG>(params_.BackBufferHeight);
    glEnable(GL_SCISSOR_TEST);
    for (DWORD i = 0; i < count; ++i) {
        // Rectangles are cut to the buffer. The far edges are exclusive.
        const LONG left = std::max<LONG>(rects[i].x1, 0);
        const LONG top = std::max<LONG>(rects[i].y1, 0);
        const LONG right = std::min<LONG>(rects[i].x2, width);
        const LONG bottom = std::min<LONG>(rects[i].y2, height);
        // An empty or fully outside rectangle must be skipped: a negative size makes glScissor
        // fail and keep its previous box, and the clear would then hit that one.
        if (left >= right || top >= bottom) continue;
        // The box starts at the rectangle's bottom edge counted from below. In a buffer 480 high,
        // a rectangle from (10, 20) to (110, 70) becomes x 10, y 410, width 100, height 50.
        glScissor(left, height - bottom, right - left, bottom - top);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    return S_OK;
}

// Marks only the parts that depend on the given matrix, and does so even if the new matrix equals
// the old one. The stored matrices are also read by outsideView.
HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // Only the transforms the pipeline uses are kept.
    if (!isTransform(state) || FAILED(state_.fixed.setTransform(state, matrix))) return D3DERR_INVALIDCALL;
    if (state == D3DTS_VIEW)
        // Lights are given in world space and lit in camera space.
        pipeline_.touch(GlPipelineState::DirtyTransforms | GlPipelineState::DirtyLighting);
    else if (state == D3DTS_WORLD || state == D3DTS_PROJECTION)
        pipeline_.touch(GlPipelineState::DirtyTransforms);
    else
        pipeline_.touch(GlPipelineState::DirtyCoordinates);
    return S_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!isTransform(state)) return D3DERR_INVALIDCALL;
    return state_.fixed.getTransform(state, matrix);
}

// The material and light setters leave checking to the stored state and mark the lighting dirty
// only on success, since a refused call has changed nothing.
HRESULT GlDevice::SetMaterial(const D3DMATERIAL8* material) {
    const HRESULT hr = state_.fixed.setMaterial(material);
    if (SUCCEEDED(hr)) pipeline_.touch(GlPipelineState::DirtyLighting);
    return hr;
}

HRESULT GlDevice::GetMaterial(D3DMATERIAL8* material) { return state_.fixed.getMaterial(material); }

HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    const HRESULT hr = state_.fixed.setLight(index, light);
    if (SUCCEEDED(hr)) pipeline_.touch(GlPipelineState::DirtyLighting);
    return hr;
}

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable) {
    const HRESULT hr = state_.fixed.lightEnable(index, enable);
    if (SUCCEEDED(hr)) pipeline_.touch(GlPipelineState::DirtyLighting);
    return hr;
}

HRESULT GlDevice::GetLight(DWORD index, D3DLIGHT8* light) { return state_.fixed.getLight(index, light); }

HRESULT GlDevice::GetLightEnable(DWORD index, BOOL* enable) { return state_.fixed.getLightEnable(index, enable); }

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    bool changed = false;
    const HRESULT hr = state_.fixed.setRenderState(state, value, &changed);
    // A repeated value returns here with the success code and marks nothing, so redundant calls
    // cost no pipeline work.
    if (FAILED(hr) || !changed) return hr;
    switch (state) {
        case D3DRS_AMBIENT:
        case D3DRS_NORMALIZENORMALS:
            pipeline_.touch(GlPipelineState::DirtyLighting);
            break;
        case D3DRS_SPECULARENABLE:
            // Specular affects both the lighting and the way colours are combined, so both parts
            // are marked.
            pipeline_.touch(GlPipelineState::DirtyLighting | GlPipelineState::DirtyCombiner);
            break;
        case D3DRS_TEXTUREFACTOR:
            pipeline_.touch(GlPipelineState::DirtyCombiner);
            break;
        case D3DRS_LIGHTING:
            // Only the program changes; it is chosen at every draw.
            break;
        default:
            pipeline_.touch(GlPipelineState::DirtyRaster);
            break;
    }
    return S_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return state_.fixed.getRenderState(state, value);
}

// Accepts null or a texture made by this very device. Any other object is refused before anything
// is stored, so the stage keeps what it had.
HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= D3DTEXTURESTAGES) return D3DERR_INVALIDCALL;
    unsigned name = 0;
    GlShaderProgram::TextureKind kind = GlShaderProgram::NoTexture;
    if (texture != nullptr) {
        if (auto* flat = dynamic_cast<GlTexture*>(texture); flat != nullptr && flat->device() == this) {
            // The GL name is read after this call and then kept in state_, so the two steps must
            // stay in this order.
            flat->defineUnwritten();
            name = flat->glName();
            kind = GlShaderProgram::Texture2D;
        } else if (auto* cube = dynamic_cast<GlCubeTexture*>(texture); cube != nullptr && cube->device() == this) {
            cube->defineUnwritten();
            name = cube->glName();
            kind = GlShaderProgram::TextureCube;
        } else {
            return D3DERR_INVALIDCALL;
        }
        // A texture whose storage could not be made draws as no texture.
        if (name == 0) kind = GlShaderProgram::NoTexture;
    }
    // The stored texture, its GL name and its kind describe the same binding and have to change
    // together.
    state_.fixed.setTexture(stage, texture);
    state_.textureNames[stage] = name;
    state_.textureKinds[stage] = kind;
    return S_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    bool changed = false;
    const HRESULT hr = state_.fixed.setTextureStageState(stage, type, value, &changed);
    if (FAILED(hr) || !changed) return hr;
    switch (type) {
        case D3DTSS_COLOROP:
        case D3DTSS_COLORARG1:
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAOP:
        case D3DTSS_ALPHAARG1:
        case D3DTSS_ALPHAARG2:
            pipeline_.touch(GlPipelineState::DirtyCombiner);
            break;
        case D3DTSS_TEXCOORDINDEX:
        case D3DTSS_TEXTURETRANSFORMFLAGS:
            pipeline_.touch(GlPipelineState::DirtyCoordinates);
            break;
        default:
            // Addressing and filters are compared at every draw.
            break;
    }
    return S_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    return state_.fixed.getTextureStageState(stage, type, value);
}

// --- Geometry

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // One stream is offered, matching MaxStreams in the caps.
    if (stream != 0) return D3DERR_INVALIDCALL;
    GlVertexBuffer* own = nullptr;
    if (buffer != nullptr) {
        own = dynamic_cast<GlVertexBuffer*>(buffer);
        // A stride of 0 is refused here because drawable and indicesFit divide by it.
        if (own == nullptr || own->device() != this || stride == 0 || stride > MaxStreamStride)
            return D3DERR_INVALIDCALL;
    }
    state_.streamBuffer = own;
    // With no buffer the stride becomes 0, which does no harm since drawable refuses a missing
    // buffer before it divides.
    state_.streamStride = own != nullptr ? stride : 0;
    return S_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    GlIndexBuffer* own = nullptr;
    if (buffer != nullptr) {
        own = dynamic_cast<GlIndexBuffer*>(buffer);
        if (own == nullptr || own->device() != this) return D3DERR_INVALIDCALL;
    }
    state_.indexBuffer = own;
    state_.baseVertexIndex = baseVertexIndex;
    return S_OK;
}

// The value is a vertex format code. Formats that cannot be drawn are refused here, so a non-zero
// stored value has passed this check; 0 after a reset means none is set.
HRESULT GlDevice::SetVertexShader(DWORD fvf) {
    if (!vertexFormatDrawable(fvf)) return D3DERR_INVALIDCALL;
    if (state_.vertexShader != fvf) {
        state_.vertexShader = fvf;
        // Whether the vertex carries colours decides the material's colour sources.
        pipeline_.touch(GlPipelineState::DirtyLighting);
    }
    return S_OK;
}

namespace {

// Vertices a primitive count takes; 0 for an unknown type or a count that overflows.
UINT vertexCountOf(D3DPRIMITIVETYPE type, UINT primitives) {
    // The count is worked out in 64 bits so that it cannot wrap. A line list of 0x80000000
    // primitives needs 0x100000000 vertices, which would be 0 in 32 bits; here it is seen to
    // exceed the limit.
    const uint64_t n = primitives;
    uint64_t count = 0;
    switch (type) {
        case D3DPT_POINTLIST:
            count = n;
            break;
        case D3DPT_LINELIST:
            count = n * 2;
            break;
        case D3DPT_LINESTRIP:
            count = n + 1;
            break;
        case D3DPT_TRIANGLELIST:
            count = n * 3;
            break;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            count = n + 2;
            break;
        default:
            return 0;
    }
    return count > 0x7FFFFFFFu ? 0 : static_cast<UINT>(count);
}

GLenum primitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
        case D3DPT_TRIANGLELIST:
        // Draws do not reach this with an unknown type, because vertexCountOf gives 0 for it and
        // drawable refuses an empty draw.
        default:
            return GL_TRIANGLES;
    }
}

}  // namespace

// Checks what both kinds of draw need. A count of 0 is refused, which also covers the unknown
// types and overflows reported by vertexCountOf.
bool GlDevice::drawable(bool indexed, UINT startVertex, UINT count) const {
    if (!inScene_ || state_.streamBuffer == nullptr || state_.vertexShader == 0 || count == 0) return false;
    if (indexed && state_.indexBuffer == nullptr) return false;
    const UINT vertexSize = fvfVertexSize(state_.vertexShader);
    const UINT length = state_.streamBuffer->length();
    // Besides refusing vertices that would overlap, this keeps the subtraction below from going
    // under zero.
    if (state_.streamStride < vertexSize || length < vertexSize) return false;
    // Vertices whose every byte lies inside the buffer.
    const uint64_t vertices = (static_cast<uint64_t>(length) - vertexSize) / state_.streamStride + 1;
    // For an indexed draw the reach depends on the indices, so indicesFit judges it.
    if (indexed) return true;
    // With a length of 100, a vertex size of 24 and a stride of 32 there are (100 - 24) / 32 + 1 =
    // 3 whole vertices, the last ending at byte 88. Starting at 1, two vertices fit and three do
    // not. The sum is made in 64 bits so a huge start cannot wrap.
    return static_cast<uint64_t>(startVertex) + count <= vertices;
}

// Call it only after drawable(true, ...) has succeeded: it uses the index buffer unchecked and
// relies on a valid stride and buffer length.
bool GlDevice::indicesFit(UINT startIndex, UINT count) const {
    const GlIndexBuffer& indices = *state_.indexBuffer;
    if (static_cast<uint64_t>(startIndex) + count > indices.indexCount()) return false;
    const UINT vertexSize = fvfVertexSize(state_.vertexShader);
    const uint64_t vertices =
        (static_cast<uint64_t>(state_.streamBuffer->length()) - vertexSize) / state_.streamStride + 1;
    const uint64_t base = state_.baseVertexIndex;
    // Quick test against the largest index in the whole buffer. With base 100, largest index 50
    // and 151 vertices, 150 fits and no scan of this draw is needed. With 140 vertices it fails,
    // yet a draw whose own highest index is 30 still passes below.
    if (base + indices.maxIndex() < vertices) return true;
    // The whole buffer reaches further (it may serve several vertex buffers): look at the
    // indices of this draw alone.
    DWORD lowest = 0, highest = 0;
    indices.indexRange(startIndex, count, &lowest, &highest);
    return base + highest < vertices;
}

// True means the draw can be skipped. It reads vertex bytes directly, so the range must already
// have passed drawable or indicesFit.
bool GlDevice::outsideView(D3DPRIMITIVETYPE type, UINT firstVertex, UINT vertexCount) const {
    // Points and lines may be drawn wider than their vertices; only triangles are judged.
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN) return false;
    // Positions in other layouts, such as ones already in screen space, cannot be judged with the
    // three matrices, so they are drawn without this test.
    if ((state_.vertexShader & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || vertexCount == 0) return false;
    const PositionBox box = boxOfPositions(state_.streamBuffer->bytes(), state_.streamStride, firstVertex, vertexCount);
    Mat44 worldView;
    Mat44 worldViewProjection;
    // Direct3D multiplies row vectors from the left, so the order is world, then view, then
    // projection.
    D3DXMatrixMultiply(&worldView, &state_.fixed.transform(D3DTS_WORLD), &state_.fixed.transform(D3DTS_VIEW));
    D3DXMatrixMultiply(&worldViewProjection, &worldView, &state_.fixed.transform(D3DTS_PROJECTION));
    return outsideViewVolume(box, worldViewProjection);
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    const UINT count = vertexCountOf(type, primitiveCount);
    if (!drawable(false, startVertex, count)) return D3DERR_INVALIDCALL;
    if (!current() || framebuffer_ == 0) return D3DERR_INVALIDCALL;
    // A draw wholly out of view counts as done. Returning before prepare saves the pipeline work,
    // and the parts marked dirty wait for the next visible draw.
    if (outsideView(type, startVertex, count)) return S_OK;
    if (!pipelineReady_ || !pipeline_.prepare(state_, false)) return D3DERR_NOTAVAILABLE;
    glDrawArrays(primitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    return S_OK;
}

// The two unnamed arguments are the caller's own statement of the vertex range. They are ignored,
// and the range is taken from the indices.
HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT startIndex, UINT primitiveCount) {
    const UINT count = vertexCountOf(type, primitiveCount);
    // The order matters: indicesFit relies on what drawable has checked.
    if (!drawable(true, 0, count) || !indicesFit(startIndex, count)) return D3DERR_INVALIDCALL;
    if (!current() || framebuffer_ == 0) return D3DERR_INVALIDCALL;
    DWORD lowest = 0, highest = 0;
    state_.indexBuffer->indexRange(startIndex, count, &lowest, &highest);
    // With base 100 and indices from 4 to 9, the box covers 6 vertices from 104 on. Vertices in
    // the range that no index uses can only enlarge the box, so the test errs towards drawing.
    if (outsideView(type, state_.baseVertexIndex + lowest, highest - lowest + 1)) return S_OK;
    if (!pipelineReady_ || !pipeline_.prepare(state_, true)) return D3DERR_NOTAVAILABLE;
    const GlIndexBuffer& indices = *state_.indexBuffer;
    // With an index buffer bound, GL takes this argument as a byte offset into it: start index 6
    // with two-byte indices gives 12.
    const size_t offset = static_cast<size_t>(startIndex) * indices.indexSize();
    const GLenum indexType = indices.format() == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
#if defined(ZARNITH_GLES)
    // The vertex pointers already start at the base vertex.
    glDrawElements(primitiveMode(type), static_cast<GLsizei>(count), indexType, reinterpret_cast<const void*>(offset));
#else
    // This form adds the base vertex to each index as it is fetched, so the indices themselves
    // need no change.
    glDrawElementsBaseVertex(primitiveMode(type), static_cast<GLsizei>(count), indexType,
                             reinterpret_cast<const void*>(offset), static_cast<GLint>(state_.baseVertexIndex));
#endif
    return S_OK;
}

}  // namespace zarnith
