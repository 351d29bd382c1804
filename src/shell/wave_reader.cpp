/*
 * Reads a wave file through the Windows multimedia file calls. Opening checks the RIFF form,
 * copies the format to the heap and descends into the data chunk; read then hands out the samples
 * in order, using the chunk's size as the count of bytes left. seekToData restores both position
 * and count, so the same samples can be read again as long as the file is open.
 */
#include "shell/wave_reader.h"

#include "platform/data_file.h"

#include <cstring>
#include <new>

namespace zarnith {

namespace {

// The fixed part of the format in the "fmt " chunk, before the extra size.
constexpr DWORD FormatFieldBytes = 16;
constexpr FOURCC WaveForm = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC FormatChunk = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC DataChunk = mmioFOURCC('d', 'a', 't', 'a');

// Builds the value low byte first, as RIFF stores it, whatever the alignment of the bytes: 0x44
// 0xAC gives 0xAC44, which is 44100.
WORD word(const BYTE* bytes) { return static_cast<WORD>(bytes[0] | (bytes[1] << 8)); }

DWORD dword(const BYTE* bytes) {
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
           (static_cast<DWORD>(bytes[3]) << 24);
}

}  // namespace

WaveReader::~WaveReader() {
    close();
    discardFormat();
}

void WaveReader::discardFormat() {
    // The block was allocated as BYTE[], so it must be deleted as BYTE[] too. The null afterwards
    // makes a second call harmless.
    delete[] reinterpret_cast<BYTE*>(format_);
    format_ = nullptr;
}

HRESULT WaveReader::open(const char* fileName) {
    if (fileName == nullptr) return E_INVALIDARG;
    // The reader can be opened again: the earlier file and format go first, so a failed open does
    // not leave the old sound's values behind.
    close();
    discardFormat();
    dataSize_ = 0;

    // A file that cannot be opened has been told about by the opening.
    file_ = mmioOpenA(fileName, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    // The program embeds no wave resources, so there is nothing to fall back on.
    if (file_ == nullptr) return E_FAIL;

    HRESULT hr = readHeader();
    if (FAILED(hr)) {
        reportRefusedDataFile(fileName, hr == E_OUTOFMEMORY ? "there is not enough memory to read it"
                                                            : "it is not a RIFF WAVE file with a whole format chunk");
        close();
        return hr;
    }
    hr = seekToData();
    if (SUCCEEDED(hr))
        dataSize_ = dataChunk_.cksize;
    else
        reportRefusedDataFile(fileName, "it has no data chunk within the file");
    return hr;
}

HRESULT WaveReader::readHeader() {
    riffChunk_ = MMCKINFO{};
    // Without a search flag this enters whatever chunk comes first, so its id and form type are
    // checked afterwards.
    if (mmioDescend(file_, &riffChunk_, nullptr, 0) != MMSYSERR_NOERROR) return E_FAIL;
    if (riffChunk_.ckid != FOURCC_RIFF || riffChunk_.fccType != WaveForm) return E_FAIL;

    MMCKINFO formatChunk;
    formatChunk.ckid = FormatChunk;
    if (mmioDescend(file_, &formatChunk, &riffChunk_, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
    if (formatChunk.cksize < FormatFieldBytes) return E_FAIL;
    BYTE fields[FormatFieldBytes];
    if (mmioRead(file_, reinterpret_cast<char*>(fields), FormatFieldBytes) != static_cast<LONG>(FormatFieldBytes))
        return E_FAIL;

    WAVEFORMATEX read;
    read.wFormatTag = word(fields);
    read.nChannels = word(fields + 2);
    read.nSamplesPerSec = dword(fields + 4);
    read.nAvgBytesPerSec = dword(fields + 8);
    read.nBlockAlign = word(fields + 12);
    read.wBitsPerSample = word(fields + 14);
    read.cbSize = 0;

    // Plain PCM needs no extra bytes; whatever follows the 16 fixed ones in the chunk is ignored
    // and cbSize stays 0.
    if (read.wFormatTag == WAVE_FORMAT_PCM) {
        BYTE* bytes = new (std::nothrow) BYTE[sizeof(WAVEFORMATEX)];
        if (bytes == nullptr) return E_OUTOFMEMORY;
        std::memcpy(bytes, &read, sizeof read);
        format_ = reinterpret_cast<WAVEFORMATEX*>(bytes);
    } else {
        // The extra size and the extra bytes must both lie inside the chunk: nothing is
        // allocated for bytes the file does not have.
        const DWORD left = formatChunk.cksize - FormatFieldBytes;
        BYTE extraBytes[2];
        if (left < 2 || mmioRead(file_, reinterpret_cast<char*>(extraBytes), 2) != 2) return E_FAIL;
        const WORD extra = word(extraBytes);
        // At least 2 bytes were left, so the subtraction cannot wrap. A 50-byte chunk leaves 34
        // after the fixed fields, 2 of them for the size, so extra may be 32 at most.
        if (extra > left - 2) return E_FAIL;
        BYTE* bytes = new (std::nothrow) BYTE[sizeof(WAVEFORMATEX) + extra];
        if (bytes == nullptr) return E_OUTOFMEMORY;
        // Set before the copy, so the heap block carries the number of extra bytes that follow it.
        read.cbSize = extra;
        std::memcpy(bytes, &read, sizeof read);
        format_ = reinterpret_cast<WAVEFORMATEX*>(bytes);
        if (extra > 0 &&
            mmioRead(file_, reinterpret_cast<char*>(bytes + sizeof(WAVEFORMATEX)), extra) != static_cast<LONG>(extra)) {
            discardFormat();
            return E_FAIL;
        }
    }

    // Failures after the allocation drop the format again, so format_ is left set only by a header
    // that was read to its end.
    if (mmioAscend(file_, &formatChunk, 0) != MMSYSERR_NOERROR) {
        discardFormat();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT WaveReader::seekToData() {
    if (file_ == nullptr) return CO_E_NOTINITIALIZED;
    // The RIFF chunk's data begins with the four-byte form type, and the search must start at the
    // first chunk after it: a data offset of 8 gives position 12.
    if (mmioSeek(file_, static_cast<LONG>(riffChunk_.dwDataOffset + 4), SEEK_SET) == -1) return E_FAIL;
    // read has been counting cksize down, so the chunk is cleared and descending fills in its full
    // size again.
    dataChunk_ = MMCKINFO{};
    dataChunk_.ckid = DataChunk;
    if (mmioDescend(file_, &dataChunk_, &riffChunk_, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
    return S_OK;
}

HRESULT WaveReader::read(BYTE* destination, DWORD count, DWORD* got) {
    if (file_ == nullptr) return CO_E_NOTINITIALIZED;
    if (destination == nullptr || got == nullptr) return E_INVALIDARG;
    *got = 0;

    MMIOINFO info;
    if (mmioGetInfo(file_, &info, 0) != MMSYSERR_NOERROR) return E_FAIL;
    // Never goes past the data chunk: with 100 bytes left, a request for 150 copies 100, and the
    // next one succeeds with 0. The count is lowered before copying, so after a failed read
    // seekToData is needed to get back to a known place.
    const DWORD n = count < dataChunk_.cksize ? count : dataChunk_.cksize;
    dataChunk_.cksize -= n;

    // Straight from the file's buffer, refilling it whenever it runs out.
    DWORD copied = 0;
    while (copied < n) {
        if (info.pchNext == info.pchEndRead) {
            if (mmioAdvance(file_, &info, MMIO_READ) != MMSYSERR_NOERROR) return E_FAIL;
            // Still empty after a refill means the file ends before the size its data chunk
            // declares.
            if (info.pchNext == info.pchEndRead) return E_FAIL;
        }
        const DWORD available = static_cast<DWORD>(info.pchEndRead - info.pchNext);
        const DWORD run = available < n - copied ? available : n - copied;
        std::memcpy(destination + copied, info.pchNext, run);
        info.pchNext += run;
        copied += run;
    }

    // Hands the moved pointer back to the file, so the next read goes on from there. got stays 0
    // unless this succeeds too.
    if (mmioSetInfo(file_, &info, 0) != MMSYSERR_NOERROR) return E_FAIL;
    *got = n;
    return S_OK;
}

// May be called repeatedly. The format and data size are kept; only reading and seeking stop
// working.
void WaveReader::close() {
    if (file_ != nullptr) mmioClose(file_, 0);
    file_ = nullptr;
    delete[] resourceCopy_;
    resourceCopy_ = nullptr;
}

}  // namespace zarnith
