/*
 * Owns the OpenGL name of one 2D texture and makes storage for its whole mip chain in the
 * constructor. The lock, unlock and fill calls bind that texture on the upload unit, hand the work
 * to levels_ and unbind it again, since the level code acts on whatever is bound there. A texture
 * whose OpenGL half could not be made keeps name_ at 0, and its locks then reach the surfaces in
 * memory alone.
 */
#include "host/gl/gl_texture.h"

#include "host/gl/gl_device.h"
#include "host/gl/gl_pipeline_state.h"
#include "host/gl/gl_texture_format.h"
#include "platform/pixel_converter.h"

#include "host/gl/gl_api.h"

namespace zarnith {

namespace {

unsigned flatTarget(size_t, size_t) { return GL_TEXTURE_2D; }

}  // namespace

GlTexture::GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool)
    : link_(device, this, pool),
      usage_(usage),
      levels_(levels == 0 ? PixelConverter::fullChain(width, height) : levels) {
    // Each level halves the one before, rounding down and stopping at 1 per side: 8x2 is followed
    // by 4x1, 2x1 and 1x1.
    for (size_t i = 0; i < levels_.count(); ++i) {
        levels_.surface(i).init(width, height, format, true);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    if (!device->makeCurrent()) return;
    // Errors left by earlier calls are drained first, as the check below would otherwise blame
    // them on this texture and delete it.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &name_);
    // Binding on the upload unit leaves the textures bound to the other units in place; the active
    // unit itself stays changed.
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    GlTextureFormat::setParameters(GL_TEXTURE_2D, format, static_cast<UINT>(levels_.count()));
    // Storage only: the loaders' writes are each level's one upload.
    const bool stored = levels_.allocate(flatTarget, levels_.count());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!stored || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name_);
        name_ = 0;
    }
}

GlTexture::~GlTexture() {
    if (name_ != 0) {
        // The device is told even when the context cannot be made current and the deletion is
        // skipped.
        link_.device()->forgetTexture(name_);
        if (link_.device()->makeCurrent()) glDeleteTextures(1, &name_);
    }
}

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (desc == nullptr || level >= levels_.count()) return D3DERR_INVALIDCALL;
    levels_.surface(level).describe(desc, D3DRTYPE_SURFACE, usage_, link_.pool());
    return S_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= levels_.count()) return D3DERR_INVALIDCALL;
    if (name_ == 0) return levels_.surface(level).lock(locked, rect);
    if (!link_.device()->makeCurrent()) return D3DERR_DEVICELOST;
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    const HRESULT hr = levels_.lock(level, GL_TEXTURE_2D, level, locked, rect, flags);
    glBindTexture(GL_TEXTURE_2D, 0);
    return hr;
}

HRESULT GlTexture::UnlockRect(UINT level) {
    if (level >= levels_.count()) return D3DERR_INVALIDCALL;
    if (name_ == 0) return levels_.surface(level).unlock();
    if (!link_.device()->makeCurrent()) return D3DERR_DEVICELOST;
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    const HRESULT hr = levels_.unlock(level, GL_TEXTURE_2D, level);
    glBindTexture(GL_TEXTURE_2D, 0);
    return hr;
}

void GlTexture::defineUnwritten() {
    // Leaves before touching OpenGL once every level is written, so a repeated call costs little.
    if (name_ == 0 || levels_.allWritten() || !link_.device()->makeCurrent()) return;
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    levels_.defineUnwritten(flatTarget, levels_.count());
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace zarnith
