/*
 * Checks that an installed HeadlessHost answers the platform's free functions for Direct3D,
 * DirectSound, COM and the registry, and that the effects of those calls can be read back on the
 * host object. The first test keeps its host in an inner block, so that the state after its
 * destruction can be checked too. The second writes a setting, destroys the host and reads the
 * value through a new host on the same path. install() has to come before the platform calls,
 * because without a host Direct3DCreate8 returns null.
 */
#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zarnith {
namespace {

TEST(HeadlessHost, ServesThePlatformCallsWhileInstalled) {
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr) << "no host installed";
    {
        HeadlessHost host;
        host.install();
        EXPECT_EQ(currentHost(), &host);
        // With a host installed, a null result can only come from the version, here one below the
        // SDK's.
        EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION - 1), nullptr);
        IDirect3D8* direct3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_EQ(direct3d, &host.display()) << "a new reference to the host's one display";
        // One reference belongs to the host and one to this call, which is why the Release further
        // down leaves 1 and not 0.
        EXPECT_EQ(direct3d->referenceCount(), 2u);

        // A device made through the platform shows up as the host's device.
        D3DPRESENT_PARAMETERS params;
        params.Windowed = TRUE;
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        IDirect3DDevice8* device = nullptr;
        ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                         &device),
                  S_OK);
        EXPECT_EQ(host.device(), device);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        EXPECT_EQ(host.device()->countOf(DeviceOp::Clear), 1u);
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(host.device(), nullptr);
        EXPECT_EQ(direct3d->Release(), 1u);

        IDirectSound8* sound = nullptr;
        ASSERT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), S_OK);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->Release(), 0u);
        CoInitialize(nullptr);
        void* loader = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader8,
                                   &loader),
                  S_OK);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(static_cast<IDirectMusicLoader8*>(loader)->Release(), 0u);
        CoUninitialize();

        // A machine without sound: both fail and the game runs silent.
        host.audio().setDeviceAvailable(false);
        // A non-null filler that is never dereferenced: it proves that the failing call itself
        // sets the output to null.
        sound = reinterpret_cast<IDirectSound8*>(&host);
        EXPECT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DSERR_NODRIVER);
        EXPECT_EQ(sound, nullptr);
    }
    EXPECT_EQ(currentHost(), nullptr) << "a destroyed host uninstalls itself";
}

TEST(HeadlessHost, KeepsTheSettingsInMemoryOrInAFile) {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char folder[] = "/tmp/zarnith-host-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/settings.reg";
    const DWORD width = 1024;
    for (const std::string& where : {std::string(), path}) {
        HeadlessHost host(where);
        host.install();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zarnith", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), 4), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        EXPECT_EQ(host.settingsStore().path(), where);
        EXPECT_EQ(host.settingsStore().valueCount(), 1u);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // 1024 is 0x400, stored as eight hex digits.
    EXPECT_NE(text.str().find("\"Width\"=dword:00000400"), std::string::npos) << text.str();

    HeadlessHost again(path);
    // Both earlier hosts are gone by now, so the value has to come from the file.
    again.install();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zarnith", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD value = 0;
    // Passed in as the buffer's capacity in bytes.
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Width", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, width);
    RegCloseKey(key);
    // rmdir removes only an empty folder, so the file goes first.
    unlink(path.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace zarnith
