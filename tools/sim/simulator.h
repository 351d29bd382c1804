// Runs the real game under a script, on the headless host (the recording device) or, with
// `device gl`, on the OpenGL device in a real window with the headless clock, input and
// messages (GlSimHost). The game's own loop runs: the shell asks the window system for
// events whenever its queue is empty, and that is where the script is carried on. A frame
// directive advances the injected clock by its frame time and posts nothing, so the loop
// runs exactly one frame; a message directive posts the message; dump, calls, set, hold,
// release, mouse and shot act at once between frames; quit, and the end of the script, post
// WM_CLOSE, so the run ends as the player's close would (device resources released,
// settings saved).
//
// The recording device keeps no call log, unless the script has a `calls` directive: then
// every device the game makes hands each presented frame to a FrameRecord, and `calls`
// prints the last one with the number of the frame that presented it.
//
// A frame request is one idle turn of the loop. It runs a frame when the shell would: the
// window active, the shell not paused, a frame time above zero. Otherwise the time still
// passes (as it would on a desktop) and nothing runs; while the window is minimised the
// request is answered with an empty message, since the loop then waits for one.
//
// When the game closes its own window (leaving the credits after EXIT), the remaining
// directives run against the final state: dump prints it, calls the last presented frame,
// frames run nothing, until fails unless the state was reached, messages are dropped.
// Relative paths of the script (data, settings, shot) are taken from the directory the
// simulator was started in; the game runs in the data directory, or in a fresh empty one
// that is removed afterwards.
#pragma once

#include "app/game_app.h"
#include "host/gamepad_state.h"
#include "host/recording/frame_record.h"
#include "sim/sim_script.h"
#include "sim/state_dump.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zarnith {

class CueLog;
class GlSimHost;
class HeadlessAudio;
class HeadlessHost;
class HeadlessWindowSystem;
struct InputState;

class Simulator {
public:
    // Exit statuses of a run.
    static constexpr int Done = 0;
    static constexpr int StartFailed = 1;
    static constexpr int ScriptFailed = 2;

    // The simulated clock stays far below the point where the counter would overflow.
    static constexpr double MaxSimulatedSeconds = 4194304.0;  // 2^22 s

    // Dumps go to out, one line each; errors ("line N: message") to err.
    Simulator(const SimScript& script, std::ostream& out, std::ostream& err);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Runs the game through the whole script and answers the exit status.
    int run();

    // Called once as each directive is reached, before it is carried out, with the game
    // (running, or ended when the script outlives it). Benchmarks time the stretches
    // between directives with it; it must not change the script's run.
    using DirectiveObserver = std::function<void(size_t index, GameApp& game)>;
    void observeDirectives(DirectiveObserver observer) { observer_ = std::move(observer); }

    // Frames the game actually ran (its frame update called by the shell's frame).
    uint64_t framesRun() const { return game_ != nullptr ? game_->framesRun : framesRun_; }

private:
    // The real game, counting the frames the shell runs (a nested update of a state change
    // is part of its frame).
    class Game : public GameApp {
    public:
        HRESULT frameUpdate() override;
        uint64_t framesRun = 0;
        // Where entered states go when the script has a `transitions` directive.
        std::vector<StateTransition>* transitions = nullptr;

    protected:
        void stateEntered(GameState previous, GameState next) override;

    private:
        int depth_ = 0;
    };

    enum class TurnKind { Frame, Message, Close };
    struct Turn {
        TurnKind kind = TurnKind::Close;
        float dt = 0.0f;
        UINT message = 0;
        WPARAM wParam = 0;
    };

    static void applyPad(const SimPad& change, GamepadState* pad);
    bool makeHost();
    void dropHost();
    bool enterDataDirectory();
    void leaveDataDirectory();
    std::string absolutePath(const std::string& path) const;

    // The window system's driver: one idle turn of the game's loop.
    void onPump(bool wait);
    // Carries the script on to the next thing that needs the loop. After the game has
    // ended (running false) it runs the remaining directives against the final state.
    Turn nextTurn(bool running);
    void apply(const SimDirective& d);
    void fail(int line, const std::string& message);
    void quietDevice();
    // Notes the frame number of a Present the frame record has heard since the last look.
    void notePresents();

    const SimScript& script_;
    std::ostream& out_;
    std::ostream& err_;

    // Made before the host and gone after it: the devices tell it of their resources
    // until they are destroyed.
    FrameRecord frameRecord_;
    bool keepsFrames_ = false;     // the script has a `calls` directive
    // States entered since the last `transitions` directive (kept only if the script has one).
    std::vector<StateTransition> transitions_;
    uint64_t presentsSeen_ = 0;
    uint64_t presentedFrame_ = 0;  // the frame that made the record's last Present

    // One of the two hosts, by the script's device; the others point into it.
    std::unique_ptr<HeadlessHost> headless_;
    std::unique_ptr<GlSimHost> gl_;
    HeadlessWindowSystem* control_ = nullptr;  // the clock and the message driver
    InputState* input_ = nullptr;
    HeadlessAudio* audio_ = nullptr;
    // Listens to the cues for the dump; made with the host, before the game and its cues.
    std::unique_ptr<CueLog> cueLog_;
    std::unique_ptr<Game> game_;

    std::string startDirectory_;
    std::string temporaryDirectory_;
    std::string settingsPath_;
    int startDirectoryFd_ = -1;

    size_t pc_ = 0;           // the directive being carried out
    size_t observedPc_ = SIZE_MAX;  // the last directive shown to observer_
    DirectiveObserver observer_;
    uint32_t turnsDone_ = 0;  // frame requests made for it so far
    bool started_ = false;    // the loop has asked for events at least once
    bool closing_ = false;    // WM_CLOSE has been posted
    bool failed_ = false;
    double simulatedSeconds_ = 0.0;
    uint64_t framesRun_ = 0;  // kept when the game is gone
};

}  // namespace zarnith
