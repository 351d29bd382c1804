// The simulator's screenshot: the device's back buffer (the last frame presented) read
// through the graphics-device interface and written as PNG.
#pragma once

#include "platform/graphics_device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarnith {

// Top-down R, G, B bytes of a locked surface in one of the back-buffer formats
// (D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5);
// false for any other format.
bool surfaceToRgb(D3DFORMAT format, uint32_t width, uint32_t height, const D3DLOCKED_RECT& locked,
                  std::vector<uint8_t>* rgb);

// false with a message in *error when there is no back buffer to read or no file to write.
bool saveFramePng(IDirect3DDevice8* device, const std::string& path, std::string* error);

}  // namespace zarnith
