/*
 * Plays wave segments through one AL source, with an AL buffer for each downloaded segment.
 * InitAudio comes first, then downloadSegment, then PlaySegmentEx; the later two fail while
 * source_ is 0. Each entry of downloaded_ ties a segment to its buffer until CloseDown frees both
 * the source and the list. The output's context is selected before AL is used, since another one
 * may be current.
 */
#include "host/audio/al_music_performance.h"

#include "host/audio/wave_segment.h"

namespace zarnith {

AlMusicPerformance::~AlMusicPerformance() { CloseDown(); }

HRESULT AlMusicPerformance::InitAudio(void** music, void** sound, HWND, DWORD, DWORD, DWORD, void*) {
    // No DirectMusic or DirectSound objects are handed out on this platform.
    if (music != nullptr) *music = nullptr;
    if (sound != nullptr) *sound = nullptr;
    // A repeated call keeps the source it already has.
    if (source_ != 0) return S_OK;
    output_->select();
    // Clears any older error, so that the check below sees only what alGenSources did.
    alGetError();
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
        source_ = 0;
        return E_OUTOFMEMORY;
    }
    // A relative source at its default position sits on the listener, and with no rolloff the
    // music keeps its level wherever the listener goes.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    return S_OK;
}

HRESULT AlMusicPerformance::downloadSegment(WaveSegment& segment) {
    if (source_ == 0) return E_FAIL;
    // A repeated download must end here: the first one released the samples, so the empty check
    // below would fail it.
    for (const Downloaded& entry : downloaded_)
        if (entry.segment == &segment) return S_OK;
    const WaveData& wave = segment.wave();
    if (wave.samples.empty()) return E_FAIL;
    const WAVEFORMATEX& format = wave.format;
    const ALenum layout = format.nChannels == 1 ? (format.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                                : (format.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    output_->select();
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return E_OUTOFMEMORY;
    alBufferData(buffer, layout, wave.samples.data(), static_cast<ALsizei>(wave.samples.size()),
                 static_cast<ALsizei>(format.nSamplesPerSec));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return E_OUTOFMEMORY;
    }
    // This reference keeps the stored pointer valid for the comparison in PlaySegmentEx and is
    // given back in CloseDown.
    segment.AddRef();
    downloaded_.push_back({&segment, buffer});
    // OpenAL holds the music now; no second copy stays in memory.
    segment.releaseSamples();
    return S_OK;
}

HRESULT AlMusicPerformance::PlaySegmentEx(IDirectMusicSegment8* segment, const wchar_t*, void*, DWORD, int64_t,
                                          void** segmentState, void*, void*) {
    if (segmentState != nullptr) *segmentState = nullptr;
    if (source_ == 0 || segment == nullptr) return E_FAIL;
    for (const Downloaded& entry : downloaded_) {
        if (entry.segment != segment) continue;
        output_->select();
        // AL refuses a new buffer on a source that is playing or paused, so the stop comes first.
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(entry.buffer));
        alSourcePlay(source_);
        return S_OK;
    }
    return E_FAIL;
}

HRESULT AlMusicPerformance::Stop(IDirectMusicSegment8*, void*, int64_t, DWORD) {
    if (source_ == 0) return S_OK;
    output_->select();
    alSourceStop(source_);
    return S_OK;
}

// The destructor runs this too; after an explicit call it finds source_ at 0 and an empty list,
// and frees nothing twice.
HRESULT AlMusicPerformance::CloseDown() {
    output_->select();
    if (source_ != 0) {
        alSourceStop(source_);
        // A buffer still attached to a source cannot be deleted, so the source lets go of it
        // before the loop below.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        source_ = 0;
    }
    for (Downloaded& entry : downloaded_) {
        alDeleteBuffers(1, &entry.buffer);
        entry.segment->Release();
    }
    downloaded_.clear();
    return S_OK;
}

bool AlMusicPerformance::isPlaying() {
    if (source_ == 0) return false;
    output_->select();
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

}  // namespace zarnith
