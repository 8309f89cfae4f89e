// Pads through DirectInput: the attached game controllers, each set to axes of -1000 to 1000 with a
// dead zone, with a constant-force and a sine effect for its two motors and an event for new readings.
#pragma once

#include "engine/core/input/input_state.h"

// Adds the attached game controllers after the pads found so far (Xbox 360 controllers, which are
// XInput pads, are passed over), up to 16 pads.
void FindDirectInputPads();
// Adds one enumerated controller as the next pad.
BOOL CALLBACK EnumJoypadCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);
// Stops and releases the pad's effects and device (nothing for a pad without a device).
void ReleaseDirectInputPad(JoypadRecord& pad);
// Polls and reads the device when its event is set or a millisecond passed; takes it again when lost.
// -1 when the pump reports the program is to stop, or input ended meanwhile.
int UpdateDirectInputPad(JoypadRecord& pad, uint32_t now);
// Starts or stops the motors that changed: motor 1 is the constant force, motor 2 the sine effect.
void ApplyDirectInputMotors(JoypadRecord& pad, uint32_t motor1, uint32_t motor2);
