// Buffered reading of RIFF files, as the multimedia-file calls offer it: open a file on disk
// or a copy in memory, descend into chunks (finding them by id or form type), ascend out of
// them, read, seek, and reach into the I/O buffer directly. Read-only.
//
// Every chunk is checked against the bytes really there: a chunk that claims more than its
// parent (or, at the top, the file) holds is not found, so no caller is ever told to expect
// or allocate more than the file has. The one leniency is the top-level "RIFF" chunk, whose
// size many writers get wrong: it is cut to the end of the file.
#pragma once

#include "platform/win_types.h"

#include <cstdio>

namespace zarnith {

using FOURCC = DWORD;
using MMRESULT = UINT;

struct HMMIO__;
using HMMIO = HMMIO__*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
// The I/O procedure of a file held in memory.
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');

constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;

constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMIOERR_BASE = 256;
constexpr MMRESULT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
constexpr MMRESULT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
constexpr MMRESULT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
constexpr MMRESULT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
constexpr MMRESULT MMIOERR_CANNOTEXPAND = MMIOERR_BASE + 8;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;

// Size of the I/O buffer of a file opened with MMIO_ALLOCBUF.
constexpr LONG MMIO_DEFAULTBUFFER = 8192;

struct MMCKINFO {
    FOURCC ckid = 0;
    // Bytes of the chunk's data (for "RIFF" and "LIST", the form type included).
    DWORD cksize = 0;
    FOURCC fccType = 0;
    // File offset of the chunk's data (for "RIFF" and "LIST", of the form type).
    DWORD dwDataOffset = 0;
    DWORD dwFlags = 0;
};

// The state of a file's I/O buffer: pchNext is the next byte to read, pchEndRead one past the
// last valid byte; lBufOffset is the file offset of pchBuffer.
struct MMIOINFO {
    DWORD dwFlags = 0;
    FOURCC fccIOProc = 0;
    void* pIOProc = nullptr;
    UINT wErrorRet = 0;
    void* htask = nullptr;
    LONG cchBuffer = 0;
    char* pchBuffer = nullptr;
    char* pchNext = nullptr;
    char* pchEndRead = nullptr;
    char* pchEndWrite = nullptr;
    LONG lBufOffset = 0;
    LONG lDiskOffset = 0;
    DWORD adwInfo[3] = {};
    DWORD dwReserved1 = 0;
    DWORD dwReserved2 = 0;
    HMMIO hmmio = nullptr;
};

// Opens fileName for reading, or, when info names FOURCC_MEM, the cchBuffer bytes at
// pchBuffer (which must outlive the handle; fileName is then ignored). Null on failure, with
// the reason in info->wErrorRet when info is given. Only reading is offered.
HMMIO mmioOpenA(const char* fileName, MMIOINFO* info, DWORD flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
// Bytes read (0 at the end), or -1.
LONG mmioRead(HMMIO file, char* destination, LONG count);
// origin is SEEK_SET, SEEK_CUR or SEEK_END of <cstdio>. The new offset from the start, or -1
// (before the start, past the end, or an unknown origin).
LONG mmioSeek(HMMIO file, LONG offset, int origin);
// Without flags: the chunk at the current position. MMIO_FINDCHUNK / MMIO_FINDRIFF /
// MMIO_FINDLIST: the first chunk from the current position on with chunk->ckid (and for the
// two forms chunk->fccType) within parent (or the file). Leaves the position at the chunk's
// data (after the form type for "RIFF" and "LIST").
MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags);
// Moves past the end of the chunk and its pad byte.
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT flags);
MMRESULT mmioGetInfo(HMMIO file, MMIOINFO* info, UINT flags);
// Takes back the buffer state given out by mmioGetInfo (the read position in pchNext).
MMRESULT mmioSetInfo(HMMIO file, const MMIOINFO* info, UINT flags);
// MMIO_READ: refills the buffer from the read position in info; at the end of the file the
// buffer comes back empty (pchNext == pchEndRead) and the call still succeeds.
MMRESULT mmioAdvance(HMMIO file, MMIOINFO* info, UINT flags);

}  // namespace zarnith
