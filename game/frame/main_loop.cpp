/*
 * Runs the program: WinMain loads settings, sets the screen mode and starts the library, then
 * loops over a title phase and an area phase until one of them reports the end. The title phase
 * steps the title task alone and decides whether to record, unless a replay is playing. The area
 * phase loads the map for sceneCode and areaNumber and steps every task once per unpaused frame
 * while sceneCode stays kSceneStay. EndArea then turns the code that ended it into the next pass's
 * setup. Each frame is drawn into the logical-size draw target, stretched to the window by Present
 * and paced by Pace.
 */
#include "game/frame/main_loop.h"

#include <cstdio>
#include <cstring>

#include "engine/core/frame/library_init.h"
#include "engine/core/frame/window_mode.h"
#include "engine/core/helpers/random.h"
#include "engine/core/input/input.h"
#include "engine/graphics/graphics.h"
#include "game/frame/collision.h"
#include "game/frame/game_state.h"
#include "game/frame/input_mask.h"
#include "game/frame/records_file.h"
#include "game/frame/replay_file.h"
#include "game/frame/required_data.h"
#include "game/frame/scene_code.h"
#include "game/frame/settings_file.h"
#include "game/frame/task_factory.h"
#include "game/frame/task_registry.h"
#include "game/map/map_data.h"
#include "game/sound_text/music_player.h"
#include "game/sound_text/sound_effects.h"
#include "game/sound_text/text_drawing.h"

// Tasks are handed its address, so this one map is cleared, loaded and unloaded in place for each
// area instead of being replaced.
MapData areaMap;

namespace {

constexpr int kKeyEscape = 1;
constexpr int kKeyEnter = 28;
constexpr int kKeyF2 = 60;
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kSeedRange = 1000;

int64_t lastFrameTime = 0;
// Set to kDataFailureStatus when a map file cannot be read, and returned by WinMain.
int exitStatus = 0;

// Differs from IsTitleCode only by kSceneStay, so an area set up with that code also gets a new
// game's stock, elements, bombs and checkpoint.
bool IsNewGameCode(int code) {
    return code == kSceneStay || code == kSceneTitle || code == kSceneOpeningDemo || code == kSceneAreaSelect;
}

bool IsTitleCode(int code) {
    return code == kSceneTitle || code == kSceneOpeningDemo || code == kSceneAreaSelect;
}

// Goes on while the pump reports nothing and Esc is up.
bool QuitCheck() {
    const int pump = PumpMessages();
    const int escape = GetKeyState1(kKeyEscape);
    return pump == 0 && escape == 0;
}

void Present() {
    SelectDrawTarget(kDrawTargetBackBuffer);
    DrawImageStretched(0, 0, kWindowWidth, kWindowHeight, drawTarget, 0);
    FlipFrameDefault();
    // Drawing goes back to the logical target, so the next frame's draws do not land on the back
    // buffer.
    SelectDrawTarget(drawTarget);
}

// Waits until a frame's time has passed since the end of the previous wait, asleep for most of it. A
// clock that answers -1 (not running) ends the wait at once instead of holding the loop forever.
void Pace() {
    lastFrameTime = WaitForMicrosecondCount(lastFrameTime + kFrameMicroseconds);
}

void ChangeToSettingWindowMode() {
    // If the requested mode cannot be set, the line below retries in a window.
    SetScreenMode(kWindowWidth, kWindowHeight, 16, 60);
    // Only 0 asks for full screen; any other value read from a foreign file keeps the window.
    if (ChangeWindowMode(screenModeSetting == 0 ? 0 : 1) != 0) ChangeWindowMode(1);
}

// A screen mode change frees every graphic: the draw target is made again, as the common graphics and
// the font are.
void SetUpDrawTarget() {
    SetWindowSizeRate(1.0, -1.0);
    SetTransparentColour(0, 255, 0);
    if (drawTarget != 0) FreeGraphic(drawTarget, 0);
    drawTarget = MakeDrawTarget(kLogicalWidth, kLogicalHeight, 0);
    SelectDrawTarget(drawTarget);
    SetClipRect(0, 0, kLogicalWidth, kLogicalHeight);
}

void StartUpAfterInit(LPSTR commandLine) {
    SetUpDrawTarget();
    pxtone_Ready(GetMainWindowHandle(), 1, MusicSampleRate(bgmQuality), 16, 0.1f, 1, nullptr);
    pxtone_Tune_SetVolume(static_cast<float>(kMusicVolume));
    currentTune[0] = '\0';
    LoadSoundEffects();
    LoadTextFont();
    ResetBestTimes();
    replayBuffer.hasData = 0;
    LoadRecords();
    SetGraphicCreateOption(0);
    SetScreenLogFontSize(10);
    ReloadBitmapFont();
    Character::LoadCommonGraphics();
    lastFrameTime = 0;
    frameCounter = 0;
    // A replay named on the command line starts playback at once: kSceneStay sends WinMain into
    // the title phase, which with playbackFlag set skips the title and recording.
    if (LoadReplay(commandLine)) {
        playbackFlag = 1;
        SetMainWindowText(commandLine);
        sceneCode = kSceneStay;
    }
}

void StartRecording() {
    recordFlag = 1;
    // The seed is drawn from the current generator, fed back to it, and stored both in replaySeed
    // and in the replay, so playback can reseed with it and repeat the run's random sequence.
    const int seed = GetRandomRange(kSeedRange);
    SeedRandom(static_cast<uint32_t>(seed));
    replaySeed = seed;
    StartReplayRecording(fullGameMode, static_cast<uint8_t>(areaNumber), seed);
}

// False when the program is to end from the title.
bool RunTitlePhase() {
    Character* title = CreateTitleScreenTask();
    if (title == nullptr) return false;
    if (playbackFlag) {
        // The replay's seed stands and nothing is recorded while it plays.
        runFrame = 0;
        SeedRandom(static_cast<uint32_t>(replaySeed));
        // Marked dead without a single frame, so the title is never drawn during playback.
        title->dead = 1;
        return true;
    }
    for (;;) {
        if (!QuitCheck()) return false;
        PollInput(false);
        title->Update();
        ClearDrawTarget(nullptr);
        title->Draw();
        Present();
        ++frameCounter;
        if (title->dead) break;
        Pace();
    }
    // The opening demo is never recorded; any other exit from the title starts a recording with a
    // fresh seed.
    if (sceneCode == kSceneOpeningDemo) {
        recordFlag = 0;
    } else {
        StartRecording();
    }
    return true;
}

// A map file that is there but cannot be read ends the program as missing data does, with one line
// naming it.
bool LoadAreaMap(const char* path) {
    if (areaMap.Load(path)) return true;
    const std::string problem = MapFileProblem(path);
    // An empty answer returns false but leaves sceneCode alone, so the program does not end.
    if (problem.empty()) return false;
    std::fprintf(stderr, "korvalund: %s\n", problem.c_str());
    sceneCode = kSceneQuit;
    exitStatus = kDataFailureStatus;
    return false;
}

void SetUpArea() {
    ResetPlayerState(sceneCode);
    // Restart and next area keep counting runFrame, so a replay's masks index the whole run rather
    // than one area.
    if (sceneCode != kSceneRestartArea && sceneCode != kSceneNextArea) runFrame = 0;
    if (sceneCode != kSceneOpeningDemo) sceneCode = kSceneStay;
    areaMap.Clear();
    if (sceneCode == kSceneOpeningDemo) {
        sceneCode = kSceneStay;
        LoadAreaMap("./data/map/op.dat");
    } else {
        char path[kMapPathLength];
        std::snprintf(path, sizeof(path), "./data/map/%d.dat", areaNumber);
        if (!LoadAreaMap(path)) return;
        // Scripted map kinds get neither a player task nor a stage start task.
        if (areaMap.kind < kFirstScriptedMapKind) {
            CreatePlayerTask(&areaMap);
            CreateStageStartTask(&areaMap);
        }
    }
    areaMap.UpdateLayerScrolls();
}

void Respawn() {
    DeleteAllTasks();
    ResetPlayerState(kSceneRestartArea);
    // UpdateArea calls this only while playerStock is 1 or more, so it never takes the stock below
    // 0.
    playerStock -= 1;
    solidBoxCount = 0;
    frameCounter = 0;
    areaMap.lockFlags = 0;
    // Puts the player's start point at 180,140 within the view.
    areaMap.SetCamera(areaMap.playerStartX - 180, areaMap.playerStartY - 140);
    if (areaMap.kind == kBossMapKind) respawnInBossMap = 1;
    // DeleteAllTasks removed the map's objects, so clearing these marks lets SpawnObjectsInView
    // create them again.
    for (int i = 0; i < areaMap.objectCount; ++i) areaMap.objects[i].spawned = 0;
    CreatePlayerTask(&areaMap);
    areaMap.UpdateLayerScrolls();
    StopAllSoundEffects();
    SetAllSoundEffectVolumes(255);
    ChangeBgm(areaMap.tunePath, 1);
}

void SaveScreenshot() {
    int now[6];
    GetLocalDateTime(now);
    char name[80];
    // Named from the local date and time, so two saves within one second share a name.
    std::snprintf(name, sizeof(name), "%d_%d_%d_%d_%d_%d.bmp", now[0], now[1], now[2], now[3], now[4],
                  now[5]);
    SaveDrawScreen(0, 0, kLogicalWidth, kLogicalHeight, name, kSaveImageBmp, 80, 1, -1);
}

void ReadFrameInput() {
    if (!playbackFlag) {
        PollInput(recordFlag != 0);
        return;
    }
    inputPrev = inputNow;
    // Replay masks are read at runFrame; RunAreaFrame has already checked that runFrame is below
    // playbackLength. Scripted input is used once and then cleared, so it lasts a single frame.
    if (inputEnabled) {
        inputNow = replayBuffer.masks[runFrame];
    } else {
        inputNow = scriptedInput;
        scriptedInput = 0;
    }
}

void UpdateArea() {
    if (missFlag == 1 && playerStock >= 1) Respawn();
    ClearDrawLayers();
    areaMap.RegisterLayers();
    // Set only on updated frames, so paused frames draw the same tile animation again.
    tileAnimationFrame = frameCounter;
    SweepDeadTasks();
    RunCollisionPass();
    areaMap.SpawnObjectsInView();
    UpdateAllTasks();
}

void HandlePauseKey() {
    if (!InputPressed(static_cast<uint32_t>(keyConfig.padStart))) return;
    // Pauses only from a playable state. Any other press unpauses, saving a screenshot first if
    // Enter is held, which can happen while unpaused too, for example during an area intro.
    if (!paused && playerHealth >= 1 && !areaIntro && !areaCleared && areaMap.kind < kFirstScriptedMapKind) {
        paused = 1;
        return;
    }
    if (GetKeyState1(kKeyEnter)) SaveScreenshot();
    paused = 0;
}

// False when a played replay has run out of masks.
bool RunAreaFrame() {
    ClearScreenLogPublic();
    if (playbackFlag && runFrame >= playbackLength) return false;
    ReadFrameInput();
    // F2 is ignored during playback, since its input comes from the replay.
    if (!playbackFlag && GetKeyState1(kKeyF2)) sceneCode = fullGameMode ? kSceneTitle : kSceneAreaSelect;
    if (!paused) UpdateArea();
    HandlePauseKey();
    if (!runTimerStopped) ++runTimer;
    ClearDrawTarget(nullptr);
    DrawAllLayers();
    // Quake offsets last one frame unless a task sets them again.
    quakeX = quakeY = 0;
    // Holding Enter hides the label, so a screenshot taken on a later frame, from the picture left
    // in the draw target, shows no PAUSE text.
    if (paused && !GetKeyState1(kKeyEnter)) DrawBitmapText(180, 142, "PAUSE", 5);
    Present();
    ++frameCounter;
    ++runFrame;
    Pace();
    return true;
}

// False when the phase loop ends.
bool EndArea() {
    // Kept because sceneCode may be replaced by kSceneQuit below.
    const int code = sceneCode;
    inputEnabled = 1;
    scriptedInput = 0;
    paused = 0;
    runTimerStopped = 1;
    runTimer = 0;
    cameraFrozen = 0;
    rightEdgeOpen = 0;
    respawnInBossMap = 0;
    // Leaving for the title or area select resets the run: area 1, full game mode, cleared times
    // and final flag.
    if (IsTitleCode(code)) {
        areaNumber = 1;
        fullGameMode = 1;
        for (int32_t& time : areaTimes) time = 0;
        finalEventFlag = 0;
    }
    StopAllSoundEffects();
    SetAllSoundEffectVolumes(255);
    if (IsTitleCode(code) || code == kSceneRestartArea) {
        StopBgm();
        DeleteAllTasks();
        // A replay that goes back to the title ends the program.
        if (IsTitleCode(code) && playbackFlag) sceneCode = kSceneQuit;
    } else if (code == kSceneNextArea) {
        DeleteAllTasks();
        ++areaNumber;
    }
    areaMap.Unload();
    // kSceneQuit ends the loop, and so does kSceneStay, which is left when QuitCheck stops the
    // frames or a replay runs out of masks.
    return sceneCode == kSceneTitle || sceneCode == kSceneRestartArea || sceneCode == kSceneNextArea ||
           sceneCode == kSceneOpeningDemo || sceneCode == kSceneAreaSelect;
}

bool RunAreaPhase() {
    SetUpArea();
    while (QuitCheck() && sceneCode == kSceneStay) {
        if (!RunAreaFrame()) break;
    }
    return EndArea();
}

void ShutDown() {
    // Playing a replay never saves settings or records.
    if (!playbackFlag) {
        SaveSettings();
        SaveRecords();
    }
    pxtone_Tune_Stop();
    pxtone_Tune_Release();
    currentTune[0] = '\0';
    DeleteAllTasks();
    FreeAllGraphics(0);
    RemoveTextFont();
    pxtone_Release();
    LibraryEnd();
}

}  // namespace

// Per-area player values are always reset. Stock, elements and bombs are kept across restart and
// next area, and the checkpoint is kept only on restart.
void ResetPlayerState(int code) {
    playerX = playerY = playerPushX = playerPushY = 0.0;
    playerFlip = playerDucking = playerAirborne = standingOnBox = 0;
    playerStateShared = 0;
    cameraX = cameraY = 0;
    boostEnergy = 0;
    playerMaxSpeed = 7.5;
    playerHealth = 3;
    missFlag = areaIntro = areaCleared = 0;
    areaTimeRecorded = area4IntroShown = clearDroppedActors = 0;
    if (IsNewGameCode(code)) {
        playerStock = 2;
        elementCount = bombHeld = 0;
        currentCheckPoint = 0;
    } else if (code == kSceneNextArea) {
        currentCheckPoint = 0;
    }
}

// With modeOnly 1 the draw target is not made again.
void ApplyScreenMode(int modeOnly) {
    ChangeToSettingWindowMode();
    if (modeOnly == 1) return;
    SetUpDrawTarget();
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    SetFileLogEnabled(0);
    exitStatus = 0;
    SetMainWindowText("Korvalund");
    LoadSettings();
    ChangeToSettingWindowMode();
    // Settings are loaded before this, so the chosen window mode applies at start.
    if (LibraryInit() == -1) return -1;
    StartUpAfterInit(commandLine);
    for (;;) {
        ForgetAllTasks();
        // Restart, next area and opening demo go straight to the area phase without a title.
        if (sceneCode == kSceneStay || sceneCode == kSceneTitle || sceneCode == kSceneAreaSelect) {
            if (!RunTitlePhase()) break;
        }
        if (!RunAreaPhase()) break;
    }
    ShutDown();
    return exitStatus;
}
