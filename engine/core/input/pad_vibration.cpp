/*
 * Drives each pad's two motors from its vibration setting and counts down timed vibrations.
 * ApplyJoypadVibration runs motor 1 whenever vibration is on and motor 2 only above power 5000,
 * through XInput or DirectInput depending on the pad, and records what it applied.
 * UpdatePadVibrationTimers adds the elapsed milliseconds and stops pads whose duration has run
 * out.
 */
#include "engine/core/input/pad_vibration.h"

#include "engine/core/frame/library_state.h"
#include "engine/core/input/directinput_pads.h"
#include "engine/core/input/pads.h"
#include "engine/core/input/xinput_pads.h"

int ApplyJoypadVibration() {
    if (!UsingDirectInput()) return 0;
    const bool active = libraryState.run.active != 0;
    for (int index = 0; index < inputState.padCount; ++index) {
        JoypadRecord& pad = inputState.pads[index];
        const uint32_t motor1 = active && pad.vibrationOn ? 1 : 0;
        // For example, power 8000 runs both motors and power 3000 only motor 1; while the window
        // is inactive, both are 0.
        const uint32_t motor2 = active && pad.vibrationOn && pad.vibrationPower > 5000 ? 1 : 0;
        if (pad.xinputPad >= 0) {
            ApplyXInputMotors(pad, motor1, motor2);
        } else {
            ApplyDirectInputMotors(pad, motor1, motor2);
        }
        pad.motor1Applied = motor1;
        pad.motor2Applied = motor2;
    }
    return 0;
}

int StopPadVibration(int inputType) {
    const int index = PadIndexOfType(inputType);
    if (index < 0 || index >= inputState.padCount) return 0;
    JoypadRecord& pad = inputState.pads[index];
    // A pad with neither an XInput slot nor a DirectInput device with a constant force has nothing
    // to stop.
    if (pad.xinputPad < 0 && (!pad.device || !pad.constantForce)) return 0;
    if (!pad.vibrationOn) return 0;
    pad.vibrationOn = 0;
    pad.vibrationPower = kDefaultVibrationPower;
    ApplyJoypadVibration();
    return 0;
}

int UpdatePadVibrationTimers() {
    if (!UsingDirectInput()) return 0;
    const uint32_t now = InputNowMs();
    for (int index = 0; index < inputState.padCount; ++index) {
        JoypadRecord& pad = inputState.pads[index];
        if (!pad.vibrationOn || pad.vibrationDuration < 0) continue;
        if (pad.xinputPad < 0 && !pad.device) continue;
        if (now != pad.lastVibrationTime) {
            // If the count went backwards, the last time is moved to now, so the unsigned
            // difference adds 0 rather than a huge value.
            if (now < pad.lastVibrationTime) pad.lastVibrationTime = now;
            pad.vibrationElapsed += now - pad.lastVibrationTime;
            pad.lastVibrationTime = now;
        }
        // index + 1 turns the pad index back into an input type.
        if (pad.vibrationElapsed >= uint32_t(pad.vibrationDuration)) StopPadVibration(index + 1);
    }
    ApplyJoypadVibration();
    return 0;
}
