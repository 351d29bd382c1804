// Shared reference counting of device objects: Release answers the count that remains,
// so a caller can tell whether something still holds an object it thought it had freed.
#pragma once

#include "platform/win_types.h"

namespace zarnith {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    ULONG AddRef() { return ++references_; }
    ULONG Release() {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    ULONG referenceCount() const { return references_; }

protected:
    virtual ~RefCounted() = default;

private:
    ULONG references_ = 1;
};

// Releases a held reference and clears the handle; does nothing on an empty one.
template <typename T>
void safeRelease(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace zarnith
