/*
 * Connects the platform's free functions to the one Host object set through installHost. The
 * creation functions check their arguments first and then ask that host for the object; without a
 * host they answer null or an error, while rumble and the data-file reports do nothing. A host
 * must therefore be installed before anything can be created, and CoCreateInstance also needs an
 * earlier CoInitialize.
 */
#include "platform/host.h"

#include "platform/data_file.h"

namespace zarnith {

namespace {
Host* installedHost = nullptr;
}

// Only the pointer is kept: replacing a host does not delete the old one, which must outlive its
// time here. Null uninstalls it.
void installHost(Host* host) { installedHost = host; }

Host* currentHost() { return installedHost; }

void rumbleGamepad(float strength, DWORD milliseconds) {
    if (installedHost != nullptr) installedHost->rumblePad(strength, milliseconds);
}

void reportMissingDataFile(const char* fileName) {
    if (installedHost != nullptr && fileName != nullptr) installedHost->dataFileMissing(fileName);
}

void reportRefusedDataFile(const char* fileName, const char* reason) {
    if (installedHost != nullptr && fileName != nullptr && reason != nullptr)
        installedHost->dataFileRefused(fileName, reason);
}

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || installedHost == nullptr) return nullptr;
    return installedHost->createDirect3D();
}

HRESULT DirectInput8Create(HINSTANCE, DWORD version, const GUID& interfaceId, void** out, void*) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION || !(interfaceId == IID_IDirectInput8A)) return E_NOINTERFACE;
    if (installedHost == nullptr) return DIERR_NOTINITIALIZED;
    // Received in a local so that *out stays null if the host fails, whatever it wrote.
    IDirectInput8* input = nullptr;
    const HRESULT hr = installedHost->createInput(&input);
    if (FAILED(hr)) return hr;
    *out = input;
    return S_OK;
}

HRESULT DirectSoundCreate8(const GUID*, IDirectSound8** out, void*) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (installedHost == nullptr) return DSERR_NODRIVER;
    return installedHost->createSound(out);
}

namespace {
int comInitCount = 0;
}

HRESULT CoInitialize(void*) {
    ++comInitCount;
    // S_FALSE is still a success and the call was counted, so it needs its own CoUninitialize.
    return comInitCount == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // Stops at 0, so a surplus call cannot cancel out a later CoInitialize.
    if (comInitCount > 0) --comInitCount;
}

HRESULT CoCreateInstance(const GUID& classId, void*, DWORD, const GUID& interfaceId, void** object) {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    if (comInitCount == 0) return CO_E_NOTINITIALIZED;
    // Class and interface must match as a pair: the loader class with the performance interface is
    // refused, and so is the segment class.
    const bool loader = classId == CLSID_DirectMusicLoader && interfaceId == IID_IDirectMusicLoader8;
    const bool performance = classId == CLSID_DirectMusicPerformance && interfaceId == IID_IDirectMusicPerformance8;
    if (!loader && !performance) return E_NOINTERFACE;
    if (installedHost == nullptr) return E_NOINTERFACE;
    return installedHost->createMusicObject(classId, object);
}

// Identifiers: only their distinctness matters on this platform.
const GUID GUID_SysKeyboard{0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse{0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInput8A{0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID CLSID_DirectMusicLoader{0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const GUID CLSID_DirectMusicPerformance{0xD2AC2881, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const GUID CLSID_DirectMusicSegment{0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const GUID IID_IDirectMusicLoader8{0x19E7C08C, 0x0A44, 0x4E6A, {0xA1, 0x16, 0x59, 0x5A, 0x7C, 0xD5, 0xDE, 0x8C}};
const GUID IID_IDirectMusicPerformance8{0x679C4137, 0xC62E, 0x4147, {0xB2, 0xB4, 0x9D, 0x56, 0x9A, 0xCB, 0x25, 0x4C}};
const GUID IID_IDirectMusicSegment8{0xC6784488, 0x41A3, 0x418F, {0xAA, 0x15, 0xB3, 0x50, 0x93, 0xBA, 0x42, 0xD4}};

const DIDATAFORMAT c_dfDIKeyboard{256};
// Taken from the structure, so the size follows any change to its fields.
const DIDATAFORMAT c_dfDIMouse2{sizeof(DIMOUSESTATE2)};

}  // namespace zarnith
