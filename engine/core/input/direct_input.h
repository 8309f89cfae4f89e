// The DirectInput object of the input module (version 7, else 8) and the devices made through it.
#pragma once

#include "engine/core/input/input_state.h"

// Creates and initialises DirectInput 7, else 8, logging each try. True when one was initialised.
bool StartDirectInput();
void ReleaseDirectInput();
IDirectInput7A* DirectInput7();
IDirectInput8A* DirectInput8();
// A device of the object's version (a version 8 device is used through the version 7 interface).
HRESULT CreateInputDevice(REFGUID guid, IDirectInputDevice7A** device);
// Unacquires and releases the device; null afterwards.
void ReleaseDevice(IDirectInputDevice7A*& device);
// Releases the keyboard, the mouse and DirectInput, and ends the program with the message.
[[noreturn]] void FailDirectInputStart(const char* message);

template <typename Interface>
void ReleaseInterface(Interface*& object) {
    if (object) object->Release();
    object = nullptr;
}
