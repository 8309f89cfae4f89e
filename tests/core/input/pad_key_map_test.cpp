// The pad-to-key map: pad 1's defaults, kept across a restart, and keys read through it into a pad's mask.
#include <cstring>

#include "engine/core/frame/library_state.h"
#include "engine/core/frame/millisecond_clock.h"
#include "input_fixture.h"
#include "platform/user/user32.h"

namespace {

TEST_F(InputTest, PadKeyMapDefaultsAreSetOnceAndSurviveARestart) {
    StartWithoutDirectInput();
    // Pad 1's first 14 bits each get a primary code, and bits 0 to 3 also get a second one. All
    // other first and second slots hold -1, slots 2 and 3 hold 0, and pad 6 gets no defaults.
    const int expected[14][2] = {{0x50, 0xD0}, {0x4B, 0xCB}, {0x4D, 0xCD}, {0x48, 0xC8}, {0x2C, -1},
                                 {0x2D, -1},   {0x2E, -1},   {0x1E, -1},   {0x1F, -1},   {0x20, -1},
                                 {0x10, -1},   {0x11, -1},   {0x01, -1},   {0x39, -1}};
    for (int bit = 0; bit < 32; ++bit) {
        const int32_t* slots = inputState.padKeyMap[0][bit];
        EXPECT_EQ(slots[0], bit < 14 ? expected[bit][0] : -1) << bit;
        EXPECT_EQ(slots[1], bit < 14 ? expected[bit][1] : -1) << bit;
        EXPECT_EQ(slots[2], 0);
        EXPECT_EQ(slots[3], 0);
        EXPECT_EQ(inputState.padKeyMap[5][bit][0], -1);
    }
    inputState.padKeyMap[0][4][0] = 0x2D;  // a changed key stays across end and start
    EndInput();
    ASSERT_EQ(InitInput(), 0);
    EXPECT_EQ(inputState.padKeyMap[0][4][0], 0x2D);
    // Both classes still fail on the restart, and noDirectInput reads 1.
    EXPECT_EQ(inputState.noDirectInput, 1);
}

// With no pads, pad 1 reads nothing. Keys count only when kInputTypeKeyboard is in the argument,
// and they go through pad 1's map.
TEST_F(InputTest, PadMaskWithoutPadsReadsTheKeyboardOnlyThroughTheMap) {
    StartWithoutDirectInput();
    ASSERT_EQ(inputState.padCount, 0);
    SetVirtualKeyDown(VK_LEFT, true);
    SetVirtualKeyDown('Z', true);
    NextMillisecond();
    EXPECT_EQ(GetPadButtonMask(1), 0);
    NextMillisecond();
    // Left and Z set bits 1 and 4, the bits whose mapped codes match their scan codes.
    EXPECT_EQ(GetPadButtonMask(kInputTypeKeyboard), (1 << 1) | (1 << 4));
    NextMillisecond();
    EXPECT_EQ(GetPadButtonMask(kInputTypeKeyboard | 1), (1 << 1) | (1 << 4));
    // Pad 17 is past the limit and gives 0 even with the keyboard flag.
    EXPECT_EQ(GetPadButtonMask(kInputTypeKeyboard | 17), 0);
}

}  // namespace
