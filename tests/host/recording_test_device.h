// A recording device as the game's tests use it: hardware-like caps and a windowed
// X8R8G8B8 back buffer of the given size.
#pragma once

#include "host/recording/recording_device.h"

namespace zarnith::test {

inline HRESULT makeRecordingTestDevice(UINT width, UINT height, RecordingDevice** device) {
    RecordingDeviceSetup setup;
    setup.deviceType = D3DDEVTYPE_HAL;
    setup.caps = RecordingDevice::hardwareCaps(0);
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    return RecordingDevice::create(setup, &params, device);
}

}  // namespace zarnith::test
