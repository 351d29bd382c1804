/*
 * Pairs one OpenGL cube map with an array of surfaces, one for each level of each face. Locks and
 * unlocks turn face and level into an index and pass it, with the face's OpenGL target, to the
 * shared level code while the texture is bound to the upload unit. If the texture could not be
 * made, name_ is 0 and locks work on the surfaces alone.
 */
#include "host/gl/gl_cube_texture.h"

#include "host/gl/gl_device.h"
#include "host/gl/gl_pipeline_state.h"
#include "host/gl/gl_texture.h"
#include "host/gl/gl_texture_format.h"
#include "platform/pixel_converter.h"

#include "host/gl/gl_api.h"

namespace zarnith {

namespace {

// Surfaces are face-major: face * levels + level.
unsigned faceTarget(size_t index, size_t levels) {
    // OpenGL numbers the six face targets consecutively. With 4 levels, index 9 gives face 2,
    // which is +y.
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<unsigned>(index / levels);
}

}  // namespace

// A level count of 0 asks for the full mip chain. levelCount_ has to be declared before surfaces_,
// whose size is computed from it.
GlCubeTexture::GlCubeTexture(GlDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : link_(device, this, pool),
      usage_(usage),
      levelCount_(levels == 0 ? PixelConverter::fullChain(edge, edge) : levels),
      surfaces_(static_cast<size_t>(Faces) * levelCount_) {
    for (UINT face = 0; face < Faces; ++face) {
        UINT size = edge;
        for (UINT level = 0; level < levelCount_; ++level) {
            surfaces_.surface(static_cast<size_t>(face) * levelCount_ + level).init(size, size, format, true);
            // Halves down to 1 and stays there: an edge of 8 gives 8, 4, 2, 1.
            size = size > 1 ? size / 2 : 1;
        }
    }
    // Leaves name_ at 0, so valid() is false.
    if (!device->makeCurrent()) return;
    // Drains older errors, so that the check at the end sees only those of this texture.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &name_);
    // Bindings belong to a texture unit, so working on this one leaves those of the other units
    // alone.
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
    GlTextureFormat::setParameters(GL_TEXTURE_CUBE_MAP, format, levelCount_);
    const bool stored = surfaces_.allocate(faceTarget, levelCount_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // A texture with a missing level or any error is given up as a whole.
    if (!stored || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name_);
        name_ = 0;
    }
}

GlCubeTexture::~GlCubeTexture() {
    if (name_ != 0) {
        // The device forgets the name before it is deleted, since OpenGL may give the same name to
        // a later texture.
        link_.device()->forgetTexture(name_);
        if (link_.device()->makeCurrent()) glDeleteTextures(1, &name_);
    }
}

HRESULT GlCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (desc == nullptr || level >= levelCount_) return D3DERR_INVALIDCALL;
    // Index level is that level of the first face; the faces share size and format, so it answers
    // for all six.
    surfaces_.surface(level).describe(desc, D3DRTYPE_SURFACE, usage_, link_.pool());
    return S_OK;
}

HRESULT GlCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                DWORD flags) {
    if (face >= Faces || level >= levelCount_) return D3DERR_INVALIDCALL;
    const size_t index = static_cast<size_t>(face) * levelCount_ + level;
    if (name_ == 0) return surfaces_.surface(index).lock(locked, rect);
    if (!link_.device()->makeCurrent()) return D3DERR_DEVICELOST;
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
    const HRESULT hr = surfaces_.lock(index, faceTarget(index, levelCount_), level, locked, rect, flags);
    // Unbinds after a failed lock too.
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return hr;
}

HRESULT GlCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    if (face >= Faces || level >= levelCount_) return D3DERR_INVALIDCALL;
    const size_t index = static_cast<size_t>(face) * levelCount_ + level;
    if (name_ == 0) return surfaces_.surface(index).unlock();
    if (!link_.device()->makeCurrent()) return D3DERR_DEVICELOST;
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
    const HRESULT hr = surfaces_.unlock(index, faceTarget(index, levelCount_), level);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return hr;
}

void GlCubeTexture::defineUnwritten() {
    // The cheap tests come first, so a fully written texture costs no context switch before
    // drawing.
    if (name_ == 0 || surfaces_.allWritten() || !link_.device()->makeCurrent()) return;
    glActiveTexture(GL_TEXTURE0 + GlPipelineState::UploadTextureUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
    surfaces_.defineUnwritten(faceTarget, levelCount_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

}  // namespace zarnith
