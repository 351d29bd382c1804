// The back buffer of the OpenGL device as a lockable surface: a lock reads the picture back
// in the buffer's own format with the top row first (screenshots); an unlock without
// D3DLOCK_READONLY stores the pixels the caller changed. While a surface is alive its device
// refuses to reset.
#pragma once

#include "platform/graphics_device.h"

#include <vector>

namespace zarnith {

class GlDevice;

class GlBackBuffer final : public IDirect3DSurface8 {
public:
    explicit GlBackBuffer(GlDevice* device);

    static UINT bytesPerPixel(D3DFORMAT format);
    // One pixel between 8-bit R, G, B, A and the memory layout of a back-buffer format.
    static void pack(D3DFORMAT format, const BYTE* rgba, BYTE* out);
    static void unpack(D3DFORMAT format, const BYTE* in, BYTE* rgba);

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

private:
    ~GlBackBuffer() override;

    GlDevice* device_;
    bool locked_ = false;
    DWORD lockFlags_ = 0;
    RECT lockRect_;
    std::vector<BYTE> rgba_;
    std::vector<BYTE> pixels_;
    std::vector<BYTE> original_;
};

}  // namespace zarnith
