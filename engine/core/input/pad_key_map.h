// The pad-to-key map: for each pad, up to four keyboard keys (DirectInput key codes) per button bit
// of the pad's mask. Pad 1's defaults put the stick on the cursor keys and the numeric pad.
#pragma once

#include <cstdint>

// Clears every pad's first two keys and sets pad 1's defaults.
void SetPadKeyMapDefaults();
// The mask bits of the pad (0-15) whose mapped keys are down in the keyboard state.
uint32_t PadKeyMapMask(int padIndex);
