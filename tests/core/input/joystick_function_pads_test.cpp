// Pads through the joystick functions, the pads of input started without DirectInput.
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/millisecond_clock.h"
#include "input_fixture.h"
#include "platform/user/user32.h"

namespace {

// Raw values run 0 to 65535 around 32768. The default dead zone takes 11468 on either side, and
// the remaining 21300 scales to 1000. For example, 32768 - 11468 - 10650 is half of that range
// below centre, so it reads -500.
TEST(JoystickFunctionConversion, EndsCentreAndDeadZone) {
    EXPECT_EQ(JoystickFunctionAxis(0, kDefaultPadDeadZone), -1000);
    EXPECT_EQ(JoystickFunctionAxis(32767, kDefaultPadDeadZone), 0);
    EXPECT_EQ(JoystickFunctionAxis(65535, kDefaultPadDeadZone), 1000);
    EXPECT_EQ(JoystickFunctionAxis(32768 + 11468, kDefaultPadDeadZone), 0);  // inside the dead zone
    EXPECT_EQ(JoystickFunctionAxis(21300 - 10650, kDefaultPadDeadZone), -500);
    // With dead zone 0, exact centre still reads 0.
    EXPECT_EQ(JoystickFunctionAxis(32768, 0), 0);
}

TEST_F(InputTest, JoystickFunctionPadsReportCentredHats) {
    // Six axes give the record hasZAndR.
    uint32_t stick = AttachJoystick("Scripted Stick", 6, 12, 1);
    PadReading reading;
    reading.axes[0] = -32768;
    reading.axes[1] = 32767;
    reading.buttons[2] = 1;
    reading.hats[0] = kHatUp;
    SetScriptedPadReading(stick, reading);
    // The pad is attached before the start because InitInput enumerates the pads.
    StartWithoutDirectInput();
    ASSERT_EQ(inputState.padCount, 1);
    EXPECT_EQ(inputState.pads[0].hasZAndR, 1u);

    PadRawState state;
    NextMillisecond();
    ASSERT_EQ(GetPadRawState(1, &state), 0);
    EXPECT_EQ(state.lX, -1000);
    EXPECT_EQ(state.lY, 1000);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    // This path reports no hats, even though the reading holds one pressed up.
    for (uint32_t pov : state.rgdwPOV) EXPECT_EQ(pov, kPovCentred);
    NextMillisecond();
    // x at -1000 sets bit 1, y at +1000 sets bit 0, and button 2 sets bit 6.
    EXPECT_EQ(GetPadButtonMask(1), (1 << 1) | (1 << 0) | (1 << 6));

    // A failed read clears the state but keeps the hats centred.
    DetachScriptedPad(stick);
    NextMillisecond();
    // Reading the detached pad still returns 0, with the state zeroed.
    ASSERT_EQ(GetPadRawState(1, &state), 0);
    EXPECT_EQ(state.lX, 0);
    for (uint32_t pov : state.rgdwPOV) EXPECT_EQ(pov, kPovCentred);
}

}  // namespace
