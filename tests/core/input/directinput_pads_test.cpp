// Pads through DirectInput: ranges and dead zone set on the device, and at most 16 pads.
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/millisecond_clock.h"
#include "input_fixture.h"
#include "platform/user/user32.h"

namespace {

// Axis 0 at 32767 reaches the range end 1000, while axis 1 at 3000 stays inside the dead zone and
// reads 0. Right plus down gives 13500, between 9000 and 18000. The second hat, which a one-hat
// stick lacks, reads centred.
TEST_F(InputTest, DirectInputPadStateThroughRangesAndDeadZone) {
    uint32_t stick = AttachJoystick("Scripted Stick", 4, 12, 1);
    ASSERT_EQ(InitInput(), 0);
    ASSERT_EQ(inputState.padCount, 1);
    PadReading reading;
    reading.axes[0] = 32767;
    reading.axes[1] = 3000;  // inside the 35% dead zone
    reading.hats[0] = kHatRight | kHatDown;
    reading.buttons[11] = 1;
    SetScriptedPadReading(stick, reading);
    PadRawState state;
    NextMillisecond();
    ASSERT_EQ(GetPadRawState(1, &state), 0);
    EXPECT_EQ(state.lX, 1000);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.rgdwPOV[0], 13500u);
    EXPECT_EQ(state.rgdwPOV[1], kPovCentred);
    EXPECT_EQ(state.rgbButtons[11], 0x80);
}

TEST_F(InputTest, TheSeventeenthControllerIsNotEnumerated) {
    // Two more pads than the limit are attached, and only kMaxJoypads of them are counted.
    for (int i = 0; i < 18; ++i) AttachJoystick("Scripted Stick");
    ASSERT_EQ(InitInput(), 0);
    EXPECT_EQ(inputState.padCount, kMaxJoypads);
}

}  // namespace
