// Pads through XInput (xinput1_3.dll, else xinput9_1_0.dll): the connected controllers of the four
// users, their packets converted to the joystick-state layout, and their two motors.
#pragma once

#include "engine/core/input/input_state.h"

// Loads the XInput library and takes its two calls; nothing when neither library is there.
void LoadXInput();
void FreeXInput();
// Adds the connected XInput controllers as the first pads.
void FindXInputPads();
// Reads the pad's packet into its joystick state; a pad that does not answer gets a zeroed packet and
// keeps its state.
void UpdateXInputPad(JoypadRecord& pad);
// Sets the motors' speeds when either changed: motor 1 (left) up to full at power 5000, motor 2
// (right) from power 5000 on.
void ApplyXInputMotors(JoypadRecord& pad, uint32_t motor1, uint32_t motor2);

// Conversions of the packet (exposed for their tests).
// An XInput stick value with a 16.16 dead zone -> -1000..1000 (inverted for Y and Ry).
int32_t XInputStickAxis(int16_t value, uint32_t deadZone, bool inverted);
// Z from the two triggers with a 16.16 dead zone.
int32_t XInputTriggerAxis(uint8_t left, uint8_t right, uint32_t deadZone);
// POV 0 of XInput direction bits (up 1, down 2, left 4, right 8); 0xFFFFFFFF centred.
uint32_t XInputPov(uint16_t buttons);
// Fills the record's joystick state from its XInput packet.
void ConvertXInputState(JoypadRecord* pad);
