// A sound cue over one fake buffer that writes every play, stop and rewind into a shared
// log, so world tests can see which cues were started, in which order, and whether a cue
// that was already playing was restarted.
#pragma once

#include "shell/sound_cue.h"

#include <memory>
#include <string>
#include <vector>

namespace zarnith::test {

class CueProbe {
public:
    // name appears in the log as "name:play", "name:stop", "name:rewind".
    CueProbe(std::vector<std::string>* log, std::string name) : state_(std::make_shared<State>()) {
        state_->log = log;
        state_->name = std::move(name);
        IDirectSoundBuffer* buffers[1] = {new Buffer(state_)};
        cue_ = std::make_unique<SoundCue>(buffers, 0, 1, new WaveReader);
        state_->recording = true;
    }

    SoundCue* cue() { return cue_.get(); }
    // Makes the cue report that it is playing (or idle) from now on.
    void setPlaying(bool playing) { state_->playing = playing; }
    int plays() const { return state_->plays; }

private:
    struct State {
        std::vector<std::string>* log = nullptr;
        std::string name;
        bool recording = false;
        bool playing = false;
        int plays = 0;
        void note(const char* op) {
            if (recording && log != nullptr) log->push_back(name + ":" + op);
        }
    };

    class Buffer : public IDirectSoundBuffer {
    public:
        explicit Buffer(std::shared_ptr<State> state) : state_(std::move(state)) {}
        HRESULT GetStatus(DWORD* status) override {
            *status = state_->playing ? DSBSTATUS_PLAYING : 0;
            return S_OK;
        }
        HRESULT Play(DWORD, DWORD, DWORD) override {
            state_->note("play");
            ++state_->plays;
            return S_OK;
        }
        HRESULT Stop() override {
            state_->note("stop");
            return S_OK;
        }
        HRESULT SetCurrentPosition(DWORD) override {
            state_->note("rewind");
            return S_OK;
        }
        HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
            if (play != nullptr) *play = 0;
            if (write != nullptr) *write = 0;
            return S_OK;
        }
        HRESULT SetVolume(LONG) override { return S_OK; }
        HRESULT GetVolume(LONG* volume) override {
            *volume = 0;
            return S_OK;
        }
        HRESULT SetFrequency(DWORD) override { return S_OK; }
        HRESULT GetFrequency(DWORD* frequency) override {
            *frequency = 22050;
            return S_OK;
        }
        HRESULT SetFormat(const WAVEFORMATEX*) override { return S_OK; }
        HRESULT Lock(DWORD, DWORD, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2, DWORD) override {
            if (part1 != nullptr) *part1 = nullptr;
            if (bytes1 != nullptr) *bytes1 = 0;
            if (part2 != nullptr) *part2 = nullptr;
            if (bytes2 != nullptr) *bytes2 = 0;
            return S_OK;
        }
        HRESULT Unlock(void*, DWORD, void*, DWORD) override { return S_OK; }
        HRESULT Restore() override { return S_OK; }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_;
    std::unique_ptr<SoundCue> cue_;
};

}  // namespace zarnith::test
