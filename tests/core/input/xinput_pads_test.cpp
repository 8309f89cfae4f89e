// XInput pads: the packet's sticks, triggers, hat and buttons in the joystick-state layout, and the
// controllers XInput sees coming before the DirectInput ones.
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/millisecond_clock.h"
#include "input_fixture.h"
#include "platform/user/user32.h"

namespace {

// One raw stick value with the result expected for X, taken as is, and for Y, whose sign is
// flipped.
struct XInputStickCase {
    int16_t value;
    int32_t x;  // not inverted
    int32_t y;  // inverted
};

// Past the dead zone, the rest of the half-range scales to 1000. For example, 22118 lies 10650
// past 11468, about half of the 21299 left, so it reads 500. 11469 is 1 past the edge and rounds
// down to 0.
TEST(XInputConversion, SticksAtTheEndsCentreAndDeadZoneEdge) {
    // The default dead zone 22937 (0.35) is 11468 of the stick's 32767.
    const XInputStickCase cases[] = {
        {-32768, -1000, 1000}, {32767, 1000, -1000}, {0, 0, 0},          {11468, 0, 0},
        {-11468, 0, 0},        {11469, 0, 0},        {22118, 500, -500}, {-22118, -500, 500},
    };
    for (const XInputStickCase& c : cases) {
        EXPECT_EQ(XInputStickAxis(c.value, kDefaultPadDeadZone, false), c.x) << c.value;
        EXPECT_EQ(XInputStickAxis(c.value, kDefaultPadDeadZone, true), c.y) << c.value;
    }
}

// The first trigger pushes the axis positive and the second negative, and both at 255 cancel to 0.
TEST(XInputConversion, TriggersAtOrBelow89GiveNothing) {
    EXPECT_EQ(XInputTriggerAxis(89, 0, kDefaultPadDeadZone), 0);
    EXPECT_EQ(XInputTriggerAxis(0, 89, kDefaultPadDeadZone), 0);
    EXPECT_EQ(XInputTriggerAxis(90, 0, kDefaultPadDeadZone), 6);  // (90 - 89) * 1000 / 166
    EXPECT_EQ(XInputTriggerAxis(255, 0, kDefaultPadDeadZone), 1000);
    EXPECT_EQ(XInputTriggerAxis(0, 255, kDefaultPadDeadZone), -1000);
    EXPECT_EQ(XInputTriggerAxis(255, 255, kDefaultPadDeadZone), 0);
}

// Bit 1 is up, 8 right, 2 down and 4 left, and no bits means centred. When opposite bits are both
// set, up wins over down and right over left, so all four bits give 4500.
TEST(XInputConversion, HatOctantsAndContradictions) {
    const struct {
        uint16_t bits;
        uint32_t pov;
    } cases[] = {
        {0, 0xFFFFFFFF}, {1, 0},     {1 | 8, 4500},  {8, 9000},  {8 | 2, 13500}, {2, 18000},
        {2 | 4, 22500},  {4, 27000}, {4 | 1, 31500}, {1 | 2, 0}, {4 | 8, 9000},  {1 | 4 | 8, 4500},
        {15, 4500},
    };
    for (const auto& c : cases) EXPECT_EQ(XInputPov(c.bits), c.pov) << c.bits;
}

// A, Start and the right thumb land in buttons 0, 7 and 9. With no d-pad bits, hat 0 stays
// centred, and hat 3 as well.
TEST(XInputConversion, ButtonsAndOtherHatsOfARecord) {
    JoypadRecord pad = {};
    pad.deadZone = kDefaultPadDeadZone;
    pad.xinputState.Gamepad.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_START | XINPUT_GAMEPAD_RIGHT_THUMB;
    ConvertXInputState(&pad);
    const uint8_t expected[10] = {0x80, 0, 0, 0, 0, 0, 0, 0x80, 0, 0x80};
    EXPECT_EQ(std::memcmp(pad.state.rgbButtons, expected, 10), 0);
    EXPECT_EQ(pad.state.rgdwPOV[0], 0xFFFFFFFFu);
    EXPECT_EQ(pad.state.rgdwPOV[3], 0xFFFFFFFFu);
}

// The rumble gamepad becomes XInput pad 0 at index 0 and is not added a second time through
// DirectInput. The plain stick follows at index 1, and directInputVersion 0 shows the first
// DirectInput version was used.
TEST_F(InputTest, XInputPadsComeFirstAndXboxNamedControllersAreSkipped) {
    uint32_t plain = AttachJoystick("Scripted Stick");
    uint32_t gamepad = AttachGamepad();
    (void)plain;
    ASSERT_EQ(InitInput(), 0);
    // The object is neither null nor the no-DirectInput marker, so DirectInput did start.
    ASSERT_NE(inputState.directInput, nullptr);
    ASSERT_NE(inputState.directInput, kInputWithoutDirectInput);
    EXPECT_EQ(inputState.directInputVersion, 0);
    ASSERT_EQ(inputState.padCount, 2);
    EXPECT_EQ(inputState.pads[0].xinputPad, 0);
    EXPECT_EQ(inputState.pads[1].xinputPad, -1);
    EXPECT_STREQ(inputState.pads[1].instanceName, "Scripted Stick");

    PadReading reading;
    reading.axes[kPadLeftX] = -32768;
    reading.axes[kPadLeftY] = -32768;  // up
    reading.buttons[kPadA] = 1;
    reading.buttons[kPadDpadDown] = 1;
    reading.buttons[kPadDpadLeft] = 1;
    SetScriptedPadReading(gamepad, reading);
    PadRawState state;
    NextMillisecond();
    ASSERT_EQ(GetPadRawState(1, &state), 0);
    EXPECT_EQ(state.lX, -1000);
    // The reading's -32768 on kPadLeftY counts as up and comes out as lY -1000.
    EXPECT_EQ(state.lY, -1000);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    // D-pad down plus left gives 22500.
    EXPECT_EQ(state.rgdwPOV[0], 22500u);
    EXPECT_EQ(state.rgdwPOV[1], kPovCentred);
    NextMillisecond();
    // Left sets bit 1, up sets bit 3 and A sets bit 4.
    EXPECT_EQ(GetPadButtonMask(1), (1 << 1) | (1 << 3) | (1 << 4));
}

// Without either XInput library, XInputGetState stays null. The gamepad is still left out, so only
// the stick counts.
TEST_F(InputTest, WithoutXInputTheXboxControllerIsStillNeverAdded) {
    SetPlatformModuleAbsent("xinput1_3.dll", true);
    SetPlatformModuleAbsent("xinput9_1_0.dll", true);
    AttachGamepad();
    AttachJoystick("Scripted Stick");
    ASSERT_EQ(InitInput(), 0);
    EXPECT_EQ(inputState.XInputGetState, nullptr);
    ASSERT_EQ(inputState.padCount, 1);
    EXPECT_STREQ(inputState.pads[0].instanceName, "Scripted Stick");
}

}  // namespace
