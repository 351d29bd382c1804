/*
 * Plays sounds through OpenAL from samples that a buffer and its duplicates share, with one source
 * for each buffer object. Lock hands out plain memory, and Unlock gives that memory to OpenAL and
 * raises a shared generation count. Play then compares the buffer's own count with the shared one
 * and reattaches the source when they differ. OpenAL calls rely on the output being selected
 * first, either directly or by an earlier step such as state() or makeSource().
 */
#include "host/audio/al_sound_buffer.h"

#include "host/audio/sound_format.h"

#include <algorithm>
#include <new>

namespace zarnith {

namespace {

// Anything that is not mono counts as stereo and anything that is not 8 bits wide as 16, so the
// format must have passed checkPlayableFormat before.
ALenum alFormat(const WAVEFORMATEX& format) {
    if (format.nChannels == 1) return format.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return format.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

}  // namespace

// Runs when the last sharing buffer lets go. Each buffer's destructor deletes its source before
// its share is released, so no source still holds the AL buffer here.
AlSoundBuffer::Samples::~Samples() {
    if (buffer != 0) {
        output->select();
        alDeleteBuffers(1, &buffer);
    }
}

// Moves memory into the AL buffer. Stopping and detaching covers the duplicates' sources too, so
// new samples silence all of them.
HRESULT AlSoundBuffer::Samples::upload() {
    output->select();
    // OpenAL refuses new data for a buffer a source still holds.
    for (ALuint source : sources) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    // Only whole blocks are passed, because OpenAL refuses a partial one: 1003 bytes in 4-byte
    // blocks become 250 * 4 = 1000.
    const size_t whole = memory.size() / format.nBlockAlign * format.nBlockAlign;
    // Clears an earlier error, so that the check below speaks for alBufferData alone.
    alGetError();
    alBufferData(buffer, alFormat(format), memory.data(), static_cast<ALsizei>(whole),
                 static_cast<ALsizei>(format.nSamplesPerSec));
    if (alGetError() != AL_NO_ERROR) return E_OUTOFMEMORY;
    // Buffers whose attached_ is now behind attach again at their next Play.
    ++generation;
    // OpenAL holds the samples now; no second copy stays here.
    std::vector<BYTE>().swap(memory);
    return S_OK;
}

// Reads lpwfxFormat without a null check, so the description must have been checked as a secondary
// buffer's.
HRESULT AlSoundBuffer::create(std::shared_ptr<AlOutput> output, const DSBUFFERDESC& desc, AlSoundBuffer** buffer) {
    *buffer = nullptr;
    auto samples = std::make_shared<Samples>();
    samples->output = std::move(output);
    samples->format = *desc.lpwfxFormat;
    // Only the plain structure is copied, so no extra format bytes follow it.
    samples->format.cbSize = 0;
    samples->flags = desc.dwFlags;
    samples->length = desc.dwBufferBytes;
    // 8-bit PCM is unsigned with its middle at 128; 16-bit PCM is signed around 0.
    samples->silence = samples->format.wBitsPerSample == 8 ? 128 : 0;
    samples->memory.assign(samples->length, samples->silence);
    samples->output->select();
    alGetError();
    alGenBuffers(1, &samples->buffer);
    if (alGetError() != AL_NO_ERROR) {
        // Zero tells the destructor that there is no AL buffer to delete.
        samples->buffer = 0;
        return E_OUTOFMEMORY;
    }
    return makeSource(samples, buffer);
}

// Makes a source without samples; attach() connects them at the first Play. The source is listed
// in sources so that upload() can detach it.
HRESULT AlSoundBuffer::makeSource(const std::shared_ptr<Samples>& samples, AlSoundBuffer** buffer) {
    samples->output->select();
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return E_OUTOFMEMORY;
    // A plain voice: at the listener, no distance attenuation.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    auto* made = new (std::nothrow) AlSoundBuffer(samples);
    if (made == nullptr) {
        // No object owns the source yet, so it has to be deleted here.
        alDeleteSources(1, &source);
        return E_OUTOFMEMORY;
    }
    made->source_ = source;
    made->frequency_ = samples->format.nSamplesPerSec;
    samples->sources.push_back(source);
    *buffer = made;
    return S_OK;
}

// Looping flag and start position keep their defaults. The caller's pointer stays null if no
// source can be made.
HRESULT AlSoundBuffer::duplicate(AlSoundBuffer** buffer) {
    if (buffer == nullptr) return E_INVALIDARG;
    *buffer = nullptr;
    AlSoundBuffer* made = nullptr;
    const HRESULT hr = makeSource(samples_, &made);
    if (FAILED(hr)) return hr;
    made->volume_ = volume_;
    made->frequency_ = frequency_;
    alSourcef(made->source_, AL_GAIN, gainFromVolume(volume_));
    alSourcef(made->source_, AL_PITCH,
              static_cast<float>(frequency_) / static_cast<float>(samples_->format.nSamplesPerSec));
    *buffer = made;
    return S_OK;
}

// Also takes the source off the shared list. OpenAL may reuse a deleted name, and a later upload()
// would then stop a stranger's source.
AlSoundBuffer::~AlSoundBuffer() {
    samples_->output->select();
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    auto& sources = samples_->sources;
    sources.erase(std::remove(sources.begin(), sources.end(), source_), sources.end());
}

// Selects the output as well, so callers can go straight on with calls on source_. AL_INITIAL
// stands if the query gives nothing.
ALint AlSoundBuffer::state() {
    samples_->output->select();
    ALint value = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &value);
    return value;
}

void AlSoundBuffer::attach() {
    // Generation 0 means nothing has been uploaded, so a buffer played before any lock gets the
    // silence that create() filled in.
    if (samples_->generation == 0) samples_->upload();
    if (attached_ == samples_->generation) return;
    // OpenAL does not let the buffer of a playing or paused source change.
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(samples_->buffer));
    attached_ = samples_->generation;
}

HRESULT AlSoundBuffer::GetStatus(DWORD* status) {
    if (status == nullptr) return E_INVALIDARG;
    *status = 0;
    // A paused source reports 0, just like one that has ended.
    if (state() == AL_PLAYING) *status = DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0);
    return S_OK;
}

// A paused source resumes where it was. One that is new, has ended or was stopped by an upload
// goes through attach() and starts at startPosition_.
HRESULT AlSoundBuffer::Play(DWORD reserved, DWORD, DWORD flags) {
    if (reserved != 0) return E_INVALIDARG;
    const ALint current = state();
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    if (current == AL_PLAYING || current == AL_PAUSED) {
        alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
        if (current == AL_PAUSED) alSourcePlay(source_);
        return S_OK;
    }
    attach();
    if (attached_ != samples_->generation) return E_OUTOFMEMORY;
    alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
    // An offset given to a stopped source applies when it starts.
    if (startPosition_ != 0) alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(startPosition_));
    alSourcePlay(source_);
    // Played to its end, a buffer starts again from the beginning.
    startPosition_ = 0;
    return S_OK;
}

HRESULT AlSoundBuffer::Stop() {
    if (state() == AL_PLAYING) alSourcePause(source_);
    return S_OK;
}

HRESULT AlSoundBuffer::SetCurrentPosition(DWORD position) {
    if (position >= samples_->length) return E_INVALIDARG;
    // Rounded down to a block, so playback cannot begin inside a sample: with 4-byte blocks 1003
    // becomes 1000.
    position -= position % samples_->format.nBlockAlign;
    // A source at rest may have no samples attached yet, so its position waits in startPosition_
    // for Play.
    const ALint current = state();
    if (current == AL_PLAYING || current == AL_PAUSED)
        alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(position));
    else
        startPosition_ = position;
    return S_OK;
}

HRESULT AlSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
    if (play == nullptr && write == nullptr) return E_INVALIDARG;
    const ALint current = state();
    // Play sets startPosition_ to 0 after starting, so a buffer that ran to its end reports 0.
    DWORD position = startPosition_;
    if (current == AL_PLAYING || current == AL_PAUSED) {
        ALint offset = 0;
        alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
        position = offset > 0 ? static_cast<DWORD>(offset) : 0;
    }
    if (play != nullptr) *play = position;
    if (write != nullptr) *write = position;
    return S_OK;
}

HRESULT AlSoundBuffer::SetVolume(LONG volume) {
    // The control flags are shared, so a duplicate allows exactly what its original allows.
    if ((samples_->flags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
    if (!validVolume(volume)) return E_INVALIDARG;
    samples_->output->select();
    volume_ = volume;
    alSourcef(source_, AL_GAIN, gainFromVolume(volume));
    return S_OK;
}

HRESULT AlSoundBuffer::GetVolume(LONG* volume) {
    if (volume == nullptr) return E_INVALIDARG;
    if ((samples_->flags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
    *volume = volume_;
    return S_OK;
}

HRESULT AlSoundBuffer::SetFrequency(DWORD frequency) {
    if ((samples_->flags & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
    if (!validFrequency(frequency)) return E_INVALIDARG;
    // Replaced before it is stored, so GetFrequency returns the real rate. Setting 11025 on a
    // 22050 Hz wave gives a pitch of 0.5.
    if (frequency == DSBFREQUENCY_ORIGINAL) frequency = samples_->format.nSamplesPerSec;
    samples_->output->select();
    frequency_ = frequency;
    alSourcef(source_, AL_PITCH, static_cast<float>(frequency) / static_cast<float>(samples_->format.nSamplesPerSec));
    return S_OK;
}

HRESULT AlSoundBuffer::GetFrequency(DWORD* frequency) {
    if (frequency == nullptr) return E_INVALIDARG;
    if ((samples_->flags & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
    *frequency = frequency_;
    return S_OK;
}

HRESULT AlSoundBuffer::SetFormat(const WAVEFORMATEX*) { return DSERR_INVALIDCALL; }

HRESULT AlSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                            DWORD flags) {
    // OpenAL gives no samples back: once uploaded, a buffer is locked from silence again.
    if (samples_->memory.empty() && !samples_->locked) samples_->memory.assign(samples_->length, samples_->silence);
    // The refill above gives lockSamples the full length to check against. The locked flag is
    // shared, so a lock taken through one duplicate blocks the others.
    return lockSamples(samples_->memory, samples_->locked, offset, bytes, part1, bytes1, part2, bytes2, flags);
}

// The second part is not looked at, since the whole memory is uploaded however few bytes were
// locked.
HRESULT AlSoundBuffer::Unlock(void* part1, DWORD bytes1, void*, DWORD) {
    HRESULT hr = unlockSamples(samples_->memory, samples_->locked, part1, bytes1);
    if (FAILED(hr)) return hr;
    hr = samples_->upload();
    if (SUCCEEDED(hr)) attach();
    return hr;
}

}  // namespace zarnith
