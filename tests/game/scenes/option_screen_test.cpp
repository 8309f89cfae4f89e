/*
 * Drives the option screen task one frame at a time and checks what each input does: the cursor,
 * the value rows, applying the screen mode, the exit that restarts the music and writes
 * setting.dat, and the two button-assignment passes for pad and keyboard. Pad input reaches the
 * task as the mask given to Step or Press, while the keyboard pass reads the recorded library's
 * key array, which HoldKeys fills before each frame. Key names for the keyboard rows come from
 * data/key.txt, one line per key code, read when the task is made.
 */
#include <filesystem>
#include <fstream>

#include "game/frame/settings_file.h"
#include "game/scenes/key_names.h"
#include "game/scenes/option_screen_task.h"
#include "tests/game/scene_fixture.h"

namespace {

// Test sound effects are installed so that EffectsPlayed can report which effects each step
// started.
class OptionTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        UseTestSoundEffects();
    }
    // Every key is cleared before the listed codes are set to 1, so a frame sees exactly those
    // keys held; an empty list means no key at all.
    static void HoldKeys(std::initializer_list<int> codes) {
        for (char& key : recording::Lib().keys) key = 0;
        for (int code : codes) recording::Lib().keys[code] = 1;
    }
    // One frame with the given keys held and Step's default pad mask.
    static void KeyFrame(OptionScreenTask& option, std::initializer_list<int> codes) {
        HoldKeys(codes);
        Step(option);
    }
};

// Cursor 2 is music quality: right steps 0 to 1, 2, 3 and wraps to 0, and left runs back down and
// wraps the same way. Down then reaches sound effects (cursor 3), where left and right set fixed
// values instead of stepping, and the next down reaches screen mode (cursor 4).
TEST_F(OptionTest, MusicQualityCyclesBothWaysAndOtherValuesToggle) {
    OptionScreenTask option;
    option.cursor = 2;
    bgmQuality = 0;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        Press(option, kInputRight);
        seen.push_back(bgmQuality);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        Press(option, kInputLeft);
        seen.push_back(bgmQuality);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0}));
    // Nothing reaches the music player before the screen is left.
    EXPECT_EQ(recording::Count("pxtone_Reset"), 0);

    Press(option, kInputDown);
    soundEffectsOn = 7;  // a foreign value becomes 1
    Press(option, kInputLeft);
    EXPECT_EQ(soundEffectsOn, 1);
    Press(option, kInputRight);
    EXPECT_EQ(soundEffectsOn, 0);
    Press(option, kInputDown);
    Press(option, kInputRight);
    EXPECT_EQ(screenModeSetting, 0);
    EXPECT_EQ(recording::Count("ChangeWindowMode"), 0);  // not applied until chosen
    // Calls are cleared before Draw so RowText sees only this draw: row 110 is sound effects and
    // row 130 is screen mode.
    ClearCalls();
    option.Draw();
    EXPECT_EQ(RowText(130), "SCREEN MODE......FULL SCREEN");
    EXPECT_EQ(RowText(110), "SOUND EFFECT.............OFF");
}

// Items are 0 to 5: up from 0 wraps to 5, and down from 5 wraps back to 0.
TEST_F(OptionTest, CursorWrapsOverSixItems) {
    OptionScreenTask option;
    Press(option, kInputUp);
    EXPECT_EQ(option.cursor, 5);
    Press(option, kInputDown);
    EXPECT_EQ(option.cursor, 0);
}

// Choosing screen mode with START applies it on that same frame: ChangeWindowMode runs once with
// the setting's value, and the player, common and font graphics are reloaded in that order.
TEST_F(OptionTest, ScreenModeChoiceAppliesAtOnceAndReloadsGraphics) {
    OptionScreenTask option;
    option.cursor = 4;
    screenModeSetting = 0;
    Step(option, kStart);
    EXPECT_EQ(option.screenModeChanged, 1);
    const auto modes = recording::Named("ChangeWindowMode");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].args, std::vector<int64_t>{0});
    std::vector<std::string> loaded;
    for (const auto& call : recording::Named("LoadGraphFile")) loaded.push_back(call.text);
    EXPECT_EQ(loaded, (std::vector<std::string>{"./data/graphics/player.png", "./data/graphics/common.png",
                                                "./data/graphics/font.png"}));
}

// Exit is cursor 5, chosen here with the START assignment's bits. The file holds a byte for music
// quality, a byte for sound effects, an int32 for screen mode, then fourteen int32 key values. The
// keyboard's down key (201) moves from first in memory to after up in the file.
TEST_F(OptionTest, ExitRestartsTheMusicAndWritesSettingsInFileOrder) {
    OptionScreenTask option;
    option.cursor = 5;
    bgmQuality = 2;
    soundEffectsOn = 0;
    screenModeSetting = 1;
    // Pads attack, jump, boost, bomb, start; keys down, left, right, up, attack, jump, boost, bomb, start.
    keyConfig = {112, 144, 176, 208, 240, 201, 202, 203, 204, 205, 206, 207, 208, 209};
    Step(option, 240);  // the START assignment's bits
    EXPECT_EQ(option.dead, 1);
    // Music quality 2 gives the reset a rate of 22050.
    EXPECT_EQ(recording::Named("pxtone_Reset").at(0).args[2], 22050);
    std::vector<uint8_t> expected = {2, 0};
    AppendI32(expected, 1);
    // Pad attack, jump, boost, bomb, start; keys left, right, up, down, attack, jump, boost, bomb, start.
    for (int32_t v : {112, 144, 176, 208, 240, 202, 203, 204, 201, 205, 206, 207, 208, 209})
        AppendI32(expected, v);
    EXPECT_EQ(ReadBytes("setting.dat"), expected);
}

// Cursor 0 opens the pad pass (state 1). A button is taken only after a frame with nothing held,
// only when it is a single non-direction bit, and only if it was not already taken in this pass.
// Each one taken advances step through attack, jump, boost, bomb and start. At step 5 a lone
// direction keeps state 1, while a press with several bits ends the pass with the break effect.
TEST_F(OptionTest, PadPassWaitsForReleaseAndTakesSingleNewButtonsOnly) {
    OptionScreenTask option;
    option.cursor = 0;
    Step(option, kAttack);  // chooses GAMEPAD SETTING
    ASSERT_EQ(option.state, 1);
    Step(option, kAttack | kJump);  // still held from the choice: not released yet
    Step(option, 256);              // a new single button before any release is refused
    EXPECT_EQ(option.step, 0);
    Step(option, 0);
    Step(option, 256 | 1024);  // two buttons
    Step(option, 0);
    Step(option, kInputRight);  // a direction
    Step(option, 0);
    EXPECT_EQ(option.step, 0);
    Step(option, 2048);
    EXPECT_EQ(option.step, 1);
    EXPECT_EQ(keyConfig.padAttack, 2048);
    Step(option, 2048);  // held: not new
    Step(option, 0);
    Step(option, 2048);  // assigned in this pass
    EXPECT_EQ(option.step, 1);
    Step(option, kJump);  // ATTACK's old button, not compared
    EXPECT_EQ(keyConfig.padJump, kJump);
    Step(option, 4096);
    Step(option, 8192);
    Step(option, 16384);
    EXPECT_EQ(option.step, 5);
    ClearCalls();
    option.Draw();
    EXPECT_EQ(RowText(80), "ATTACK...........08");  // bit 2048 is button 8
    Step(option, 0);
    Step(option, kInputLeft);
    EXPECT_EQ(option.state, 1);
    Step(option, kInputLeft | 256);  // several bits finish the pass
    EXPECT_EQ(option.state, 0);
    ASSERT_FALSE(EffectsPlayed().empty());
    EXPECT_EQ(EffectsPlayed().back(), kSeBreak);
    EXPECT_EQ(keyConfig.padStart, 16384);
}

// The result is the index of the one entry equal to 1, 0 when there is none, and -1 when there are
// two or more; entries holding other values are ignored.
TEST_F(OptionTest, FindSinglePressedKeyCountsKeysEqualToOne) {
    char states[kKeyCodeCount] = {};
    EXPECT_EQ(FindSinglePressedKey(states), 0);
    states[44] = 1;
    EXPECT_EQ(FindSinglePressedKey(states), 44);
    states[0] = 1;
    EXPECT_EQ(FindSinglePressedKey(states), -1);
    states[0] = 0;
    states[255] = 2;  // only 1 counts
    EXPECT_EQ(FindSinglePressedKey(states), 44);
}

// Cursor 1 with START opens the keyboard pass (state 2). It follows the pad pass's rules: a single
// key, taken only after a frame with nothing held and only if it is unused in this pass. Nine keys
// fill step 0 to 9, and then any single key returns to state 0.
TEST_F(OptionTest, KeyboardPassTakesSingleNewKeysInOrder) {
    OptionScreenTask option;
    option.cursor = 1;
    HoldKeys({});
    Step(option, kStart);
    ASSERT_EQ(option.state, 2);
    KeyFrame(option, {57});  // the choosing key still held
    EXPECT_EQ(option.step, 0);
    KeyFrame(option, {});
    KeyFrame(option, {16, 17});  // two keys
    EXPECT_EQ(option.step, 0);
    // Assigned in order, so the first four land on left, right, up and down, and the last on
    // start.
    const int keys[9] = {30, 32, 17, 31, 36, 37, 38, 50, 28};
    for (int i = 0; i < 9; ++i) {
        KeyFrame(option, {keys[i]});
        KeyFrame(option, {keys[i]});  // held
        KeyFrame(option, {});
        if (i == 2) {
            KeyFrame(option, {30});  // already LEFT in this pass
            KeyFrame(option, {});
        }
    }
    EXPECT_EQ(option.step, 9);
    EXPECT_EQ(keyConfig.keyLeft, 30);
    EXPECT_EQ(keyConfig.keyRight, 32);
    EXPECT_EQ(keyConfig.keyUp, 17);
    EXPECT_EQ(keyConfig.keyDown, 31);
    EXPECT_EQ(keyConfig.keyStart, 28);
    KeyFrame(option, {30});
    EXPECT_EQ(option.state, 0);
}

// 256 CRLF lines name keys 0 to 255 by line number. A long name is cut to 11 characters without
// shifting later lines, codes outside 0 to 255 give an empty name, and the file is closed once
// loading ends.
TEST_F(OptionTest, KeyNamesComeFromKeyTxtLines) {
    std::filesystem::create_directories("data");
    {
        std::ofstream out("data/key.txt", std::ios::binary);
        for (int i = 0; i < 256; ++i) {
            if (i == 30) {
                out << "A\r\n";
            } else if (i == 31) {
                out << "AVERYLONGKEYNAME\r\n";  // cut to 11 characters; the next line stays key 32's
            } else {
                out << "K" << i << "\r\n";
            }
        }
    }
    OptionScreenTask option;
    EXPECT_STREQ(option.keyNames.Name(0), "K0");
    EXPECT_STREQ(option.keyNames.Name(30), "A");
    EXPECT_STREQ(option.keyNames.Name(31), "AVERYLONGKE");
    EXPECT_STREQ(option.keyNames.Name(32), "K32");
    EXPECT_STREQ(option.keyNames.Name(255), "K255");
    EXPECT_STREQ(option.keyNames.Name(256), "");
    EXPECT_STREQ(option.keyNames.Name(-1), "");
    EXPECT_EQ(recording::Lib().openFiles, 0);

    // With the pass finished (state 2, step 9), the LEFT row at y 80 shows the loaded name of
    // keyLeft's code.
    keyConfig.keyLeft = 30;
    option.state = 2;
    option.step = 9;
    ClearCalls();
    option.Draw();
    EXPECT_EQ(RowText(80), "LEFT.............A");
}

// Without the file every name is empty. A short file fills codes from 0, one per line, and leaves
// the rest empty.
TEST_F(OptionTest, ShortOrMissingKeyTxtLeavesEmptyNames) {
    OptionScreenTask missing;
    EXPECT_STREQ(missing.keyNames.Name(30), "");
    std::filesystem::create_directories("data");
    {
        std::ofstream out("data/key.txt", std::ios::binary);
        out << "ESC\r\nONE\r\n";
    }
    OptionScreenTask short_;
    EXPECT_STREQ(short_.keyNames.Name(1), "ONE");
    EXPECT_STREQ(short_.keyNames.Name(2), "");
}

}  // namespace
