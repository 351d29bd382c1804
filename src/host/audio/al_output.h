// One OpenAL Soft output: a device with its context, shared by the sound device, its buffers
// and the music, so that everything mixes into the same stream. Either the default playback
// device, or a loopback device that renders into memory on request (tests and benchmarks).
#pragma once

#include "platform/status.h"
#include "platform/win_types.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <memory>

namespace zarnith {

class AlOutput {
public:
    // Null when the machine has no playback device.
    static std::shared_ptr<AlOutput> openDefault();
    // A loopback device mixing `channels` (1 or 2) float samples at rate; null when OpenAL Soft
    // lacks ALC_SOFT_loopback or the format.
    static std::shared_ptr<AlOutput> openLoopback(DWORD rate, int channels);

    ~AlOutput();
    AlOutput(const AlOutput&) = delete;
    AlOutput& operator=(const AlOutput&) = delete;

    // Makes this output's context current for the AL calls that follow.
    void select();
    // Mixes at rate from now on (the device is reset, keeping its sources and buffers).
    // Where the device cannot be reset it keeps mixing at its own rate.
    HRESULT setMixingRate(DWORD rate);
    DWORD mixingRate() const;
    bool isLoopback() const { return loopback_; }
    // The name OpenAL gives the playback device.
    const char* deviceName() const;
    int channels() const { return channels_; }
    // Loopback only: renders frames into samples (frames x channels floats); false otherwise.
    bool render(float* samples, int frames);

private:
    AlOutput() = default;

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    int channels_ = 2;
    LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;
    LPALCRESETDEVICESOFT resetDevice_ = nullptr;
};

}  // namespace zarnith
