// The fire hazards: the map's fireball emitter and its fireballs, the boss's fire shot and the pillar it
// raises, and the eruption's magma column, run frame by frame over a small in-memory map.
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "game/devices/fire_ball_maker_task.h"
#include "game/devices/fire_ball_task.h"
#include "game/devices/funka_magma_task.h"
#include "game/devices/slide_smork_task.h"
#include "game/enemies/fire_pillar_bullet_task.h"
#include "game/enemies/fire_pillar_task.h"
#include "game/frame/collision.h"
#include "game/frame/task_factory.h"
#include "game/frame/task_registry.h"
#include "game/map/map_data.h"
#include "game/scenes/stage_clear_task.h"
#include "tests/game/scene_fixture.h"
#include "tests/game/task_queries.h"

namespace {

// Graphic numbers the tasks are expected to carry; SetUp enters them in the map's graphics table
// under two names.
constexpr int kFireGraphic = 41, kUfoSheet = 42;
// The record type that SpawnMapObject turns into an emitter.
constexpr int kEmitterType = 37;

class FireHazardTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        UseTestSoundEffects();
        map_.Clear();
        // A 40 by 20 cell map with one layer; ground from row 12 having its top at y 240 means
        // cells are 20 pixels square.
        map_.width = 40;
        map_.height = 20;
        map_.graphics = new MapGraphicEntry[2]{{"fire", kFireGraphic}, {"ufo", kUfoSheet}};
        map_.graphicCount = 2;
        map_.layers = new LayerData[1];
        map_.layerCount = 1;
        map_.layers[0].width = 40;
        map_.layers[0].height = 20;
        map_.layers[0].parallax = 6;
    }
    void TearDown() override {
        // Tasks hold a pointer to map_, so they are deleted before the map is unloaded.
        DeleteAllTasks();
        map_.Unload();
        SceneTest::TearDown();
    }

    void SetCell(int column, int row, int id) {
        // Layer tiles are stored row by row, 40 to a row.
        map_.layers[0].tiles[row * 40 + column] = static_cast<uint8_t>(id);
    }
    // Solid ground on rows 12 and below: its top at y 240.
    void LayGround() {
        for (int row = 12; row < 20; ++row) {
            for (int column = 0; column < 40; ++column) SetCell(column, row, 1);
        }
    }
    // One update of the task alone, with the draw layers emptied first.
    static void Tick(Character& task) {
        ClearDrawLayers();
        task.Update();
    }

    MapData map_{};
    // SpawnMapObject gets a record's address, and push_back on a deque leaves the elements already
    // there in place.
    std::deque<MapObjectRecord> records_;
};

// ---- The emitter ----

TEST_F(FireHazardTest, EmitterSpawnsFromItsRecordAsAnInvisibleTouchObject) {
    // x 200 and y 100 in the third and fourth fields, width 20 and height 30 in the fifth and
    // sixth.
    records_.push_back({kEmitterType, 0, 200, 100, 20, 30, 0});
    Character* task = SpawnMapObject(&map_, &records_.back());
    auto* emitter = dynamic_cast<FireBallMakerTask*>(task);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->group, kGroupTouchObject);
    EXPECT_EQ(emitter->map, &map_);
    // The record's size becomes both the drawn size and the touch box, from the task's corner.
    EXPECT_EQ((std::vector<int>{emitter->boxX, emitter->boxY, emitter->boxW, emitter->boxH, emitter->w,
                                emitter->h}),
              (std::vector<int>{0, 0, 20, 30, 20, 30}));
    // The first throw waits 20 frames.
    EXPECT_EQ(emitter->timer, 20);
    for (int i = 0; i < 30; ++i) {
        Tick(*emitter);
        // Never drawn, in any layer.
        for (int layer = 0; layer < kDrawLayerCount; ++layer) ASSERT_FALSE(InLayer(emitter, layer));
    }
}

TEST_F(FireHazardTest, EmitterInViewThrowsAfterTwentyFramesAndThenEveryHundredAndTwenty) {
    auto* emitter =
        CreateTask<FireBallMakerTask>(MapObjectRecord{kEmitterType, 0, 200, 100, 20, 20, 0}, &map_);
    std::vector<int> thrown;
    for (int frame = 0; frame < 400; ++frame) {
        // A frame threw a fireball if the harmful group grew during it.
        const int before = taskCounts[kGroupHarmful];
        Tick(*emitter);
        if (taskCounts[kGroupHarmful] > before) thrown.push_back(frame);
    }
    // Frame 20 is the 21st update: the wait of 20 runs down first, and each later throw comes 120
    // updates after the previous one.
    EXPECT_EQ(thrown, (std::vector<int>{20, 140, 260, 380}));
    const auto balls = TasksOf<FireBallTask>(kGroupHarmful);
    ASSERT_EQ(balls.size(), 4u);
    EXPECT_EQ(balls[0]->x, 200.0);
    EXPECT_EQ(balls[0]->y, 90.0);  // ten above the emitter
    EXPECT_EQ(balls[0]->map, &map_);
    EXPECT_EQ(emitter->counter, 400 - 380);  // the counter restarts at each throw
}

TEST_F(FireHazardTest, EmitterComingBackIntoViewWaitsAtMostTwentyFramesUnlessItsTimerIsNearer) {
    struct Case {
        int inFirst, outFrames;
        int throwAt;  // in-view frames after coming back until the throw
        const char* what;
    };
    const Case cases[] = {
        {0, 30, 19, "out from the start"},
        {100, 50, 19, "out long enough to fall back to the short wait"},
        {100, 5, 35, "out briefly: the running wait is kept"},
        {30, 1, 109, "out for one frame after a throw"},
    };
    // Trace of the third case: the throw at frame 20 leaves 119 to wait after that update; 79 more
    // in-view updates and 5 out of view bring it to 35, and the throw comes on the update after
    // those 35.
    for (const Case& c : cases) {
        DeleteAllTasks();
        auto* emitter =
            CreateTask<FireBallMakerTask>(MapObjectRecord{kEmitterType, 0, 200, 100, 20, 20, 0}, &map_);
        // cameraX 0 keeps the emitter in view, 1000 puts it out.
        cameraX = 0;
        for (int i = 0; i < c.inFirst; ++i) Tick(*emitter);
        cameraX = 1000;
        // Out of view the wait is raised to 20 and still counts down, so 30 frames out leave 19,
        // as in the first case.
        for (int i = 0; i < c.outFrames; ++i) Tick(*emitter);
        const int thrownBefore = taskCounts[kGroupHarmful];
        // The group count agrees with the fireballs actually present.
        EXPECT_EQ(TasksOf<FireBallTask>(kGroupHarmful).size(), static_cast<size_t>(thrownBefore)) << c.what;
        cameraX = 0;
        int frame = 0;
        // The 200-frame cap ends the loop if no throw ever comes.
        while (taskCounts[kGroupHarmful] == thrownBefore && frame < 200) {
            Tick(*emitter);
            ++frame;
        }
        // frame counts the throwing update too, hence the - 1.
        EXPECT_EQ(frame - 1, c.throwAt) << c.what;
    }
}

TEST_F(FireHazardTest, EmitterViewTestIsStrictOnEverySide) {
    // The emitter's centre point (x + 10, y + 10) is (210, 110).
    struct Case {
        int cameraX, cameraY;
        bool inView;
    };
    // In view needs the centre strictly inside a 400 by 300 view: 210 - 209 = 1 is in and 210 -
    // 210 = 0 is out, 210 + 189 = 399 is in and 400 is out; vertically 110 + 189 = 299 is in
    // against 300.
    const Case cases[] = {
        {0, 0, true},   {209, 0, true},  {210, 0, false}, {-189, 0, true},  {-190, 0, false},
        {0, 109, true}, {0, 110, false}, {0, -189, true}, {0, -190, false},
    };
    for (const Case& c : cases) {
        DeleteAllTasks();
        auto* emitter =
            CreateTask<FireBallMakerTask>(MapObjectRecord{kEmitterType, 0, 200, 100, 20, 20, 0}, &map_);
        cameraX = c.cameraX;
        cameraY = c.cameraY;
        // A wait below 20 shows which branch ran.
        emitter->timer = 5;
        Tick(*emitter);
        // In view the wait runs down; out of view it is raised to 20 first.
        EXPECT_EQ(emitter->timer, c.inView ? 4 : 19) << c.cameraX << " " << c.cameraY;
    }
}

// ---- Fireballs ----

TEST_F(FireHazardTest, FireballSimmersRisingTenPixelsThenJumpsAndEndsBackAtItsStart) {
    // The ball's y starts 10 above the y given, and that height is kept as startHeight for the end
    // of the fall.
    auto* ball = CreateTask<FireBallTask>(200, 300, &map_);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->group, kGroupHarmful);
    EXPECT_EQ(ball->graphic, kFireGraphic);
    EXPECT_EQ(ball->shape, kShapeCircle);
    EXPECT_EQ((std::vector<int>{ball->boxX, ball->boxY, ball->boxW, ball->w, ball->h, ball->srcY}),
              (std::vector<int>{10, 20, 7, 20, 40, 0}));
    EXPECT_EQ(ball->y, 290.0);
    EXPECT_EQ(ball->startHeight, 290.0);

    std::vector<int> trembling;
    for (int f = 0; f < 20; ++f) {
        Tick(*ball);
        EXPECT_TRUE(InLayer(ball, 10)) << f;
        if (f < 8) trembling.push_back(ball->srcX);
    }
    // While simmering the picture trembles round 20, one pixel each way, in a cycle of four.
    EXPECT_EQ(trembling, (std::vector<int>{21, 20, 19, 20, 21, 20, 19, 20}));
    EXPECT_EQ(ball->y, 280.0);  // rose one a frame for ten frames
    EXPECT_EQ(ball->state, FireBallTask::kSimmering);
    EXPECT_EQ(CountPlayed(kSeFire), 0);

    Tick(*ball);  // the jump
    EXPECT_EQ(ball->state, FireBallTask::kJumping);
    EXPECT_EQ(ball->SpeedY(), -6.0);
    // The jump sets speed -6 and moves by it in the same update: 280 - 6 = 274.
    EXPECT_EQ(ball->y, 274.0);
    EXPECT_EQ(ball->srcX, 0);
    EXPECT_EQ(CountPlayed(kSeFire), 1);

    // Rising fast: frames 0 and 20 alternate every three frames; near the top 40; falling 60 and 80.
    std::vector<int> rising;
    // The two previous y values let the end be checked: the last update began below the start
    // height, the one before did not.
    double highest = ball->y, lastY = ball->y, beforeLastY = ball->y;
    int frames = 0, apexFrames = 0;
    std::vector<int> falling;
    while (!ball->dead && frames < 200) {
        beforeLastY = lastY;
        lastY = ball->y;
        Tick(*ball);
        ++frames;
        highest = std::min(highest, ball->y);
        if (frames <= 8) rising.push_back(ball->srcX);
        const double speed = ball->SpeedY();
        // Near the apex, speeds strictly between -1 and 1 use picture 40.
        if (speed > -1.0 && speed < 1.0) {
            EXPECT_EQ(ball->srcX, 40) << frames;
            ++apexFrames;
        } else if (speed >= 1.0 && !ball->dead) {
            falling.push_back(ball->srcX);
        }
        // The fall is held to 6 a frame.
        EXPECT_LE(speed, 6.0);
    }
    EXPECT_EQ(rising, (std::vector<int>{0, 0, 20, 20, 20, 0, 0, 0}));
    // Speeds -0.8 to 0.8, and the sum of the 0.2 steps that should make 1.0 may fall just short of it.
    EXPECT_GE(apexFrames, 9);
    EXPECT_LE(apexFrames, 10);
    ASSERT_GE(falling.size(), 6u);
    for (int v : falling) EXPECT_TRUE(v == 60 || v == 80) << v;
    EXPECT_NE(std::count(falling.begin(), falling.end(), 60), 0);
    EXPECT_NE(std::count(falling.begin(), falling.end(), 80), 0);
    // Six frames at -6 after the 6 of the jump frame, then -5.8 up to 0 by 0.2: 139 above the start height.
    EXPECT_NEAR(highest, 290.0 - 139.0, 1e-9);
    EXPECT_EQ(ball->dead, 1);
    // It ends on the first frame that begins below the start height.
    EXPECT_GT(lastY, 290.0);
    EXPECT_LE(beforeLastY, 290.0);
    EXPECT_EQ(TasksOf<SlideSmorkTask>(kGroupNoCollision).size(), 0u);  // it sinks back without smoke
}

TEST_F(FireHazardTest, FireballStruckWhileSimmeringIsPutOutAtOnce) {
    auto* ball = CreateTask<FireBallTask>(200, 300, &map_);
    // Three updates of simmering raise it to 287.
    for (int f = 0; f < 3; ++f) Tick(*ball);
    ball->hitCode = kHitByPlayerAttack;
    Tick(*ball);
    EXPECT_EQ(ball->dead, 1);
    const auto smoke = TasksOf<SlideSmorkTask>(kGroupNoCollision);
    ASSERT_EQ(smoke.size(), 1u);
    // Smoke appears at x + 5 and y + 15.
    EXPECT_EQ(smoke[0]->x, 205.0);
    EXPECT_EQ(smoke[0]->y, 287.0 + 15.0);
    EXPECT_EQ(ball->y, 287.0);  // it moves no further
    // Put out before the jump, so the jump's sound never plays.
    EXPECT_EQ(CountPlayed(kSeFire), 0);
}

TEST_F(FireHazardTest, AttackedShotsReadTheirHitCodeEdgeTriggered) {
    struct Case {
        int previous, code;
        bool putOut;
    };
    // Put out only when a player attack arrives and the code seen on the previous update was not
    // already one; the code is then cleared and kept in code2.
    const Case cases[] = {
        {-1, kHitByPlayerAttack, true},
        {kHitByPlayerAttack, kHitByPlayerAttack, false},  // still the same strike
        {kHitTouchedByPlayer, kHitByPlayerAttack, true},
        {-1, kHitTouchedByPlayer, false},
        {-1, -1, false},
    };
    for (const Case& c : cases) {
        DeleteAllTasks();
        // Both shot kinds follow the same rule; the second is a boss fire shot with no sideways
        // speed.
        Character* shots[] = {CreateTask<FireBallTask>(200, 300, &map_),
                              CreateTask<FirePillarBulletTask>(100, 20, &map_, 0.0)};
        for (Character* shot : shots) {
            shot->code2 = c.previous;
            shot->hitCode = c.code;
            Tick(*shot);
            EXPECT_EQ(shot->dead, c.putOut ? 1 : 0) << c.previous << " " << c.code;
            EXPECT_EQ(shot->hitCode, -1);
            EXPECT_EQ(shot->code2, c.code);
        }
        // Each shot put out leaves one puff of smoke.
        EXPECT_EQ(TasksOf<SlideSmorkTask>(kGroupNoCollision).size(), c.putOut ? 2u : 0u);
    }
}

TEST_F(FireHazardTest, FireballMeetingSomethingSolidIsPutOutFromItsSixthFrame) {
    enum Solid { kTile, kBox, kNothing };
    for (Solid solid : {kTile, kBox, kNothing}) {
        DeleteAllTasks();
        // Clears the boxes and tiles left by the previous case.
        solidBoxCount = 0;
        std::fill_n(map_.layers[0].tiles, 800, 0);
        // Right at the ball's probe point (x + 10, y + 20) from its first frame on.
        if (solid == kTile) SetCell(10, 15, 7);
        if (solid == kBox) AddSolidBox(200, 300, 240, 320);
        auto* ball = CreateTask<FireBallTask>(200, 300, &map_);
        int frame = 0;
        while (!ball->dead && frame < 30) {
            Tick(*ball);
            ++frame;
        }
        const auto smoke = TasksOf<SlideSmorkTask>(kGroupNoCollision);
        if (solid == kNothing) {
            // With nothing there, 30 updates pass and it is still burning.
            EXPECT_EQ(ball->dead, 0);
            EXPECT_TRUE(smoke.empty());
            continue;
        }
        EXPECT_EQ(frame, 7) << solid;  // frame counter 6
        ASSERT_EQ(smoke.size(), 1u) << solid;
        EXPECT_EQ(smoke[0]->x, 205.0);
        EXPECT_EQ(smoke[0]->y, ball->y + 15.0);
    }
}

// ---- The boss's fire shot and its pillar ----

TEST_F(FireHazardTest, FireShotFallsAndRaisesAPillarWhereItLands) {
    LayGround();
    // Sideways speed 2 per update.
    Character* made = CreateFirePillarBulletTask(100, 40, &map_, 2.0);
    auto* shot = dynamic_cast<FirePillarBulletTask*>(made);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->group, kGroupHarmful);
    EXPECT_EQ(shot->graphic, kUfoSheet);
    EXPECT_EQ((std::vector<int>{shot->srcX, shot->srcY, shot->w, shot->h, shot->boxX, shot->boxY, shot->boxW,
                                shot->drawLayer}),
              (std::vector<int>{40, 180, 20, 20, 10, 10, 4, 14}));
    EXPECT_EQ(shot->shape, kShapeCircle);
    std::vector<int> pictures;
    double landedFrom = 0.0;
    int frames = 0;
    while (!shot->dead && frames < 200) {
        // x before the update, so after the landing update it holds where the shot was when it
        // landed.
        landedFrom = shot->x;
        const double yBefore = shot->y;
        Tick(*shot);
        ++frames;
        EXPECT_TRUE(InLayer(shot, 14));
        EXPECT_EQ(shot->x, landedFrom + 2.0);
        // Each update adds the new speed to y.
        EXPECT_EQ(shot->y, yBefore + shot->SpeedY());
        EXPECT_LE(shot->SpeedY(), 6.0);
        if (frames <= 9) pictures.push_back(shot->srcX);
    }
    // Pictures 40 and 60 alternate every four updates.
    EXPECT_EQ(pictures, (std::vector<int>{40, 40, 40, 40, 60, 60, 60, 60, 40}));
    ASSERT_EQ(shot->dead, 1);
    // It lands when its centre is about to reach the ground's top at 240.
    EXPECT_GE(shot->y + 10.0, 240.0);
    EXPECT_LT(shot->y - shot->SpeedY() + 10.0, 240.0);
    const auto pillars = TasksOf<FirePillarTask>(kGroupHarmful);
    ASSERT_EQ(pillars.size(), 1u);
    // The pillar stands at the whole-number part of the landing x.
    EXPECT_EQ(pillars[0]->x, static_cast<int>(landedFrom));
    EXPECT_EQ(pillars[0]->y, 240.0);
    EXPECT_EQ(pillars[0]->graphic, kUfoSheet);
    EXPECT_EQ(CountPlayed(kSeFire2), 1);
    EXPECT_TRUE(TasksOf<SlideSmorkTask>(kGroupNoCollision).empty());
}

TEST_F(FireHazardTest, FireShotLandingOnAMovingPlatformRaisesThePillarAtItsFixedHeight) {
    // A solid box with its top at y 100, far above the ground row the pillar uses.
    AddSolidBox(0, 100, 400, 120);
    auto* shot = CreateTask<FirePillarBulletTask>(60, 0, &map_, 0.0);
    int frames = 0;
    while (!shot->dead && frames < 200) {
        Tick(*shot);
        ++frames;
    }
    // The shot stops on the box, above its top at y 100.
    EXPECT_LT(shot->y, 100.0);
    const auto pillars = TasksOf<FirePillarTask>(kGroupHarmful);
    ASSERT_EQ(pillars.size(), 1u);
    for (int i = 0; i < 10; ++i) Tick(*pillars[0]);
    // Whatever the landing height, the pillar rises from a base at y 240: 240 - 50 = 190.
    EXPECT_EQ(pillars[0]->y, 190.0);
    EXPECT_EQ(pillars[0]->height, 50);
}

TEST_F(FireHazardTest, StruckFireShotIsPutOutWithoutAPillar) {
    LayGround();
    // Two updates move it off its start; the smoke is placed from where it is when struck.
    auto* shot = CreateTask<FirePillarBulletTask>(100, 40, &map_, -1.5);
    Tick(*shot);
    Tick(*shot);
    const double x = shot->x, y = shot->y;
    shot->hitCode = kHitByPlayerAttack;
    Tick(*shot);
    EXPECT_EQ(shot->dead, 1);
    EXPECT_TRUE(TasksOf<FirePillarTask>(kGroupHarmful).empty());
    const auto smoke = TasksOf<SlideSmorkTask>(kGroupNoCollision);
    ASSERT_EQ(smoke.size(), 1u);
    // Smoke at the whole-number position plus 5 on each axis.
    EXPECT_EQ(smoke[0]->x, static_cast<int>(x) + 5);
    EXPECT_EQ(smoke[0]->y, static_cast<int>(y) + 5);
    EXPECT_EQ(CountPlayed(kSeFire2), 0);
}

TEST_F(FireHazardTest, PillarRisesBurnsForSixtyFramesAndSinks) {
    // Only an x is given; the base is fixed at y 240 and the pillar starts at height 0.
    auto* pillar = CreateTask<FirePillarTask>(100, &map_);
    ASSERT_NE(pillar, nullptr);
    EXPECT_EQ(pillar->group, kGroupHarmful);
    EXPECT_EQ((std::vector<int>{pillar->srcY, pillar->w, pillar->h, pillar->boxX, pillar->boxY, pillar->boxW,
                                pillar->boxH, pillar->drawLayer}),
              (std::vector<int>{170, 20, 0, 4, 14, 12, 0, 10}));
    std::vector<int> heights, boxes;
    for (int f = 0; f < 10; ++f) {
        Tick(*pillar);
        heights.push_back(pillar->height);
        boxes.push_back(pillar->boxH);
        EXPECT_EQ(pillar->h, pillar->height);
        EXPECT_EQ(pillar->y, 240.0 - pillar->height);
        EXPECT_TRUE(InLayer(pillar, 10));
    }
    // Height grows 5 an update up to 50.
    EXPECT_EQ(heights, (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50}));
    // The hit box is 10 shorter than the flame and never below 0.
    EXPECT_EQ(boxes, (std::vector<int>{0, 0, 5, 10, 15, 20, 25, 30, 35, 40}));
    EXPECT_EQ(pillar->state, FirePillarTask::kBurning);
    int burning = 0;
    while (pillar->height == 50 && burning < 100) {
        Tick(*pillar);
        ++burning;
    }
    EXPECT_EQ(burning, 61);  // it starts sinking on the frame after frame 60
    std::vector<int> sinking = {pillar->height};
    while (!pillar->dead && sinking.size() < 20) {
        Tick(*pillar);
        sinking.push_back(pillar->height);
        EXPECT_EQ(pillar->y, 240.0 - pillar->height);
        EXPECT_EQ(pillar->h, pillar->height);
    }
    // Sinking mirrors the rise, 5 an update, and the task ends at height 0.
    EXPECT_EQ(sinking, (std::vector<int>{45, 40, 35, 30, 25, 20, 15, 10, 5, 0}));
    EXPECT_EQ(pillar->boxH, 0);
    EXPECT_EQ(pillar->dead, 1);
}

TEST_F(FireHazardTest, PillarBurnsThePlayerOnlyInItsLowerFortyPixels) {
    auto* pillar = CreateTask<FirePillarTask>(100, &map_);
    for (int f = 0; f < 10; ++f) Tick(*pillar);
    struct Case {
        double y;
        bool burnt;
    };
    // The harmful box: x 104 to 116, y 204 to 244.
    const Case cases[] = {{160.0, false}, {165.0, true}, {243.0, true}, {244.0, false}};
    for (const Case& c : cases) {
        Character player(-1, 90.0, c.y);
        player.boxW = player.boxH = 40;
        EXPECT_EQ(ShapesOverlap(player, *pillar), c.burnt) << c.y;
    }
    // Animated in two frames of four updates.
    std::vector<int> pictures;
    for (int f = 0; f < 8; ++f) {
        Tick(*pillar);
        pictures.push_back(pillar->srcX);
    }
    EXPECT_EQ(pictures, (std::vector<int>{0, 0, 0, 20, 20, 20, 20, 0}));
}

// ---- The magma column ----

TEST_F(FireHazardTest, MagmaRisesUntilItsTopPassesThreeHundredAboveTheMap) {
    // Speed -8: 75 updates move it from 300 to 300 - 600 = -300, where it stops.
    Character* made = CreateFunkaMagmaTask(3800, 300, &map_, -8.0);
    auto* magma = dynamic_cast<FunkaMagmaTask*>(made);
    ASSERT_NE(magma, nullptr);
    EXPECT_EQ(magma->group, kGroupNoCollision);
    // No collision shape: scenery only.
    EXPECT_EQ(magma->shape, 0);
    EXPECT_EQ(magma->graphic, kTestCommonGraphic);
    EXPECT_EQ(magma->srcY, 180);
    std::vector<int> pictures;
    for (int f = 0; f < 75; ++f) {
        Tick(*magma);
        EXPECT_TRUE(InLayer(magma, 2));
        if (f < 9) pictures.push_back(magma->srcX);
    }
    // Pictures 0 and 20 alternate every four updates.
    EXPECT_EQ(pictures, (std::vector<int>{0, 0, 0, 0, 20, 20, 20, 20, 0}));
    EXPECT_EQ(magma->y, -300.0);
    for (int f = 0; f < 10; ++f) Tick(*magma);
    EXPECT_EQ(magma->y, -300.0);
}

TEST_F(FireHazardTest, MagmaDrawsASurfaceRowOverBodyRowsDownToTheViewsBottom) {
    // Camera at (3700, 40): the column at x 3800, y 250 draws from screen (100, 210), and the view
    // ends at 40 + 300 = 340.
    map_.cameraX = cameraX = 3700;
    map_.cameraY = cameraY = 40;
    auto* magma = CreateTask<FunkaMagmaTask>(3800, 250, &map_, -8.0);
    magma->srcX = 20;
    struct Row {
        int y, srcY;
    };
    auto rows = [&] {
        ClearCalls();
        magma->Draw();
        std::vector<std::vector<int64_t>> draws;
        for (const auto& call : recording::Named("DrawImagePart")) draws.push_back(call.args);
        return draws;
    };
    const auto draws = rows();
    // Rows 250, 270, ..., 330 (the view ends at 340), seven tiles each from x 100.
    ASSERT_EQ(draws.size(), 5u * 7u);
    for (size_t i = 0; i < draws.size(); ++i) {
        const int row = static_cast<int>(i / 7), column = static_cast<int>(i % 7);
        // Arguments: screen x, screen y, the column's srcX, picture row 180 for the top row and
        // 200 below it, then a 20 by 20 tile of the common graphic.
        EXPECT_EQ(draws[i], (std::vector<int64_t>{100 + 20 * column, 210 + 20 * row, 20, row == 0 ? 180 : 200,
                                                  20, 20, kTestCommonGraphic, 1, 0}))
            << i;
    }
    // Drawing switches the picture row but leaves srcY as it was.
    EXPECT_EQ(magma->srcY, 180);

    // A column whose top is at or below the view's bottom draws nothing.
    magma->y = 340.0;
    EXPECT_TRUE(rows().empty());
    magma->y = 339.0;
    // 339 leaves one pixel row in view: one row of seven tiles.
    EXPECT_EQ(rows().size(), 7u);

    // High above the view only the rows that can be seen are drawn, all of them body.
    magma->y = -300.0;
    const auto high = rows();
    // At y -300 the column's top is at screen y -340; drawn rows start where one can still be
    // seen, 0 to 280 in steps of 20, fifteen rows.
    ASSERT_EQ(high.size(), 15u * 7u);
    for (const auto& draw : high) {
        EXPECT_EQ(draw[3], 200);
        EXPECT_GE(draw[1], -19);
        EXPECT_LT(draw[1], 300);
    }
    magma->y = -1e9;
    // The row count follows the view, not the column's height.
    EXPECT_EQ(rows().size(), 15u * 7u);
}

TEST_F(FireHazardTest, BossAreaClearBoardFinaleRaisesTheMagmaColumn) {
    // Full-game mode on a boss map gives the clear board its finale.
    fullGameMode = 1;
    map_.kind = kBossMapKind;
    StageClearTask* clear = CreateTask<StageClearTask>(&map_);
    Steps(*clear, 211);
    // Start, pressed after 211 updates, moves the board to the finale.
    Step(*clear, kStart);
    ASSERT_EQ(clear->state, StageClearTask::kFinale);
    Steps(*clear, 359);
    // The column appears on the 360th update of the finale, not before.
    EXPECT_TRUE(TasksOf<FunkaMagmaTask>(kGroupNoCollision).empty());
    Step(*clear);
    const auto magma = TasksOf<FunkaMagmaTask>(kGroupNoCollision);
    ASSERT_EQ(magma.size(), 1u);
    EXPECT_EQ(magma[0]->x, 3800.0);
    EXPECT_EQ(magma[0]->y, 300.0);
    EXPECT_EQ(magma[0]->map, &map_);
    Step(*magma[0]);
    // It rises 8 on its first update, the speed the clear board gives it.
    EXPECT_EQ(magma[0]->y, 292.0);
    ASSERT_FALSE(EffectsPlayed().empty());
    // Its sound is the last effect played.
    EXPECT_EQ(EffectsPlayed().back(), kSeFunka);
}

}  // namespace
