// The storage of a vertex or index buffer of the OpenGL device. Its bytes are kept in memory
// (what a lock hands out, so reading back after a lock is possible as on the original
// platform); the written range is stored into the OpenGL buffer when the last lock ends. A
// D3DLOCK_DISCARD lock gives the OpenGL buffer new storage first, so a dynamic buffer
// refilled every frame never waits for drawing that still reads the old contents.
#pragma once

#include "host/storage/buffer_storage.h"

namespace zarnith {

class GlDevice;

class GlBufferObject {
public:
    enum class Kind { Vertices, Indices };

    // Makes the OpenGL buffer of length zeroed bytes; valid() is false when that failed.
    GlBufferObject(GlDevice* device, UINT length, DWORD usage, Kind kind);
    ~GlBufferObject();
    GlBufferObject(const GlBufferObject&) = delete;
    GlBufferObject& operator=(const GlBufferObject&) = delete;

    bool valid() const { return name_ != 0; }
    unsigned glName() const { return name_; }
    const BufferStorage& storage() const { return storage_; }
    UINT length() const { return storage_.length(); }

    HRESULT lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    // Ends one lock, then stores what was written once the outermost lock has ended.
    HRESULT unlock();
    // The two steps of unlock, for an owner that looks at the bytes in between.
    HRESULT unlockStorage() { return storage_.unlock(); }
    HRESULT storeWritten();

private:
    GlDevice* device_;
    BufferStorage storage_;
    unsigned name_ = 0;
    // The union of the ranges written during nested locks.
    UINT begin_ = 0;
    UINT end_ = 0;
    bool discard_ = false;
};

}  // namespace zarnith
