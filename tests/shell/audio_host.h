// A host with the headless audio on its own frame clock, for the shell's sound tests.
#pragma once

#include "host/headless/headless_audio.h"
#include "host/headless/headless_window_system.h"
#include "host/settings/registry_store.h"
#include "platform/host.h"

namespace zarnith::test {

class AudioHost : public Host {
public:
    // Construction installs the host at once, so it must exist before the code under test asks for
    // the current host.
    AudioHost() { installHost(this); }
    ~AudioHost() override {
        // Clears the slot only while this host still holds it, so a host installed later stays in
        // place.
        if (currentHost() == this) installHost(nullptr);
    }

    IDirect3D8* createDirect3D() override { return nullptr; }
    HRESULT createInput(IDirectInput8** input) override {
        *input = nullptr;
        return DIERR_NOTINITIALIZED;
    }
    HRESULT createSound(IDirectSound8** sound) override { return audio.createSound(sound); }
    HRESULT createMusicObject(const GUID& classId, void** object) override {
        return audio.createMusicObject(classId, object);
    }
    WindowSystem& windows() override { return clock; }
    SettingsStore& settings() override { return store; }

    HeadlessWindowSystem clock;
    // Built from clock, so it must stay declared after it. Members are destroyed in reverse order,
    // which keeps clock alive longer.
    HeadlessAudio audio{clock};
    RegistryStore store;
};

}  // namespace zarnith::test
