// A 2D texture of the OpenGL device: the driver holds its mip levels; a lock reads a level
// back and a level is stored into the OpenGL texture when it is unlocked after writing.
#pragma once

#include "host/gl/gl_resource_link.h"
#include "host/gl/gl_texture_levels.h"

namespace zarnith {

class GlTexture final : public IDirect3DTexture8 {
public:
    // Levels 0 makes the whole chain down to 1x1. The device checks sizes and format first;
    // valid() tells whether the OpenGL texture could be made.
    GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);


    bool valid() const { return name_ != 0; }
    unsigned glName() const { return name_; }
    GlDevice* device() const { return link_.device(); }

    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.count()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    // Before drawing with it: levels never written are stored as zeros.
    void defineUnwritten();

private:
    ~GlTexture() override;

    GlResourceLink link_;
    DWORD usage_;
    unsigned name_ = 0;
    GlTextureLevels levels_;
};

}  // namespace zarnith
