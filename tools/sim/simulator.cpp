/*
 * Drives the real game through a parsed script. run() enters the data directory, resets the random
 * generator, builds a host and the game, then hands control to the game's own loop, which calls
 * back into onPump() whenever it looks for events. Each call lets nextTurn() work through
 * directives until one needs the loop: a frame, a message or the close. pc_ and turnsDone_ keep
 * the place in the script between those calls. Teardown runs the other way: game, host, then
 * working directory.
 */
#include "sim/simulator.h"

#include "sim/cue_log.h"

#include "host/headless/headless_host.h"
#include "platform/random.h"
#include "sim/call_dump.h"
#include "sim/frame_shot.h"
#include "sim/gl_sim_host.h"
#include "sim/state_dump.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace zarnith {

// depth_ goes back down whatever the base update returns, so a failed update does not stop later
// frames from being counted.
HRESULT Simulator::Game::frameUpdate() {
    // A state change runs the update once more inside the same frame: count the outer call.
    if (depth_++ == 0) ++framesRun;
    const HRESULT hr = GameApp::frameUpdate();
    --depth_;
    return hr;
}

// framesRun has already been raised for the frame in progress, so a state entered during the first
// frame is recorded with 1, and one entered before any frame with 0.
void Simulator::Game::stateEntered(GameState previous, GameState next) {
    if (transitions != nullptr) transitions->push_back(StateTransition{framesRun, previous, next});
}

// The script is kept by reference and must outlive the simulator. Whether it has a calls directive
// is settled here because makeHost() and quietDevice() both need the answer before the first
// frame.
Simulator::Simulator(const SimScript& script, std::ostream& out, std::ostream& err)
    : script_(script),
      out_(out),
      err_(err),
      keepsFrames_(std::any_of(script.directives.begin(), script.directives.end(),
                               [](const SimDirective& d) { return d.op == SimOp::Calls; })) {}

// Covers a run() that was left early by an exception. After an ordinary run both directory strings
// are already empty and this does nothing.
Simulator::~Simulator() { leaveDataDirectory(); }

// An empty path stays empty, because for the settings file that means an in-memory store. Started
// in /work, "out/a.png" becomes "/work/out/a.png". It needs startDirectory_, so
// enterDataDirectory() must have run.
std::string Simulator::absolutePath(const std::string& path) const {
    if (path.empty() || path[0] == '/') return path;
    return startDirectory_ + "/" + path;
}

// Remembers the starting directory before anything changes it. On false some of the work may
// already be done, and the caller undoes it with leaveDataDirectory().
bool Simulator::enterDataDirectory() {
    std::vector<char> buffer(4096);
    // Only ERANGE, a buffer that is too small, is worth another try. The size doubles from 4096
    // bytes, and the last attempt is made with 2 MiB.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            err_ << "zarnith-sim: cannot read the working directory: " << std::strerror(errno) << "\n";
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
    startDirectory_ = buffer.data();
    // The descriptor leads back even if the starting directory is renamed during the run. If open
    // fails it stays -1 and leaveDataDirectory() falls back to the path.
    startDirectoryFd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    std::string directory = script_.dataDir;
    if (directory.empty()) {
        // TMPDIR counts only when it is an absolute path; unset, empty or relative, it gives way
        // to /tmp.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (tmp != nullptr && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp")) +
                              "/zarnith-sim-XXXXXX";
        // mkdtemp overwrites the X's in place, so it needs a writable copy with its own
        // terminating zero.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            err_ << "zarnith-sim: cannot make a temporary directory: " << std::strerror(errno) << "\n";
            return false;
        }
        // Stored before chdir is tried, so that the new directory is removed even when entering it
        // fails.
        temporaryDirectory_ = name.data();
        directory = temporaryDirectory_;
    }
    // A relative data path needs no absolutePath() here, since the process is still in the
    // starting directory.
    if (chdir(directory.c_str()) != 0) {
        // Looks up the line of the data directive for the message; it stays 0 when the script has
        // none and the temporary directory could not be entered.
        int line = 0;
        for (const SimDirective& d : script_.directives)
            if (d.op == SimOp::Data) line = d.line;
        fail(line, "data: cannot enter '" + directory + "': " + std::strerror(errno));
        return false;
    }
    return true;
}

// May be called at any stage and more than once: each part acts only if its string is set, and
// clears it afterwards. The way back comes first, so that the temporary directory is no longer the
// working directory when it is removed.
void Simulator::leaveDataDirectory() {
    if (!startDirectory_.empty()) {
        const bool back = startDirectoryFd_ >= 0 ? fchdir(startDirectoryFd_) == 0 : chdir(startDirectory_.c_str()) == 0;
        if (!back)
            err_ << "zarnith-sim: cannot return to " << startDirectory_ << ": " << std::strerror(errno) << "\n";
        if (startDirectoryFd_ >= 0) close(startDirectoryFd_);
        startDirectoryFd_ = -1;
        startDirectory_.clear();
    }
    // The game writes nothing into its working directory, so the fresh one is still empty.
    if (!temporaryDirectory_.empty()) {
        rmdir(temporaryDirectory_.c_str());
        temporaryDirectory_.clear();
    }
}

// Moving pc_ past the last directive stops the script: every later nextTurn() finds nothing to do
// and answers Close. So a run reports one script error at most.
void Simulator::fail(int line, const std::string& message) {
    err_ << "line " << line << ": " << message << "\n";
    err_.flush();
    failed_ = true;
    pc_ = script_.directives.size();
}

// Changes the pad state in place. Button and axis numbers are used directly as array indices, so
// they must be in range by the time they get here.
void Simulator::applyPad(const SimPad& change, GamepadState* pad) {
    switch (change.op) {
        case SimPadOp::Connect:
            pad->connected = true;
            break;
        case SimPadOp::Remove:
            *pad = GamepadState{};
            break;
        case SimPadOp::Button:
            // Adds to what is already held; buttons pressed by earlier directives stay down until
            // a release or a remove.
            for (const int button : change.buttons) pad->buttons[button] = true;
            break;
        case SimPadOp::Release:
            if (change.buttons.empty()) pad->release();
            for (const int button : change.buttons) pad->buttons[button] = false;
            break;
        case SimPadOp::Axis:
            pad->axes[change.axis] = change.value;
            break;
    }
}

// Must run before the game is created. control_, input_ and audio_ point into whichever host is
// made and are valid only until dropHost().
bool Simulator::makeHost() {
    if (script_.device == SimDevice::Gl) {
        gl_ = std::make_unique<GlSimHost>(settingsPath_);
        // The host is not installed yet at this point, so dropping the object is enough. run()
        // turns the false into StartFailed.
        if (!gl_->hasDisplay()) {
            err_ << "zarnith-sim: device gl needs a display (set DISPLAY, or run under Xvfb)\n";
            gl_.reset();
            return false;
        }
        gl_->install();
        control_ = &gl_->control();
        input_ = &gl_->inputState();
        audio_ = &gl_->audio();
        cueLog_ = std::make_unique<CueLog>(*audio_);
        return true;
    }
    headless_ = std::make_unique<HeadlessHost>(settingsPath_);
    // Attached before the game creates its device, so that the first frame presented is recorded
    // too.
    if (keepsFrames_) headless_->display().setFrameRecord(&frameRecord_);
    headless_->install();
    control_ = &headless_->windowSystem();
    input_ = &headless_->inputState();
    audio_ = &headless_->audio();
    cueLog_ = std::make_unique<CueLog>(*audio_);
    return true;
}

// The game must be gone before this. The cue log goes before the audio it was built on, and each
// host is uninstalled before it is destroyed.
void Simulator::dropHost() {
    control_ = nullptr;
    input_ = nullptr;
    cueLog_.reset();
    audio_ = nullptr;
    if (headless_ != nullptr) headless_->uninstall();
    if (gl_ != nullptr) gl_->uninstall();
    headless_.reset();
    gl_.reset();
}

int Simulator::run() {
    // The paths of the script are read from where the simulator was started.
    if (!enterDataDirectory()) {
        // A failed entry may leave an open descriptor or a temporary directory behind. failed_ is
        // set only if the directory itself could not be entered, which counts as the script's
        // error.
        leaveDataDirectory();
        return failed_ ? ScriptFailed : StartFailed;
    }
    // Made absolute because the working directory is now the data directory.
    settingsPath_ = absolutePath(script_.settingsFile);

    // Gives every run the same random sequence from the start, whatever was drawn earlier in the
    // process.
    Random::reset();
    if (!makeHost()) {
        leaveDataDirectory();
        return StartFailed;
    }
    game_ = std::make_unique<Game>();
    // Connected before create(), so that states entered while the game starts are kept as well.
    // Without the directive the pointer stays null and the list does not grow.
    if (std::any_of(script_.directives.begin(), script_.directives.end(),
                    [](const SimDirective& d) { return d.op == SimOp::Transitions; }))
        game_->transitions = &transitions_;
    if (script_.width > 0) {
        // As if the settings held this size: the window's client size and the mode wanted.
        game_->creationWidth = static_cast<UINT>(script_.width);
        game_->creationHeight = static_cast<UINT>(script_.height);
        game_->preferredMode.Width = static_cast<UINT>(script_.width);
        game_->preferredMode.Height = static_cast<UINT>(script_.height);
    }

    int status = Done;
    const HRESULT hr = game_->create(GetModuleHandleA(nullptr));
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        err_ << "zarnith-sim: the game did not start (" << code << ")\n";
        status = StartFailed;
    } else {
        if (gl_ != nullptr) GlSimHost::pinLibrariesForLeakCheck();
        quietDevice();
        // Set only after create() has succeeded, so the script starts with the loop and no
        // directive is used up during creation.
        control_->setDriver([this](bool wait) { onPump(wait); });
        game_->run();
        control_->setDriver(nullptr);
        // The last frame may have been presented with no further look at the queue, so it is
        // credited here, before a remaining calls directive asks for it.
        notePresents();
        // The window is closed: what is left of the script sees the final state.
        nextTurn(false);
        // Read after the remaining directives have run, since an until that was never reached
        // fails only there.
        if (failed_) status = ScriptFailed;
    }

    // Copied while the game still exists; framesRun() answers from this copy afterwards.
    framesRun_ = game_->framesRun;
    // The game goes first, while the host its device and sounds came from is still there.
    game_.reset();
    dropHost();
    leaveDataDirectory();
    return status;
}

void Simulator::quietDevice() {
    // Without `calls` the simulator asks the recording device for nothing but its state:
    // keep no call log, so that long runs use no more memory than short ones and pay
    // nothing for it. With `calls` every Present hands the log to the frame record.
    if (headless_ == nullptr || keepsFrames_) return;
    // Looked up anew on each scripted turn, so a device the game has made since the last one is
    // silenced too.
    RecordingDevice* device = headless_->device();
    if (device != nullptr && device->logMode() != RecordingDevice::LogMode::Off)
        device->setLogMode(RecordingDevice::LogMode::Off);
}

// Compares the record's count with the last one seen and credits any new Present to the current
// framesRun. It has to be called before another frame raises that number.
void Simulator::notePresents() {
    if (frameRecord_.presents() == presentsSeen_) return;
    presentsSeen_ = frameRecord_.presents();
    presentedFrame_ = game_->framesRun;
}

// Called by the window system when the game's loop wants events. One call answers with at most one
// clock step or one message, so the loop gets its turn between any two directives that need it.
void Simulator::onPump(bool wait) {
    HeadlessWindowSystem& windows = *control_;
    // The loop asks for events after every frame, so a Present seen here is this frame's.
    notePresents();
    if (!started_) {
        // The loop's first look at the queue only makes sure it exists; answer it with an
        // empty message so that the first frame request meets a real turn of the loop.
        started_ = true;
        windows.post(game_->window, WM_NULL);
        return;
    }
    if (closing_) {
        // The close has been handled yet the loop still runs: end it.
        PostQuitMessage(0);
        return;
    }
    quietDevice();

    const Turn turn = nextTurn(true);
    switch (turn.kind) {
        case TurnKind::Frame:
            windows.advance(turn.dt);
            // A waiting loop does not go on without a message, and moving the clock alone would
            // leave it stuck.
            if (wait) windows.post(game_->window, WM_NULL);
            break;
        case TurnKind::Message: {
            LPARAM lParam = 0;
            // WM_SIZE carries the client size in lParam, width in the low word and height in the
            // high one: 800 by 600 gives 0x02580320. For a minimised window, or if the size cannot
            // be read, it stays 0.
            if (turn.message == WM_SIZE && turn.wParam != SIZE_MINIMIZED) {
                RECT client;
                if (GetClientRect(game_->window, &client)) {
                    lParam = static_cast<LPARAM>((static_cast<uint32_t>(client.right - client.left) & 0xFFFF) |
                                                 ((static_cast<uint32_t>(client.bottom - client.top) & 0xFFFF) << 16));
                }
            }
            // Away from the window the keyboard and mouse lose their input, as on the desktop.
            if (turn.message == WM_ACTIVATEAPP && input_ != nullptr) input_->focusLost = turn.wParam == 0;
            windows.post(game_->window, turn.message, turn.wParam, lParam);
            break;
        }
        // Quit, the end of the script and a failed directive all arrive here, because a default
        // Turn is a Close.
        case TurnKind::Close:
            closing_ = true;
            windows.post(game_->window, WM_CLOSE);
            break;
    }
}

// Directives that act at once are carried out inside the loop; those that need the game's loop
// return a Turn. Frames and until leave pc_ where it is and are met again on the next call, with
// turnsDone_ counting their requests.
Simulator::Turn Simulator::nextTurn(bool running) {
    const std::vector<SimDirective>& directives = script_.directives;
    while (pc_ < directives.size()) {
        const SimDirective& d = directives[pc_];
        // A frames or until directive is met once per request, so the observer is told only when
        // pc_ has changed.
        if (observer_ && observedPc_ != pc_) {
            observedPc_ = pc_;
            observer_(pc_, *game_);
        }
        switch (d.op) {
            case SimOp::Frames:
                // With frames 3, three calls each return a frame. The fourth finds turnsDone_ at 3
                // and goes straight on to the next directive, which therefore sees the state after
                // the third frame.
                if (running && turnsDone_ < d.frames) {
                    // Tested before adding, so the clock never passes the limit. At 3600 seconds a
                    // frame, 1165 frames fit and the next one fails.
                    if (simulatedSeconds_ + d.dt > MaxSimulatedSeconds) {
                        fail(d.line, "frames: the simulated clock would pass " +
                                         std::to_string(static_cast<long long>(MaxSimulatedSeconds)) + " seconds");
                        return Turn{};
                    }
                    simulatedSeconds_ += d.dt;
                    ++turnsDone_;
                    return Turn{TurnKind::Frame, d.dt};
                }
                break;
            case SimOp::Until: {
                const char* name = gameStateName(static_cast<GameState>(d.state));
                const std::string state = name != nullptr ? name : std::to_string(d.state);
                // Tested before the frame limit: a state that already holds costs no frame, and
                // one reached by the very last allowed frame still counts.
                if (static_cast<uint32_t>(game_->gameState) == d.state) break;
                if (!running) {
                    fail(d.line, "until " + state + ": the game ended before reaching it");
                    return Turn{};
                }
                if (turnsDone_ >= d.frames) {
                    fail(d.line, "until " + state + ": not reached within " + std::to_string(d.frames) + " frames");
                    return Turn{};
                }
                if (simulatedSeconds_ + d.dt > MaxSimulatedSeconds) {
                    fail(d.line, "until: the simulated clock would pass " +
                                     std::to_string(static_cast<long long>(MaxSimulatedSeconds)) + " seconds");
                    return Turn{};
                }
                simulatedSeconds_ += d.dt;
                ++turnsDone_;
                return Turn{TurnKind::Frame, d.dt};
            }
            case SimOp::Message:
                // Steps on before returning, since a message takes one turn only. The continue
                // below skips the common step at the end of the loop, which would otherwise pass
                // over a directive.
                ++pc_;
                turnsDone_ = 0;
                if (running) return Turn{TurnKind::Message, 0.0f, d.message, d.wParam};
                continue;
            case SimOp::Quit:
                // Skips the rest of the script, also for the final nextTurn(false) after the loop
                // has ended.
                pc_ = directives.size();
                return Turn{};
            case SimOp::Calls:
                notePresents();
                if (frameRecord_.presents() == 0) {
                    fail(d.line, "calls: no frame has been presented yet");
                    return Turn{};
                }
                out_ << dumpFrameCalls(frameRecord_, presentedFrame_) << "\n";
                out_.flush();
                break;
            case SimOp::Shot: {
                std::string error;
                if (!saveFramePng(game_->device, absolutePath(d.path), &error)) {
                    fail(d.line, "shot: " + error);
                    return Turn{};
                }
                break;
            }
            default:
                apply(d);
                break;
        }
        ++pc_;
        turnsDone_ = 0;
    }
    return Turn{};
}

// Carries out the directives that need no turn of the loop. They change or read the game between
// frames, so the next frame is the first to see a change.
void Simulator::apply(const SimDirective& d) {
    GameApp& game = *game_;
    InputState& input = *input_;
    switch (d.op) {
        case SimOp::Hold:
            for (const SimInput& key : d.inputs) {
                if (key.mouseButton)
                    input.pressButton(key.code);
                else
                    input.press(key.code);
            }
            break;
        case SimOp::Release:
            if (d.inputs.empty()) input.releaseAll();
            for (const SimInput& key : d.inputs) {
                if (key.mouseButton)
                    input.releaseButton(key.code);
                else
                    input.release(key.code);
            }
            break;
        case SimOp::Mouse:
            input.moveMouse(d.dx, d.dy);
            break;
        case SimOp::Pad:
            applyPad(d.pad, &input.pad);
            break;
        case SimOp::Set:
            switch (d.field) {
                case SimField::ShipPosition:
                    // Without a ship the ship fields have nothing to act on, and the directive
                    // passes without an error.
                    if (game.ship != nullptr) game.ship->setPosition(d.values[0], d.values[1], d.values[2]);
                    break;
                case SimField::ShipHealth:
                    if (game.ship != nullptr) game.ship->health = d.values[0];
                    break;
                case SimField::ShipSpeed:
                    if (game.ship != nullptr) game.ship->speed = d.values[0];
                    break;
                case SimField::Lives: game.lives = static_cast<int32_t>(d.integer); break;
                case SimField::Score: game.score = static_cast<uint32_t>(d.integer); break;
                case SimField::Wave: game.wave = static_cast<uint32_t>(d.integer); break;
            }
            break;
        case SimOp::Dump:
            // Writing the dump also empties the cue log, so each dump lists the cues since the one
            // before.
            out_ << dumpGameState(game, game_->framesRun, cueLog_.get(), audio_) << "\n";
            out_.flush();
            break;
        case SimOp::Transitions:
            out_ << dumpTransitions(transitions_.data(), transitions_.size(), game_->framesRun) << "\n";
            out_.flush();
            // The game keeps its pointer to this vector, so it is emptied in place and goes on
            // being filled.
            transitions_.clear();
            break;
        default:
            // Set-up directives took effect before the game started.
            break;
    }
}

}  // namespace zarnith
