// What a resource of a recording device is, in the terms a report of drawing names it by:
// its kind, its size and format, and the file it was loaded from. Fixed when the resource
// is made (the file when a loader names it), so it can be kept after the resource is gone.
#pragma once

#include "platform/graphics_device.h"

#include <string>

namespace zarnith {

struct ResourceDescription {
    // 0: no resource known by this description.
    D3DRESOURCETYPE type = static_cast<D3DRESOURCETYPE>(0);
    // The file the resource was made from (for a copy of a mesh, its original's file);
    // empty when it was made directly through the device.
    std::string origin;
    UINT width = 0;   // textures and surfaces; a cube texture's edge
    UINT height = 0;
    UINT levels = 0;  // textures
    D3DFORMAT format = D3DFMT_UNKNOWN;  // textures, surfaces, index buffers
    UINT length = 0;  // buffers, in bytes
    DWORD fvf = 0;    // vertex buffers
    // Set on a description kept after the resource was destroyed.
    bool released = false;

    bool known() const { return type != static_cast<D3DRESOURCETYPE>(0); }

    static ResourceDescription texture(UINT width, UINT height, UINT levels, D3DFORMAT format) {
        return of(D3DRTYPE_TEXTURE, width, height, levels, format, 0, 0);
    }
    static ResourceDescription cubeTexture(UINT edge, UINT levels, D3DFORMAT format) {
        return of(D3DRTYPE_CUBETEXTURE, edge, edge, levels, format, 0, 0);
    }
    static ResourceDescription surface(UINT width, UINT height, D3DFORMAT format) {
        return of(D3DRTYPE_SURFACE, width, height, 1, format, 0, 0);
    }
    static ResourceDescription vertexBuffer(UINT length, DWORD fvf) {
        return of(D3DRTYPE_VERTEXBUFFER, 0, 0, 0, D3DFMT_UNKNOWN, length, fvf);
    }
    static ResourceDescription indexBuffer(UINT length, D3DFORMAT format) {
        return of(D3DRTYPE_INDEXBUFFER, 0, 0, 0, format, length, 0);
    }

private:
    static ResourceDescription of(D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, D3DFORMAT format,
                                  UINT length, DWORD fvf) {
        ResourceDescription d;
        d.type = type;
        d.width = width;
        d.height = height;
        d.levels = levels;
        d.format = format;
        d.length = length;
        d.fvf = fvf;
        return d;
    }
};

}  // namespace zarnith
