#include "platform/multimedia_file.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/data_file.h"

// The handle: a data file on disk read through an I/O buffer of its own, or a memory copy
// that is its own buffer. Offsets are kept in 64 bits so that no declared size can overflow
// them; files larger than a LONG can address are refused at open.
struct zarnith::HMMIO__ {
    zarnith::DataFile file;
    // The buffer: owned for files, the caller's bytes for memory copies.
    char* buffer = nullptr;
    LONG bufferSize = 0;
    char* next = nullptr;
    char* endRead = nullptr;
    // File offset of buffer[0].
    int64_t bufferOffset = 0;
    // The file's real size.
    int64_t size = 0;

    bool inMemory() const { return !file.isOpen(); }
    int64_t position() const { return bufferOffset + (next - buffer); }
    int64_t buffered() const { return endRead - buffer; }
};

namespace zarnith {

namespace {

constexpr int64_t MaxFileSize = 0x7FFFFFFF;

uint32_t littleEndian32(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Refills a file's buffer from offset on (as much as the buffer holds and the file has);
// false when the file cannot be read there.
bool refill(HMMIO h, int64_t offset) {
    if (h->inMemory()) return true;
    if (offset < 0 || offset > h->size) return false;
    int64_t count = h->size - offset;
    if (count > h->bufferSize) count = h->bufferSize;
    if (FAILED(h->file.read(static_cast<uint64_t>(offset), h->buffer, static_cast<size_t>(count)))) return false;
    h->bufferOffset = offset;
    h->next = h->buffer;
    h->endRead = h->buffer + count;
    return true;
}

bool seekTo(HMMIO h, int64_t target) {
    if (target < 0 || target > h->size) return false;
    if (target >= h->bufferOffset && target <= h->bufferOffset + h->buffered()) {
        h->next = h->buffer + (target - h->bufferOffset);
        return true;
    }
    // Outside the buffered bytes: the next read refills from there.
    h->bufferOffset = target;
    h->next = h->buffer;
    h->endRead = h->buffer;
    return true;
}

// Reads exactly count bytes at offset; false when the file ends first.
bool readAt(HMMIO h, int64_t offset, unsigned char* destination, LONG count) {
    if (!seekTo(h, offset)) return false;
    return mmioRead(h, reinterpret_cast<char*>(destination), count) == count;
}

// A buffer position handed back by the caller must lie in the bytes the buffer holds.
bool validNext(HMMIO h, const MMIOINFO* info) {
    return info->pchBuffer == h->buffer && info->pchNext >= h->buffer && info->pchNext <= h->endRead;
}

void fail(MMIOINFO* info, MMRESULT reason) {
    if (info != nullptr) info->wErrorRet = reason;
}

}  // namespace

HMMIO mmioOpenA(const char* fileName, MMIOINFO* info, DWORD flags) {
    if ((flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) != 0) {
        fail(info, MMIOERR_CANNOTOPEN);
        return nullptr;
    }
    if (info != nullptr && info->fccIOProc == FOURCC_MEM) {
        if (info->pchBuffer == nullptr || info->cchBuffer <= 0) {
            fail(info, MMSYSERR_INVALPARAM);
            return nullptr;
        }
        HMMIO h = new (std::nothrow) HMMIO__;
        if (h == nullptr) {
            fail(info, MMIOERR_OUTOFMEMORY);
            return nullptr;
        }
        h->buffer = info->pchBuffer;
        h->bufferSize = info->cchBuffer;
        h->next = h->buffer;
        h->endRead = h->buffer + info->cchBuffer;
        h->size = info->cchBuffer;
        info->wErrorRet = MMSYSERR_NOERROR;
        return h;
    }

    if (fileName == nullptr) {
        fail(info, MMSYSERR_INVALPARAM);
        return nullptr;
    }
    const LONG bufferSize = info != nullptr && info->cchBuffer > 0 ? info->cchBuffer : MMIO_DEFAULTBUFFER;
    HMMIO h = new (std::nothrow) HMMIO__;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(bufferSize)];
    if (h == nullptr || buffer == nullptr) {
        delete h;
        delete[] buffer;
        fail(info, MMIOERR_OUTOFMEMORY);
        return nullptr;
    }
    // Only a regular file has a size to check every chunk against; the data file's own
    // limit keeps every offset within a LONG.
    static_assert(DataFile::MaxSize <= static_cast<uint64_t>(MaxFileSize));
    const HRESULT opened = h->file.open(fileName);
    if (FAILED(opened)) {
        delete h;
        delete[] buffer;
        fail(info, opened == DataFile::NotFound ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN);
        return nullptr;
    }
    h->buffer = buffer;
    h->bufferSize = bufferSize;
    h->next = buffer;
    h->endRead = buffer;
    h->size = static_cast<int64_t>(h->file.size());
    fail(info, MMSYSERR_NOERROR);
    return h;
}

MMRESULT mmioClose(HMMIO h, UINT) {
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (!h->inMemory()) delete[] h->buffer;
    delete h;
    return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO h, char* destination, LONG count) {
    if (h == nullptr || count < 0 || (destination == nullptr && count > 0)) return -1;
    LONG total = 0;
    while (total < count) {
        if (h->next == h->endRead) {
            if (h->inMemory()) break;
            if (!refill(h, h->position())) return -1;
            if (h->next == h->endRead) break;
        }
        const int64_t available = h->endRead - h->next;
        const LONG n = static_cast<LONG>(available < count - total ? available : count - total);
        std::memcpy(destination + total, h->next, static_cast<size_t>(n));
        h->next += n;
        total += n;
    }
    return total;
}

LONG mmioSeek(HMMIO h, LONG offset, int origin) {
    if (h == nullptr) return -1;
    int64_t base = 0;
    if (origin == SEEK_CUR)
        base = h->position();
    else if (origin == SEEK_END)
        base = h->size;
    else if (origin != SEEK_SET)
        return -1;
    const int64_t target = base + offset;
    if (!seekTo(h, target)) return -1;
    return static_cast<LONG>(target);
}

MMRESULT mmioDescend(HMMIO h, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) {
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (chunk == nullptr) return MMSYSERR_INVALPARAM;
    int64_t limit = h->size;
    if (parent != nullptr) {
        const int64_t parentEnd = static_cast<int64_t>(parent->dwDataOffset) + parent->cksize;
        if (parentEnd < limit) limit = parentEnd;
    }

    int64_t offset = h->position();
    for (;;) {
        unsigned char header[8];
        if (offset + 8 > limit || !readAt(h, offset, header, 8)) return MMIOERR_CHUNKNOTFOUND;
        const FOURCC id = littleEndian32(header);
        int64_t size = littleEndian32(header + 4);
        const int64_t dataOffset = offset + 8;
        if (dataOffset + size > limit) {
            // A file's own RIFF chunk often claims more than was written: read what is there.
            if (parent == nullptr && id == FOURCC_RIFF)
                size = limit - dataOffset;
            else
                return MMIOERR_CHUNKNOTFOUND;
        }

        const bool form = id == FOURCC_RIFF || id == FOURCC_LIST;
        FOURCC type = 0;
        if (form) {
            unsigned char typeBytes[4];
            if (size < 4 || !readAt(h, dataOffset, typeBytes, 4)) return MMIOERR_CHUNKNOTFOUND;
            type = littleEndian32(typeBytes);
        }

        bool match = true;
        if ((flags & MMIO_FINDCHUNK) != 0)
            match = id == chunk->ckid;
        else if ((flags & MMIO_FINDRIFF) != 0)
            match = id == FOURCC_RIFF && type == chunk->fccType;
        else if ((flags & MMIO_FINDLIST) != 0)
            match = id == FOURCC_LIST && type == chunk->fccType;

        if (match) {
            chunk->ckid = id;
            chunk->cksize = static_cast<DWORD>(size);
            chunk->fccType = type;
            chunk->dwDataOffset = static_cast<DWORD>(dataOffset);
            chunk->dwFlags = 0;
            if (!seekTo(h, dataOffset + (form ? 4 : 0))) return MMIOERR_CANNOTSEEK;
            return MMSYSERR_NOERROR;
        }
        // The next chunk starts after this one's data and its pad byte.
        offset = dataOffset + size + (size & 1);
    }
}

MMRESULT mmioAscend(HMMIO h, MMCKINFO* chunk, UINT) {
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (chunk == nullptr) return MMSYSERR_INVALPARAM;
    const int64_t end = static_cast<int64_t>(chunk->dwDataOffset) + chunk->cksize;
    if (end > h->size) return MMIOERR_CANNOTSEEK;
    // The pad byte after odd-sized data may be missing at the very end of a file.
    int64_t next = end + (chunk->cksize & 1);
    if (next > h->size) next = h->size;
    return seekTo(h, next) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}

MMRESULT mmioGetInfo(HMMIO h, MMIOINFO* info, UINT) {
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (info == nullptr) return MMSYSERR_INVALPARAM;
    *info = MMIOINFO{};
    info->dwFlags = MMIO_READ | MMIO_ALLOCBUF;
    info->fccIOProc = h->inMemory() ? FOURCC_MEM : FOURCC_DOS;
    info->cchBuffer = h->bufferSize;
    info->pchBuffer = h->buffer;
    info->pchNext = h->next;
    info->pchEndRead = h->endRead;
    info->pchEndWrite = h->buffer;
    info->lBufOffset = static_cast<LONG>(h->bufferOffset);
    info->lDiskOffset = static_cast<LONG>(h->bufferOffset + h->buffered());
    info->hmmio = h;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO h, const MMIOINFO* info, UINT) {
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (info == nullptr || !validNext(h, info)) return MMSYSERR_INVALPARAM;
    h->next = info->pchNext;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO h, MMIOINFO* info, UINT flags) {
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if ((flags & (MMIO_WRITE | MMIO_READWRITE)) != 0) return MMSYSERR_INVALPARAM;
    if (info != nullptr) {
        if (!validNext(h, info)) return MMSYSERR_INVALPARAM;
        h->next = info->pchNext;
    }
    // A memory copy already holds everything; a file reads on from the caller's position.
    if (!refill(h, h->position())) return MMIOERR_CANNOTREAD;
    if (info != nullptr) return mmioGetInfo(h, info, 0);
    return MMSYSERR_NOERROR;
}

}  // namespace zarnith
