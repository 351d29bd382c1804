// A cube texture of a recording device: six faces of mip levels with real pixel storage.
#pragma once

#include "host/recording/resource_link.h"
#include "host/storage/surface_level.h"

#include <cstddef>
#include <vector>

namespace zarnith {

// Pairs the device link with pixel storage for all faces. Applications reach the levels by
// locking, while level() gives the program's own code a read view that leaves no trace in the log.
class RecordingCubeTexture : public IDirect3DCubeTexture8 {
public:
    static constexpr UINT FaceCount = 6;

    RecordingCubeTexture(RecordingDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    DWORD GetLevelCount() override { return levelCount_; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

    // Does no range check, unlike find(): face must be below FaceCount and index below the level
    // count.
    const SurfaceLevel& level(D3DCUBEMAP_FACES face, UINT index) const {
        return levels_[static_cast<size_t>(face) * levelCount_ + index];
    }
    DWORD usage() const { return usage_; }
    D3DPOOL pool() const { return link_.pool(); }
    RecordingDevice* device() const { return link_.device(); }
    ResourceLink& link() { return link_; }

private:
    // Private, so that the texture ends through its reference count and not by a direct delete.
    ~RecordingCubeTexture() override = default;

    SurfaceLevel* find(D3DCUBEMAP_FACES face, UINT level);

    // Must stay declared before levelCount_, which the constructor initialises from this link's
    // description.
    ResourceLink link_;
    DWORD usage_;
    UINT levelCount_;
    std::vector<SurfaceLevel> levels_;
};

}  // namespace zarnith
