// How the texture formats of the device are stored in OpenGL: the upload format and type of
// each one (with the channel swizzle that gives missing channels their value), and a decoder
// for the block-compressed formats, which are unpacked to 8-bit RGBA on upload so that every
// driver shows them the same.
#pragma once

#include "host/storage/surface_level.h"
#include "platform/graphics_device.h"

#include <vector>

namespace zarnith {

class GlTextureFormat {
public:
    struct Upload {
        unsigned internalFormat = 0;
        unsigned format = 0;
        unsigned type = 0;
        int swizzle[4] = {};      // red, green, blue and alpha sources
        bool blockCompressed = false;  // decode with decodeBlocks to RGBA bytes first
        // OpenGL ES (WebGL 2 has neither BGRA uploads nor channel swizzles): stored as 8-bit
        // RGBA, converted with the swizzle applied on upload and back on read-back.
        bool converted = false;
    };

    // False for a format textures cannot have.
    static bool describe(D3DFORMAT format, Upload* upload);

    // Stores the pixels of one level into the texture bound to target (a 2D target or a cube
    // face) of the active unit: allocate makes the level's storage, otherwise it is replaced.
    // scratch holds decoded block pixels. False when the surface has no pixels or format.
    static bool store(unsigned target, UINT level, const SurfaceLevel& surface, bool allocate,
                      std::vector<BYTE>& scratch);
    // Makes the storage of one level of surface's size and format, its pixels not given yet.
    static bool allocate(unsigned target, UINT level, const SurfaceLevel& surface);
    // Reads one level of the bound texture back into surface's storage, in its own format;
    // false for block-compressed formats (OpenGL holds them decoded).
    static bool readBack(unsigned target, UINT level, SurfaceLevel& surface);
    // Level range and channel swizzle of the texture bound to target (GL_TEXTURE_2D or
    // GL_TEXTURE_CUBE_MAP).
    static void setParameters(unsigned target, D3DFORMAT format, UINT levels);

    // A level's pixels as 8-bit R, G, B, A (alpha 255 where the format stores none), and such
    // pixels back into the surface's storage in its own format; false for a format the pixel
    // converter cannot take.
    static bool toRgba(const SurfaceLevel& surface, std::vector<BYTE>& rgba);
    static bool fromRgba(const std::vector<BYTE>& rgba, SurfaceLevel& surface);

    // Unpacks a DXT1/3/5 image of width x height pixels whose block rows are pitch bytes apart
    // into width x height RGBA pixels, top row first.
    static void decodeBlocks(D3DFORMAT format, const BYTE* blocks, UINT pitch, UINT width, UINT height, BYTE* rgba);

private:
#if defined(ZARNITH_GLES)
    static bool readBackThroughFramebuffer(unsigned target, UINT level, SurfaceLevel& surface);
#endif
};

}  // namespace zarnith
