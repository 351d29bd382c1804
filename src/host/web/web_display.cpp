/*
 * Answers the game's questions about the adapter and makes its device. The device questions pass
 * through available, which asks for the WebGL context on first use and remembers the outcome and
 * the texture limit. CreateDevice passes the same gate, checks its window and flags, and hands a
 * new window port to GlDevice. The mode questions need no context: they build their list from the
 * screen's size at each call.
 */
#include "host/web/web_display.h"

#include "host/gl/gl_api.h"
#include "host/gl/gl_device.h"
#include "host/run_log.h"
#include "host/web/web_gl_window_port.h"
#include "host/web/web_window_system.h"

#include <memory>
#include <new>
#include <utility>

namespace zarnith {

namespace {

// The usual game resolutions, offered where the screen holds them.
constexpr UINT GameResolutions[][2] = {
    {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},
    {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
    {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160},
};
// One place more than the table's 17, for the screen's own size when the table lacks it.
constexpr UINT MaxModes = sizeof(GameResolutions) / sizeof(GameResolutions[0]) + 1;

// glGetString may return null, which the log's %s must not be given.
const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

bool isDisplayFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8; }

bool isDepthStencilFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8;
}

}  // namespace

// A wrong adapter or an unknown type is an invalid call, while the reference device is a valid
// question with the answer no. Both are settled before the browser is asked for a context.
HRESULT WebDisplay::available(UINT adapter, D3DDEVTYPE type) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type == D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    if (type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    if (!probed_) {
        // Set before the attempt, so that a failure is remembered too and the warning is logged
        // once.
        probed_ = true;
        // Making the context also makes it current, which the glGet calls below depend on.
        webGl_ = windows_.glContext() > 0;
        if (webGl_) {
            GLint maxTexture = 0, maxCube = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
            glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &maxCube);
            // One limit has to serve flat and cube textures alike, so the smaller is kept: 8192
            // and 4096 give 4096.
            if (maxCube < maxTexture) maxTexture = maxCube;
            maxTextureSize_ = maxTexture > 0 ? static_cast<DWORD>(maxTexture) : 0;
            logInfo("WebGL: %s, version %s, from %s", glText(GL_RENDERER), glText(GL_VERSION), glText(GL_VENDOR));
        } else {
            logWarning("needs WebGL 2; this browser offers none");
        }
    }
    return webGl_ ? S_OK : D3DERR_NOTAVAILABLE;
}

UINT WebDisplay::modes(D3DDISPLAYMODE* out, UINT capacity) {
    D3DDISPLAYMODE screen;
    // Without a screen size the list is empty, which makes the mode count 0.
    if (!WebGlWindowPort::screenMode(screen)) return 0;
    UINT count = 0;
    for (const auto& size : GameResolutions) {
        // Both sides have to fit: a 1920x1080 screen leaves out 1600x1200 for its height.
        if (size[0] > screen.Width || size[1] > screen.Height || count >= capacity) continue;
        out[count++] = D3DDISPLAYMODE{size[0], size[1], 0, screen.Format};
    }
    // A screen of 1512x982 holds nine of the table's sizes but is not among them, so it is added
    // as the tenth. One of 1920x1080 is found in the table and not listed twice.
    bool listed = false;
    for (UINT i = 0; i < count; ++i)
        listed = listed || (out[i].Width == screen.Width && out[i].Height == screen.Height);
    if (!listed && count < capacity) out[count++] = screen;
    return count;
}

HRESULT WebDisplay::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (mode == nullptr || adapter != 0) return D3DERR_INVALIDCALL;
    return WebGlWindowPort::screenMode(*mode) ? S_OK : D3DERR_NOTAVAILABLE;
}

UINT WebDisplay::GetAdapterModeCount(UINT adapter) {
    if (adapter != 0) return 0;
    D3DDISPLAYMODE found[MaxModes];
    return modes(found, MaxModes);
}

HRESULT WebDisplay::EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) {
    if (mode == nullptr || adapter != 0) return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE found[MaxModes];
    // An index past the end is refused, which is how a caller that counts upwards finds the end of
    // the list.
    if (index >= modes(found, MaxModes)) return D3DERR_INVALIDCALL;
    *mode = found[index];
    return S_OK;
}

HRESULT WebDisplay::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                    BOOL) {
    // The windowed flag is left unnamed because the answer is the same for a window and for full
    // screen.
    const HRESULT hr = available(adapter, type);
    if (FAILED(hr)) return hr;
    if (!isDisplayFormat(displayFormat)) return D3DERR_NOTAVAILABLE;
    return backBufferFormat == D3DFMT_X8R8G8B8 || backBufferFormat == D3DFMT_A8R8G8B8 ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT WebDisplay::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    const HRESULT hr = available(adapter, type);
    if (FAILED(hr)) return hr;
    // Surfaces alone are answered for; a texture or any other resource type is reported as not
    // available.
    if (!isDisplayFormat(adapterFormat) || resourceType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
    // Depth is looked at first, so a request for both usages at once is turned down here and does
    // not reach the render target test.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)
        return (usage & D3DUSAGE_RENDERTARGET) == 0 && isDepthStencilFormat(checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_RENDERTARGET) != 0)
        return checkFormat == D3DFMT_X8R8G8B8 || checkFormat == D3DFMT_A8R8G8B8 ? S_OK : D3DERR_NOTAVAILABLE;
    // A plain surface with neither usage ends here, whatever its format.
    return D3DERR_NOTAVAILABLE;
}

HRESULT WebDisplay::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    const HRESULT hr = available(adapter, type);
    if (FAILED(hr)) return hr;
    if (!isDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    const bool target = renderTargetFormat == D3DFMT_X8R8G8B8 || renderTargetFormat == D3DFMT_A8R8G8B8;
    // Either colour format goes with any of the depth formats, so no pairs need comparing.
    return target && isDepthStencilFormat(depthStencilFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT WebDisplay::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    if (caps == nullptr) return D3DERR_INVALIDCALL;
    // This has to come before the caps are built, since it fills in the texture limit they are
    // given.
    const HRESULT hr = available(adapter, type);
    if (FAILED(hr)) return hr;
    *caps = GlDevice::halCaps(adapter, maxTextureSize_);
    return S_OK;
}

HRESULT WebDisplay::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *device = nullptr;
    // The result is already null here, so the refusals below leave the caller no stale pointer.
    if (params == nullptr) return D3DERR_INVALIDCALL;
    const HRESULT hr = available(adapter, type);
    if (FAILED(hr)) return hr;
    if (!GlDevice::validBehavior(behaviorFlags)) return D3DERR_INVALIDCALL;
    // The window named for presenting wins, and the focus window stands in when there is none.
    const HWND window = params->hDeviceWindow != nullptr ? params->hDeviceWindow : focusWindow;
    if (!windows_.isWindow(window)) return D3DERR_INVALIDCALL;
    // The port keeps a reference to the window system, which must therefore outlive the device
    // that takes the port over.
    std::unique_ptr<WebGlWindowPort> port(new (std::nothrow) WebGlWindowPort(windows_));
    if (port == nullptr) return E_OUTOFMEMORY;
    return GlDevice::create(std::move(port), adapter, window, behaviorFlags, params, 0, device);
}

}  // namespace zarnith
