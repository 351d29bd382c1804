/*
 * Reads the keyboard and mouse through DirectInput and turns them into the controls that the state
 * steps test. initInput creates the devices, readControls polls them at the start of each
 * frameUpdate, and releaseInput drops them. controls changes only when both devices were read, so
 * a failed read leaves the previous values in place while the device is acquired again.
 */
#include "app/game_app.h"

#include <cstring>

namespace zarnith {

namespace {

// DirectInput sets the high bit of a key or button byte while it is held.
bool down(BYTE state) { return (state & 0x80) != 0; }

// Key codes of A to Z in alphabetical order.
constexpr BYTE letterKeys[26] = {DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I,
                                 DIK_J, DIK_K, DIK_L, DIK_M, DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R,
                                 DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};

// A device that keeps reporting lost input is not waited for forever.
constexpr int MaxMouseAcquireTries = 64;

}  // namespace

// Stops at the first failure and leaves what was created in the members, for releaseInput to free.
// A device that could not be created is null, which readControls checks.
HRESULT GameApp::initInput(HWND target) {
    void* created = nullptr;
    HRESULT hr = DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &created,
                                    nullptr);
    if (FAILED(hr)) return hr;
    directInput = static_cast<IDirectInput8*>(created);

    hr = directInput->CreateDevice(GUID_SysKeyboard, &keyboardDevice, nullptr);
    if (FAILED(hr)) {
        keyboardDevice = nullptr;
        return hr;
    }
    // The data format has to be set before a device can be acquired.
    hr = keyboardDevice->SetDataFormat(&c_dfDIKeyboard);
    if (FAILED(hr)) return hr;
    hr = keyboardDevice->SetCooperativeLevel(target, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY);
    if (FAILED(hr)) return hr;
    // The result may be ignored: with foreground access this fails while the window is inactive,
    // and readControls tries again after each failed read.
    keyboardDevice->Acquire();

    // The mouse is acquired by its first read.
    hr = directInput->CreateDevice(GUID_SysMouse, &mouseDevice, nullptr);
    if (FAILED(hr)) {
        mouseDevice = nullptr;
        return hr;
    }
    // This format must match the DIMOUSESTATE2 that readControls passes.
    hr = mouseDevice->SetDataFormat(&c_dfDIMouse2);
    if (FAILED(hr)) return hr;
    hr = mouseDevice->SetCooperativeLevel(target, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(hr)) return hr;
    return S_OK;
}

void GameApp::readControls() {
    if (keyboardDevice == nullptr) return;
    std::memset(keyboardState, 0, sizeof keyboardState);
    if (FAILED(keyboardDevice->GetDeviceState(sizeof keyboardState, keyboardState))) {
        keyboardDevice->Acquire();
        return;
    }

    if (mouseDevice == nullptr) return;
    // Cleared before the read so that steerShip does not go on turning by old movement if the read
    // fails.
    mouseState = DIMOUSESTATE2{};
    if (FAILED(mouseDevice->GetDeviceState(sizeof mouseState, &mouseState))) {
        // Any result but DIERR_INPUTLOST ends the loop, success and other errors alike; the next
        // frame reads again.
        for (int tries = 0; tries < MaxMouseAcquireTries; ++tries)
            if (mouseDevice->Acquire() != DIERR_INPUTLOST) break;
        return;
    }

    const BYTE* keys = keyboardState;
    const BYTE* buttons = mouseState.rgbButtons;
    controls.up = keyBindings.down(KeyAction::Up, keys);
    controls.down = keyBindings.down(KeyAction::Down, keys);
    controls.left = keyBindings.down(KeyAction::Left, keys);
    controls.right = keyBindings.down(KeyAction::Right, keys);
    controls.rollLeft = keyBindings.down(KeyAction::RollLeft, keys);
    controls.rollRight = keyBindings.down(KeyAction::RollRight, keys);
    // A mouse button works alongside the bound key: button 0 fires, 1 thrusts and 2 gives fine
    // control.
    controls.fire = keyBindings.down(KeyAction::Fire, keys) || down(buttons[0]);
    controls.fineControl = keyBindings.down(KeyAction::FineControl, keys) || down(buttons[2]);
    controls.selfDestruct = keyBindings.down(KeyAction::SelfDestruct, keys);
    controls.thrust = keyBindings.down(KeyAction::Thrust, keys) || down(buttons[1]);
    controls.view = keyBindings.down(KeyAction::View, keys);
    controls.pause = keyBindings.down(KeyAction::Pause, keys);
    controls.escape = keyBindings.down(KeyAction::Escape, keys);
    controls.enter = keyBindings.down(KeyAction::Enter, keys);
    controls.brake = keyBindings.down(KeyAction::Brake, keys);
    controls.backspace = keyBindings.down(KeyAction::Backspace, keys);

    // The first letter in alphabetical order wins; with none down the last letter stays.
    controls.letterDown = 0;
    // Key codes follow the keyboard layout, not the alphabet, so the letter comes from the table
    // index: i = 3 gives 'D'.
    for (int i = 0; i < 26; ++i) {
        if (down(keys[letterKeys[i]])) {
            controls.letterDown = 1;
            controls.letter = static_cast<uint32_t>('A' + i);
            break;
        }
    }
}

// The devices go before the DirectInput object that created them.
void GameApp::releaseInput() {
    safeRelease(mouseDevice);
    safeRelease(keyboardDevice);
    safeRelease(directInput);
}

}  // namespace zarnith
