/*
 * Ties a resource's lifetime to its device by holding one device reference from constructor to
 * destructor.
 */
#include "host/gl/gl_resource_link.h"

#include "host/gl/gl_device.h"

namespace zarnith {

GlResourceLink::GlResourceLink(GlDevice* device, IDirect3DResource8* resource, D3DPOOL pool)
    : device_(device), resource_(resource), pool_(pool) {
    device_->AddRef();
    device_->resourceCreated(pool_);
}

GlResourceLink::~GlResourceLink() {
    // Has to precede Release, which may give up the last reference to the device.
    device_->resourceDestroyed(resource_, pool_);
    device_->Release();
}

HRESULT GlResourceLink::getDevice(IDirect3DDevice8** device) const {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return S_OK;
}

}  // namespace zarnith
