// The keyboard: the DirectInput keyboard device, or the keyboard state the window's messages keep,
// read into the input module's state by DirectInput key code.
#pragma once

#include <cstdint>

// Virtual key to DirectInput key code, for the keyboard read through GetKeyboardState; ended by a row of
// 0xFFFF.
struct KeyCodeRow {
    uint16_t virtualKey;
    uint16_t dik;
};
extern const KeyCodeRow KeyCodeMap[];

// Makes, sets up and acquires the DirectInput keyboard. -1 when its notification event can't be set up;
// any other failure ends the program.
int StartKeyboard();
void ReleaseKeyboard();
