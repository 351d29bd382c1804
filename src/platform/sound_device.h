// Sound device and buffers: static buffers filled once, duplicates sharing their samples,
// play, stop, position, volume in hundredths of a decibel and frequency in hertz.
#pragma once

#include "platform/ref_counted.h"
#include "platform/status.h"
#include "platform/win_types.h"

namespace zarnith {

constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 2)
// Packed to 2 bytes so that it ends right after cbSize, at 18 bytes; natural alignment would pad
// it to 20.
struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    // For PCM this is channels times bits per sample over 8: 16-bit stereo gives 4, and at 22050
    // Hz nAvgBytesPerSec is 88200.
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x01;
constexpr DWORD DSBCAPS_STATIC = 0x02;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;

constexpr DWORD DSBPLAY_LOOPING = 0x1;

// The bits combine: a looping buffer that is playing reports 0x5, so test a single bit with &
// instead of comparing the whole value.
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;

// The scale only attenuates: 0 is the recorded level and -10000 is 100 dB below it.
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
// SetFrequency(DSBFREQUENCY_ORIGINAL) goes back to the wave's own rate.
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

struct DSBUFFERDESC {
    // 36 is the size with 4-byte pointers: five 4-byte fields and the 16-byte GUID. It is a fixed
    // number, so it differs from sizeof where pointers take 8 bytes.
    DWORD dwSize = 36;
    DWORD dwFlags = 0;
    DWORD dwBufferBytes = 0;
    DWORD dwReserved = 0;
    WAVEFORMATEX* lpwfxFormat = nullptr;
    GUID guid3DAlgorithm;
};

class IDirectSoundBuffer : public RefCounted {
public:
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    // Stops without moving the play position.
    virtual HRESULT Stop() = 0;
    // Positions are byte offsets into the buffer, not samples or milliseconds.
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    // The buffer is circular, so a range running past its end comes back in two parts: 300 bytes
    // from offset 900 of a 1000-byte buffer are 100 bytes and then 200. Both parts go back to
    // Unlock.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                         DWORD flags) = 0;
    virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
    virtual HRESULT Restore() = 0;
};

class IDirectSound8 : public RefCounted {
public:
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) = 0;
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) = 0;
};

// The default playback device; fails where the machine has none.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, void* outer);

}  // namespace zarnith
