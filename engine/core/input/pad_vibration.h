// The pads' vibration: each pad's setting (on, power 0-10000, duration) drives its two motors through
// its back end while the window is active; the motors stop while it is not. ApplyJoypadVibration and
// UpdatePadVibrationTimers are in engine/core/input/input.h.
#pragma once

// Turns the pad's vibration off (input type: pad number 1-16) and applies it.
int StopPadVibration(int inputType);
