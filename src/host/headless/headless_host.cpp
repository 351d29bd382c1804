/*
 * Hands the game a display, input, sound and windows that need no desktop, and keeps hold of the
 * state behind them. What the game creates here shares that state, so a test can set or read it
 * through the host's own accessors. Call install before the game makes its platform calls: it
 * resets the shared window state first and then makes this host the current one.
 */
#include "host/headless/headless_host.h"

#include "host/pad_bindings.h"

#include "host/recording/resource_link.h"

namespace zarnith {

HeadlessHost::HeadlessHost(std::string settingsPath)
    : display_(new HeadlessDisplay()), input_(std::make_shared<InputState>()), settings_(std::move(settingsPath)) {}

HeadlessHost::~HeadlessHost() {
    // Goes first, so that platform calls no longer find this host while its members are torn down.
    uninstall();
    // Devices still alive hold their own reference to the display.
    display_->Release();
}

IDirect3D8* HeadlessHost::createDirect3D() {
    display_->AddRef();
    return display_;
}

HRESULT HeadlessHost::createInput(IDirectInput8** input) {
    if (input == nullptr) return E_INVALIDARG;
    PadBindings pad;
    KeyBindings keys;
    // Bindings are loaded again at each call. The mapper is shared, so input devices made earlier
    // change over as well.
    loadInputBindings(&pad, &keys);
    input_->padMapper.setBindings(pad, keys);
    *input = new HeadlessInput(input_);
    return S_OK;
}

HRESULT HeadlessHost::createSound(IDirectSound8** sound) { return audio_.createSound(sound); }

HRESULT HeadlessHost::createMusicObject(const GUID& classId, void** object) {
    return audio_.createMusicObject(classId, object);
}

void HeadlessHost::resourceLoaded(IDirect3DResource8* resource, const char* fileName) {
    ResourceLink* link = ResourceLink::of(resource);
    if (link != nullptr && fileName != nullptr) link->setOrigin(fileName);
}

void HeadlessHost::resourceCopied(IDirect3DResource8* copy, IDirect3DResource8* original) {
    ResourceLink* target = ResourceLink::of(copy);
    const ResourceLink* source = ResourceLink::of(original);
    if (target != nullptr && source != nullptr) target->setOrigin(source->description().origin);
}

void HeadlessHost::setFocus(bool focused) {
    input_->focusLost = !focused;
    // The flag above acts at once, but the message waits in the queue until the game fetches it.
    if (windows_.lastWindow() != nullptr) windows_.post(windows_.lastWindow(), WM_ACTIVATEAPP, focused ? TRUE : FALSE);
}

void HeadlessHost::install() {
    resetWindowing();
    installHost(this);
}

void HeadlessHost::uninstall() {
    // Leaves a host alone that was installed after this one.
    if (currentHost() == this) installHost(nullptr);
}

}  // namespace zarnith
