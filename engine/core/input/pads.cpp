/*
 * Finds, ends and reads the pads, and answers the pad queries from a pad's DIJOYSTATE.
 * UpdateJoypadState sends each pad to its own back end. GetPadButtonMask folds the state into a
 * bit mask and, when asked, ORs in the keys mapped to that pad; GetPadRawState copies the state
 * out.
 */
#include "engine/core/input/pads.h"

#include "engine/core/input/directinput_pads.h"
#include "engine/core/input/input_module.h"
#include "engine/core/input/joystick_function_pads.h"
#include "engine/core/input/keyboard_input.h"
#include "engine/core/input/pad_key_map.h"
#include "engine/core/input/xinput_pads.h"
#include "engine/core/memory/log.h"

namespace {

// Down 1, left 2, right 4, up 8 from the stick; the buttons 0-23 from bit 4 on.
uint32_t PadStateMask(const DIJOYSTATE& state) {
    uint32_t mask = 0;
    // Example: lX -500 and lY 300 with button 0 held give 2 | 1 | 16 = 19.
    if (state.lX < 0) mask |= 2;
    if (state.lX > 0) mask |= 4;
    if (state.lY < 0) mask |= 8;
    if (state.lY > 0) mask |= 1;
    for (int button = 0; button < 24; ++button)
        if (state.rgbButtons[button] & 0x80) mask |= 1u << (4 + button);
    return mask;
}

}  // namespace

int InitJoypads() {
    if (!UsingDirectInput()) return -1;
    // Earlier pads are released first; XInput pads are taken before DirectInput controllers, which
    // fill only the places left.
    EndJoypads();
    LogText("ジョイパッドの初期化... \n");
    inputState.padCount = 0;
    FindXInputPads();
    if (inputState.padCount < kMaxJoypads) FindDirectInputPads();
    LogText("ジョイパッドの初期化は正常に終了しました\n");
    return 0;
}

int EndJoypads() {
    if (!UsingDirectInput()) return -1;
    for (int index = 0; index < inputState.padCount; ++index) ReleaseDirectInputPad(inputState.pads[index]);
    std::memset(inputState.pads, 0, sizeof(inputState.pads));
    inputState.padCount = 0;
    return 0;
}

int UpdateJoypadState(int padIndex) {
    if (padIndex < 0 || padIndex >= kMaxJoypads) return -1;
    JoypadRecord& pad = inputState.pads[padIndex];
    const uint32_t now = InputNowMs();
    // DirectInput controllers keep their own timing through their event; other pads are read at
    // most once per millisecond, and with DirectInput a pad that is neither XInput nor a device
    // keeps its state.
    if (pad.xinputPad < 0 && pad.device) return UpdateDirectInputPad(pad, now);
    if (now == pad.lastUpdateTime) return 0;
    pad.lastUpdateTime = now;
    if (!UsingDirectInput()) {
        UpdateJoystickFunctionPad(padIndex, pad);
    } else if (pad.xinputPad >= 0) {
        UpdateXInputPad(pad);
    }
    return 0;
}

int GetPadButtonMask(int inputType) {
    int started;
    if (InputStartedOrAnswer(&started)) return started;
    const int index = PadIndexOfType(inputType);
    const bool withKeys = inputType & kInputTypeKeyboard;
    // An input type of 0, or of only kInputTypeKeyboard, gives index -1: no pad is read, and the
    // keys come from pad 1's map.
    if (index < -1 || index >= kMaxJoypads) return 0;
    // An index past the pads found reads as 0 unless keys are asked for or no pad was found at
    // all.
    if (index >= inputState.padCount && inputState.padCount != 0 && !withKeys) return 0;
    uint32_t mask = 0;
    if (index >= 0 && index < inputState.padCount) {
        UpdateJoypadState(index);
        mask |= PadStateMask(inputState.pads[index].state);
    }
    if (withKeys) {
        UpdateKeyboardState(1);
        mask |= PadKeyMapMask(index < 0 ? 0 : index);
    }
    return int(mask);
}

int GetPadRawState(int inputType, PadRawState* state) {
    int started;
    if (InputStartedOrAnswer(&started)) return started;
    const int index = PadIndexOfType(inputType);
    // A null state is allowed; otherwise an unknown pad's state is cleared before -1 is returned.
    if (index < 0 || index >= inputState.padCount) {
        if (state) ClearPadState(reinterpret_cast<DIJOYSTATE*>(state));
        return -1;
    }
    UpdateJoypadState(index);
    if (state) std::memcpy(state, &inputState.pads[index].state, sizeof(*state));
    return 0;
}
