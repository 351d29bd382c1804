// A whole PCM wave file in memory, for the music: read through the multimedia-file calls,
// so it has the same size checks as the sound cues' reader.
#pragma once

#include "platform/sound_device.h"

#include <string>
#include <vector>

namespace zarnith {

struct WaveData {
    WAVEFORMATEX format;
    std::vector<BYTE> samples;

    // Seconds of sound at the wave's own rate.
    double duration() const;
};

// Reads path; E_FAIL for a missing or malformed file, DSERR_BADFORMAT for one the devices
// cannot play.
HRESULT loadWaveFile(const char* path, WaveData& wave);

// A path of at most maxLength wide characters (stopping at the first 0) as UTF-8.
std::string widePathToUtf8(const wchar_t* path, size_t maxLength);

}  // namespace zarnith
