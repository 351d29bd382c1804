// What every resource of a recording device carries: a reference to the device that made
// it, counted among the device's live resources until the resource is destroyed.
#pragma once

#include "platform/graphics_device.h"

namespace zarnith {

class RecordingDevice;

class ResourceLink {
public:
    ResourceLink(RecordingDevice* device, IDirect3DResource8* resource, D3DPOOL pool);
    ~ResourceLink();
    ResourceLink(const ResourceLink&) = delete;
    ResourceLink& operator=(const ResourceLink&) = delete;

    RecordingDevice* device() const { return device_; }
    D3DPOOL pool() const { return pool_; }
    // Hands out a new reference to the device.
    HRESULT getDevice(IDirect3DDevice8** device) const;

private:
    RecordingDevice* device_;
    IDirect3DResource8* resource_;
    D3DPOOL pool_;
};

}  // namespace zarnith
