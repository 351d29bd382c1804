// The adapters, device types and full-screen modes the game can run with.
#pragma once

#include "platform/graphics_device.h"

namespace zarnith {

struct ModeInfo {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD behavior = 0;
    D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
};

struct DeviceInfo {
    static constexpr UINT MaxModes = 150;

    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DCAPS8 caps;
    BOOL canDoWindowed = FALSE;
    UINT modeCount = 0;
    ModeInfo modes[MaxModes];
    UINT currentMode = 0;
    BOOL windowed = FALSE;
    D3DMULTISAMPLE_TYPE multiSampleWindowed = D3DMULTISAMPLE_NONE;
    D3DMULTISAMPLE_TYPE multiSampleFullscreen = D3DMULTISAMPLE_NONE;
};

struct AdapterInfo {
    static constexpr UINT MaxDevices = 5;

    D3DDISPLAYMODE desktopMode;
    UINT deviceCount = 0;
    DeviceInfo devices[MaxDevices];
    UINT currentDevice = 0;
};

struct DeviceCatalog {
    static constexpr UINT MaxAdapters = 10;
    // While one adapter is examined.
    static constexpr UINT MaxDistinctModes = 100;
    static constexpr UINT MaxDistinctFormats = 20;

    AdapterInfo adapters[MaxAdapters];
    UINT adapterCount = 0;
    UINT currentAdapter = 0;
};

// Kinds of message box showError raises.
enum class ErrorKind { Warning, Exit, Reference };

// The shell's own failure codes.
constexpr HRESULT D3DAPPERR_NODIRECT3D = makeStatus(0x82000001u);
constexpr HRESULT D3DAPPERR_NOCOMPATIBLEDEVICES = makeStatus(0x82000003u);
constexpr HRESULT D3DAPPERR_NOWINDOWABLEDEVICES = makeStatus(0x82000004u);
constexpr HRESULT D3DAPPERR_NOHARDWAREDEVICE = makeStatus(0x82000005u);
constexpr HRESULT D3DAPPERR_HALNOTCOMPATIBLE = makeStatus(0x82000006u);
constexpr HRESULT D3DAPPERR_NOWINDOWEDHAL = makeStatus(0x82000007u);
constexpr HRESULT D3DAPPERR_NODESKTOPHAL = makeStatus(0x82000008u);
constexpr HRESULT D3DAPPERR_NOHALTHISMODE = makeStatus(0x82000009u);
constexpr HRESULT D3DAPPERR_NONZEROREFCOUNT = makeStatus(0x8200000Au);
constexpr HRESULT D3DAPPERR_RESIZEFAILED = makeStatus(0x8200000Cu);
constexpr HRESULT D3DAPPERR_NULLREFDEVICE = makeStatus(0x8200000Du);

// The text showError shows for a code, before the kind's suffix.
const char* errorMessageText(HRESULT code);

}  // namespace zarnith
