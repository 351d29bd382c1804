// The calls of the last frame a recording device presented, kept for a report of what the
// frame drew (the simulator's `calls`). A device made with a record hands it every frame at
// Present, and tells it of every resource it makes and destroys, so that the resources the
// frame named can still be described after they are released, after they are replaced by
// others at the same address, and after the device itself is gone. One device at a time
// keeps its frames in a record; the record must outlive it.
#pragma once

#include "host/recording/resource_description.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zarnith {

struct DeviceCall;
class ResourceLink;

class FrameRecord {
public:
    FrameRecord();
    ~FrameRecord();
    FrameRecord(const FrameRecord&) = delete;
    FrameRecord& operator=(const FrameRecord&) = delete;

    // Present calls handed over so far; 0: no frame has been presented yet.
    uint64_t presents() const { return presents_; }
    // The last presented frame's calls in order, its Present last.
    const std::vector<DeviceCall>& calls() const { return calls_; }
    // Calls of that frame the device's log limit left out.
    size_t droppedCalls() const { return dropped_; }
    // The resource calls()[index] names, as it was when the call was made: marked released
    // when it has been destroyed since; not known() when the call names none or names a
    // resource no device of this record made.
    ResourceDescription resourceOf(size_t index) const;

    // --- Told by the device
    void resourceCreated(const ResourceLink& link);
    // loggedCalls: the calls the device has logged since its last Present.
    void resourceDestroyed(const ResourceLink& link, size_t loggedCalls);
    // Takes the frame's calls out of log (which is left empty, holding the storage of the
    // frame before, so that a steady run allocates nothing).
    void framePresented(std::vector<DeviceCall>& log, size_t droppedCalls);

private:
    struct Released {
        const void* address;
        size_t before;  // the resource served the calls before this index
        ResourceDescription description;
    };

    std::vector<DeviceCall> calls_;
    uint64_t presents_ = 0;
    size_t dropped_ = 0;
    // Keyed by address: every interface of a resource starts at the address of the
    // resource itself (single inheritance), so any pointer a call logged finds it.
    std::unordered_map<const void*, const ResourceLink*> live_;
    // Destroyed while the device logs its next frame (before: index in the device's log).
    std::vector<Released> releasedInFrame_;
    // Destroyed during or after the kept frame (before: index in calls_, or past its end).
    std::vector<Released> releasedSinceFrame_;
};

}  // namespace zarnith
