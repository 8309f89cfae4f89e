#include <cstring>
#include <iterator>
#include <set>

#include "engine/core/helpers/random.h"
#include "game/frame/main_loop.h"
#include "game/frame/scene_code.h"
#include "game/map/map_data.h"
#include "game/player/player_task.h"
#include "game/scenes/title_screen_task.h"
#include "game/sound_text/sound_effects.h"
#include "tests/game/game_fixture.h"
#include "tests/game/map_file.h"

namespace {

constexpr uint32_t kStart = 128;

class MainLoopTest : public GameTest {
  protected:
    int Run(const char* commandLine = "") {
        std::string line = commandLine;
        return WinMain(nullptr, nullptr, line.data(), 1);
    }
    // Runs fn at the given pump (pumps count from 0, one before every frame).
    void AtPump(int pump, std::function<void()> fn) { actions_.emplace_back(pump, std::move(fn)); }
    void InstallActions() {
        recording::Lib().onPump = [this](int pump) {
            for (auto& [at, fn] : actions_) {
                if (at == pump) fn();
            }
        };
    }
    void WriteReplay(const char* name, int32_t seed, uint8_t mode, uint8_t area,
                     const std::vector<uint32_t>& masks) {
        std::vector<uint8_t> bytes = {'K', 'V', 'R'};
        AppendI32(bytes, static_cast<int32_t>(masks.size()));
        AppendI32(bytes, seed);
        bytes.push_back(mode);
        bytes.push_back(area);
        for (int32_t key : {16, 32, 128, 512, 64, 208, 203, 205, 200, 44, 45, 57, 46, 30})
            AppendI32(bytes, key);
        for (uint32_t m : masks) AppendI32(bytes, static_cast<int32_t>(m));
        WriteBytes(name, bytes);
    }
    static int PauseGlyphDraws() {
        int count = 0;
        for (const auto& call : recording::Named("DrawImagePart")) count += call.args[1] == 142 ? 1 : 0;
        return count;
    }
    // An area of the given kind: 20 x 15 tiles, camera (0, 0), the player starting at (100, 100), no
    // records, one empty layer of tileset "tiles" scrolling with the camera.
    static MapSpec AreaSpec(int32_t kind) {
        MapSpec spec;
        spec.kind = kind;
        spec.width = 20;
        spec.height = 15;
        spec.cameraX = spec.cameraY = 0;
        spec.offsetX = 100;
        spec.offsetY = 100;
        spec.graphics = {};
        spec.objects = {};
        LayerSpec layer;
        layer.name = "ground";
        layer.width = 20;
        layer.height = 15;
        layer.tiles.assign(20 * 15, 0);
        spec.layers = {layer};
        return spec;
    }
    // Written as data/map/1.dat.
    static void WriteArea(const MapSpec& spec) {
        std::filesystem::create_directories("data/map");
        WriteMap("data/map/1.dat", spec);
    }
    // The area start card holds the updates and the recorded input; the tests take it as over.
    static void EndStartCard() {
        for (int i = 0; i < taskCounts[kGroupSceneControl]; ++i) taskGroups[kGroupSceneControl][i]->dead = 1;
        areaIntro = 0;
        inputEnabled = 1;
    }
    // Every one of the 34 effects stopped and set to volume 255 by the calls from index `from` on.
    static void ExpectEffectsStoppedAtFullVolume(size_t from) {
        std::set<int64_t> stopped, full;
        const auto& calls = recording::Lib().calls;
        for (size_t i = from; i < calls.size(); ++i) {
            if (calls[i].name == "StopSoundHandle") stopped.insert(calls[i].args[0]);
            if (calls[i].name == "SetSoundVolume" && calls[i].args[0] == 255) full.insert(calls[i].args[1]);
        }
        const std::set<int64_t> effects(std::begin(soundEffects), std::end(soundEffects));
        EXPECT_EQ(effects.size(), 34u);
        EXPECT_EQ(stopped, effects);
        EXPECT_EQ(full, effects);
        for (int32_t volume : soundEffectVolume) EXPECT_EQ(volume, 255);
    }
    // The names of the music player's calls from index `from` on.
    static std::vector<std::string> TuneCalls(size_t from) {
        std::vector<std::string> names;
        const auto& calls = recording::Lib().calls;
        for (size_t i = from; i < calls.size(); ++i) {
            if (calls[i].name.rfind("pxtone_Tune_", 0) == 0) names.push_back(calls[i].name);
        }
        return names;
    }
    static std::vector<uint8_t> DefaultSettings() {
        std::vector<uint8_t> bytes = {3, 1, 1, 0, 0, 0};
        for (int32_t v : {16, 32, 512, 64, 128, 203, 205, 200, 208, 44, 45, 46, 30, 57}) AppendI32(bytes, v);
        return bytes;
    }
    static std::vector<uint8_t> DefaultRecords() {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 5; ++i) AppendI32(bytes, 21600000);
        return bytes;
    }

    std::vector<std::pair<int, std::function<void()>>> actions_;
};

TEST_F(MainLoopTest, EscHeldAtStartEndsBeforeAnyFrameAndSavesDefaults) {
    recording::Lib().keys[kKeyEscape] = 1;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(recording::Count("FlipFrameDefault"), 0);
    EXPECT_EQ(recording::Count("ClearDrawTarget"), 0);
    EXPECT_EQ(recording::Count("LibraryEnd"), 1);
    EXPECT_EQ(recording::Count("FreeAllGraphics"), 1);
    EXPECT_EQ(ReadBytes("setting.dat"), DefaultSettings());
    EXPECT_EQ(ReadBytes("record.dat"), DefaultRecords());
}

TEST_F(MainLoopTest, StartUpConfiguresTheLibraryInOrder) {
    recording::Lib().keys[kKeyEscape] = 1;
    ASSERT_EQ(Run(), 0);
    const auto& calls = recording::Lib().calls;
    std::vector<std::string> head;
    for (size_t i = 0; i < 8 && i < calls.size(); ++i) head.push_back(calls[i].name);
    ASSERT_EQ(head, (std::vector<std::string>{"SetFileLogEnabled", "SetMainWindowText", "SetScreenMode",
                                              "ChangeWindowMode", "LibraryInit", "SetWindowSizeRate",
                                              "SetTransparentColour", "MakeDrawTarget"}));
    EXPECT_EQ(calls[1].text, "Korvalund");
    EXPECT_EQ(calls[2].args, (std::vector<int64_t>{800, 600, 16, 60}));
    EXPECT_EQ(calls[3].args, std::vector<int64_t>{1});
    ASSERT_EQ(recording::Count("MakeDrawTarget"), 1);
    ASSERT_EQ(recording::Count("SetClipRect"), 1);
    EXPECT_EQ(recording::Named("MakeDrawTarget")[0].args, (std::vector<int64_t>{400, 300, 0}));
    EXPECT_EQ(recording::Named("SetClipRect")[0].args, (std::vector<int64_t>{0, 0, 400, 300}));
}

TEST_F(MainLoopTest, FullScreenSettingFallsBackToWindowWhenRefused) {
    // The screen-mode byte of the saved settings; -1 when the file is missing or cut before it.
    const auto savedScreenMode = [] {
        const std::vector<uint8_t> saved = ReadBytes("setting.dat");
        return saved.size() > 2 ? int(saved[2]) : -1;
    };
    std::vector<uint8_t> settings = DefaultSettings();
    settings[2] = 0;  // full screen
    WriteBytes("setting.dat", settings);
    recording::Lib().keys[kKeyEscape] = 1;
    ASSERT_EQ(Run(), 0);
    auto modes = recording::Named("ChangeWindowMode");
    ASSERT_EQ(modes.size(), 1u);  // accepted: no fallback
    EXPECT_EQ(modes[0].args, std::vector<int64_t>{0});
    EXPECT_EQ(savedScreenMode(), 0);

    ResetGame();
    recording::Lib().fullScreenResult = -1;
    recording::Lib().keys[kKeyEscape] = 1;
    ASSERT_EQ(Run(), 0);
    modes = recording::Named("ChangeWindowMode");
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].args, std::vector<int64_t>{0});
    EXPECT_EQ(modes[1].args, std::vector<int64_t>{1});
    // The setting itself is kept.
    EXPECT_EQ(savedScreenMode(), 0);
}

TEST_F(MainLoopTest, ForeignScreenModeSettingAsksForAWindow) {
    std::vector<uint8_t> settings = DefaultSettings();
    settings[2] = 7;
    WriteBytes("setting.dat", settings);
    recording::Lib().keys[kKeyEscape] = 1;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(recording::Count("ChangeWindowMode"), 1);
    EXPECT_EQ(recording::Named("ChangeWindowMode")[0].args, std::vector<int64_t>{1});
}

TEST_F(MainLoopTest, EachFrameClearsDrawsAndPresentsStretched) {
    AtPump(1, [] { recording::Lib().keys[kKeyEscape] = 1; });
    InstallActions();
    ASSERT_EQ(Run(), 0);
    const auto& calls = recording::Lib().calls;
    size_t clear = 0;
    while (clear < calls.size() && calls[clear].name != "ClearDrawTarget") ++clear;
    ASSERT_LT(clear + 4, calls.size());
    const int64_t target = drawTarget;  // made by MakeDrawTarget at start-up
    EXPECT_EQ(target, 100);
    EXPECT_EQ(calls[clear + 1].name, "SelectDrawTarget");
    EXPECT_EQ(calls[clear + 1].args, std::vector<int64_t>{-2});
    EXPECT_EQ(calls[clear + 2].name, "DrawImageStretched");
    EXPECT_EQ(calls[clear + 2].args, (std::vector<int64_t>{0, 0, 800, 600, target, 0}));
    EXPECT_EQ(calls[clear + 3].name, "FlipFrameDefault");
    EXPECT_EQ(calls[clear + 4].name, "SelectDrawTarget");
    EXPECT_EQ(calls[clear + 4].args, std::vector<int64_t>{target});
}

// The mode change frees every graphic: the draw target is made again (the old handle freed) and selected.
TEST_F(MainLoopTest, ApplyScreenModeRepeatsTheDrawTargetSetUpUnlessModeOnly) {
    drawTarget = 55;
    ApplyScreenMode(1);
    EXPECT_EQ(recording::Count("SetScreenMode"), 1);
    EXPECT_EQ(recording::Count("ChangeWindowMode"), 1);
    EXPECT_EQ(recording::Count("SelectDrawTarget"), 0);
    EXPECT_EQ(recording::Count("MakeDrawTarget"), 0);
    ApplyScreenMode(0);
    EXPECT_EQ(recording::Count("SetTransparentColour"), 1);
    ASSERT_EQ(recording::Count("FreeGraphic"), 1);
    ASSERT_EQ(recording::Count("SelectDrawTarget"), 1);
    ASSERT_EQ(recording::Count("SetClipRect"), 1);
    EXPECT_EQ(recording::Named("FreeGraphic")[0].args, (std::vector<int64_t>{55, 0}));
    ASSERT_EQ(recording::Count("MakeDrawTarget"), 1);
    EXPECT_EQ(recording::Named("MakeDrawTarget")[0].args, (std::vector<int64_t>{400, 300, 0}));
    EXPECT_NE(drawTarget, 55);
    EXPECT_EQ(recording::Named("SelectDrawTarget")[0].args, std::vector<int64_t>{drawTarget});
    EXPECT_EQ(recording::Named("SetClipRect")[0].args, (std::vector<int64_t>{0, 0, 400, 300}));
}

TEST_F(MainLoopTest, FailedInitEndsAtOnce) {
    recording::Lib().initResult = -1;
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(recording::Count("LibraryEnd"), 0);
    EXPECT_EQ(recording::Count("MakeDrawTarget"), 0);
    EXPECT_FALSE(std::filesystem::exists("setting.dat"));
    EXPECT_FALSE(std::filesystem::exists("record.dat"));
}

TEST_F(MainLoopTest, ReplayPlaysExactlyItsFramesWithItsSeedAndWritesNothing) {
    WriteReplay("run.rep", 321, 1, 1, {0, 4, 4, 0, 1});
    EXPECT_EQ(Run("run.rep"), 0);
    EXPECT_EQ(recording::Count("FlipFrameDefault"), 5);
    EXPECT_EQ(runFrame, 5);
    EXPECT_EQ(inputNow, 1u);
    EXPECT_EQ(inputPrev, 0u);
    EXPECT_FALSE(std::filesystem::exists("setting.dat"));
    EXPECT_FALSE(std::filesystem::exists("record.dat"));
    ASSERT_GE(recording::Count("SetMainWindowText"), 2);
    EXPECT_EQ(recording::Named("SetMainWindowText")[1].text, "run.rep");
    // The replay's seed stands: no new seed, nothing recorded.
    EXPECT_EQ(replaySeed, 321);
    EXPECT_EQ(recordFlag, 0);
    EXPECT_EQ(replayBuffer.hasData, 0);
    const uint32_t next = NextRandom();
    SeedRandom(321);
    EXPECT_EQ(NextRandom(), next);
}

TEST_F(MainLoopTest, ReplayOfZeroMasksDrawsNothing) {
    WriteReplay("empty.rep", 1, 0, 2, {});
    EXPECT_EQ(Run("empty.rep"), 0);
    EXPECT_EQ(recording::Count("FlipFrameDefault"), 0);
}

TEST_F(MainLoopTest, CommandLineThatIsNotAReplayStartsNormally) {
    WriteBytes("junk.rep", {'K', 'V', 'R', 0xff, 0xff, 0xff, 0xff});
    AtPump(2, [] { recording::Lib().keys[kKeyEscape] = 1; });
    InstallActions();
    EXPECT_EQ(Run("junk.rep"), 0);
    EXPECT_EQ(playbackFlag, 0);
    EXPECT_EQ(recording::Count("FlipFrameDefault"), 2);
    EXPECT_TRUE(std::filesystem::exists("setting.dat"));
}

TEST_F(MainLoopTest, PauseShowsPauseAndUnpauseWithEnterSavesAScreenshot) {
    WriteReplay("pause.rep", 1, 1, 1, {0, kStart, kStart, 0, kStart, 0});
    // The area's start card refuses the pause; here it is taken as over.
    AtPump(0, [] { areaIntro = 0; });
    InstallActions();
    ASSERT_EQ(Run("pause.rep"), 0);
    // Paused during frames 1 to 3: five glyphs each.
    EXPECT_EQ(PauseGlyphDraws(), 15);
    EXPECT_EQ(recording::Count("SaveDrawScreen"), 0);

    ResetGame();
    recording::Lib().keys[kKeyEnter] = 1;
    InstallActions();
    WriteReplay("pause.rep", 1, 1, 1, {0, kStart, 0, kStart, 0});
    ASSERT_EQ(Run("pause.rep"), 0);
    EXPECT_EQ(PauseGlyphDraws(), 0);
    const auto shots = recording::Named("SaveDrawScreen");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].text, "2024_3_9_8_5_7.bmp");
    EXPECT_EQ(shots[0].args, (std::vector<int64_t>{0, 0, 400, 300, 0, 80, 1, -1}));
}

// Tile 5 animated over 3 frames, one frame each: the layer shows the frame count that the last updated
// frame published, so paused frames (2 to 4) draw the picture of frame 1, and the screenshot taken on
// unpausing (frame 4, of the picture drawn on frame 3) shows it too.
TEST_F(MainLoopTest, PausedFramesDrawTheLastUpdatedFramesAnimatedTiles) {
    MapSpec spec = AreaSpec(1);
    spec.layers[0].tiles[2 * 20 + 2] = 5;
    WriteArea(spec);
    WriteBytes("data/map/tiles.anm", {5, 3, 1});
    WriteReplay("pause.rep", 1, 1, 1, {0, kStart, 0, 0, kStart, 0});
    int tileset = -1;
    AtPump(0, [&] {
        EndStartCard();
        tileset = areaMap.layers[0].tilesetGraphic;
    });
    AtPump(3, [] { recording::Lib().keys[kKeyEnter] = 1; });
    InstallActions();
    ASSERT_EQ(Run("pause.rep"), 0);
    // Per drawn frame, the source x of the animated tile's cell at (40, 40); the screenshot's picture is
    // the last frame drawn before it.
    std::vector<int64_t> tileSources;
    std::vector<int64_t> shotSources;
    int shots = 0;
    for (const auto& call : recording::Lib().calls) {
        if (call.name == "ClearDrawTarget") tileSources.push_back(-1);
        if (call.name == "SaveDrawScreen") {
            ++shots;
            ASSERT_FALSE(tileSources.empty());
            shotSources.push_back(tileSources.back());
        }
        if (call.name == "DrawImagePart" && call.args[6] == tileset && call.args[0] == 40 &&
            call.args[1] == 40) {
            ASSERT_FALSE(tileSources.empty());
            EXPECT_EQ(tileSources.back(), -1) << "one animated tile a frame";
            tileSources.back() = call.args[2];
        }
    }
    EXPECT_EQ(tileSources, (std::vector<int64_t>{100, 120, 120, 120, 120, 140}));
    ASSERT_EQ(shots, 1);
    EXPECT_EQ(shotSources[0], 120);
}

TEST_F(MainLoopTest, WhilePausedNothingUpdatesButTheTimerRuns) {
    WriteReplay("pause.rep", 1, 1, 1, {0, kStart, 0, 0});
    AtPump(0, [] { runTimerStopped = 0; });
    AtPump(1, [] { missFlag = 1; });  // a respawn would run if the frame were updated
    // The timer before each frame, and after the last (the area's end sets it back to 0).
    std::vector<int32_t> timer;
    recording::Lib().onPump = [&](int pump) {
        for (auto& [at, fn] : actions_) {
            if (at == pump) fn();
        }
        timer.push_back(runTimer);
    };
    ASSERT_EQ(Run("pause.rep"), 0);
    EXPECT_EQ(playerStock, 1);  // frame 1 updated (respawn), frames 2 and 3 paused
    EXPECT_EQ(recording::Count("FlipFrameDefault"), 4);
    EXPECT_EQ(timer, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(MainLoopTest, F2GoesToTheTitleAndStartBeginsARecordedRun) {
    // The demo's frame takes pump 0 and its loop's last quit check pump 1; the title's frame n (from 1)
    // follows pump n + 1. It fades in for 51 frames, takes START on its first menu frame (52) and fades
    // out for 85 frames.
    constexpr int kTitleStart = 53, kTitleFrames = 52 + 85, kFirstAreaPump = 2 + kTitleFrames;
    AtPump(0, [] { recording::Lib().keys[kKeyF2] = 1; });
    AtPump(1, [] { recording::Lib().keys[kKeyF2] = 0; });
    AtPump(kTitleStart, [] { recording::Lib().keys[kKeySpace] = 1; });
    AtPump(kTitleStart + 1, [] { recording::Lib().keys[kKeySpace] = 0; });
    AtPump(kFirstAreaPump + 1, [] { recording::Lib().keys[203] = 1; });  // left during area frame 1
    AtPump(kFirstAreaPump + 3, [] { recording::Lib().keys[kKeyEscape] = 1; });
    InstallActions();
    ASSERT_EQ(Run(), 0);
    // One demo frame, the title's frames, three area frames.
    EXPECT_EQ(recording::Count("FlipFrameDefault"), 1 + kTitleFrames + 3);
    EXPECT_EQ(recordFlag, 1);
    EXPECT_EQ(replayBuffer.hasData, 1);
    EXPECT_EQ(replayBuffer.mode, 1);
    EXPECT_EQ(replayBuffer.area, 1);
    EXPECT_GE(replayBuffer.seed, 0);
    EXPECT_LE(replayBuffer.seed, 1000);
    EXPECT_EQ(replaySeed, replayBuffer.seed);
    EXPECT_EQ(replayBuffer.lastIndex, 2);
    EXPECT_EQ(replayBuffer.masks[0], 0u);
    EXPECT_EQ(replayBuffer.masks[1], kInputLeft);
    EXPECT_EQ(replayBuffer.masks[2], kInputLeft);
}

TEST_F(MainLoopTest, FramesArePacedBySixtyPerSecond) {
    AtPump(6, [] { recording::Lib().keys[kKeyEscape] = 1; });
    InstallActions();
    ASSERT_EQ(Run(), 0);
    const auto flips = recording::Named("FlipFrameDefault");
    ASSERT_EQ(flips.size(), 6u);
    // The first frame does not wait (the last-frame time starts at 0); every later one does.
    EXPECT_LT(flips[1].args[0] - flips[0].args[0], kFrameMicroseconds);
    for (size_t i = 2; i < flips.size(); ++i) {
        EXPECT_GE(flips[i].args[0] - flips[i - 1].args[0], kFrameMicroseconds);
        EXPECT_LT(flips[i].args[0] - flips[i - 1].args[0], kFrameMicroseconds + 5000);
    }
}

TEST_F(MainLoopTest, StoppedClockDoesNotHoldTheLoop) {
    recording::Lib().microseconds = -1;
    recording::Lib().microsecondStep = 0;
    AtPump(3, [] { recording::Lib().keys[kKeyEscape] = 1; });
    InstallActions();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(recording::Count("FlipFrameDefault"), 3);
}

TEST_F(MainLoopTest, AreaEndClearsThePlayerFlags) {
    AtPump(1, [] {
        cameraFrozen = 1;
        rightEdgeOpen = 1;
        inputEnabled = 0;
        paused = 1;
    });
    AtPump(2, [] { recording::Lib().keys[kKeyEscape] = 1; });
    InstallActions();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(cameraFrozen, 0);
    EXPECT_EQ(rightEdgeOpen, 0);
    EXPECT_EQ(inputEnabled, 1);
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(runTimerStopped, 1);
}

TEST_F(MainLoopTest, WindowClosedByThePumpEndsTheProgram) {
    AtPump(2, [] { recording::Lib().pumpResult = -1; });
    InstallActions();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(recording::Count("FlipFrameDefault"), 2);
    EXPECT_TRUE(std::filesystem::exists("record.dat"));
}

// START pauses only a playable area in play: not during the start card, not after the goal, not in a
// scripted map and not at health 0. Refused with Enter held, the press saves a screenshot instead.
TEST_F(MainLoopTest, StartIsRefusedAtTheStartCardAfterTheGoalInScriptedMapsAndAtHealthZero) {
    const struct {
        const char* what;
        int32_t kind;  // 0: no map file (an empty map of kind 0)
        std::function<void()> set;
        uint8_t pauses;
    } cases[] = {
        {"in play", 0, [] {}, 1},
        {"start card", 0, [] { areaIntro = 1; }, 0},
        {"goal reached", 0, [] { areaCleared = 1; }, 0},
        {"health 0", 0, [] { playerHealth = 0; }, 0},
        {"scripted map", kFirstScriptedMapKind, [] {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGame();
        actions_.clear();
        std::filesystem::remove("data/map/1.dat");
        if (c.kind != 0) WriteArea(AreaSpec(c.kind));
        WriteReplay("pause.rep", 1, 1, 1, {0, kStart, 0});
        AtPump(0, [&] { c.set(); });
        AtPump(1, [] { recording::Lib().keys[kKeyEnter] = 1; });
        uint8_t pausedAfter = 2;
        AtPump(2, [&] { pausedAfter = paused; });
        InstallActions();
        ASSERT_EQ(Run("pause.rep"), 0);
        EXPECT_EQ(pausedAfter, c.pauses);
        EXPECT_EQ(recording::Count("SaveDrawScreen"), 1 - c.pauses);
    }
}

// F2 leaves for the title, in area-select mode for the area select; a played replay ignores it.
TEST_F(MainLoopTest, F2GoesToTheTitleOrTheAreaSelectButNotDuringPlayback) {
    const struct {
        bool playback;
        uint8_t mode;
        int code;    // the scene code after the first frame
        int frames;  // drawn in all
    } cases[] = {
        {false, 1, kSceneTitle, 1},
        {false, 0, kSceneAreaSelect, 1},
        {true, 0, kSceneStay, 3},
        {true, 1, kSceneStay, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.playback) + " " + std::to_string(c.mode));
        ResetGame();
        actions_.clear();
        WriteReplay("run.rep", 1, c.mode, 1, {0, 0, 0});
        AtPump(0, [&] {
            recording::Lib().keys[kKeyF2] = 1;
            fullGameMode = c.mode;
        });
        int code = -1;
        AtPump(1, [&] {
            code = sceneCode;
            recording::Lib().keys[kKeyEscape] = !c.playback;
        });
        InstallActions();
        ASSERT_EQ(Run(c.playback ? "run.rep" : ""), 0);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(recording::Count("FlipFrameDefault"), c.frames);
    }
}

// A played replay whose run goes to the title, the area select or the opening demo ends the program
// there, instead of playing its masks again from the first.
TEST_F(MainLoopTest, PlaybackEndsAtASceneChangeToTheTitleOrTheDemo) {
    for (const int code : {kSceneTitle, kSceneOpeningDemo, kSceneAreaSelect}) {
        SCOPED_TRACE(code);
        ResetGame();
        actions_.clear();
        WriteReplay("run.rep", 1, 1, 1, std::vector<uint32_t>(10, 0));
        AtPump(3, [code] { sceneCode = code; });
        InstallActions();
        ASSERT_EQ(Run("run.rep"), 0);
        EXPECT_EQ(recording::Count("FlipFrameDefault"), 3);
        EXPECT_EQ(sceneCode, kSceneQuit);
    }
}

// At an area's end every effect is stopped and back at full volume; going to the title or the demo
// also forgets the area times and the final event's flag, which the next area and a restart keep.
TEST_F(MainLoopTest, AreaEndResetsTheEffectsAndOnTheWayToTheTitleTheRun) {
    const struct {
        int code;
        bool runForgotten;
    } cases[] = {{kSceneTitle, true},
                 {kSceneOpeningDemo, true},
                 {kSceneAreaSelect, true},
                 {kSceneNextArea, false},
                 {kSceneRestartArea, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ResetGame();
        actions_.clear();
        size_t mark = 0;
        AtPump(1, [&] {
            sceneCode = c.code;
            for (int i = 0; i < 4; ++i) areaTimes[i] = 100 + i;
            finalEventFlag = 1;
            SetAllSoundEffectVolumes(0);
            mark = recording::Lib().calls.size();
        });
        std::vector<int32_t> times;
        uint8_t flag = 2;
        AtPump(2, [&] {
            times.assign(std::begin(areaTimes), std::end(areaTimes));
            flag = finalEventFlag;
            ExpectEffectsStoppedAtFullVolume(mark);
            recording::Lib().keys[kKeyEscape] = 1;
        });
        InstallActions();
        ASSERT_EQ(Run(), 0);
        const std::vector<int32_t> kept = {100, 101, 102, 103}, forgotten = {0, 0, 0, 0};
        EXPECT_EQ(times, c.runForgotten ? forgotten : kept);
        EXPECT_EQ(flag, c.runForgotten ? 0 : 1);
    }
}

// The frame index goes on through a restart of the area (code 2) and into the next area; any other
// area start counts from 0.
TEST_F(MainLoopTest, RestartAndNextAreaKeepTheFrameIndex) {
    const struct {
        int code;
        int32_t runFrame;
    } cases[] = {{kSceneRestartArea, 4}, {kSceneNextArea, 4}, {kSceneOpeningDemo, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ResetGame();
        actions_.clear();
        AtPump(4, [&] { sceneCode = c.code; });
        int32_t frame = -1;
        AtPump(5, [&] {
            frame = runFrame;
            recording::Lib().keys[kKeyEscape] = 1;
        });
        InstallActions();
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(frame, c.runFrame);
    }
}

// Every layer starts the area scrolled to the map's start camera by its parallax.
TEST_F(MainLoopTest, AreaStartScrollsEveryLayerFromTheCamera) {
    MapSpec spec = AreaSpec(kFirstScriptedMapKind);
    spec.width = spec.height = 60;
    spec.cameraX = 101;
    spec.cameraY = 61;
    for (const int8_t parallax : {6, 3, 0}) {
        LayerSpec layer;
        layer.name = "layer" + std::to_string(parallax);
        layer.parallax = parallax;
        spec.layers.push_back(layer);
    }
    spec.layers.erase(spec.layers.begin());
    WriteArea(spec);
    WriteReplay("run.rep", 1, 1, 1, {0});
    std::vector<std::pair<int, int>> scrolls;
    AtPump(0, [&] {
        for (int i = 0; i < areaMap.layerCount; ++i)
            scrolls.emplace_back(areaMap.layers[i].scrollX, areaMap.layers[i].scrollY);
    });
    InstallActions();
    ASSERT_EQ(Run("run.rep"), 0);
    EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{101, 61}, {50, 30}, {0, 0}}));
}

// Falling back from the title to the opening demo does not record: the demo is no run.
TEST_F(MainLoopTest, TheOpeningDemoIsNotRecorded) {
    bool titleSeen = false, demoSeen = false;
    uint8_t recorded = 2, hasData = 2;
    int32_t lastIndex = -1;
    int demoPumps = 0;
    recording::Lib().onPump = [&](int pump) {
        recording::Lib().keys[kKeyF2] = pump == 0;  // leave the first demo for the title
        bool titleUp = false;
        for (int i = 0; i < taskCounts[kGroupNoCollision]; ++i) {
            auto* title = dynamic_cast<TitleScreenTask*>(taskGroups[kGroupNoCollision][i]);
            titleUp = titleUp || (title != nullptr && !title->dead);
        }
        titleSeen = titleSeen || titleUp;
        if (!titleSeen || titleUp) return;
        demoSeen = true;  // the title fell back to the demo after its idle time
        if (++demoPumps < 4) return;
        recorded = recordFlag;
        hasData = replayBuffer.hasData;
        lastIndex = replayBuffer.lastIndex;
        recording::Lib().keys[kKeyEscape] = 1;
    };
    ASSERT_EQ(Run(), 0);
    ASSERT_TRUE(demoSeen);
    EXPECT_EQ(sceneCode, kSceneStay);
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(hasData, 0);
    EXPECT_EQ(lastIndex, 0);
}

// Shutdown stops and releases the tune, frees the graphics, removes the memory font, releases the music
// player and ends the library, in this order.
TEST_F(MainLoopTest, ShutdownReleasesTheTuneTheGraphicsTheFontAndThePlayerInOrder) {
    std::filesystem::create_directories("data");
    WriteBytes("data/k8x12S.ttf", {'T', 'T', 'F'});
    recording::Lib().keys[kKeyEscape] = 1;
    ASSERT_EQ(Run(), 0);
    const std::set<std::string> shutdownCalls = {"pxtone_Tune_Stop", "pxtone_Tune_Release",
                                                 "FreeAllGraphics",  "RemoveFontMemResourceEx",
                                                 "pxtone_Release",   "LibraryEnd"};
    std::vector<std::string> names;
    for (const auto& call : recording::Lib().calls) {
        if (shutdownCalls.count(call.name)) names.push_back(call.name);
    }
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()),
              (std::vector<std::string>{"pxtone_Tune_Stop", "pxtone_Tune_Release", "FreeAllGraphics",
                                        "RemoveFontMemResourceEx", "pxtone_Release", "LibraryEnd"}));
    ASSERT_EQ(recording::Count("RemoveFontMemResourceEx"), 1);
    EXPECT_EQ(recording::Named("RemoveFontMemResourceEx")[0].args[0], 0x5678);
}

// A miss with stock left (the miss sequence's request, missFlag 1) starts the next life at once: one
// stock used, the boss-map flag in a boss area, the camera locks cleared and the camera 180 px left of
// and 140 px above the player's start, the frame count and the layer scrolls anew, every effect stopped
// at full volume and the area's tune in place of the miss tune. Without stock nothing happens.
TEST_F(MainLoopTest, RespawnStartsTheNextLifeOnlyWithStockLeft) {
    const struct {
        int32_t kind;
        int32_t stock;
        bool respawns;
        uint8_t bossFlag;
    } cases[] = {{kBossMapKind, 1, true, 1}, {1, 2, true, 0}, {1, 0, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.stock));
        ResetGame();
        actions_.clear();
        MapSpec spec = AreaSpec(c.kind);
        spec.width = 60;
        spec.height = 30;
        spec.cameraX = 200;
        spec.cameraY = 100;
        spec.offsetX = 300;  // the player starts at (500, 260)
        spec.offsetY = 160;
        spec.lockFlags = kLockLeft | kLockRight | kLockUp | kLockDown;
        spec.tune = "area";
        spec.layers[0].width = 60;
        spec.layers[0].height = 30;
        spec.layers[0].parallax = 3;
        spec.layers[0].tiles.assign(60 * 30, 0);
        WriteArea(spec);
        WriteReplay("run.rep", 1, 1, 1, std::vector<uint32_t>(5, 0));
        AtPump(0, [] {
            EndStartCard();
            cameraFrozen = 1;  // the player leaves the camera where the main loop puts it
        });
        size_t mark = 0;
        AtPump(2, [&] {
            missFlag = 1;
            playerStock = c.stock;
            frameCounter = 50;
            boostEnergy = 90;
            ChangeBgm("./bgm/miss.pttune", 0);
            SetAllSoundEffectVolumes(0);
            mark = recording::Lib().calls.size();
        });
        struct {
            int32_t stock = -1, frame = -1, energy = -1;
            uint8_t bossFlag = 2, locks = 0;
            int cameraX = -1, cameraY = -1, scrollX = -1, scrollY = -1;
            std::string tune;
            std::vector<std::string> tuneCalls;
        } after;
        AtPump(3, [&] {
            after.stock = playerStock;
            after.frame = frameCounter;
            after.energy = boostEnergy;
            after.bossFlag = respawnInBossMap;
            after.locks = areaMap.lockFlags;
            after.cameraX = areaMap.cameraX;
            after.cameraY = areaMap.cameraY;
            after.scrollX = areaMap.layers[0].scrollX;
            after.scrollY = areaMap.layers[0].scrollY;
            after.tune = currentTune;
            after.tuneCalls = TuneCalls(mark);
            if (c.respawns) ExpectEffectsStoppedAtFullVolume(mark);
        });
        InstallActions();
        ASSERT_EQ(Run("run.rep"), 0);
        EXPECT_EQ(after.bossFlag, c.bossFlag);
        if (c.respawns) {
            EXPECT_EQ(after.stock, c.stock - 1);
            EXPECT_EQ(after.locks, 0);
            EXPECT_EQ(after.cameraX, 320);
            EXPECT_EQ(after.cameraY, 120);
            EXPECT_EQ(after.scrollX, 160);
            EXPECT_EQ(after.scrollY, 60);
            EXPECT_EQ(after.frame, 1);  // 0 at the respawn, then the frame's count
            EXPECT_EQ(after.energy, 0);
            EXPECT_EQ(after.tune, "./bgm/area.pttune");
            EXPECT_EQ(after.tuneCalls, (std::vector<std::string>{"pxtone_Tune_Stop", "pxtone_Tune_Release",
                                                                 "pxtone_Tune_SetLoop", "pxtone_Tune_Load",
                                                                 "pxtone_Tune_Start"}));
        } else {
            EXPECT_EQ(after.stock, 0);
            EXPECT_EQ(after.locks, spec.lockFlags);
            EXPECT_EQ(after.cameraX, 200);
            EXPECT_EQ(after.cameraY, 100);
            EXPECT_EQ(after.frame, 51);
            EXPECT_EQ(after.energy, 90);
            EXPECT_EQ(after.tune, "./bgm/miss.pttune");
            EXPECT_TRUE(after.tuneCalls.empty());
        }
    }
}

TEST(ResetPlayerStateTest, NewGameCodesResetStockAndItems) {
    const struct {
        int code;
        int stock, elements, checkPoint;
    } cases[] = {
        {kSceneStay, 2, 0, 0},       {kSceneTitle, 2, 0, 0},    {kSceneOpeningDemo, 2, 0, 0},
        {kSceneAreaSelect, 2, 0, 0}, {kSceneNextArea, 0, 5, 0}, {kSceneRestartArea, 0, 5, 7},
    };
    for (const auto& c : cases) {
        playerStock = 0;
        elementCount = 5;
        currentCheckPoint = 7;
        playerHealth = 0;
        missFlag = 1;
        cameraX = 40;
        playerSurface = 9;
        playerMaxSpeed = 9.5;
        boostEnergy = 90;
        ResetPlayerState(c.code);
        EXPECT_EQ(playerStock, c.stock) << c.code;
        EXPECT_EQ(elementCount, c.elements) << c.code;
        EXPECT_EQ(currentCheckPoint, c.checkPoint) << c.code;
        EXPECT_EQ(playerHealth, 3);
        EXPECT_EQ(missFlag, 0);
        EXPECT_EQ(cameraX, 0);
        EXPECT_EQ(playerMaxSpeed, 7.5);
        EXPECT_EQ(boostEnergy, 0);
        EXPECT_EQ(playerSurface, 9);
    }
    InitSharedGameState();
}

}  // namespace
