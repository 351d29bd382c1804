// The services a host provides to the game: the display system, input, sound, music, the
// window system and the settings store. main.cpp installs the desktop host, the simulator
// and the tests the headless one; game code reaches them only through the platform calls.
#pragma once

#include "platform/asset_reader.h"
#include "platform/graphics_device.h"
#include "platform/input_device.h"
#include "platform/music.h"
#include "platform/registry.h"
#include "platform/sound_device.h"
#include "platform/windowing.h"

namespace zarnith {

class Host {
public:
    virtual ~Host() = default;

    virtual IDirect3D8* createDirect3D() = 0;
    virtual HRESULT createInput(IDirectInput8** input) = 0;
    virtual HRESULT createSound(IDirectSound8** sound) = 0;
    // A music loader or performance; E_NOINTERFACE (or another failure) when the host has none.
    virtual HRESULT createMusicObject(const GUID& classId, void** object) = 0;
    virtual WindowSystem& windows() = 0;
    virtual SettingsStore& settings() = 0;
    // The readers behind the mesh, texture and cube-texture loaders; null when the host
    // reads no files (the loaders then report D3DERR_NOTAVAILABLE).
    virtual AssetReader* assetReader() { return nullptr; }

    // Told by the loaders which file a resource was made from, and by a mesh copy which
    // resource each of its buffers copies, so that a host can name resources in what it
    // reports about drawing. Hosts that report nothing ignore both.
    virtual void resourceLoaded(IDirect3DResource8* /*resource*/, const char* /*fileName*/) {}
    virtual void resourceCopied(IDirect3DResource8* /*copy*/, IDirect3DResource8* /*original*/) {}
    // Shakes the game controller in use, if it can, at strength 0..1 for a while; hosts
    // without pads ignore it.
    virtual void rumblePad(float /*strength*/, DWORD /*milliseconds*/) {}
    // A data file the game asked for is missing, or is there but cannot be used (reason
    // completes "<file name>: "). Hosts name each file once per run; by default nothing.
    virtual void dataFileMissing(const char* /*fileName*/) {}
    virtual void dataFileRefused(const char* /*fileName*/, const char* /*reason*/) {}
};

void installHost(Host* host);
// The installed host; every platform call fails cleanly while there is none.
Host* currentHost();
// The installed host's rumblePad; nothing without a host.
void rumbleGamepad(float strength, DWORD milliseconds);

}  // namespace zarnith
