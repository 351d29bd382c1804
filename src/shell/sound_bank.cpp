/*
 * Opens DirectSound and builds cues from wave files. initialize must succeed before createCue can
 * work, as both createCue and setPrimaryFormat refuse to run without a device. A cue is made from
 * a WaveReader and one or more buffers, all of which belong to createCue until the SoundCue exists
 * and to the cue afterwards.
 */
#include "shell/sound_bank.h"

#include "platform/data_file.h"

#include <new>

namespace zarnith {

namespace {

// The size the buffer description declares, the same on every pointer width.
constexpr DWORD BufferDescSize = 36;

void releaseBuffers(IDirectSoundBuffer** buffers, DWORD count) {
    for (DWORD i = 0; i < count; ++i) safeRelease(buffers[i]);
}

}  // namespace

SoundBank::~SoundBank() { safeRelease(soundDevice_); }

HRESULT SoundBank::initialize(HWND window, DWORD cooperativeLevel, DWORD channels, DWORD samplesPerSecond,
                              DWORD bitsPerSample) {
    safeRelease(soundDevice_);
    HRESULT hr = DirectSoundCreate8(nullptr, &soundDevice_, nullptr);
    if (FAILED(hr)) {
        soundDevice_ = nullptr;
        return hr;
    }
    hr = soundDevice_->SetCooperativeLevel(window, cooperativeLevel);
    if (FAILED(hr)) return hr;
    // Must follow the cooperative level, because DirectSound lets only priority level or higher
    // change the primary format.
    hr = setPrimaryFormat(channels, samplesPerSecond, bitsPerSample);
    if (FAILED(hr)) return hr;
    return S_OK;
}

HRESULT SoundBank::setPrimaryFormat(DWORD channels, DWORD samplesPerSecond, DWORD bitsPerSample) {
    if (soundDevice_ == nullptr) return CO_E_NOTINITIALIZED;

    DSBUFFERDESC desc;
    desc.dwSize = BufferDescSize;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    desc.dwBufferBytes = 0;
    desc.lpwfxFormat = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    HRESULT hr = soundDevice_->CreateSoundBuffer(&desc, &primary, nullptr);
    if (FAILED(hr)) return hr;
    if (primary == nullptr) return E_FAIL;

    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = samplesPerSecond;
    format.wBitsPerSample = static_cast<WORD>(bitsPerSample);
    // Bytes for one sample across all channels: 16 bits and 2 channels give 4, and at 22050
    // samples a second the next line gives 88200 bytes.
    format.nBlockAlign = static_cast<WORD>(bitsPerSample / 8 * channels);
    format.nAvgBytesPerSec = samplesPerSecond * format.nBlockAlign;
    format.cbSize = 0;
    hr = primary->SetFormat(&format);
    primary->Release();
    if (FAILED(hr)) return hr;
    return S_OK;
}

HRESULT SoundBank::createCue(SoundCue** cue, const char* fileName, DWORD creationFlags, GUID algorithm3D,
                             DWORD bufferCount) {
    // Cleared before any check, so the caller finds null after every failure.
    if (cue != nullptr) *cue = nullptr;
    if (soundDevice_ == nullptr) return CO_E_NOTINITIALIZED;
    if (fileName == nullptr || cue == nullptr || bufferCount < 1) return E_INVALIDARG;

    // The empty parentheses set every slot to null, which lets the clean-up tell buffers that were
    // made from slots never filled.
    IDirectSoundBuffer** buffers = new (std::nothrow) IDirectSoundBuffer*[bufferCount]();
    WaveReader* reader = new (std::nothrow) WaveReader;
    if (buffers == nullptr || reader == nullptr) {
        delete[] buffers;
        delete reader;
        return E_OUTOFMEMORY;
    }

    // A buffer needs the wave's size and format; the open status itself does not matter
    // (a failed open has named the file already).
    const HRESULT opened = reader->open(fileName);
    HRESULT result = S_OK;
    HRESULT hr = S_OK;
    if (reader->dataSize() == 0) {
        // Reported only when the open succeeded, so that one file is not named twice.
        if (SUCCEEDED(opened)) reportRefusedDataFile(fileName, "it holds no sound");
        hr = E_FAIL;
    } else {
        DSBUFFERDESC desc;
        desc.dwSize = BufferDescSize;
        desc.dwFlags = creationFlags;
        desc.dwBufferBytes = reader->dataSize();
        desc.dwReserved = 0;
        desc.lpwfxFormat = reader->format();
        desc.guid3DAlgorithm = algorithm3D;
        hr = soundDevice_->CreateSoundBuffer(&desc, &buffers[0], nullptr);
        if (hr == DSERR_BADFORMAT) reportRefusedDataFile(fileName, "its sound format is not one the game can play");
        // This is a success code, so hr passes the checks below. It is kept apart because
        // duplicating buffers overwrites hr, and the caller should still learn of it.
        if (hr == DS_NO_VIRTUALIZATION) result = DS_NO_VIRTUALIZATION;
        if (SUCCEEDED(hr) && buffers[0] == nullptr) hr = E_FAIL;
        for (DWORD i = 1; i < bufferCount && SUCCEEDED(hr); ++i) {
            // Duplicates share the first buffer's sample memory but play independently, so one cue
            // can sound several times at once.
            hr = soundDevice_->DuplicateSoundBuffer(buffers[0], &buffers[i]);
            if (SUCCEEDED(hr) && buffers[i] == nullptr) hr = E_FAIL;
        }
    }
    if (FAILED(hr)) {
        // Buffers already made would otherwise be lost with the failed cue.
        releaseBuffers(buffers, bufferCount);
        delete[] buffers;
        delete reader;
        return hr;
    }

    // The cue takes over the buffers and the reader.
    SoundCue* made = new (std::nothrow) SoundCue(buffers, reader->dataSize(), bufferCount, reader, fileName);
    if (made == nullptr) {
        releaseBuffers(buffers, bufferCount);
        delete[] buffers;
        delete reader;
        return E_OUTOFMEMORY;
    }
    // Frees only the array of pointers, not the buffers.
    delete[] buffers;
    *cue = made;
    return result;
}

}  // namespace zarnith
