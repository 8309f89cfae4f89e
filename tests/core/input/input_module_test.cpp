// The input module's start: DirectInput 7, else 8; a query before the start starts input; a keyboard
// whose event cannot be set up ends the start with -1.
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/millisecond_clock.h"
#include "input_fixture.h"
#include "platform/user/user32.h"

namespace {

// With neither DirectInput class, the first query runs InitInput and returns its result, 0,
// instead of a key state. The query in the next millisecond reports scan code 0x01 as 1.
TEST_F(InputTest, QueryBeforeStartStartsInputAndAnswersWithTheStart) {
    SetComClassFailing(CLSID_DirectInput, true);
    SetComClassFailing(CLSID_DirectInput8, true);
    SetVirtualKeyDown(VK_ESCAPE, true);
    EXPECT_EQ(GetKeyState1(0x01), 0);  // InitInput's result
    EXPECT_EQ(inputState.directInput, kInputWithoutDirectInput);
    NextMillisecond();
    EXPECT_EQ(GetKeyState1(0x01), 1);
    char keys[256];
    NextMillisecond();
    // One byte per scan code, 1 when the key is down.
    EXPECT_EQ(GetAllKeyStates(keys), 0);
    EXPECT_EQ(keys[0x01], 1);
    EXPECT_EQ(keys[0x02], 0);
}

TEST_F(InputTest, RawStateOfAMissingPadIsZeroWithCentredHats) {
    StartWithoutDirectInput();
    PadRawState state;
    // The 0x55 fill shows that even the failing call wrote every field.
    std::memset(&state, 0x55, sizeof(state));
    EXPECT_EQ(GetPadRawState(3, &state), -1);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.rgbButtons[31], 0);
    for (uint32_t pov : state.rgdwPOV) EXPECT_EQ(pov, kPovCentred);
    // A null out pointer also gets -1.
    EXPECT_EQ(GetPadRawState(3, nullptr), -1);
}

TEST_F(InputTest, DirectInput8TakesOverWhenSevenFailsToInitialise) {
    // Only version 7's setup fails, and directInputVersion 1 records the fallback. The pad and the
    // keyboard still come up.
    SetPlatformCallFailing("DirectInput7Initialize", true);
    AttachJoystick("Scripted Stick");
    ASSERT_EQ(InitInput(), 0);
    EXPECT_EQ(inputState.directInputVersion, 1);
    EXPECT_EQ(inputState.padCount, 1);
    EXPECT_NE(inputState.keyboard, nullptr);
}

TEST_F(InputTest, KeyboardEventFailureEndsTheStartWithMinusOne) {
    SetPlatformCallFailing("KeyboardEventNotification", true);
    EXPECT_EQ(InitInput(), -1);
    // The failed start also clears the starting flag.
    EXPECT_EQ(inputState.starting, 0);
}

}  // namespace
