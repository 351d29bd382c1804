// The pixels of one surface: a texture level, a cube face level or a back buffer, with the
// row pitch of its format and the lock rules of the device.
#pragma once

#include "platform/graphics_device.h"

#include <cstddef>
#include <vector>

namespace zarnith {

class SurfaceLevel {
public:
    // Bytes per pixel of an uncompressed format, per 4x4 block of DXT1/3/5; 0 for formats
    // that have no pixel storage here.
    static UINT bytesPerUnit(D3DFORMAT format);
    static bool isBlockCompressed(D3DFORMAT format);
    // Formats textures and cube textures can be made in.
    static bool isTextureFormat(D3DFORMAT format);
    static bool isRenderTargetFormat(D3DFORMAT format);
    static bool isDepthFormat(D3DFORMAT format);

    // False for a format without storage or an empty size. Storage is made on the first
    // lock when lazy is set (large back buffers are rarely read).
    bool init(UINT width, UINT height, D3DFORMAT format, bool lazy = false);

    // The whole level or a rectangle inside it (block-aligned for DXT formats); fails with
    // D3DERR_INVALIDCALL for a bad rectangle or a level that is already locked.
    HRESULT lock(D3DLOCKED_RECT* locked, const RECT* rect);
    HRESULT unlock();
    void describe(D3DSURFACE_DESC* desc, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool) const;

    UINT width() const { return width_; }
    UINT height() const { return height_; }
    D3DFORMAT format() const { return format_; }
    UINT pitch() const { return pitch_; }
    bool locked() const { return locked_; }
    // The level's bytes, rows of pitch() bytes (block rows for DXT); empty until stored.
    const std::vector<BYTE>& bytes() const { return bytes_; }
    // The whole level's bytes to fill in place (made, zeroed, when there are none yet).
    BYTE* storage();
    // Frees the bytes once another owner (the driver) holds the pixels; the next lock
    // starts from zeros unless the owner fills storage() first.
    void dropBytes();
    // Size of the whole level in bytes.
    size_t byteSize() const { return static_cast<size_t>(pitch_) * rows(); }

private:
    UINT rows() const;

    UINT width_ = 0;
    UINT height_ = 0;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    UINT pitch_ = 0;
    bool locked_ = false;
    std::vector<BYTE> bytes_;
};

}  // namespace zarnith
