// The pads: found through each back end at the start (XInput pads first, then DirectInput game
// controllers, or the joystick functions without DirectInput), read through the pad's own back end,
// and the pad queries (GetPadButtonMask, GetPadRawState in engine/core/input/input.h).
#pragma once

#include "engine/core/input/input_state.h"

// The pads through DirectInput and XInput (-1 without DirectInput); the ones found before are ended.
int InitJoypads();
int EndJoypads();
// Reads the pad (0-15) through its back end, at most once a millisecond unless its event is set.
int UpdateJoypadState(int padIndex);

// The pad index (0-15) of an input type (pad number 1-16, optionally | kInputTypeKeyboard); -1 for 0.
inline int PadIndexOfType(int inputType) {
    return (inputType & ~kInputTypeKeyboard) - 1;
}
