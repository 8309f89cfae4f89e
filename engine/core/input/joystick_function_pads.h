// Pads through the winmm joystick functions, the input module's pads when there is no DirectInput.
#pragma once

#include "engine/core/input/input_state.h"

// Takes the joysticks the functions report, from id 0 up to the first that does not answer.
void FindJoystickFunctionPads();
// Reads joystick `index` into the pad's joystick state (cleared when it does not answer).
void UpdateJoystickFunctionPad(int index, JoypadRecord& pad);
// A winmm axis position (0-65535) with a 16.16 dead zone -> -1000..1000 (exposed for its tests).
int32_t JoystickFunctionAxis(uint32_t raw, uint32_t deadZone);
