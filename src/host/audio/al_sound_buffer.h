// A static sound buffer on OpenAL Soft: the samples live in one AL buffer that a buffer and
// all its duplicates share, each playing it on a source of its own. Volume is the source's
// gain (10^(volume / 2000)), frequency its pitch relative to the wave's own rate. Stop
// pauses, so the position stays; a buffer that plays to its end is back at 0.
#pragma once

#include "host/audio/al_output.h"
#include "platform/sound_device.h"

#include <memory>
#include <vector>

namespace zarnith {

class AlSoundBuffer : public IDirectSoundBuffer {
public:
    // A buffer for a checked description (see checkBufferDesc); E_OUTOFMEMORY when OpenAL
    // has no more buffers or sources.
    static HRESULT create(std::shared_ptr<AlOutput> output, const DSBUFFERDESC& desc, AlSoundBuffer** buffer);
    // A new buffer sharing these samples, stopped at 0, with this buffer's volume and frequency.
    HRESULT duplicate(AlSoundBuffer** buffer);

    HRESULT GetStatus(DWORD* status) override;
    // An already playing buffer goes on where it is, with the new looping flag.
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT GetFrequency(DWORD* frequency) override;
    // A secondary buffer's format is fixed: DSERR_INVALIDCALL.
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    // The bytes from offset on, wrapping to the start in the second part.
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override;
    // Hands the samples to OpenAL (buffers sharing them stop) and frees them here, so a later
    // lock starts from silence.
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
    // Buffers are never lost on this device.
    HRESULT Restore() override { return S_OK; }

    ALuint source() const { return source_; }
    const std::shared_ptr<AlOutput>& output() const { return samples_->output; }

private:
    // The samples a buffer and its duplicates share.
    struct Samples {
        std::shared_ptr<AlOutput> output;
        WAVEFORMATEX format;
        DWORD flags = 0;
        DWORD length = 0;
        BYTE silence = 0;
        std::vector<BYTE> memory;  // only until OpenAL has the samples
        ALuint buffer = 0;
        // Bumped at every upload; a source plays the AL buffer of the generation it attached.
        unsigned generation = 0;
        bool locked = false;
        std::vector<ALuint> sources;
        ~Samples();
        HRESULT upload();
    };

    explicit AlSoundBuffer(std::shared_ptr<Samples> samples) : samples_(std::move(samples)) {}
    ~AlSoundBuffer() override;
    static HRESULT makeSource(const std::shared_ptr<Samples>& samples, AlSoundBuffer** buffer);
    ALint state();
    void attach();

    std::shared_ptr<Samples> samples_;
    ALuint source_ = 0;
    unsigned attached_ = 0;
    bool looping_ = false;
    LONG volume_ = DSBVOLUME_MAX;
    DWORD frequency_ = 0;
    // Where the next Play starts when the source is stopped.
    DWORD startPosition_ = 0;
};

}  // namespace zarnith
