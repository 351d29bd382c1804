// A surface of a recording device: the back buffer as GetBackBuffer hands it out.
#pragma once

#include "host/recording/resource_link.h"
#include "host/storage/surface_level.h"

namespace zarnith {

class RecordingSurface : public IDirect3DSurface8 {
public:
    // The storage is made on the first lock.
    RecordingSurface(RecordingDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    ResourceLink& link() { return link_; }

private:
    ~RecordingSurface() override = default;

    ResourceLink link_;
    SurfaceLevel level_;
    DWORD usage_;
};

}  // namespace zarnith
