/*
 * Ties a resource's lifetime to its device: the constructor takes a reference and registers the
 * link, and the destructor undoes both in reverse order. It also finds the link inside a resource
 * known only by its interface.
 */
#include "host/recording/resource_link.h"

#include "host/recording/recording_cube_texture.h"
#include "host/recording/recording_device.h"
#include "host/recording/recording_index_buffer.h"
#include "host/recording/recording_surface.h"
#include "host/recording/recording_texture.h"
#include "host/recording/recording_vertex_buffer.h"

#include <utility>

namespace zarnith {

ResourceLink::ResourceLink(RecordingDevice* device, IDirect3DResource8* resource, D3DPOOL pool,
                           ResourceDescription description)
    : device_(device), resource_(resource), pool_(pool), description_(std::move(description)) {
    device_->AddRef();
    // Called with the link's own members already set, but the resources build their link in their
    // initializer lists, so the resource behind it is still under construction.
    device_->resourceCreated(*this);
}

ResourceLink::~ResourceLink() {
    // Must come before Release, which may drop the last reference and destroy the device.
    device_->resourceDestroyed(*this);
    device_->Release();
}

// Tries each concrete class in turn, so a new kind of resource needs a branch here. A null
// resource fails every cast and gives null.
ResourceLink* ResourceLink::of(IDirect3DResource8* resource) {
    if (auto* texture = dynamic_cast<RecordingTexture*>(resource)) return &texture->link();
    if (auto* cube = dynamic_cast<RecordingCubeTexture*>(resource)) return &cube->link();
    if (auto* vertices = dynamic_cast<RecordingVertexBuffer*>(resource)) return &vertices->link();
    if (auto* indices = dynamic_cast<RecordingIndexBuffer*>(resource)) return &indices->link();
    if (auto* surface = dynamic_cast<RecordingSurface*>(resource)) return &surface->link();
    return nullptr;
}

HRESULT ResourceLink::getDevice(IDirect3DDevice8** device) const {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return S_OK;
}

}  // namespace zarnith
