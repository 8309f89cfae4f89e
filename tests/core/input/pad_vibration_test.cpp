// The pads' vibration: the motors of XInput pads and of DirectInput pads (a constant force and a sine
// effect) follow the setting while the window is active and stop while it is not.
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/millisecond_clock.h"
#include "engine/core/input/pad_vibration.h"
#include "input_fixture.h"
#include "platform/user/user32.h"

namespace {

TEST_F(InputTest, XInputVibrationSpeedsAndTimer) {
    uint32_t gamepad = AttachGamepad();
    libraryState.run.active = 1;
    ASSERT_EQ(InitInput(), 0);
    JoypadRecord& pad = inputState.pads[0];
    ASSERT_EQ(pad.xinputPad, 0);
    pad.vibrationOn = 1;
    pad.vibrationPower = 2500;
    pad.vibrationDuration = 5;
    pad.lastVibrationTime = uint32_t(GetMillisecondCount());
    UpdatePadVibrationTimers();
    uint16_t low = 0, high = 0;
    ASSERT_TRUE(ScriptedPadRumble(gamepad, &low, &high));
    EXPECT_EQ(low, 32767);
    EXPECT_EQ(high, 0);
    AdvanceVirtualClock(5000000);
    UpdatePadVibrationTimers();
    EXPECT_EQ(pad.vibrationOn, 0u);
    ASSERT_TRUE(ScriptedPadRumble(gamepad, &low, &high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    libraryState.run.active = 0;
}

// A pad of each back end at power 8000: motor 1 at full, motor 2 at (8000 - 5000) / 5000 through
// XInput; each DirectInput effect at its full magnitude.
struct MotorCase {
    const char* name;
    bool gamepad;
    uint16_t low, high;
};

TEST_F(InputTest, MotorsRunWhileTheWindowIsActiveAndStopWhileItIsNot) {
    const MotorCase cases[] = {{"XInput", true, 65535, 39321}, {"DirectInput", false, 65535, 65535}};
    for (const MotorCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearInput();
        DetachAllScriptedPads();
        PadDeviceInfo info;
        info.gamepad = c.gamepad;
        info.name = "Scripted Rumble Pad";
        info.axes = c.gamepad ? 0 : 2;
        info.buttons = c.gamepad ? 0 : 4;
        info.rumble = true;
        const uint32_t id = AttachScriptedPad(info);
        libraryState.run.active = 1;
        ASSERT_EQ(InitInput(), 0);
        ASSERT_EQ(inputState.padCount, 1);
        JoypadRecord& pad = inputState.pads[0];
        ASSERT_EQ(pad.xinputPad >= 0, c.gamepad);
        pad.vibrationOn = 1;
        pad.vibrationPower = 8000;
        pad.vibrationDuration = -1;  // endless
        uint16_t low = 0, high = 0;

        ApplyJoypadVibration();
        ASSERT_TRUE(ScriptedPadRumble(id, &low, &high));
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);

        libraryState.run.active = 0;
        ApplyJoypadVibration();
        ASSERT_TRUE(ScriptedPadRumble(id, &low, &high));
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 0);
        EXPECT_EQ(pad.vibrationOn, 1u);  // the setting stays for the next activation

        libraryState.run.active = 1;
        ApplyJoypadVibration();
        ASSERT_TRUE(ScriptedPadRumble(id, &low, &high));
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);

        EXPECT_EQ(StopPadVibration(1), 0);
        EXPECT_EQ(pad.vibrationOn, 0u);
        ASSERT_TRUE(ScriptedPadRumble(id, &low, &high));
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 0);
        libraryState.run.active = 0;
    }
}

}  // namespace
