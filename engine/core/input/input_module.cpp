/*
 * Starts and ends the input module's devices and keeps them in step with the window's activation.
 * InitInput clears the shared inputState except what must outlive a start. It then takes either
 * the DirectInput path (XInput, the pads, the mouse and the keyboard) or, once DirectInput has
 * failed, the joystick functions with the window's keyboard, and sets the pad-to-key defaults the
 * first time. inputState.directInput tells the states apart: null before a start, a DirectInput
 * object, or kInputWithoutDirectInput. Queries call InputStartedOrAnswer first, so input starts on
 * first use.
 */
#include "engine/core/input/input_module.h"

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/message_pump.h"
#include "engine/core/frame/window_mode.h"
#include "engine/core/frame/window_utils.h"
#include "engine/core/input/direct_input.h"
#include "engine/core/input/joystick_function_pads.h"
#include "engine/core/input/keyboard_input.h"
#include "engine/core/input/pad_key_map.h"
#include "engine/core/input/pads.h"
#include "engine/core/input/xinput_pads.h"
#include "engine/core/memory/log.h"

// GetPadRawState copies a pad's DIJOYSTATE straight into the caller's PadRawState, which needs the
// two sizes to match.
static_assert(sizeof(PadRawState) == sizeof(DIJOYSTATE), "a pad's raw state is the joystick-state layout");

InputState inputState;

namespace {

int privateFlagA = 0;
int privateFlagB = 0;

void StartMouse() {
    LogText("マウスデバイスの初期化... ");
    if (FAILED(CreateInputDevice(GUID_SysMouse, &inputState.mouse)))
        FailDirectInputStart("マウスデバイスの取得に失敗しました");
    if (FAILED(inputState.mouse->SetDataFormat(&c_dfDIMouse2)))
        FailDirectInputStart("マウスデバイスのデータ形式の設定に失敗しました");
    if (FAILED(inputState.mouse->SetCooperativeLevel(GetMainWindowHandle(),
                                                     DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
        FailDirectInputStart("マウスデバイスの協調レベルの設定に失敗しました");
    LogText("初期化成功\n");
    inputState.lastKeyboardTime = GetMillisecondCount();
}

// Clears the state for a start; the pad-to-key map and the choice against DirectInput stay.
void ClearInputStateForStart() {
    // The map is copied out, the whole state zeroed, then the map and the two flags put back;
    // every other field, starting and the pads included, comes back as 0.
    static int32_t savedMap[kMaxJoypads][kPadKeyMapButtons][kPadKeyMapSlots];
    std::memcpy(savedMap, inputState.padKeyMap, sizeof(savedMap));
    const int savedMapSet = inputState.padKeyMapSet;
    const int savedNoDirectInput = inputState.noDirectInput;
    std::memset(&inputState, 0, sizeof(inputState));
    std::memcpy(inputState.padKeyMap, savedMap, sizeof(savedMap));
    inputState.padKeyMapSet = savedMapSet;
    inputState.noDirectInput = savedNoDirectInput;
}

// XInput and DirectInput, unless an earlier start found no DirectInput. True when DirectInput started
// (the log's indent is then still in).
bool TryDirectInput() {
    // noDirectInput outlives later clears, so once DirectInput has failed every later start goes
    // straight to the joystick functions.
    if (inputState.noDirectInput) return false;
    LogText("DirectInput関係初期化処理\n");
    LogIndentIn();
    LoadXInput();
    if (StartDirectInput()) return true;
    LogIndentOut();
    inputState.noDirectInput = 1;
    return false;
}

// The pads, the mouse and the keyboard through DirectInput. -1 when the keyboard's event can't be set up.
int StartDirectInputDevices() {
    PumpMessagesCore();
    InitJoypads();
    StartMouse();
    const int keyboard = StartKeyboard();
    // The log indent opened in TryDirectInput is closed here, even when the keyboard fails.
    LogIndentOut();
    if (keyboard == -1) return -1;
    LogText("DirectInput 関連の初期化は正常に終了しました\n");
    return 0;
}

// Without DirectInput: the pads of the joystick functions, the keyboard through the window's messages.
void StartWithoutDirectInput() {
    FindJoystickFunctionPads();
    // The sentinel marks input as started, so InitInput does nothing more, while UsingDirectInput
    // stays false.
    inputState.directInput = kInputWithoutDirectInput;
    LogText("入力関連の初期化をしました\n");
}

}  // namespace

bool InputPumpStops() {
    return PumpMessagesCore() != 0;
}

bool InputStartedOrAnswer(int* result) {
    WaitWhileInactive();
    if (inputState.directInput || libraryState.run.closeRequested) return false;
    *result = InitInput();
    return true;
}

int InitInput() {
    // Returns 0 without work when input is started or a start is under way, so a call made during
    // a start does not begin another.
    if (inputState.directInput || inputState.starting) return 0;
    inputState.starting = 1;
    ClearInputStateForStart();
    // Set again because ClearInputStateForStart zeroed it.
    inputState.starting = 1;
    if (TryDirectInput()) {
        if (StartDirectInputDevices() == -1) return -1;
    } else {
        StartWithoutDirectInput();
    }
    if (!inputState.padKeyMapSet) {
        inputState.padKeyMapSet = 1;
        SetPadKeyMapDefaults();
    }
    inputState.starting = 0;
    return 0;
}

int EndInput() {
    if (!inputState.directInput) return 0;
    if (!UsingDirectInput()) {
        LogText("入力関連の終了処理... 完了\n");
        // Clearing the sentinel lets the next InitInput start again.
        inputState.directInput = nullptr;
        return 0;
    }
    LogText("DirectInput 関連の終了処理... 完了\n");
    EndJoypads();
    ReleaseKeyboard();
    ReleaseDevice(inputState.mouse);
    ReleaseDirectInput();
    FreeXInput();
    return 0;
}

void ResetInputForTests() {
    EndInput();
    std::memset(&inputState, 0, sizeof(inputState));
}

int OnInputActivationChange() {
    if (!UsingDirectInput()) return 0;
    // Pads get exclusive foreground access while the window is active and shared background access
    // otherwise; the level is set between Unacquire and Acquire because DirectInput refuses to
    // change it on an acquired device.
    const DWORD level = libraryState.run.active != 0 ? DISCL_EXCLUSIVE | DISCL_FOREGROUND
                                                     : DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    for (int index = 0; index < inputState.padCount; ++index) {
        IDirectInputDevice7A* device = inputState.pads[index].device;
        if (!device) continue;
        device->Unacquire();
        device->SetCooperativeLevel(GetMainWindowHandle(), level);
        device->Acquire();
    }
    // The keyboard keeps its non-exclusive background level and is only reacquired.
    if (inputState.keyboard) {
        inputState.keyboard->Unacquire();
        inputState.keyboard->Acquire();
    }
    return 0;
}

int PrivateMessageFlagAOn() {
    privateFlagA = 1;
    return 0;
}
int PrivateMessageFlagAOff() {
    privateFlagA = 0;
    return 0;
}
int PrivateMessageFlagBOn() {
    privateFlagB = 1;
    return 0;
}
int PrivateMessageFlagBOff() {
    privateFlagB = 0;
    return 0;
}
