/*
 * Gives callers the device's back buffer as plain memory. LockRect reads the whole picture as RGBA
 * and packs it into the buffer's format; UnlockRect compares the result with a saved copy, unpacks
 * the changed pixels into the RGBA picture and hands that back to the device with the locked area.
 * The three pixel vectors carry this state from lock to unlock, so one lock can be open at a time.
 */
#include "host/gl/gl_back_buffer.h"

#include "host/gl/gl_device.h"

#include <cstring>

namespace zarnith {

namespace {

// Repeating the top bits at the bottom spreads the values over the full range: 31 becomes 248 | 7
// = 255, and 0 stays 0.
BYTE expand5(unsigned value) { return static_cast<BYTE>((value << 3) | (value >> 2)); }
BYTE expand6(unsigned value) { return static_cast<BYTE>((value << 2) | (value >> 4)); }

}  // namespace

// The reference keeps the device alive for as long as the surface exists.
GlBackBuffer::GlBackBuffer(GlDevice* device) : device_(device) {
    device_->AddRef();
    device_->surfaceCreated();
}

GlBackBuffer::~GlBackBuffer() {
    // The device is told first, because Release may end its life.
    device_->surfaceDestroyed();
    device_->Release();
}

UINT GlBackBuffer::bytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
            return 4;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            return 2;
        default:
            // Zero marks a format that cannot be locked; LockRect turns it into an error.
            return 0;
    }
}

// The formats are laid out as little-endian words: 0xAARRGGBB in four bytes, or 16 bits in two.
void GlBackBuffer::pack(D3DFORMAT format, const BYTE* rgba, BYTE* out) {
    const unsigned r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    unsigned word = 0;
    switch (format) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
            out[0] = static_cast<BYTE>(b);
            out[1] = static_cast<BYTE>(g);
            out[2] = static_cast<BYTE>(r);
            out[3] = static_cast<BYTE>(format == D3DFMT_A8R8G8B8 ? a : 0xFF);
            return;
        case D3DFMT_R5G6B5:
            // The low bits of each channel are dropped: pure red becomes 31 << 11 = 0xF800, stored
            // as the bytes 00 F8.
            word = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            // One bit of alpha: 128 and above count as opaque. The format without alpha has its
            // spare bit set.
            const unsigned alpha = format == D3DFMT_A1R5G5B5 ? (a >> 7) : 1;
            word = (alpha << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            break;
        }
        default:
            return;
    }
    out[0] = static_cast<BYTE>(word & 0xFF);
    out[1] = static_cast<BYTE>(word >> 8);
}

void GlBackBuffer::unpack(D3DFORMAT format, const BYTE* in, BYTE* rgba) {
    // Reads just two bytes, which each supported format has; the four-byte formats do not use the
    // word.
    const unsigned word = static_cast<unsigned>(in[0]) | (static_cast<unsigned>(in[1]) << 8);
    switch (format) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
            rgba[0] = in[2];
            rgba[1] = in[1];
            rgba[2] = in[0];
            rgba[3] = format == D3DFMT_A8R8G8B8 ? in[3] : 0xFF;
            return;
        case D3DFMT_R5G6B5:
            rgba[0] = expand5((word >> 11) & 0x1F);
            rgba[1] = expand6((word >> 5) & 0x3F);
            rgba[2] = expand5(word & 0x1F);
            rgba[3] = 0xFF;
            return;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            rgba[0] = expand5((word >> 10) & 0x1F);
            rgba[1] = expand5((word >> 5) & 0x1F);
            rgba[2] = expand5(word & 0x1F);
            rgba[3] = format == D3DFMT_A1R5G5B5 && (word & 0x8000) == 0 ? 0 : 0xFF;
            return;
        default:
            return;
    }
}

HRESULT GlBackBuffer::GetDevice(IDirect3DDevice8** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it.
    device_->AddRef();
    *device = device_;
    return S_OK;
}

HRESULT GlBackBuffer::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = device_->backBufferDesc();
    return S_OK;
}

HRESULT GlBackBuffer::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // A second lock would overwrite the pixels and the rectangle of the open one.
    if (locked == nullptr || locked_) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC desc = device_->backBufferDesc();
    const LONG width = static_cast<LONG>(desc.Width);
    const LONG height = static_cast<LONG>(desc.Height);
    RECT area{0, 0, width, height};
    if (rect != nullptr) {
        // Empty, inverted or outlying rectangles are refused here, which keeps the pointer below
        // and the loops of UnlockRect inside the picture.
        if (rect->left < 0 || rect->top < 0 || rect->right > width || rect->bottom > height ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        area = *rect;
    }
    const UINT bytes = bytesPerPixel(desc.Format);
    if (bytes == 0) return D3DERR_INVALIDCALL;
    // The whole picture is read even for a small rectangle, since pixels are indexed over the full
    // width and the write takes a full picture too.
    const HRESULT hr = device_->readBackBuffer(rgba_);
    if (FAILED(hr)) return hr;
    const size_t pitch = static_cast<size_t>(width) * bytes;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixels_.resize(pitch * static_cast<size_t>(height));
    for (size_t i = 0; i < count; ++i) pack(desc.Format, &rgba_[i * 4], &pixels_[i * bytes]);
    // The copy is what UnlockRect compares with. A read-only unlock returns before comparing and
    // needs none.
    if ((flags & D3DLOCK_READONLY) == 0)
        original_ = pixels_;
    else
        original_.clear();
    locked->Pitch = static_cast<int32_t>(pitch);
    // Points at the rectangle's first pixel, while the pitch stays that of a full row: left 10,
    // top 2 in a 640 wide 16-bit buffer is 2 * 1280 + 20 = 2580 bytes in.
    locked->pBits = pixels_.data() + static_cast<size_t>(area.top) * pitch + static_cast<size_t>(area.left) * bytes;
    locked_ = true;
    lockFlags_ = flags;
    lockRect_ = area;
    return S_OK;
}

HRESULT GlBackBuffer::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    // The lock ends even if the write below fails, so the surface can be locked again.
    locked_ = false;
    if ((lockFlags_ & D3DLOCK_READONLY) != 0) return S_OK;
    const D3DSURFACE_DESC desc = device_->backBufferDesc();
    const UINT bytes = bytesPerPixel(desc.Format);
    const size_t width = desc.Width;
    // Only pixels the caller changed are stored, so untouched ones keep their full precision.
    bool changed = false;
    for (LONG y = lockRect_.top; y < lockRect_.bottom; ++y) {
        for (LONG x = lockRect_.left; x < lockRect_.right; ++x) {
            const size_t index = static_cast<size_t>(y) * width + static_cast<size_t>(x);
            const BYTE* now = &pixels_[index * bytes];
            // Compared in the packed form: a red of 87 packs to 10 and would come back as 82 if it
            // were stored unchanged.
            if (std::memcmp(now, &original_[index * bytes], bytes) == 0) continue;
            unpack(desc.Format, now, &rgba_[index * 4]);
            changed = true;
        }
    }
    // Without a change the device is spared the upload.
    if (!changed) return S_OK;
    return device_->writeBackBuffer(rgba_, lockRect_);
}

}  // namespace zarnith
