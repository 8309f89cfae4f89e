// The keyboard: the window's keyboard state through the key code map, or the DirectInput keyboard.
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/millisecond_clock.h"
#include "input_fixture.h"
#include "platform/user/user32.h"

namespace {

// The map ends at a row whose virtualKey is 0xFFFF, and 100 rows come before it.
TEST_F(InputTest, KeyCodeMapFollowsGetKeyboardState) {
    size_t rows = 0;
    while (KeyCodeMap[rows].virtualKey != 0xFFFF) ++rows;
    EXPECT_EQ(rows, 100u);

    SetVirtualKeyDown(VK_RETURN, true);
    SetVirtualKeyDown(0x71, true);  // F2
    NextMillisecond();
    // The call returns 1 when it reads anew and 0 when this millisecond was already read.
    ASSERT_EQ(UpdateKeyboardState(0), 1);
    EXPECT_EQ(inputState.keyboardState[0x1C] & 0x80, 0x80);  // Return
    // One virtual key can fill several scan codes: VK_RETURN sets both 0x1C and 0x9C.
    EXPECT_EQ(inputState.keyboardState[0x9C] & 0x80, 0x80);  // numeric pad Enter
    EXPECT_EQ(inputState.keyboardState[60] & 0x80, 0x80);    // F2
    EXPECT_EQ(inputState.keyboardState[59] & 0x80, 0);       // F1
    // The same millisecond reads nothing new.
    SetVirtualKeyDown(VK_RETURN, false);
    EXPECT_EQ(UpdateKeyboardState(0), 0);
    EXPECT_EQ(inputState.keyboardState[0x1C] & 0x80, 0x80);
    NextMillisecond();
    EXPECT_EQ(UpdateKeyboardState(0), 1);
    EXPECT_EQ(inputState.keyboardState[0x1C] & 0x80, 0);
}

TEST_F(InputTest, DirectInputKeyboardBeforeVistaOverridesRightShift) {
    // This is set after SetUp's OS_WIN7 and before InitInput, so the start sees the older version.
    GetSystemInformation().osVersionCode = OS_WINXP;
    ASSERT_EQ(InitInput(), 0);
    HostEvent event;
    event.kind = HostEventKind::kKey;
    event.dik = 0x1E;  // A
    event.down = true;
    // The key arrives as a host event that carries a DirectInput scan code, not through
    // SetVirtualKeyDown.
    HostInjectEvent(event);
    NextMillisecond();
    ASSERT_EQ(UpdateKeyboardState(0), 1);
    EXPECT_EQ(inputState.keyboardState[0x1E] & 0x80, 0x80);
    EXPECT_EQ(inputState.keyboardState[0x36] & 0x80, 0);
    // Scan code 0x36 follows VK_RSHIFT in the virtual key state, not the DirectInput events.
    SetVirtualKeyDown(VK_RSHIFT, true);
    NextMillisecond();
    ASSERT_EQ(UpdateKeyboardState(0), 1);
    EXPECT_EQ(inputState.keyboardState[0x36] & 0x80, 0x80);
}

}  // namespace
