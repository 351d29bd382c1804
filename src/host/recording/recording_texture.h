// A 2D texture of a recording device: its mip levels with real pixel storage.
#pragma once

#include "host/recording/resource_link.h"
#include "host/storage/surface_level.h"

#include <cstddef>
#include <vector>

namespace zarnith {

class RecordingTexture : public IDirect3DTexture8 {
public:
    // Levels 0 makes the whole chain down to 1x1. The sizes and format are checked by the
    // device before.
    RecordingTexture(RecordingDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool);


    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    const SurfaceLevel& level(UINT index) const { return levels_[index]; }
    DWORD usage() const { return usage_; }
    D3DPOOL pool() const { return link_.pool(); }
    RecordingDevice* device() const { return link_.device(); }
    ResourceLink& link() { return link_; }

private:
    ~RecordingTexture() override = default;

    ResourceLink link_;
    DWORD usage_;
    std::vector<SurfaceLevel> levels_;
};

}  // namespace zarnith
