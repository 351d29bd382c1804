/*
 * Keeps up to eight game controllers open in fixed slots and gives the game one state, that of the
 * pad last used. Each poll updates SDL, frees the slots of pads that are gone, fills free slots
 * with new ones, then compares every open pad with its last noted state to choose the driver. The
 * driver is kept as an SDL instance id, which rumble also uses to find its pad.
 */
#include "host/sdl/sdl_gamepads.h"

#include "host/run_log.h"

#include <SDL.h>

#include <cmath>

namespace zarnith {

namespace {

// A stick or trigger move smaller than this is noise, not a player taking over a pad.
constexpr float UseThreshold = 0.25f;

}  // namespace

SdlGamepads::SdlGamepads() { ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

// Pads are closed while the subsystem still runs, and the subsystem is quit only if the
// constructor started it.
SdlGamepads::~SdlGamepads() {
    for (Pad& pad : pads_)
        if (pad.controller != nullptr) SDL_GameControllerClose(pad.controller);
    if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepads::rumble(float strength, uint32_t milliseconds) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // strengths.
    if (!(strength > 0.0f)) return;
    if (strength > 1.0f) strength = 1.0f;
    // The clamp above keeps this within 16 bits; strength 0.5 gives 32767.
    const auto level = static_cast<Uint16>(strength * 65535.0f);
    for (const Pad& pad : pads_)
        if (pad.controller != nullptr && pad.id == driving_) SDL_GameControllerRumble(pad.controller, level, level, milliseconds);
}

int SdlGamepads::openCount() const {
    int count = 0;
    for (const Pad& pad : pads_)
        if (pad.controller != nullptr) ++count;
    return count;
}

void SdlGamepads::dropRemoved() {
    for (Pad& pad : pads_) {
        if (pad.controller == nullptr || SDL_GameControllerGetAttached(pad.controller) == SDL_TRUE) continue;
        // The name is read from the open controller, so it must be logged before the close.
        logInfo("game controller removed: %s", SDL_GameControllerName(pad.controller));
        SDL_GameControllerClose(pad.controller);
        if (driving_ == pad.id) driving_ = -1;
        // Clearing the slot also resets its id, so the driving check has to come first.
        pad = Pad{};
    }
}

void SdlGamepads::openNew() {
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (SDL_IsGameController(index) != SDL_TRUE) continue;
        // Device indexes shift as pads come and go; the instance id stays with a pad while it is
        // connected, so slots are matched by it.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        bool open = false;
        Pad* free = nullptr;
        for (Pad& pad : pads_) {
            if (pad.controller != nullptr && pad.id == id) open = true;
            if (pad.controller == nullptr && free == nullptr) free = &pad;
        }
        // With all slots taken a further pad is passed over, and tried again at the next poll.
        if (open || free == nullptr) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (controller == nullptr) continue;
        free->controller = controller;
        free->id = id;
        // Starting from the present state keeps a button already held from counting as use at the
        // first comparison.
        free->last = read(controller);
        logInfo("game controller connected: %s", SDL_GameControllerName(controller));
        // A pad plugged in while none drives takes over at once.
        if (driving_ < 0) driving_ = id;
    }
}

GamepadState SdlGamepads::read(SDL_GameController* controller) {
    GamepadState state;
    state.connected = true;
    for (int i = 0; i < PadButtonCount; ++i)
        state.buttons[i] =
            SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(SDL_CONTROLLER_BUTTON_A + i)) !=
            0;
    for (int i = 0; i < PadAxisCount; ++i) {
        const Sint16 raw =
            SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(SDL_CONTROLLER_AXIS_LEFTX + i));
        // -32768..32767 onto -1..1 (triggers 0..32767 onto 0..1).
        float value = static_cast<float>(raw) / 32767.0f;
        // Only -32768 gets here, as it divides to slightly below -1.
        if (value < -1.0f) value = -1.0f;
        state.axes[i] = value;
    }
    return state;
}

bool SdlGamepads::differs(const GamepadState& a, const GamepadState& b) {
    for (int i = 0; i < PadButtonCount; ++i)
        if (a.buttons[i] != b.buttons[i]) return true;
    for (int i = 0; i < PadAxisCount; ++i)
        if (std::fabs(a.axes[i] - b.axes[i]) >= UseThreshold) return true;
    return false;
}

const GamepadState& SdlGamepads::poll() {
    state_ = GamepadState{};
    if (!ready_) return state_;
    SDL_GameControllerUpdate();
    dropRemoved();
    openNew();
    for (Pad& pad : pads_) {
        if (pad.controller == nullptr) continue;
        const GamepadState now = read(pad.controller);
        // The noted state moves only when the difference counts, so slow moves add up: from 0.0,
        // readings of 0.1 and 0.2 change nothing, and 0.3 takes over.
        if (differs(now, pad.last)) {
            pad.last = now;
            driving_ = pad.id;
        }
        if (pad.id == driving_) state_ = now;
    }
    // Reached when the driver was removed and no other pad was opened or moved in this poll: the
    // first open slot takes over.
    if (driving_ < 0) {
        for (const Pad& pad : pads_) {
            if (pad.controller == nullptr) continue;
            driving_ = pad.id;
            state_ = read(pad.controller);
            break;
        }
    }
    return state_;
}

}  // namespace zarnith
