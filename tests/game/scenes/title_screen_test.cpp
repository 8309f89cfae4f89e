/*
 * Drives the title screen task step by step through the fixture's Step, Steps and Press helpers
 * and checks how it moves between states: the fade-in to the menu, the idle timeout into the
 * opening demo, the menu items that depend on the best total time, the area select and option
 * screens it holds while they are open, and saving a replay with F4. Results are read from the
 * task's fields, from the global scene code, area number and best times, and from the draw and
 * sound calls captured in the recording. ClearCalls must come right before the Draw whose rows a
 * test reads.
 */
#include <filesystem>

#include "game/frame/records_file.h"
#include "game/frame/replay_file.h"
#include "game/frame/scene_code.h"
#include "game/frame/task_registry.h"
#include "game/scenes/area_select.h"
#include "game/scenes/title_screen_task.h"
#include "game/sound_text/sound_effects.h"
#include "tests/game/scene_fixture.h"

namespace {


class TitleTest : public SceneTest {
  protected:
    TitleScreenTask* NewTitle() {
        // The title is made through the task registry, so it is a live task in a group; a failed
        // expectation is recorded without stopping the test.
        TitleScreenTask* title = CreateTask<TitleScreenTask>();
        EXPECT_NE(title, nullptr);
        return title;
    }
    // A title past its 51 frames of fade-in, on its menu.
    TitleScreenTask* TitleOnMenu() {
        TitleScreenTask* title = NewTitle();
        // The fade-in takes 51 steps: after 50 it is still fading with alpha 5, and the 51st lands
        // on the menu at alpha 0.
        Steps(*title, 51);
        EXPECT_EQ(title->state, TitleScreenTask::kMenu);
        return title;
    }
    void SetUp() override {
        SceneTest::SetUp();
        UseTestSoundEffects();
        // The area select reads and writes this global cursor, so it is cleared to keep one test's
        // choice from reaching the next.
        lastAreaSelectCursor = 0;
    }
};

TEST_F(TitleTest, TwoItemsWithoutAFastTotalTimeAndTheCursorWrapsBetweenThem) {
    bestTimes[0] = kAreaSelectUnlockTime;  // not below 600 minutes
    TitleScreenTask* title = TitleOnMenu();
    // With the best total at the unlock time or above, AREA SELECT is left out, so only GAME START
    // and OPTIONS remain and Down from the last item wraps to the first.
    EXPECT_EQ(title->itemCount, 2);
    Press(*title, kInputDown);
    EXPECT_EQ(title->cursor, 1);
    Press(*title, kInputDown);
    EXPECT_EQ(title->cursor, 0);
    Press(*title, kInputUp);
    EXPECT_EQ(title->cursor, 1);
    ClearCalls();
    title->Draw();
    EXPECT_EQ(RowText(200), "GAME START");
    EXPECT_EQ(RowText(220), "OPTIONS");
    EXPECT_EQ(RowStart(220), 165);
    // Row 240 would hold a third item, so an empty row there shows the list has two.
    EXPECT_EQ(RowText(240), "");
    EXPECT_EQ(RowText(10), "");  // no best time line
    // Credit and version lines while there is no replay to save.
    EXPECT_EQ(RowText(290).substr(28), "VERSION 1.01");
}

TEST_F(TitleTest, ThreeItemsAndTheBestTimeOnceATotalBelow600MinutesIsRecorded) {
    const struct {
        int32_t best;
        const char* shown;
    } cases[] = {
        {62 * 3600 + 5 * 60 + 7, "BEST TIME  62:05.07"},
        {kAreaSelectUnlockTime - 1, "BEST TIME  99:59.59"},  // 599 minutes shows as 99:59.59
        {99 * 3600 + 59 * 60 + 58, "BEST TIME  99:59.58"},
    };
    // Each case builds a new title and brings it to the menu with its own best total.
    for (const auto& c : cases) {
        bestTimes[0] = c.best;
        TitleScreenTask* title = TitleOnMenu();
        EXPECT_EQ(title->itemCount, 3);
        ClearCalls();
        title->Draw();
        // The time splits into units of 3600 and of 60: 62*3600 + 5*60 + 7 prints as 62:05.07.
        EXPECT_EQ(RowText(10), c.shown);
        EXPECT_EQ(RowStart(10), 105);
        EXPECT_EQ(RowText(220), "AREA SELECT");
        EXPECT_EQ(RowText(240), "OPTIONS");
        // Marks this case's title dead before the next case creates another.
        title->dead = 1;
    }
}

TEST_F(TitleTest, FadesInThenIdlesToTheOpeningDemoWithAFadeOut) {
    TitleScreenTask* title = NewTitle();
    Steps(*title, 50);
    EXPECT_EQ(title->state, TitleScreenTask::kFadeIn);
    // The alpha has fallen to 5 after 50 steps, and Draw covers the screen with that same alpha.
    EXPECT_EQ(title->fadeAlpha, 5);
    ClearCalls();
    title->Draw();
    EXPECT_EQ(LastCoverAlpha(), 5);
    Step(*title);
    EXPECT_EQ(title->state, TitleScreenTask::kMenu);
    EXPECT_EQ(title->fadeAlpha, 0);

    Steps(*title, 601);  // idle counter 0 to 600
    EXPECT_EQ(title->state, TitleScreenTask::kMenu);
    // The step after the idle counter passes 600 starts the fade-out instead of leaving the menu
    // at once.
    Step(*title);
    EXPECT_EQ(title->state, TitleScreenTask::kFadeOut);
    Steps(*title, 84);
    // From alpha 0 the fade-out climbs 3 per step, so 84 steps give 252 and the task is still
    // alive; the next step ends it.
    EXPECT_EQ(title->fadeAlpha, 252);
    EXPECT_EQ(title->dead, 0);
    // The area number is set here to show that the demo path leaves it as it is, while GAME START
    // sets area 1.
    areaNumber = 3;
    Step(*title);
    EXPECT_EQ(title->dead, 1);
    EXPECT_EQ(sceneCode, kSceneOpeningDemo);
    EXPECT_EQ(areaNumber, 3);
}

TEST_F(TitleTest, AnyCursorMoveRestartsTheIdleCount) {
    TitleScreenTask* title = TitleOnMenu();
    Steps(*title, 500);
    Press(*title, kInputDown);
    // 500 idle steps plus 500 more would pass the 601-step idle limit, so staying on the menu
    // shows that Down restarted the count.
    Steps(*title, 500);
    EXPECT_EQ(title->state, TitleScreenTask::kMenu);
}

TEST_F(TitleTest, GameStartFadesOutToAreaOneInTheFullGame) {
    sceneCode = kSceneTitle;
    areaNumber = 4;
    TitleScreenTask* title = TitleOnMenu();
    // The attack input confirms GAME START at cursor 0; the title then takes 84 fade steps plus
    // one more to end, with the break effect as the only sound.
    Step(*title, kAttack);
    EXPECT_EQ(title->state, TitleScreenTask::kFadeOut);
    Steps(*title, 84);
    EXPECT_EQ(title->dead, 0);
    Step(*title);
    EXPECT_EQ(title->dead, 1);
    EXPECT_EQ(areaNumber, 1);
    // With kSceneTitle set beforehand, GAME START keeps that scene code and only sets the area to
    // 1.
    EXPECT_EQ(sceneCode, kSceneTitle);
    EXPECT_EQ(EffectsPlayed(), std::vector<int>{kSeBreak});
}

TEST_F(TitleTest, SceneCodeSixOpensTheAreaSelectAtOnceWithTheLastCursor) {
    sceneCode = kSceneAreaSelect;
    lastAreaSelectCursor = 2;
    TitleScreenTask* title = NewTitle();
    // One step is enough for the title to skip its fade-in and open the area select. The area
    // select gets cursor 2 from lastAreaSelectCursor, and the menu cursor sits on AREA SELECT,
    // item 1.
    Step(*title);
    ASSERT_NE(title->areaSelect, nullptr);
    EXPECT_EQ(title->state, TitleScreenTask::kAreaSelect);
    EXPECT_EQ(title->cursor, 1);
    EXPECT_EQ(title->fadeAlpha, 0);
    EXPECT_EQ(title->areaSelect->cursor, 2);
    // EXIT (two steps right of AREA 3) returns to the menu with scene code 1.
    Press(*title, kInputRight);
    Press(*title, kInputRight);
    // Each move is written back to the global cursor at once, so it already reads 4, EXIT, before
    // Start confirms it.
    EXPECT_EQ(lastAreaSelectCursor, 4);
    // Start on EXIT drops the area select and returns to the menu, changing the scene code from
    // area select to title.
    Step(*title, kStart);
    EXPECT_EQ(sceneCode, kSceneTitle);
    EXPECT_EQ(title->areaSelect, nullptr);
    EXPECT_EQ(title->state, TitleScreenTask::kMenu);
    EXPECT_EQ(title->dead, 0);
}

TEST_F(TitleTest, ChoosingAnAreaEndsTheTitleInAreaSelectMode) {
    // A best total of 1000 is below the unlock time, so AREA SELECT is item 1; bestTimes[3] is the
    // time shown for AREA 3, and 3*3600 + 2*60 + 1 prints as 03:02.01.
    bestTimes[0] = 1000;
    bestTimes[3] = 3 * 3600 + 2 * 60 + 1;
    TitleScreenTask* title = TitleOnMenu();
    Press(*title, kInputDown);
    Step(*title, kStart);
    ASSERT_NE(title->areaSelect, nullptr);
    EXPECT_EQ(title->areaSelect->cursor, 0);  // opened from the menu at AREA 1
    Press(*title, kInputLeft);                // wraps to EXIT
    EXPECT_EQ(title->areaSelect->cursor, 4);
    Press(*title, kInputLeft);
    Press(*title, kInputLeft);
    // Two more Left presses from EXIT, cursor 4, go to 3 and then to 2, the third area.
    EXPECT_EQ(title->areaSelect->cursor, 2);
    ClearCalls();
    title->Draw();
    EXPECT_EQ(RowText(230).find("AREA 3"), 2u);  // between the arrows
    EXPECT_EQ(RowText(250), "BEST TIME  03:02.01");
    Step(*title, kStart);
    Steps(*title, 50);
    EXPECT_EQ(title->dead, 0);
    Step(*title);
    // Choosing an area starts a fade that ends the title on the 52nd step at full alpha, with
    // full-game mode off and area number 3, cursor 2 plus one.
    EXPECT_EQ(title->dead, 1);
    EXPECT_EQ(title->fadeAlpha, 255);
    EXPECT_EQ(fullGameMode, 0);
    EXPECT_EQ(areaNumber, 3);
}

TEST_F(TitleTest, AreaFrameBlinksWhileChoosingAndStaysOnceChosen) {
    // The area screen is drawn by itself, with no title around it, to count its box draws frame by
    // frame.
    TrialScreenTask screen;
    screen.cursor = 3;
    int frames = 0;
    for (int f = 0; f < 16; ++f) {
        ClearCalls();
        screen.Draw();
        frames += recording::Count("DrawBoxShape") == 4 ? 1 : 0;  // cover, two outlines, fade
        ++screen.counter;
    }
    // The frame is drawn on 8 of 16 counter values while choosing; with state 1 it is drawn every
    // time.
    EXPECT_EQ(frames, 8);
    screen.state = 1;
    ClearCalls();
    screen.Draw();
    const auto outlines = recording::Named("DrawBoxShape");
    ASSERT_EQ(outlines.size(), 4u);
    EXPECT_EQ(outlines[1].args, (std::vector<int64_t>{282, 98, 342, 122, 0xFF0000, 0}));
    // The second outline sits one pixel inside the first on each side, in the same colour.
    EXPECT_EQ(outlines[2].args, (std::vector<int64_t>{283, 99, 341, 121, 0xFF0000, 0}));
}

TEST_F(TitleTest, F4WithoutReplayDataDoesNothing) {
    // F4 is held before the title opens; with no replay recorded the press is ignored and no file
    // is written.
    recording::Lib().keys[kKeyF4] = 1;
    TitleScreenTask* title = TitleOnMenu();
    Step(*title);
    EXPECT_EQ(title->state, TitleScreenTask::kMenu);
    EXPECT_FALSE(std::filesystem::exists("replay.rep"));
}

TEST_F(TitleTest, F4SavesTheReplayUnderAFreeNameAndShowsIt) {
    // A saved file is 69 bytes plus 4 per entry, and with lastIndex 3 it comes to 69 + 12 = 81
    // bytes.
    StartReplayRecording(1, 1, 7);
    replayBuffer.lastIndex = 3;
    WriteBytes("replay.rep", {1, 2, 3});  // an earlier save is never overwritten
    TitleScreenTask* title = TitleOnMenu();
    ClearCalls();
    title->Draw();
    // While a replay is recorded, the F4 prompt takes row 280 and the credit row 290 stays empty.
    EXPECT_EQ(RowText(280), "[ PRESS F4 TO SAVE REPLAY DATA ]");
    EXPECT_EQ(RowText(290), "");

    recording::Lib().keys[kKeyF4] = 1;
    // F4 is released right after one step; that step only switches to the saving state and shows
    // the in-progress text, and the file is written on the next step.
    Step(*title);
    recording::Lib().keys[kKeyF4] = 0;
    EXPECT_EQ(title->state, TitleScreenTask::kSavingReplay);
    ClearCalls();
    title->Draw();
    EXPECT_EQ(FontTexts(), std::vector<std::string>{"リプレイデータを保存中です……"});

    Step(*title);
    ClearCalls();
    title->Draw();
    // The name replay.rep is taken, so the save picks replay(2).rep, shows that name and leaves
    // the older file unchanged.
    EXPECT_EQ(FontTexts(), (std::vector<std::string>{"リプレイデータを以下のファイルに保存しました。",
                                                     "Korvalund.exeにドラッグ&ドロップで再生できます。",
                                                     "replay(2).rep"}));
    EXPECT_EQ(ReadBytes("replay.rep"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadBytes("replay(2).rep").size(), 69u + 4u * 3u);
    // The result stays on screen until Start is pressed, and ten steps without input leave it
    // there.
    Steps(*title, 10);
    EXPECT_EQ(title->state, TitleScreenTask::kSavingReplay);
    Step(*title, kStart);
    EXPECT_EQ(title->state, TitleScreenTask::kMenu);
}

TEST_F(TitleTest, AFailedSaveShowsTheFailure) {
    StartReplayRecording(0, 2, 7);
    // A working folder that no longer exists: no file can be created.
    const auto gone = dir_ / "gone";
    std::filesystem::create_directories(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    TitleScreenTask* title = TitleOnMenu();
    recording::Lib().keys[kKeyF4] = 1;
    Step(*title);
    recording::Lib().keys[kKeyF4] = 0;
    Step(*title);
    ClearCalls();
    title->Draw();
    EXPECT_EQ(FontTexts(), std::vector<std::string>{"リプレイデータの保存に失敗しました。"});
    // Returns the working folder to dir_ so the fixture's later file work runs there.
    std::filesystem::current_path(dir_);
}

TEST_F(TitleTest, OptionsStopsTheMusicAndTheOptionScreenReturnsToTheMenu) {
    TitleScreenTask* title = TitleOnMenu();
    Press(*title, kInputUp);  // OPTIONS of two items
    Step(*title, kStart);
    ASSERT_NE(title->optionScreen, nullptr);
    EXPECT_EQ(title->state, TitleScreenTask::kOptionScreen);
    // Opening the option screen stops the tune exactly once.
    EXPECT_EQ(recording::Count("pxtone_Tune_Stop"), 1);
    // Cursor 5 is EXIT; a step without input comes between the Start that opened the screen and
    // the Start that confirms EXIT.
    title->optionScreen->cursor = 5;  // EXIT
    Step(*title, 0);
    Step(*title, kStart);
    EXPECT_EQ(title->optionScreen, nullptr);
    EXPECT_EQ(title->state, TitleScreenTask::kMenu);
    // Leaving the option screen writes setting.dat.
    EXPECT_TRUE(std::filesystem::exists("setting.dat"));
}

}  // namespace
