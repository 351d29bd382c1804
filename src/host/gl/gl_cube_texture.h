// A cube texture of the OpenGL device: six faces of square mip levels held by the driver,
// each face level read back on a lock and stored into the OpenGL cube map when it is
// unlocked after writing. The faces
// keep the platform's order (+x, -x, +y, -y, +z, -z), which is OpenGL's too, and their rows
// go top first in both, so faces are stored as they are.
#pragma once

#include "host/gl/gl_resource_link.h"
#include "host/gl/gl_texture_levels.h"

namespace zarnith {

class GlCubeTexture final : public IDirect3DCubeTexture8 {
public:
    static constexpr UINT Faces = 6;

    GlCubeTexture(GlDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    bool valid() const { return name_ != 0; }
    unsigned glName() const { return name_; }
    GlDevice* device() const { return link_.device(); }

    HRESULT GetDevice(IDirect3DDevice8** device) override { return link_.getDevice(device); }
    DWORD GetLevelCount() override { return levelCount_; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    // Before drawing with it: face levels never written are stored as zeros.
    void defineUnwritten();

private:
    ~GlCubeTexture() override;

    GlResourceLink link_;
    DWORD usage_;
    UINT levelCount_;
    unsigned name_ = 0;
    GlTextureLevels surfaces_;  // face-major: face * levels + level
};

}  // namespace zarnith
