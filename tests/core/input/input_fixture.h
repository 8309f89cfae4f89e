// The input module on the headless host with the virtual clock and scripted pads, the system libraries
// loaded, and the Windows version the library records set to one after Vista.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/frame/system_functions.h"
#include "engine/core/frame/system_info.h"
#include "engine/core/input/input_state.h"
#include "engine/core/input/joystick_function_pads.h"
#include "engine/core/input/keyboard_input.h"
#include "engine/core/input/xinput_pads.h"
#include "platform/com/class_registry.h"
#include "platform/dinput/pad_devices.h"
#include "platform/host/host.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/module_registry.h"
#include "platform/user/keyboard_state.h"
#include "platform/user/user_test_support.h"

class InputTest : public ::testing::Test {
  protected:
    // The clock mode and the recorded OS version are saved before they are changed, and TearDown
    // puts them back. Every other switch set here is reset there too.
    void SetUp() override {
        SetHostKind(HostKind::kHeadless);
        savedClock_ = GetClockMode();
        SetClockMode(ClockMode::kVirtual);
        ResetWindowStandInForTests();
        ResetKeyboardStateForTests();
        DetachAllScriptedPads();
        ResetPlatformTestSwitches();
        LoadSystemLibraries();
        savedOs_ = GetSystemInformation().osVersionCode;
        // With OS_WIN7 the library sees a version after Vista. A test that needs the older
        // keyboard path sets its own version before InitInput.
        GetSystemInformation().osVersionCode = OS_WIN7;
        // This runs last so that the next InitInput starts from the host, clock and pads set up
        // above.
        ClearInput();
    }
    void TearDown() override {
        ClearInput();
        DetachAllScriptedPads();
        ResetPlatformTestSwitches();
        // StartWithoutDirectInput or a test may have left both classes failing, and that would
        // carry over into the next test.
        SetComClassFailing(CLSID_DirectInput, false);
        SetComClassFailing(CLSID_DirectInput8, false);
        ResetKeyboardStateForTests();
        GetSystemInformation().osVersionCode = savedOs_;
        SetClockMode(savedClock_);
    }
    static void ClearInput() { ResetInputForTests(); }
    // Reads are cached per millisecond, so tests step the clock by 1000000 units, one millisecond,
    // before each new read.
    static void NextMillisecond() { AdvanceVirtualClock(1000000); }
    // Input started on the joystick functions (no DirectInput).
    static void StartWithoutDirectInput() {
        // Both classes must fail for the module to fall back to the joystick functions and mark
        // directInput with kInputWithoutDirectInput.
        SetComClassFailing(CLSID_DirectInput, true);
        SetComClassFailing(CLSID_DirectInput8, true);
        ASSERT_EQ(InitInput(), 0);
        ASSERT_EQ(inputState.directInput, kInputWithoutDirectInput);
    }
    // A rumble gamepad is the kind the XInput tests see as XInput pad 0.
    static uint32_t AttachGamepad() {
        PadDeviceInfo info;
        info.gamepad = true;
        info.name = "Scripted Gamepad";
        info.rumble = true;
        return AttachScriptedPad(info);
    }
    // The returned id is what SetScriptedPadReading, ScriptedPadRumble and DetachScriptedPad take.
    static uint32_t AttachJoystick(const char* name, int axes = 4, int buttons = 12, int hats = 1) {
        PadDeviceInfo info;
        info.name = name;
        info.axes = axes;
        info.buttons = buttons;
        info.hats = hats;
        return AttachScriptedPad(info);
    }

  private:
    int savedOs_ = 0;
    ClockMode savedClock_ = ClockMode::kReal;
};
