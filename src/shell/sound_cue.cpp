/*
 * Plays one wave through a set of DirectSound buffers, which the cue owns together with the reader
 * that fills them. The constructor takes both over and loads buffer 0; play then picks an idle
 * buffer, restores it if its memory was lost and, only in that case, reads the samples in again
 * through the reader. Play, stop and rewind tell the installed observer before they act. A cue
 * that could not be set up has a null buffers_ and a count of 0, and those three then return
 * CO_E_NOTINITIALIZED.
 */
#include "shell/sound_cue.h"

#include "platform/random.h"
#include "platform/windowing.h"
#include "shell/sound_cue_observer.h"

#include <cstring>
#include <new>

namespace zarnith {

SoundCue::SoundCue(IDirectSoundBuffer* const* buffers, DWORD bufferSize, DWORD bufferCount, WaveReader* source,
                   const char* fileName)
    : bufferSize_(bufferSize), source_(source), bufferCount_(bufferCount) {
    if (fileName != nullptr) {
        // The length is tested before the character is read, so a name of 63 characters or more
        // stops at 63 and leaves the last byte of fileName_ for the terminator.
        size_t length = 0;
        while (length < MaxFileNameLength && fileName[length] != '\0') ++length;
        std::memcpy(fileName_, fileName, length);
        fileName_[length] = '\0';
    }
    if (buffers != nullptr && bufferCount > 0) buffers_ = new (std::nothrow) IDirectSoundBuffer*[bufferCount];
    if (buffers_ == nullptr) {
        // Without the array the cue cannot hold the buffers it was given.
        if (buffers != nullptr)
            for (DWORD i = 0; i < bufferCount; ++i)
                if (buffers[i] != nullptr) buffers[i]->Release();
        bufferCount_ = 0;
        return;
    }
    // Only the pointers are copied, with no AddRef: the caller's references become the cue's and
    // are released in the destructor.
    for (DWORD i = 0; i < bufferCount; ++i) buffers_[i] = buffers[i];
    fillBuffer(buffers_[0]);
    for (DWORD i = 0; i < bufferCount_; ++i)
        if (buffers_[i] != nullptr) buffers_[i]->SetCurrentPosition(0);
    // Told last, so the observer can already ask for the buffers; a cue that returned early above
    // is not announced.
    if (SoundCueObserver* observer = soundCueObserver()) observer->cueCreated(*this);
}

SoundCue::~SoundCue() {
    // The observer hears of it first, while the buffers can still be looked up through the cue.
    if (SoundCueObserver* observer = soundCueObserver()) observer->cueDestroyed(*this);
    if (buffers_ != nullptr) {
        for (DWORD i = 0; i < bufferCount_; ++i) safeRelease(buffers_[i]);
        delete[] buffers_;
    }
    delete source_;
}

HRESULT SoundCue::fillBuffer(IDirectSoundBuffer* b) {
    if (b == nullptr) return CO_E_NOTINITIALIZED;
    // Lock fails on a lost buffer, so it is restored first. S_FALSE, meaning it was not lost,
    // passes the FAILED test and the fill goes on.
    HRESULT hr = restoreBuffer(b, nullptr);
    if (FAILED(hr)) return hr;

    void* data = nullptr;
    DWORD lockedSize = 0;
    hr = b->Lock(0, bufferSize_, &data, &lockedSize, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (data == nullptr && lockedSize > 0) {
        b->Unlock(data, 0, nullptr, 0);
        return E_FAIL;
    }

    // A failed read still gives the buffer back, so it does not stay locked.
    DWORD got = 0;
    hr = source_ != nullptr ? source_->seekToData() : CO_E_NOTINITIALIZED;
    if (SUCCEEDED(hr)) hr = source_->read(static_cast<BYTE*>(data), lockedSize, &got);
    if (FAILED(hr)) {
        // Unlocking with 0 bytes tells DirectSound that nothing was written.
        b->Unlock(data, 0, nullptr, 0);
        return hr;
    }

    // The wave may be shorter than the buffer: with 1000 bytes locked and 900 read, the last 100
    // become silence. Eight-bit samples are unsigned with their middle at 128, wider PCM samples
    // are signed around 0. source_ is not null here, since the read succeeded.
    if (got < lockedSize) {
        const WAVEFORMATEX* format = source_->format();
        const int silence = format != nullptr && format->wBitsPerSample == 8 ? 128 : 0;
        std::memset(static_cast<BYTE*>(data) + got, silence, lockedSize - got);
    }
    b->Unlock(data, lockedSize, nullptr, 0);
    return S_OK;
}

HRESULT SoundCue::restoreBuffer(IDirectSoundBuffer* b, bool* restored) {
    if (b == nullptr) return CO_E_NOTINITIALIZED;
    if (restored != nullptr) *restored = false;

    DWORD status = 0;
    HRESULT hr = b->GetStatus(&status);
    if (FAILED(hr)) return hr;
    if ((status & DSBSTATUS_BUFFERLOST) == 0) return S_FALSE;

    // A buffer that is still lost is waited for and not counted. Other results than S_OK count as
    // failures: 100 are retried and the 101st ends the loop, with E_FAIL if that result was itself
    // a success code.
    int failures = 0;
    for (;;) {
        hr = b->Restore();
        if (hr == S_OK) break;
        if (hr == DSERR_BUFFERLOST) {
            Sleep(RestoreWaitMilliseconds);
            continue;
        }
        if (++failures > MaxRestoreRetries) return FAILED(hr) ? hr : E_FAIL;
    }
    if (restored != nullptr) *restored = true;
    return S_OK;
}

// A buffer whose status cannot be read keeps status 0 and so counts as idle. The generator is
// drawn from only when no idle buffer was found, so calling this can change the random numbers the
// rest of the game gets.
IDirectSoundBuffer* SoundCue::freeBuffer() {
    if (buffers_ == nullptr) return nullptr;
    for (DWORD i = 0; i < bufferCount_; ++i) {
        if (buffers_[i] == nullptr) continue;
        DWORD status = 0;
        buffers_[i]->GetStatus(&status);
        if ((status & DSBSTATUS_PLAYING) == 0) return buffers_[i];
    }
    // The count cannot be 0 here, because buffers_ is allocated only for a positive count. The
    // chosen slot may be null, which play turns into E_FAIL.
    return buffers_[static_cast<DWORD>(gameRand()) % bufferCount_];
}

HRESULT SoundCue::play(DWORD priority, DWORD flags) {
    if (SoundCueObserver* observer = soundCueObserver()) observer->cueOperation(*this, SoundCueOperation::Play, flags);
    if (buffers_ == nullptr) return CO_E_NOTINITIALIZED;
    IDirectSoundBuffer* b = freeBuffer();
    if (b == nullptr) return E_FAIL;

    bool restored = false;
    HRESULT hr = restoreBuffer(b, &restored);
    if (FAILED(hr)) return hr;
    // Restore brings back the memory but not the samples, so they are read from the file again
    // before playing.
    if (restored) {
        hr = fillBuffer(b);
        if (FAILED(hr)) return hr;
        rewindAll();
    }
    return b->Play(0, priority, flags);
}

HRESULT SoundCue::stop() {
    if (SoundCueObserver* observer = soundCueObserver()) observer->cueOperation(*this, SoundCueOperation::Stop, 0);
    if (buffers_ == nullptr) return CO_E_NOTINITIALIZED;
    // Results are joined bit by bit, so one failure keeps the sign bit set and FAILED still sees
    // it. With several failures the value may be a mix of codes, fit for that test but not for
    // comparing with one code.
    HRESULT hr = S_OK;
    for (DWORD i = 0; i < bufferCount_; ++i)
        if (buffers_[i] != nullptr) hr |= buffers_[i]->Stop();
    return hr;
}

HRESULT SoundCue::rewind() {
    if (SoundCueObserver* observer = soundCueObserver()) observer->cueOperation(*this, SoundCueOperation::Rewind, 0);
    return rewindAll();
}

// The rewind of a refilled buffer inside play is not one the game asked for: not reported.
HRESULT SoundCue::rewindAll() {
    if (buffers_ == nullptr) return CO_E_NOTINITIALIZED;
    HRESULT hr = S_OK;
    for (DWORD i = 0; i < bufferCount_; ++i)
        if (buffers_[i] != nullptr) hr |= buffers_[i]->SetCurrentPosition(0);
    return hr;
}

bool SoundCue::isPlaying() {
    if (buffers_ == nullptr) return false;
    for (DWORD i = 0; i < bufferCount_; ++i) {
        if (buffers_[i] == nullptr) continue;
        DWORD status = 0;
        if (SUCCEEDED(buffers_[i]->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0) return true;
    }
    return false;
}

IDirectSoundBuffer* SoundCue::buffer(DWORD index) {
    if (buffers_ == nullptr || index >= bufferCount_) return nullptr;
    return buffers_[index];
}

}  // namespace zarnith
