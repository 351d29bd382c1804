/*
 * Presents SDL's displays as Direct3D 8 adapters: it lists their modes, answers which formats and
 * device types work, and creates the devices. A HAL device draws with OpenGL, whose presence is
 * found once by a hidden test window; a REF device is a recording device that draws nothing and
 * exists only when offered. Queries check the adapter first and then the device type, and that
 * second step runs the OpenGL probe for HAL, so the results of the probe are in place before caps
 * are reported or a device is made.
 */
#include "host/sdl/sdl_display.h"

#include "host/gl/gl_context.h"
#include "host/gl/gl_device.h"
#include "host/leak_check.h"
#include "host/recording/recording_device.h"
#include "host/run_log.h"
#include "host/sdl/sdl_gl_window_port.h"
#include "host/sdl/sdl_window_system.h"

#include <epoxy/gl.h>

#include <SDL.h>

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace zarnith {

namespace {

// glGetString gives null on an error, for instance without a current context. The empty string can
// be printed, and the short forms below turn it into their fallback words.
const char* glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

bool isDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

}  // namespace

SdlDisplay::SdlDisplay(SdlWindowSystem& windows, int swapInterval, bool offerNullReference)
    : windows_(windows), swapInterval_(swapInterval), offerNullReference_(offerNullReference) {}

std::string SdlDisplay::shortVersion(const char* glVersion) {
    if (glVersion == nullptr || glVersion[0] == '\0') return "an unknown version";
    std::string version = glVersion;
    // OpenGL ES drivers put their name first.
    std::string kind;
    const std::string es = "OpenGL ES ";
    if (version.rfind(es, 0) == 0) {
        kind = "ES ";
        version = version.substr(es.size());
    }
    const size_t end = version.find(' ');
    return kind + (end == std::string::npos ? version : version.substr(0, end));
}

// Drops the details in brackets, so "Renderer 5 (rev 2)" becomes "Renderer 5". A name that starts
// with the bracket is kept whole, as cutting it would leave nothing.
std::string SdlDisplay::shortRenderer(const char* glRenderer) {
    if (glRenderer == nullptr || glRenderer[0] == '\0') return "unknown renderer";
    const std::string renderer = glRenderer;
    const size_t end = renderer.find(" (");
    return end == std::string::npos || end == 0 ? renderer : renderer.substr(0, end);
}

D3DFORMAT SdlDisplay::formatFromSdl(uint32_t sdlFormat) {
    // FOURCC codes do not carry SDL's bit-depth field, and indexed pixels need a palette, so
    // neither can be judged by the depth below.
    if (SDL_ISPIXELFORMAT_FOURCC(sdlFormat) || SDL_ISPIXELFORMAT_INDEXED(sdlFormat)) return D3DFMT_UNKNOWN;
    // Only the depth counts, not the channel order. SDL reports 24 bits for a 32-bit pixel whose
    // top byte is unused, so 24 and 32 lead to the same format.
    switch (SDL_BITSPERPIXEL(sdlFormat)) {
        case 24:
        case 32:
            return D3DFMT_X8R8G8B8;
        case 16:
            return D3DFMT_R5G6B5;
        case 15:
            return D3DFMT_X1R5G5B5;
        default:
            return D3DFMT_UNKNOWN;
    }
}

uint32_t SdlDisplay::sdlFormatOf(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_X8R8G8B8:
            return SDL_PIXELFORMAT_RGB888;
        case D3DFMT_R5G6B5:
            return SDL_PIXELFORMAT_RGB565;
        case D3DFMT_X1R5G5B5:
            return SDL_PIXELFORMAT_RGB555;
        // 0 is SDL's unknown pixel format.
        default:
            return 0;
    }
}

// A display mode has no alpha, but the back buffer may add it where the colour bits stay the same.
// R5G6B5 has no spare bit, so it pairs only with itself.
bool SdlDisplay::isBackBufferFormatFor(D3DFORMAT display, D3DFORMAT backBuffer) {
    if (!isDisplayFormat(display)) return false;
    if (backBuffer == display) return true;
    return (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8) ||
           (display == D3DFMT_X1R5G5B5 && backBuffer == D3DFMT_A1R5G5B5);
}

bool SdlDisplay::isDepthStencilFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8;
}

void SdlDisplay::probe() {
    if (probed_) return;
    // Set before the work, so a failed probe is not repeated and its warning appears once.
    probed_ = true;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // SDL chooses a window's pixel format when it creates the window, so the attributes have to be
    // set by then.
    GlContext::prepareWindowAttributes();
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) return;
    {
        // The inner scope destroys this context before reportMissingOpenGl makes its own on the
        // same window, and before the window itself goes.
        GlContext context(window);
        if (context.valid()) {
            pinLoadedLibrariesForLeakCheck();
            GLint maxTexture = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
            // The size is kept for GetDeviceCaps, which has no context of its own to ask.
            maxTextureSize_ = maxTexture > 0 ? static_cast<DWORD>(maxTexture) : 0;
            openGl_ = true;
            logInfo("OpenGL: %s, version %s, from %s", glString(GL_RENDERER), glString(GL_VERSION), glString(GL_VENDOR));
        }
    }
    if (!openGl_) reportMissingOpenGl(window);
    SDL_DestroyWindow(window);
}

void SdlDisplay::reportMissingOpenGl(SDL_Window* window) {
    // What the driver offers when asked for no particular version.
    SDL_GL_ResetAttributes();
    // SDL makes the new context current, which the glGetString calls below depend on.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        logWarning("needs OpenGL 3.3 core; this driver offers no OpenGL context (SDL: %s)", SDL_GetError());
        return;
    }
    // Sanitizer builds: the driver's modules stay loaded after this context goes, so a leak
    // of theirs is named (and suppressed) rather than reported from an unknown module.
    pinLoadedLibrariesForLeakCheck();
    const std::string version = shortVersion(glString(GL_VERSION));
    const std::string renderer = shortRenderer(glString(GL_RENDERER));
    logWarning("needs OpenGL 3.3 core; this driver offers %s (%s)", version.c_str(), renderer.c_str());
    logInfo("OpenGL offered: %s, version %s", glString(GL_RENDERER), glString(GL_VERSION));
    // Unbound first, so that the context is not current when it is deleted.
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
}

// The window must be one of the window system's and created for OpenGL. An unknown window is an
// invalid call, while a window without OpenGL support is reported as not available.
HRESULT SdlDisplay::createOpenGlDevice(UINT adapter, HWND window, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                       IDirect3DDevice8** device) {
    if (!GlDevice::validBehavior(behaviorFlags)) return D3DERR_INVALIDCALL;
    SDL_Window* native = SdlWindowSystem::sdlWindow(window);
    if (native == nullptr) return D3DERR_INVALIDCALL;
    if ((SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL) == 0) return D3DERR_NOTAVAILABLE;
    std::unique_ptr<SdlGlWindowPort> port(new (std::nothrow)
                                              SdlGlWindowPort(windows_, static_cast<int>(adapter), window, native));
    // A null port means the allocation failed, as new was told not to throw; the message below
    // must then not ask the port for its error.
    if (port == nullptr || !port->valid()) {
        logWarning("no OpenGL 3.3 core context on the window (%s)", port != nullptr ? port->error() : "out of memory");
        return D3DERR_NOTAVAILABLE;
    }
    // The port's ownership passes to the device here.
    return GlDevice::create(std::move(port), adapter, window, behaviorFlags, params, swapInterval_, device);
}

bool SdlDisplay::openGlAvailable() {
    probe();
    return openGl_;
}

bool SdlDisplay::validAdapter(UINT adapter) { return adapter < GetAdapterCount(); }

// REF is answered without probing OpenGL, so it works on a machine that has none. Types other than
// HAL and REF are an invalid call rather than merely unavailable.
HRESULT SdlDisplay::deviceTypeAvailable(D3DDEVTYPE type) {
    if (type == D3DDEVTYPE_REF) return offerNullReference_ ? S_OK : D3DERR_NOTAVAILABLE;
    if (type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    return openGlAvailable() ? S_OK : D3DERR_NOTAVAILABLE;
}

bool SdlDisplay::adapterHasFormat(UINT adapter, D3DFORMAT format) {
    const UINT count = GetAdapterModeCount(adapter);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode;
        // EnumAdapterModes builds the mode list anew on each call, so an index can fail if the
        // displays change during the loop; such a mode is passed over.
        if (SUCCEEDED(EnumAdapterModes(adapter, i, &mode)) && mode.Format == format) return true;
    }
    return false;
}

UINT SdlDisplay::GetAdapterCount() {
    // Without SDL's video system there are no adapters, which makes validAdapter refuse every
    // index.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
    const int count = SDL_GetNumVideoDisplays();
    return count > 0 ? static_cast<UINT>(count) : 0;
}

HRESULT SdlDisplay::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (mode == nullptr || !validAdapter(adapter)) return D3DERR_INVALIDCALL;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &desktop) != 0) return D3DERR_NOTAVAILABLE;
    mode->Width = static_cast<UINT>(desktop.w);
    mode->Height = static_cast<UINT>(desktop.h);
    mode->RefreshRate = desktop.refresh_rate > 0 ? static_cast<UINT>(desktop.refresh_rate) : 0;
    // A desktop format the game cannot use still returns S_OK with D3DFMT_UNKNOWN, so callers that
    // need a usable format must check it, as modesOf does.
    mode->Format = formatFromSdl(desktop.format);
    return S_OK;
}

// The usual game resolutions: full screen shows the back buffer scaled on the desktop's mode,
// so each of them that fits the desktop is a mode the game can run at on any monitor, also one
// whose driver lists its native mode alone.
constexpr int GameResolutions[][2] = {
    {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},
    {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
    {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160},
};

// Lists SDL's own modes first, then the game resolutions that fit the desktop and are not listed
// yet. On a 1366x768 desktop with no other modes from SDL, this adds 640x480, 800x600, 1024x768
// and 1280x720; 1152x864 and 1280x800 are too high.
std::vector<D3DDISPLAYMODE> SdlDisplay::modesOf(UINT adapter) {
    std::vector<D3DDISPLAYMODE> modes;
    if (!validAdapter(adapter)) return modes;
    // SDL's modes in formats the game can run, in SDL's order.
    const int count = SDL_GetNumDisplayModes(static_cast<int>(adapter));
    // SDL returns a negative count on failure, which skips the loop and leaves only the added
    // resolutions.
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode found{};
        if (SDL_GetDisplayMode(static_cast<int>(adapter), i, &found) != 0) continue;
        const D3DFORMAT format = formatFromSdl(found.format);
        if (format == D3DFMT_UNKNOWN) continue;
        modes.push_back(D3DDISPLAYMODE{static_cast<UINT>(found.w), static_cast<UINT>(found.h),
                                       found.refresh_rate > 0 ? static_cast<UINT>(found.refresh_rate) : 0, format});
    }
    D3DDISPLAYMODE desktop;
    // Added modes borrow the desktop's format and refresh rate, so without a usable desktop mode
    // SDL's list stands alone.
    if (FAILED(GetAdapterDisplayMode(adapter, &desktop)) || desktop.Format == D3DFMT_UNKNOWN) return modes;
    for (const auto& size : GameResolutions) {
        const UINT width = static_cast<UINT>(size[0]);
        const UINT height = static_cast<UINT>(size[1]);
        if (width > desktop.Width || height > desktop.Height) continue;
        // The refresh rate is left out of the comparison: a size listed at any rate is not added
        // again. A size found only in another format is added in the desktop's.
        bool listed = false;
        for (const D3DDISPLAYMODE& mode : modes)
            listed = listed || (mode.Width == width && mode.Height == height && mode.Format == desktop.Format);
        if (!listed) modes.push_back(D3DDISPLAYMODE{width, height, desktop.RefreshRate, desktop.Format});
    }
    return modes;
}

UINT SdlDisplay::GetAdapterModeCount(UINT adapter) { return static_cast<UINT>(modesOf(adapter).size()); }

HRESULT SdlDisplay::EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) {
    if (mode == nullptr || !validAdapter(adapter)) return D3DERR_INVALIDCALL;
    // The list is not cached, so an index is only meaningful while the displays stay as they were
    // when the caller counted the modes.
    const std::vector<D3DDISPLAYMODE> modes = modesOf(adapter);
    if (index >= modes.size()) return D3DERR_INVALIDCALL;
    *mode = modes[index];
    return S_OK;
}

HRESULT SdlDisplay::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) {
    if (!validAdapter(adapter)) return D3DERR_INVALIDCALL;
    const HRESULT available = deviceTypeAvailable(type);
    if (FAILED(available)) return available;
    if (!isBackBufferFormatFor(displayFormat, backBufferFormat)) return D3DERR_NOTAVAILABLE;
    // A window shares the desktop and must match the format it shows now. Full screen needs only
    // some mode of the adapter in that format.
    if (windowed != FALSE) {
        D3DDISPLAYMODE desktop;
        if (FAILED(GetAdapterDisplayMode(adapter, &desktop)) || desktop.Format != displayFormat)
            return D3DERR_NOTAVAILABLE;
        return S_OK;
    }
    return adapterHasFormat(adapter, displayFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT SdlDisplay::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    if (!validAdapter(adapter)) return D3DERR_INVALIDCALL;
    const HRESULT available = deviceTypeAvailable(type);
    if (FAILED(available)) return available;
    if (!isDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    // Only render targets and depth surfaces are answered for; textures and other resource types
    // are reported as not available.
    if (resourceType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
    // A depth format cannot be a render target too, so asking for both usages at once is refused.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)
        return (usage & D3DUSAGE_RENDERTARGET) == 0 && isDepthStencilFormat(checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_RENDERTARGET) != 0)
        return isDisplayFormat(checkFormat) || checkFormat == D3DFMT_A8R8G8B8 ? S_OK : D3DERR_NOTAVAILABLE;
    // A surface with neither usage ends here and is refused whatever its format.
    return D3DERR_NOTAVAILABLE;
}

HRESULT SdlDisplay::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    if (!validAdapter(adapter)) return D3DERR_INVALIDCALL;
    const HRESULT available = deviceTypeAvailable(type);
    if (FAILED(available)) return available;
    if (!isDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    const bool target = isDisplayFormat(renderTargetFormat) || renderTargetFormat == D3DFMT_A8R8G8B8 ||
                        renderTargetFormat == D3DFMT_A1R5G5B5;
    // The depth buffer is a separate attachment of its own precision, so any pairing works.
    return target && isDepthStencilFormat(depthStencilFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT SdlDisplay::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    if (caps == nullptr || !validAdapter(adapter)) return D3DERR_INVALIDCALL;
    // For HAL this also runs the probe, which fills maxTextureSize_; the caps below must be built
    // after it.
    const HRESULT available = deviceTypeAvailable(type);
    if (FAILED(available)) return available;
    *caps = type == D3DDEVTYPE_HAL ? GlDevice::halCaps(adapter, maxTextureSize_)
                                   : RecordingDevice::nullReferenceCaps(adapter);
    return S_OK;
}

// Clears the caller's pointer before the other checks, so a refusal after that leaves null in it.
// HAL goes to the OpenGL path, and REF gets a recording device set up with this adapter's real
// desktop and full-screen modes.
HRESULT SdlDisplay::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (params == nullptr || !validAdapter(adapter)) return D3DERR_INVALIDCALL;
    const HRESULT available = deviceTypeAvailable(type);
    if (FAILED(available)) return available;
    // The window named in the parameters wins over the focus window, which serves only when none
    // is given.
    const HWND window = params->hDeviceWindow != nullptr ? params->hDeviceWindow : focusWindow;
    if (type == D3DDEVTYPE_HAL) return createOpenGlDevice(adapter, window, behaviorFlags, params, device);

    RecordingDeviceSetup setup;
    setup.deviceType = D3DDEVTYPE_REF;
    setup.adapter = adapter;
    setup.caps = RecordingDevice::nullReferenceCaps(adapter);
    if (FAILED(GetAdapterDisplayMode(adapter, &setup.desktopMode))) return D3DERR_NOTAVAILABLE;
    const UINT modes = GetAdapterModeCount(adapter);
    // Copies the modes into the setup, so the device has its own list to check full-screen
    // requests against.
    setup.fullscreenModes.reserve(modes);
    for (UINT i = 0; i < modes; ++i) {
        D3DDISPLAYMODE mode;
        if (SUCCEEDED(EnumAdapterModes(adapter, i, &mode))) setup.fullscreenModes.push_back(mode);
    }
    // The device keeps the display that made it alive.
    setup.parent = this;
    RecordingDevice* recording = nullptr;
    const HRESULT hr = RecordingDevice::create(setup, params, &recording);
    if (FAILED(hr)) return hr;
    // The null device draws nothing, so what it would log is of no use to anyone here.
    recording->setLogMode(RecordingDevice::LogMode::Off);
    *device = recording;
    return S_OK;
}

}  // namespace zarnith
