/*
 * Tests the map objects on a map of two 40 x 20 layers. They cover spawning a task from an object
 * record's type, the goal flower from its first touch to the stage clear board, the sideways
 * platform with its solid box and the carrying of the player, and the shutter, which writes tiles
 * into layer 0. They also cover the boss fight's map loop, the bomb flash's collision task, and
 * scenery that follows the quake. Tasks are made with CreateTask and advanced with Step or Steps.
 * They read and write globals such as playerX, inputEnabled, solidBoxes and taskCounts, which the
 * tests set beforehand and check afterwards.
 */
#include "game/devices/goal_flower_task.h"
#include "game/devices/move_yoko_platform_task.h"
#include "game/devices/shutter_task.h"
#include "game/frame/collision.h"
#include "game/frame/only_collision_task.h"
#include "game/frame/task_factory.h"
#include "game/frame/task_registry.h"
#include "game/map/map_data.h"
#include "game/map/map_loop_task.h"
#include "game/scenes/object_task.h"
#include "game/scenes/stage_clear_task.h"
#include "tests/game/scene_fixture.h"

namespace {

class MapObjectTest : public SceneTest {
  protected:
    // The layers are allocated with new[] and released by map_.Unload in TearDown. Parallax 6
    // makes a layer scroll exactly with the camera.
    void SetUp() override {
        SceneTest::SetUp();
        UseTestSoundEffects();
        map_.Clear();
        map_.layers = new LayerData[2];
        map_.layerCount = 2;
        for (int i = 0; i < 2; ++i) {
            map_.layers[i].width = 40;
            map_.layers[i].height = 20;
            map_.layers[i].parallax = 6;
        }
    }
    void TearDown() override {
        map_.Unload();
        SceneTest::TearDown();
    }
    // Writes row-major, at row × width + column, without a bounds check, so the column must be
    // below 40 and the row below 20.
    void SetCell(int layer, int column, int row, uint8_t id) {
        map_.layers[layer].tiles[row * map_.layers[layer].width + column] = id;
    }
    int Cell(int layer, int column, int row) const {
        return map_.layers[layer].tiles[row * map_.layers[layer].width + column];
    }
    // Builds a record of the given type and rectangle, with the other two fields zero.
    static MapObjectRecord Record(int type, int x, int y, int w, int h) { return {type, 0, x, y, w, h, 0}; }

    MapData map_{};
};

// Type 7 makes a goal flower in the touch-object group and type 21 a sideways platform in the
// no-collision group. An unknown type, 99, makes nothing and adds no task.
TEST_F(MapObjectTest, RecordsOfGoalAndPlatformTypesSpawnTheirTasks) {
    MapObjectRecord goal = Record(7, 100, 100, 60, 60), platform = Record(21, 40, 40, 40, 20),
                    other = Record(99, 0, 0, 20, 20);
    EXPECT_NE(dynamic_cast<GoalFlowerTask*>(SpawnMapObject(&map_, &goal)), nullptr);
    EXPECT_NE(dynamic_cast<MoveYokoPlatformTask*>(SpawnMapObject(&map_, &platform)), nullptr);
    EXPECT_EQ(SpawnMapObject(&map_, &other), nullptr);
    EXPECT_EQ(taskCounts[kGroupTouchObject], 1);
    EXPECT_EQ(taskCounts[kGroupNoCollision], 1);
}

TEST_F(MapObjectTest, GoalGrowsOpensWalksThePlayerOutAndMakesTheClearBoard) {
    GoalFlowerTask* goal = CreateTask<GoalFlowerTask>(Record(7, 200, 300, 60, 60), &map_);
    ASSERT_NE(goal, nullptr);
    // The sign is placed 10 above the record's y of 300.
    EXPECT_EQ(goal->signY, 290);
    runTimerStopped = 0;
    Steps(*goal, 5);
    EXPECT_EQ(goal->state, GoalFlowerTask::kWaiting);
    // A touch is passed in through hitCode, and the goal sets it back to -1 once handled. The
    // first touch plays one check sound, locks the camera's left side, marks the area cleared and
    // stops the run timer.
    goal->hitCode = kHitTouchedByPlayer;
    Step(*goal);
    EXPECT_EQ(goal->hitCode, -1);
    EXPECT_EQ(goal->state, GoalFlowerTask::kGrowing);
    EXPECT_EQ(EffectsPlayed(), std::vector<int>{kSeCheck});
    EXPECT_EQ(map_.lockFlags & kLockLeft, kLockLeft);
    EXPECT_EQ(areaCleared, 1);
    EXPECT_EQ(runTimerStopped, 1);

    // The stem grows 4 a frame from -10 to 80 with leaves at 10, 30, 50 and 70; the bloom rises 90.
    int frames = 0;
    while (goal->state == GoalFlowerTask::kGrowing && frames < 100) {
        goal->hitCode = kHitTouchedByPlayer;  // later touches change nothing
        Step(*goal);
        ++frames;
    }
    // 90 px of stem at 4 a frame takes 23 frames (22.5 rounded up), and the bloom ends 90 above
    // the record's y, at 210. The four no-collision tasks are the leaves, the first one at x 210.
    // No later touch plays the sound again.
    EXPECT_EQ(frames, 23);
    EXPECT_EQ(goal->stemHeight, 80);
    EXPECT_EQ(goal->y, 210.0);
    ASSERT_EQ(taskCounts[kGroupNoCollision], 4);
    EXPECT_EQ(taskGroups[kGroupNoCollision][0]->x, 210.0);
    EXPECT_EQ(EffectsPlayed().size(), 1u);

    // The player at 300 with the camera at 100 is in view. From here the frames are counted from
    // the end of the growth: srcX stays 60 for 11 frames, then turns 0 on the 12th, when the clear
    // tune is loaded with looping off.
    cameraX = 100;
    playerX = 300.0;
    Steps(*goal, 11);
    EXPECT_EQ(goal->srcX, 60);
    EXPECT_EQ(recording::Count("pxtone_Tune_Load"), 0);
    Step(*goal);  // f = 12
    EXPECT_EQ(goal->srcX, 0);
    EXPECT_EQ(recording::Named("pxtone_Tune_Load").at(0).text, "./bgm/clear.pttune");
    EXPECT_EQ(recording::Named("pxtone_Tune_SetLoop").at(0).args, std::vector<int64_t>{0});
    Steps(*goal, 68);
    EXPECT_EQ(inputEnabled, 1);
    inputNow = 0;
    // Frame 81 takes the controls only if input is enabled: it clears inputEnabled and scripts a
    // walk to the right.
    goal->Update();  // f = 81: the controls are taken
    EXPECT_EQ(inputEnabled, 0);
    EXPECT_EQ(scriptedInput, kInputRight);
    // Once handed back, the goal never takes them again.
    inputEnabled = 1;
    // For these 18 frames the goal still writes the walk each frame but never clears inputEnabled
    // again, and no scene control task exists yet.
    for (int i = 0; i < 18; ++i) {
        scriptedInput = 0;
        goal->Update();
        EXPECT_EQ(scriptedInput, kInputRight);
    }
    EXPECT_EQ(taskCounts[kGroupSceneControl], 0);
    // 500 − 100 = 400, the view's width, so the player counts as out of view. On frame 100 the
    // walk stops, a StageClearTask is made, and inputEnabled is left as it was.
    playerX = 500.0;  // out of the view: no more walking
    scriptedInput = 0;
    goal->Update();  // f = 100
    EXPECT_EQ(scriptedInput, 0u);
    ASSERT_EQ(taskCounts[kGroupSceneControl], 1);
    EXPECT_NE(dynamic_cast<StageClearTask*>(taskGroups[kGroupSceneControl][0]), nullptr);
    EXPECT_EQ(inputEnabled, 1);
}

TEST_F(MapObjectTest, GoalSignBobsAndLeavesOpenAfterEightFrames) {
    GoalFlowerTask* goal = CreateTask<GoalFlowerTask>(Record(7, 0, 100, 60, 60), &map_);
    std::vector<int> signs;
    for (int i = 0; i < 16; ++i) {
        Step(*goal);
        signs.push_back(goal->signY);
    }
    // The sign rests at the record's y 100 − 10 = 90 and changes by a pixel every 4 frames: 91,
    // then 92, then 91, then 90.
    EXPECT_EQ(signs, (std::vector<int>{91, 91, 91, 91, 92, 92, 92, 92, 91, 91, 91, 91, 90, 90, 90, 90}));
    GoalFlowerLeafTask* leaf = CreateTask<GoalFlowerLeafTask>(10.0, 20.0);
    // A leaf shows srcY 140 for its first 8 frames and 120 after them.
    Steps(*leaf, 8);
    EXPECT_EQ(leaf->srcY, 140);
    Step(*leaf);
    EXPECT_EQ(leaf->srcY, 120);
}

// The markers lie in layer 1, at column 4 (x 80-99) and column 12 (x 240-259) of row 5. The
// platform's box index counts from 1, so box 1 is solidBoxes[0].
TEST_F(MapObjectTest, PlatformPausesMovesBetweenMarkersAndKeepsItsBox) {
    SetCell(1, 4, 5, 1);   // left marker: the platform starts toward the right
    SetCell(1, 12, 5, 1);  // right marker
    MoveYokoPlatformTask* platform = CreateTask<MoveYokoPlatformTask>(Record(21, 100, 100, 40, 20), &map_);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->boxIndex, 1);
    EXPECT_EQ(platform->speedX, 1.25);
    // The platform stays put for 61 frames, then moves 1.25 a frame. Its box follows with
    // truncated edges: x1 = 101 from 101.25, and x2 = x1 + w = 141.
    Steps(*platform, 61);
    EXPECT_EQ(platform->x, 100.0);
    Step(*platform);
    EXPECT_EQ(platform->x, 101.25);
    EXPECT_EQ(solidBoxes[0].x1, 101);
    EXPECT_EQ(solidBoxes[0].x2, 141);
    int frames = 1;
    while (platform->state == MoveYokoPlatformTask::kMoving && frames < 200) {
        Step(*platform);
        ++frames;
    }
    EXPECT_EQ(platform->x, 200.0);  // x + w + 1 reached the marker at 240
    // On reaching the right marker the speed turns to -1.25. This second pause is one step shorter
    // in Steps than the first.
    EXPECT_EQ(platform->speedX, -1.25);
    Steps(*platform, 60);
    EXPECT_EQ(platform->x, 200.0);
    Step(*platform);
    EXPECT_EQ(platform->x, 198.75);
}

// Each case checks whether playerPushX receives the platform's 1.25 on its first moving frame.
// Surface 0 tests the player's feet (y + 40) against the top, 3 the head against the bottom, 2 the
// left side against the right edge and 1 the right side (x + 40) against the left edge.
TEST_F(MapObjectTest, PlatformCarriesThePlayerOnTheSideDownForItsSurface) {
    const struct {
        int surface;
        double px, py;
        bool carried;
    } cases[] = {
        {0, 90.0, 57.0, true},    // feet 97, within 8 of the top 100
        {0, 90.0, 52.0, false},   // feet 92
        {0, 142.0, 60.0, false},  // beside, not over it
        {3, 90.0, 127.0, true},   // head at the bottom 120
        {2, 147.0, 100.0, true},  // left side on the right edge 140
        {1, 55.0, 100.0, true},   // right side (x + 40 = 95) on the left edge 100
        {1, 55.0, 130.0, false},  // below it
    };
    for (const auto& c : cases) {
        // The platform is made again for each case because the tasks are deleted and the solid
        // boxes emptied, so it always takes box 1.
        DeleteAllTasks();
        solidBoxCount = 0;
        SetCell(1, 4, 5, 1);
        MoveYokoPlatformTask* platform =
            CreateTask<MoveYokoPlatformTask>(Record(21, 100, 100, 40, 20), &map_);
        playerSurface = c.surface;
        playerX = c.px;
        playerY = c.py;
        standingOnBox = 1;
        // The 61 still frames carry nothing. playerPushX is zeroed just before the first moving
        // frame, so only that frame's push is checked.
        Steps(*platform, 61);
        playerPushX = 0.0;
        Step(*platform);  // the first moving frame
        EXPECT_EQ(playerPushX, c.carried ? 1.25 : 0.0) << c.surface << " " << c.px << " " << c.py;
    }
    // Not standing on a box: never carried; while the platform pauses it carries nothing.
    DeleteAllTasks();
    // No SetCell here: the marker set in the loop is still in layer 1, so this platform also moves
    // right.
    solidBoxCount = 0;
    MoveYokoPlatformTask* platform = CreateTask<MoveYokoPlatformTask>(Record(21, 100, 100, 40, 20), &map_);
    playerSurface = 0;
    playerX = 100.0;
    playerY = 60.0;
    standingOnBox = 0;
    playerPushX = 0.0;
    Steps(*platform, 70);
    EXPECT_EQ(playerPushX, 0.0);
    // The same position carries once standingOnBox is 1, which shows that the flag, not the
    // position, refused the push.
    standingOnBox = 1;
    Steps(*platform, 1);
    EXPECT_EQ(playerPushX, 1.25);
}

// Platforms take boxes 1 to kSolidBoxCapacity in turn. The next one gets index -1, and the box
// count stays at capacity.
TEST_F(MapObjectTest, The52ndPlatformHasNoBox) {
    for (int i = 0; i < kSolidBoxCapacity; ++i) {
        EXPECT_EQ(CreateTask<MoveYokoPlatformTask>(Record(21, 20 * i, 0, 20, 20), &map_)->boxIndex, i + 1);
    }
    MoveYokoPlatformTask* last = CreateTask<MoveYokoPlatformTask>(Record(21, 500, 300, 40, 20), &map_);
    EXPECT_EQ(last->boxIndex, -1);
    EXPECT_EQ(solidBoxCount, kSolidBoxCapacity);
    Steps(*last, 80);
    EXPECT_NE(last->x, 500.0);  // it moves and draws all the same
    // No box lies where the 52nd platform is, so nothing solid stands there, but it still draws
    // its two image parts.
    EXPECT_EQ(MapData::FindSolidBoxAt(static_cast<int>(last->x) + 5, 305), -1);
    ClearCalls();
    last->Draw();
    EXPECT_EQ(recording::Count("DrawImagePart"), 2);
}

// The ground tile lies at column 3, row 4 (y 80-99), under rows 1 to 3, which the shutter at (60,
// 20), three cells tall, covers. Its x is 70, 10 more than the point given.
TEST_F(MapObjectTest, ShutterClosesTileByTileDownToTheGroundAndOpensAtOnce) {
    SetCell(0, 3, 4, 9);  // ground under a gap of three cells
    ShutterTask* shutter = CreateTask<ShutterTask>(60, 20, &map_, 3);
    ASSERT_NE(shutter, nullptr);
    EXPECT_EQ(shutter->x, 70.0);
    EXPECT_EQ(shutter->closed, 0);
    playerX = 110.0;  // not yet past x + 40
    Step(*shutter);
    EXPECT_EQ(shutter->state, ShutterTask::kWatching);
    // It starts closing only once playerX is past x + 40 = 110.
    playerX = 111.0;
    Step(*shutter);
    ASSERT_EQ(shutter->state, ShutterTask::kClosing);
    std::vector<int> firstCell;
    // The first cell (row 1) steps through tiles 116 to 119 over four frames while the shutter's y
    // moves down to 50.
    for (int i = 0; i < 4; ++i) {
        Step(*shutter);
        firstCell.push_back(Cell(0, 3, 1));
    }
    EXPECT_EQ(firstCell, (std::vector<int>{116, 117, 118, 119}));
    EXPECT_EQ(shutter->y, 50.0);
    Steps(*shutter, 8);
    EXPECT_EQ(Cell(0, 3, 3), 119);
    // After rows 2 and 3 reach 119, the ground under row 3 ends the closing. The shutter goes back
    // to watching, marked closed, with y 30, and the ground tile is left unchanged.
    Step(*shutter);  // the ground ends it
    EXPECT_EQ(shutter->state, ShutterTask::kWatching);
    EXPECT_EQ(shutter->closed, 1);
    EXPECT_EQ(shutter->y, 30.0);
    EXPECT_EQ(Cell(0, 3, 4), 9);
    const std::vector<int> effects = EffectsPlayed();
    EXPECT_GE(std::count(effects.begin(), effects.end(), kSeShutter), 6);

    // 29 is below x − 40 = 30, so the player has gone back. Opening takes a single frame and
    // clears rows 1 to 3 to 0.
    playerX = 29.0;
    Step(*shutter);
    EXPECT_EQ(shutter->state, ShutterTask::kOpening);
    Step(*shutter);
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(Cell(0, 3, row), 0);
    EXPECT_EQ(Cell(0, 3, 4), 9);
    EXPECT_EQ(shutter->closed, 0);
}

// The ground at row 3 stops the shutter after two cells, yet it still counts as closed with y 30.
TEST_F(MapObjectTest, ShutterOverAShallowGapComesBackToItsOwnPoint) {
    SetCell(0, 3, 3, 9);  // only two cells deep for a shutter of three
    ShutterTask* shutter = CreateTask<ShutterTask>(60, 20, &map_, 3);
    playerX = 200.0;
    Steps(*shutter, 20);
    EXPECT_EQ(shutter->closed, 1);
    EXPECT_EQ(shutter->y, 30.0);
    playerX = 0.0;
    // After the shutter reopens, the ground tile at row 3 is cleared too.
    Steps(*shutter, 2);
    // Reopening clears its three cells whatever they hold.
    EXPECT_EQ(Cell(0, 3, 1), 0);
    EXPECT_EQ(Cell(0, 3, 2), 0);
    EXPECT_EQ(Cell(0, 3, 3), 0);
    // Closed again and reopened: it works from the same point.
    SetCell(0, 3, 3, 9);
    playerX = 200.0;
    Steps(*shutter, 20);
    EXPECT_EQ(Cell(0, 3, 1), 119);
    EXPECT_EQ(shutter->y, 30.0);
}

TEST_F(MapObjectTest, ShutterAtTheFootOfTheLayerStopsAtItsEdge) {
    // Rows 16 to 19 are the last rows of the 20-row layer. With no ground below, the bottom of the
    // layer ends the closing, at row 19 and y 330.
    ShutterTask* shutter = CreateTask<ShutterTask>(60, 320, &map_, 3);  // rows 16 to 19, no ground
    playerX = 200.0;
    Steps(*shutter, 40);
    EXPECT_EQ(shutter->state, ShutterTask::kWatching);
    EXPECT_EQ(shutter->closed, 1);
    EXPECT_EQ(shutter->y, 330.0);
    EXPECT_EQ(Cell(0, 3, 19), 119);
}

// A two-cell shutter closes only while playerY is also past 900, and it opens again once playerY
// is back at 899, whatever playerX is.
TEST_F(MapObjectTest, TwoCellShutterAlsoWatchesThePlayersDepth) {
    ShutterTask* shutter = CreateTask<ShutterTask>(60, 20, &map_, 2);
    SetCell(0, 3, 3, 9);
    playerX = 200.0;
    playerY = 900.0;
    Steps(*shutter, 3);
    EXPECT_EQ(shutter->state, ShutterTask::kWatching);
    playerY = 901.0;
    Steps(*shutter, 12);
    EXPECT_EQ(shutter->closed, 1);
    playerY = 899.0;  // back above: it opens though the player is past it
    Steps(*shutter, 2);
    EXPECT_EQ(shutter->closed, 0);
}

// A first cell that already holds tile 119 makes the shutter start out closed.
TEST_F(MapObjectTest, ShutterStartsClosedOverATile) {
    SetCell(0, 3, 1, 119);
    ShutterTask* shutter = CreateTask<ShutterTask>(60, 20, &map_, 3);
    EXPECT_EQ(shutter->closed, 1);
}

// With the left lock on and once area4IntroShown is set, a camera past 3200 is moved back by 3200.
// Here 3300 becomes 100, the object at 3500 moves to 300 and layer 0's scroll follows, while the
// lock flags are left unchanged.
TEST_F(MapObjectTest, MapLoopsEvery3200PixelsDuringTheBossFight) {
    map_.width = 400;
    map_.cameraX = 3300;
    map_.lockFlags = kLockLeft;
    MapLoopTask* loop = CreateTask<MapLoopTask>(&map_);
    ObjectTask* thing = CreateTask<ObjectTask>(3500.0, 50.0, 0, 0, 20, 20, 5, 1);
    Step(*loop);
    EXPECT_EQ(map_.cameraX, 3300);  // not before the intro
    area4IntroShown = 1;
    Step(*loop);
    EXPECT_EQ(map_.cameraX, 100);
    EXPECT_EQ(map_.lockFlags, kLockLeft);
    EXPECT_EQ(thing->x, 300.0);
    EXPECT_EQ(map_.layers[0].scrollX, 100);
    map_.cameraX = 3200;
    Step(*loop);
    // A camera exactly at 3200 is not moved: only a camera beyond it is.
    EXPECT_EQ(map_.cameraX, 3200);  // only beyond 3200
}

// The default flash is a player attack covering the screen with a 20 px margin. Its box starts at
// camera − 20, so (280, 20), and is 440 x 340, which is 400 + 40 by 300 + 40.
TEST_F(MapObjectTest, BombFlashTakesPartInTwoPassesAndCoversTheScreen) {
    cameraX = 300;
    cameraY = 40;
    OnlyCollisionTask* flash = CreateTask<OnlyCollisionTask>();
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->group, kGroupPlayerAttack);
    EXPECT_EQ(flash->x, 280.0);
    EXPECT_EQ(flash->y, 20.0);
    EXPECT_EQ(flash->boxW, 440);
    EXPECT_EQ(flash->boxH, 340);
    // On the first frame the flash copies hitCode into previousHit and stays alive. It is marked
    // dead on the second, so it takes part in two collision passes.
    flash->hitCode = 3;
    Step(*flash);
    EXPECT_EQ(flash->previousHit, 3);
    EXPECT_EQ(flash->dead, 0);
    Step(*flash);
    EXPECT_EQ(flash->dead, 1);
    ClearCalls();
    flash->Draw();
    // The flash draws one white box over the whole 400 x 300 screen.
    EXPECT_EQ(recording::Named("DrawBoxShape").at(0).args,
              (std::vector<int64_t>{0, 0, 400, 300, 0xFFFFFF, 1}));

    // This constructor takes the shape, position and group, and leaves the box size at 0 until
    // SetShape gives it one.
    OnlyCollisionTask* box = CreateTask<OnlyCollisionTask>(kShapeCircle, 12.5, 7.5, kGroupEnemy);
    EXPECT_EQ(box->group, kGroupEnemy);
    EXPECT_EQ(box->x, 12.5);
    EXPECT_EQ(box->boxW, 0);
    box->SetShape(kShapeBox, 30, 40, 1.0, 2.0);
    EXPECT_EQ(box->shape, kShapeBox);
    EXPECT_EQ(box->w, 30);
    EXPECT_EQ(box->boxH, 40);
    // This shape task stays alive past 5 frames and draws nothing.
    Steps(*box, 5);
    EXPECT_EQ(box->dead, 0);
    ClearCalls();
    box->Draw();
    EXPECT_EQ(recording::Lib().calls.size(), 0u);
}

// The quake offsets are added to the position for one frame only: with the quake back at 0, x
// returns to 10. Each Step puts the object once into draw layer 12.
TEST_F(MapObjectTest, SceneryFollowsTheQuake) {
    ObjectTask* thing = CreateTask<ObjectTask>(10.0, 20.0, 40, 60, 20, 30, 12, 5);
    quakeX = 3;
    quakeY = -2;
    Step(*thing);
    EXPECT_EQ(thing->x, 13.0);
    EXPECT_EQ(thing->y, 18.0);
    EXPECT_EQ(drawLayerCounts[12], 1);
    quakeX = quakeY = 0;
    Step(*thing);
    EXPECT_EQ(thing->x, 10.0);
}

}  // namespace
