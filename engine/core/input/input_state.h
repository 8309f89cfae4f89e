// The input module's state: the DirectInput object (7, else 8) or none, the keyboard device and its
// state by DirectInput key code, up to 16 pads (XInput pads first, then DirectInput game controllers,
// or the winmm joystick functions without DirectInput) and the pad-to-key map. The public queries are
// in engine/core/input/input.h.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/frame/millisecond_clock.h"
#include "engine/core/input/input.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/xinput.h"
#include "platform/kernel/kernel32.h"

constexpr int kMaxJoypads = 16;
constexpr int kPadKeyMapButtons = 32;
constexpr int kPadKeyMapSlots = 4;
constexpr DWORD kDefaultPadDeadZone = 22937;  // 0.35 as a 16.16 fraction
constexpr int kDefaultVibrationPower = 10000;

struct JoypadRecord {
    int32_t xinputPad;  // 0-3, or -1 for a DirectInput or joystick-function pad
    XINPUT_STATE xinputState;
    IDirectInputDevice7A* device;
    IDirectInputEffect* constantForce;
    IDirectInputEffect* sineEffect;
    HANDLE event;
    DIJOYSTATE state;
    uint32_t hasZAndR;
    uint32_t lastUpdateTime;
    uint32_t vibrationOn;
    int32_t vibrationPower;
    int32_t vibrationDuration;  // ms; below 0 endless
    uint32_t vibrationElapsed;
    uint32_t lastVibrationTime;
    uint32_t motor1Applied;
    uint32_t motor2Applied;
    char instanceName[MAX_PATH];
    char productName[MAX_PATH];
    uint32_t deadZone;
};

typedef DWORD(WINAPI* XInputGetStateFunction)(DWORD userIndex, XINPUT_STATE* state);
typedef DWORD(WINAPI* XInputSetStateFunction)(DWORD userIndex, XINPUT_VIBRATION* vibration);

// The all-ones interface value: input started without DirectInput.
inline void* const kInputWithoutDirectInput = reinterpret_cast<void*>(~uintptr_t(0));

struct InputState {
    HMODULE xinputModule;
    XInputGetStateFunction XInputGetState;
    XInputSetStateFunction XInputSetState;
    int noDirectInput;       // survives InitInput's clearing
    int directInputVersion;  // 0: version 7, 1: version 8
    void* directInput;       // IDirectInput7A or IDirectInput8A; null not started; kInputWithoutDirectInput
    IDirectInputDevice7A* mouse;
    IDirectInputDevice7A* keyboard;
    HANDLE keyboardEvent;
    int lastKeyboardTime;
    uint8_t keyboardState[256];  // by DirectInput key code, bit 7 down
    int32_t padKeyMap[kMaxJoypads][kPadKeyMapButtons][kPadKeyMapSlots];  // survives InitInput's clearing
    int padKeyMapSet;                                                    // survives InitInput's clearing
    int padCount;
    JoypadRecord pads[kMaxJoypads];
    int starting;
    int updating;
};

extern InputState inputState;
// Tests: input ended and its whole state cleared, what outlives an end and a start (the choice against
// DirectInput, the pad-to-key map) too.
void ResetInputForTests();

// True when input was started through a DirectInput object (not without one, and not before the start).
inline bool UsingDirectInput() {
    return inputState.directInput && inputState.directInput != kInputWithoutDirectInput;
}

// The millisecond count the devices' readings are stamped with.
inline uint32_t InputNowMs() {
    return uint32_t(GetMillisecondCount());
}

// True when a device's notification event is set (new readings wait).
inline bool InputEventSignalled(HANDLE event) {
    return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// A cleared pad state: axes and buttons 0, every hat centred.
inline void ClearPadState(DIJOYSTATE* state) {
    std::memset(state, 0, sizeof(*state));
    for (DWORD& pov : state->rgdwPOV) pov = kPovCentred;
}
