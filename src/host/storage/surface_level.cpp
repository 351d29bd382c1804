/*
 * Keeps one level's pixels in a byte vector and hands out pointers into it. init fixes size,
 * format and pitch, and the later arithmetic derives from those fields, so it has to succeed
 * before lock can. The vector may be empty after init, or again after dropBytes; lock and storage
 * then refill it with zeros. One flag pairs lock with unlock, while storage and dropBytes do not
 * consult it.
 */
#include "host/storage/surface_level.h"

namespace zarnith {

UINT SurfaceLevel::bytesPerUnit(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
            return 2;
        case D3DFMT_A8:
        case D3DFMT_L8:
            return 1;
        case D3DFMT_DXT1:
            return 8;
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
            return 16;
        // Zero doubles as the mark of an unsupported format, which init tests for.
        default:
            return 0;
    }
}

bool SurfaceLevel::isBlockCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

bool SurfaceLevel::isTextureFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_DXT1:
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
            return true;
        default:
            return false;
    }
}

bool SurfaceLevel::isRenderTargetFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5;
}

bool SurfaceLevel::isDepthFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D32:
            return true;
        default:
            return false;
    }
}

// Partial blocks count as whole ones: a DXT1 level 10 pixels high has (10 + 3) / 4 = 3 block rows.
UINT SurfaceLevel::rows() const { return isBlockCompressed(format_) ? (height_ + 3) / 4 : height_; }

bool SurfaceLevel::init(UINT width, UINT height, D3DFORMAT format, bool lazy) {
    const UINT unit = bytesPerUnit(format);
    // Refused before a field changes, so a failed init leaves the earlier level as it was.
    if (unit == 0 || width == 0 || height == 0) return false;
    width_ = width;
    height_ = height;
    format_ = format;
    // A DXT1 level 10 wide has 3 blocks of 8 bytes, 24 a row; in A8R8G8B8 it has 40. Without
    // rounding up, a 2x2 DXT level would get a pitch of 0.
    pitch_ = isBlockCompressed(format) ? (width + 3) / 4 * unit : width * unit;
    locked_ = false;
    bytes_.clear();
    // rows() reads the fields set above, so this has to come after them.
    if (!lazy) bytes_.assign(static_cast<size_t>(pitch_) * rows(), 0);
    return true;
}

HRESULT SurfaceLevel::lock(D3DLOCKED_RECT* locked, const RECT* rect) {
    // The width is 0 until init has succeeded.
    if (locked == nullptr || locked_ || width_ == 0) return D3DERR_INVALIDCALL;
    RECT area{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    if (rect != nullptr) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > area.right || rect->bottom > area.bottom)
            return D3DERR_INVALIDCALL;
        // The offset below divides left and top by 4, so they must start a block; right and bottom
        // may end inside one.
        if (isBlockCompressed(format_) && (rect->left % 4 != 0 || rect->top % 4 != 0))
            return D3DERR_INVALIDCALL;
        area = *rect;
    }
    if (bytes_.empty()) bytes_.assign(static_cast<size_t>(pitch_) * rows(), 0);
    const UINT unit = bytesPerUnit(format_);
    size_t offset = 0;
    // In a DXT5 level 16 wide the pitch is 64, so a rectangle at left 8, top 4 starts at 1 * 64 +
    // 2 * 16 = 96.
    if (isBlockCompressed(format_))
        offset = static_cast<size_t>(area.top / 4) * pitch_ + static_cast<size_t>(area.left / 4) * unit;
    else
        offset = static_cast<size_t>(area.top) * pitch_ + static_cast<size_t>(area.left) * unit;
    // The whole level's pitch, even for a smaller rectangle: the caller steps over full rows.
    locked->Pitch = static_cast<int32_t>(pitch_);
    locked->pBits = bytes_.data() + offset;
    locked_ = true;
    return S_OK;
}

BYTE* SurfaceLevel::storage() {
    if (bytes_.empty()) bytes_.assign(byteSize(), 0);
    return bytes_.data();
}

// Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
// Pointers from an earlier lock or storage call end here.
void SurfaceLevel::dropBytes() { std::vector<BYTE>().swap(bytes_); }

HRESULT SurfaceLevel::unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return S_OK;
}

void SurfaceLevel::describe(D3DSURFACE_DESC* desc, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool) const {
    desc->Format = format_;
    desc->Type = type;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = pitch_ * rows();
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = width_;
    desc->Height = height_;
}

}  // namespace zarnith
