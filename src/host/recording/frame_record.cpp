/*
 * Keeps the last presented frame's calls and matches the addresses they logged with the resources
 * that lived there at the time. Live resources are looked up in live_, destroyed ones in two lists
 * that change roles at each Present.
 */
#include "host/recording/frame_record.h"

#include "host/recording/recording_device.h"
#include "host/recording/resource_link.h"

namespace zarnith {

// Defined here because the vector of DeviceCall needs the complete type, which the header just
// declares.
FrameRecord::FrameRecord() = default;
FrameRecord::~FrameRecord() = default;

void FrameRecord::resourceCreated(const ResourceLink& link) {
    live_[static_cast<const void*>(link.resource())] = &link;
}

void FrameRecord::resourceDestroyed(const ResourceLink& link, size_t loggedCalls) {
    const void* address = static_cast<const void*>(link.resource());
    live_.erase(address);
    ResourceDescription description = link.description();
    description.released = true;
    releasedInFrame_.push_back(Released{address, loggedCalls, description});
    // SIZE_MAX lies past every index: the resource outlived all calls of the kept frame.
    releasedSinceFrame_.push_back(Released{address, SIZE_MAX, std::move(description)});
}

void FrameRecord::framePresented(std::vector<DeviceCall>& log, size_t droppedCalls) {
    calls_.swap(log);
    log.clear();
    // The finished frame's destructions now belong to the kept calls, and their indices already
    // count in that log.
    releasedSinceFrame_.swap(releasedInFrame_);
    releasedInFrame_.clear();
    dropped_ = droppedCalls;
    ++presents_;
}

ResourceDescription FrameRecord::resourceOf(size_t index) const {
    if (index >= calls_.size() || calls_[index].object == nullptr) return {};
    const void* address = calls_[index].object;
    // The first destruction at this address after the call ended the resource it named.
    for (const Released& released : releasedSinceFrame_)
        if (released.address == address && released.before > index) return released.description;
    const auto live = live_.find(address);
    return live != live_.end() ? live->second->description() : ResourceDescription{};
}

}  // namespace zarnith
