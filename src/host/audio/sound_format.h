// What every sound device of the hosts accepts, so that the desktop and the headless host
// answer the game alike: 8- or 16-bit PCM in one or two channels, rates and sizes within the
// platform's limits, volumes from -10000 to 0 hundredths of a decibel.
#pragma once

#include "platform/sound_device.h"

#include <vector>

namespace zarnith {

// S_OK, or DSERR_BADFORMAT for a format the devices cannot play.
HRESULT checkPlayableFormat(const WAVEFORMATEX* format);
// A secondary buffer's description: size, flags, playable format, buffer bytes at least one
// block and at most DSBSIZE_MAX. E_INVALIDARG or DSERR_BADFORMAT otherwise.
HRESULT checkBufferDesc(const DSBUFFERDESC* desc);
// The primary buffer's description: no bytes and no format.
bool isPrimaryDesc(const DSBUFFERDESC* desc);
// Hundredths of a decibel as a linear factor: 10^(volume / 2000); DSBVOLUME_MIN is silence.
float gainFromVolume(LONG volume);
bool validVolume(LONG volume);
// DSBFREQUENCY_ORIGINAL or within DSBFREQUENCY_MIN..DSBFREQUENCY_MAX.
bool validFrequency(DWORD frequency);

// A buffer's lock as both devices give it: the bytes from offset on, wrapping to the start in
// the second part, one lock at a time (locked tells and keeps it).
HRESULT lockSamples(std::vector<BYTE>& memory, bool& locked, DWORD offset, DWORD bytes, void** part1, DWORD* bytes1,
                    void** part2, DWORD* bytes2, DWORD flags);
// Ends that lock; the first part given back must lie inside memory.
HRESULT unlockSamples(const std::vector<BYTE>& memory, bool& locked, const void* part1, DWORD bytes1);

}  // namespace zarnith
