/*
 * Copies the back buffer into tightly packed RGB bytes and hands them to the PNG writer. The
 * surface is described, locked, converted, unlocked and released before the file is written, so no
 * device resource is held during file output. Failures from the device or the conversion become a
 * message for the caller.
 */
#include "sim/frame_shot.h"

#include "sim/png_writer.h"

#include <cstdio>
#include <cstring>

namespace zarnith {

namespace {

// A 5- or 6-bit channel widened to 8 bits, the top bits repeated into the bottom ones.
uint8_t widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// Repeating the top bits maps the full range exactly: 0 stays 0 and 63 becomes 252 | 3 = 255.
uint8_t widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

}  // namespace

bool surfaceToRgb(D3DFORMAT format, uint32_t width, uint32_t height, const D3DLOCKED_RECT& locked,
                  std::vector<uint8_t>* rgb) {
    size_t pixelBytes = 0;
    switch (format) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8: pixelBytes = 4; break;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: pixelBytes = 2; break;
        default: return false;
    }
    // The sign test comes before the cast, since a negative pitch would turn into a huge unsigned
    // number. On this failure, as on an unsupported format, the output vector is left untouched.
    if (locked.pBits == nullptr || locked.Pitch < 0 || static_cast<size_t>(locked.Pitch) < pixelBytes * width)
        return false;

    rgb->resize(size_t(width) * height * 3);
    const uint8_t* bits = static_cast<const uint8_t*>(locked.pBits);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are stepped by the pitch, which may include padding; the output has none.
        const uint8_t* row = bits + size_t(y) * static_cast<size_t>(locked.Pitch);
        uint8_t* out = rgb->data() + size_t(y) * width * 3;
        for (uint32_t x = 0; x < width; ++x, out += 3) {
            if (pixelBytes == 4) {
                uint32_t pixel = 0;
                // memcpy reads the pixel without assuming alignment. The alpha byte is dropped.
                std::memcpy(&pixel, row + size_t(x) * 4, 4);
                out[0] = static_cast<uint8_t>(pixel >> 16);
                out[1] = static_cast<uint8_t>(pixel >> 8);
                out[2] = static_cast<uint8_t>(pixel);
                continue;
            }
            uint16_t pixel = 0;
            std::memcpy(&pixel, row + size_t(x) * 2, 2);
            if (format == D3DFMT_R5G6B5) {
                // 0xF800 has red 31 and nothing else, so it gives 255, 0, 0.
                out[0] = widen5((pixel >> 11) & 0x1Fu);
                out[1] = widen6((pixel >> 5) & 0x3Fu);
                out[2] = widen5(pixel & 0x1Fu);
            } else {
                // Bit 15 is alpha or unused and is masked off; red starts at bit 10, so 0x7C00 is
                // full red.
                out[0] = widen5((pixel >> 10) & 0x1Fu);
                out[1] = widen5((pixel >> 5) & 0x1Fu);
                out[2] = widen5(pixel & 0x1Fu);
            }
        }
    }
    return true;
}

bool saveFramePng(IDirect3DDevice8* device, const std::string& path, std::string* error) {
    if (device == nullptr) {
        *error = "there is no graphics device";
        return false;
    }
    IDirect3DSurface8* surface = nullptr;
    HRESULT hr = device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
    // A success code with a null surface is also treated as a failure.
    if (FAILED(hr) || surface == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "the back buffer cannot be read (0x%08X)", static_cast<unsigned>(hr));
        *error = text;
        return false;
    }
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    std::vector<uint8_t> rgb;
    bool converted = false;
    hr = surface->GetDesc(&desc);
    if (SUCCEEDED(hr)) hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        converted = surfaceToRgb(desc.Format, desc.Width, desc.Height, locked, &rgb);
        // A successful lock is undone even when the format could not be converted.
        surface->UnlockRect();
    }
    // The back buffer must not outlive this call: a device reset waits for it.
    surface->Release();
    if (FAILED(hr) || !converted) {
        char text[96];
        std::snprintf(text, sizeof text, "the back buffer cannot be read (format %u, 0x%08X)",
                      static_cast<unsigned>(desc.Format), static_cast<unsigned>(hr));
        *error = text;
        return false;
    }
    return writePng(path, desc.Width, desc.Height, rgb.data(), error);
}

}  // namespace zarnith
