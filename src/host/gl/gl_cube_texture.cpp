#include "host/gl/gl_cube_texture.h"

#include "host/gl/gl_device.h"
#include "host/gl/gl_pipeline_state.h"
#include "host/gl/gl_texture.h"
#include "host/gl/gl_texture_format.h"
#include "platform/pixel_converter.h"

#include <epoxy/gl.h>

namespace zarnith {

GlCubeTexture::GlCubeTexture(GlDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : link_(device, this, pool), usage_(usage) {
    if (levels == 0) levels = PixelConverter::fullChain(edge, edge);
    levelCount_ = levels;
    surfaces_.resize(static_cast<size_t>(Faces) * levels);
    lockFlags_.assign(surfaces_.size(), 0);
    for (UINT face = 0; face < Faces; ++face) {
        UINT size = edge;
        for (UINT level = 0; level < levels; ++level) {
            surfaces_[face * levels + level].init(size, size, format);
            size = size > 1 ? size / 2 : 1;
        }
    }
    if (!device->makeCurrent()) return;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &name_);
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
    GlTextureFormat::setParameters(GL_TEXTURE_CUBE_MAP, format, levels);
    bool stored = true;
    for (UINT face = 0; face < Faces; ++face)
        for (UINT level = 0; level < levels; ++level)
            stored = GlTextureFormat::store(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, surfaces_[face * levels + level],
                                            true, scratch_) &&
                     stored;
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    if (!stored || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name_);
        name_ = 0;
    }
}

GlCubeTexture::~GlCubeTexture() {
    if (name_ != 0) {
        link_.device()->forgetTexture(name_);
        if (link_.device()->makeCurrent()) glDeleteTextures(1, &name_);
    }
}

SurfaceLevel* GlCubeTexture::surface(D3DCUBEMAP_FACES face, UINT level) {
    if (face >= Faces || level >= levelCount_) return nullptr;
    return &surfaces_[static_cast<size_t>(face) * levelCount_ + level];
}

HRESULT GlCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (desc == nullptr || level >= levelCount_) return D3DERR_INVALIDCALL;
    surfaces_[level].describe(desc, D3DRTYPE_SURFACE, usage_, link_.pool());
    return S_OK;
}

HRESULT GlCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                DWORD flags) {
    SurfaceLevel* target = surface(face, level);
    if (target == nullptr) return D3DERR_INVALIDCALL;
    const HRESULT hr = target->lock(locked, rect);
    if (SUCCEEDED(hr)) lockFlags_[static_cast<size_t>(face) * levelCount_ + level] = flags;
    return hr;
}

HRESULT GlCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    SurfaceLevel* target = surface(face, level);
    if (target == nullptr) return D3DERR_INVALIDCALL;
    const HRESULT hr = target->unlock();
    if (FAILED(hr) || (lockFlags_[static_cast<size_t>(face) * levelCount_ + level] & D3DLOCK_READONLY) != 0 ||
        name_ == 0)
        return hr;
    if (!link_.device()->makeCurrent()) return D3DERR_DEVICELOST;
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
    GlTextureFormat::store(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, *target, false, scratch_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return S_OK;
}

}  // namespace zarnith
