#include "host/gl/gl_texture.h"

#include "host/gl/gl_device.h"
#include "host/gl/gl_pipeline_state.h"
#include "host/gl/gl_texture_format.h"
#include "platform/pixel_converter.h"

#include <epoxy/gl.h>

namespace zarnith {

GlTexture::GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool)
    : link_(device, this, pool), usage_(usage) {
    if (levels == 0) levels = PixelConverter::fullChain(width, height);
    levels_.resize(levels);
    lockFlags_.assign(levels, 0);
    for (SurfaceLevel& level : levels_) {
        level.init(width, height, format);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    if (!device->makeCurrent()) return;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &name_);
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    GlTextureFormat::setParameters(GL_TEXTURE_2D, format, levels);
    // Every level starts with the zero bytes of its memory copy, so nothing undefined is shown.
    bool stored = true;
    for (UINT i = 0; i < levels; ++i) stored = GlTextureFormat::store(GL_TEXTURE_2D, i, levels_[i], true, scratch_) && stored;
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!stored || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name_);
        name_ = 0;
    }
}

GlTexture::~GlTexture() {
    if (name_ != 0) {
        link_.device()->forgetTexture(name_);
        if (link_.device()->makeCurrent()) glDeleteTextures(1, &name_);
    }
}

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (desc == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
    levels_[level].describe(desc, D3DRTYPE_SURFACE, usage_, link_.pool());
    return S_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    const HRESULT hr = levels_[level].lock(locked, rect);
    if (SUCCEEDED(hr)) lockFlags_[level] = flags;
    return hr;
}

HRESULT GlTexture::UnlockRect(UINT level) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    const HRESULT hr = levels_[level].unlock();
    if (FAILED(hr) || (lockFlags_[level] & D3DLOCK_READONLY) != 0 || name_ == 0) return hr;
    if (!link_.device()->makeCurrent()) return D3DERR_DEVICELOST;
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    GlTextureFormat::store(GL_TEXTURE_2D, level, levels_[level], false, scratch_);
    glBindTexture(GL_TEXTURE_2D, 0);
    return S_OK;
}

}  // namespace zarnith
