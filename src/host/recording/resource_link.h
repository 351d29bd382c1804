// What every resource of a recording device carries: a reference to the device that made
// it, counted among the device's live resources until the resource is destroyed, and the
// description a report of drawing names it by.
#pragma once

#include "host/recording/resource_description.h"
#include "platform/graphics_device.h"

namespace zarnith {

class RecordingDevice;

class ResourceLink {
public:
    ResourceLink(RecordingDevice* device, IDirect3DResource8* resource, D3DPOOL pool,
                 ResourceDescription description);
    ~ResourceLink();
    ResourceLink(const ResourceLink&) = delete;
    ResourceLink& operator=(const ResourceLink&) = delete;

    // The link of a recording device's resource; null for anything else.
    static ResourceLink* of(IDirect3DResource8* resource);

    RecordingDevice* device() const { return device_; }
    IDirect3DResource8* resource() const { return resource_; }
    D3DPOOL pool() const { return pool_; }
    // Hands out a new reference to the device.
    HRESULT getDevice(IDirect3DDevice8** device) const;

    const ResourceDescription& description() const { return description_; }
    void setOrigin(const std::string& fileName) { description_.origin = fileName; }

private:
    RecordingDevice* device_;
    IDirect3DResource8* resource_;
    D3DPOOL pool_;
    ResourceDescription description_;
};

}  // namespace zarnith
