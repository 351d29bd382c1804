// What every resource of the OpenGL device carries: a reference to the device that made it,
// counted among the device's live resources (by pool) until the resource is destroyed, when
// the device also drops any binding of it. The same pattern as the recording device's link.
#pragma once

#include "platform/graphics_device.h"

namespace zarnith {

class GlDevice;

class GlResourceLink {
public:
    GlResourceLink(GlDevice* device, IDirect3DResource8* resource, D3DPOOL pool);
    ~GlResourceLink();
    GlResourceLink(const GlResourceLink&) = delete;
    GlResourceLink& operator=(const GlResourceLink&) = delete;

    GlDevice* device() const { return device_; }
    D3DPOOL pool() const { return pool_; }
    // Hands out a new reference to the device.
    HRESULT getDevice(IDirect3DDevice8** device) const;

private:
    GlDevice* device_;
    IDirect3DResource8* resource_;
    D3DPOOL pool_;
};

}  // namespace zarnith
