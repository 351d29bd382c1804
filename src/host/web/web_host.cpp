/*
 * Builds the browser's display and input objects on the host's one window system. Both keep
 * references to it, so the host has to outlive them.
 */
#include "host/web/web_host.h"

#include "host/pad_bindings.h"
#include "host/run_log.h"
#include "host/sdl/sdl_input.h"
#include "host/web/web_display.h"
#include "host/web/web_input_source.h"

#include <memory>
#include <new>
#include <utility>

namespace zarnith {

WebHost::WebHost(std::string settingsPath) : settings_(std::move(settingsPath)) {
    logInfo("settings file: %s (kept in the browser)", settings_.path().c_str());
}

// Gives null when memory runs out.
IDirect3D8* WebHost::createDirect3D() { return new (std::nothrow) WebDisplay(windows_); }

HRESULT WebHost::createInput(IDirectInput8** input) {
    if (input == nullptr) return E_INVALIDARG;
    PadBindings pad;
    KeyBindings keys;
    // Read anew for each input object, before the bindings are passed on.
    loadInputBindings(&pad, &keys);
    *input = new (std::nothrow) SdlInput(std::make_shared<WebInputSource>(windows_), pad, keys);
    return *input != nullptr ? S_OK : DIERR_NOTINITIALIZED;
}

}  // namespace zarnith
