/*
 * Tests two enemies by spawning each from a map record through the EnemyTest fixture, stepping it
 * with Update or whole Frame calls, and checking its fields, the tasks it spawns and the library
 * calls it records. The turret cases set the ceiling tiles and the player's centre, then check the
 * barrel angle, the firing rhythm and the drawing. The stone cases check when it drops, its fall,
 * landing, rise home, its response to strikes and its drawing. Each looping case calls
 * DeleteAllTasks first and usually clears the tiles, so nothing carries over from the case before.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/devices/quake_task.h"
#include "game/enemies/canox_task.h"
#include "game/enemies/crustone_task.h"
#include "game/enemies/enemy_bullet_task.h"
#include "game/frame/collision.h"
#include "game/frame/game_state.h"
#include "game/frame/task_factory.h"
#include "tests/game/enemies/enemies_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;
// 120 degrees: the barrel angle the tests expect never to be exceeded on either side of the
// mount's rest direction.
constexpr double kLimit = 2.0 * kPi / 3.0;

// Returns the recorded library call names in call order, so a test can assert the exact draw
// sequence.
std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const auto& call : recording::Lib().calls) names.push_back(call.name);
    return names;
}

// ---- The cannon turret ----

class CanoxTest : public EnemyTest {
  protected:
    // The turret at (200, 160), its centre at (220, 180); the player's centre at (cx, cy).
    CanoxTask* Turret(double cx = 220.0, double cy = 80.0) {
        // Placing the player before spawning matters because the barrel's initial angle is checked
        // against this position.
        PlacePlayer(cx, cy);
        MapObjectRecord record = Record(32, 200, 160, 40, 40);
        return dynamic_cast<CanoxTask*>(SpawnMapObject(&map_, &record));
    }
    // Subtracts 20 on each axis so the given point is the player's centre rather than the top-left
    // corner.
    static void PlacePlayer(double cx, double cy) {
        playerX = cx - 20;
        playerY = cy - 20;
    }
};

// With 20-pixel rows, row 7 covers y 140 to 160 and so touches the turret's top at 160, which
// gives ceiling 1. Filling only to row 6 leaves a one-row gap, which gives ceiling 0, the same as
// open sky.
TEST_F(CanoxTest, MapRecordSpawnsATurretOnTheFloorOrUnderTheCeilingRightAboveIt) {
    struct Case {
        std::string name;
        int ceilingRow;  // -1: none
        int ceiling;
    };
    for (const Case& c :
         {Case{"open sky", -1, 0}, Case{"ceiling right above", 7, 1}, Case{"ceiling further up", 6, 0}}) {
        SCOPED_TRACE(c.name);
        DeleteAllTasks();
        // Clears the ceiling left by the previous case.
        for (uint8_t& tile : map_.layers[0].tiles) tile = 0;
        Ground(10);
        if (c.ceilingRow >= 0) Fill(0, 0, kColumns - 1, c.ceilingRow);
        CanoxTask* turret = Turret();
        ASSERT_NE(turret, nullptr);
        EXPECT_EQ(turret->ceiling, c.ceiling);
        EXPECT_EQ(turret->group, kGroupEnemy);
        EXPECT_EQ(turret->drawLayer, 11);
        EXPECT_EQ(turret->graphic, kCanoxGraphic);
        EXPECT_EQ(turret->shape, kShapeCircle);
        EXPECT_EQ(turret->boxX, 20);
        EXPECT_EQ(turret->boxY, 20);
        EXPECT_EQ(turret->boxW, 16);
        EXPECT_EQ(turret->health, 1);
        EXPECT_EQ(turret->work2, 1);
        EXPECT_EQ(turret->waitTimer, 60);
    }
}

// A floor mount measures from straight up with clockwise positive, as atan2(dx, -dy). A ceiling
// mount measures from straight down, as atan2(-dx, dy). For example, (0, 100) on the floor gives
// pi, which is clamped to kLimit. A player exactly on the centre gives atan2(0, 0) = 0.
TEST_F(CanoxTest, BarrelStartsPointingAtThePlayerMeasuredFromItsRest) {
    struct Case {
        bool ceiling;
        double dx, dy;  // player centre less turret centre
        double angle;
    };
    for (const Case& c :
         {Case{false, 0, -100, 0.0}, Case{false, 100, 0, kPi / 2}, Case{false, -100, 0, -kPi / 2},
          Case{false, 50, -50, kPi / 4}, Case{false, 0, 100, kLimit}, Case{true, 0, 100, 0.0},
          Case{true, 100, 0, -kPi / 2}, Case{true, -100, 0, kPi / 2}, Case{false, 0, 0, 0.0}}) {
        DeleteAllTasks();
        for (uint8_t& tile : map_.layers[0].tiles) tile = 0;
        if (c.ceiling) Fill(0, 7, kColumns - 1, 7);
        CanoxTask* turret = Turret(220.0 + c.dx, 180.0 + c.dy);
        EXPECT_NEAR(turret->barrelAngle, c.angle, 1e-12) << c.ceiling << " " << c.dx << "," << c.dy;
    }
}

// Each frame the barrel may move at most pi/20, which is 9 degrees. To reach pi/2 it therefore
// moves on exactly 10 frames, and to reach kLimit it needs ceil(13.33) = 14 frames, well within
// the 40 frames run.
TEST_F(CanoxTest, BarrelTurnsAtMostNineDegreesAFrameAndNeverPast120) {
    struct Case {
        std::string name;
        bool ceiling;
        double dx, dy;
        double settles;  // the angle it comes to rest at
    };
    const std::vector<Case> cases = {
        {"to the right", false, 100, 0, kPi / 2},
        {"behind the floor mount", false, -100, 100, -kLimit},
        {"straight below the floor mount", false, 1, 100, kLimit},
        {"behind the ceiling mount", true, 100, -100, -kLimit},
        {"a little to the left", false, -10, -100, std::atan2(-10.0, 100.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteAllTasks();
        for (uint8_t& tile : map_.layers[0].tiles) tile = 0;
        if (c.ceiling) Fill(0, 7, kColumns - 1, 7);
        // The player starts straight out from the mount: above for a floor mount, below for a
        // ceiling mount. This makes the first angle 0 before the player is moved.
        CanoxTask* turret = Turret(220.0, c.ceiling ? 280.0 : 80.0);  // straight out from the mount
        EXPECT_NEAR(turret->barrelAngle, 0.0, 1e-12);
        PlacePlayer(220.0 + c.dx, 180.0 + c.dy);
        double last = turret->barrelAngle;
        int moving = 0;
        for (int f = 0; f < 40; ++f) {
            turret->Update();
            EXPECT_LE(std::abs(turret->barrelAngle - last), kPi / 20 + 1e-12);
            EXPECT_LE(std::abs(turret->barrelAngle), kLimit + 1e-12);
            if (turret->barrelAngle != last) ++moving;
            last = turret->barrelAngle;
        }
        EXPECT_NEAR(turret->barrelAngle, c.settles, 1e-12);
        // The -1e-9 keeps an exact multiple, such as 10 steps to pi/2, from rounding up to 11
        // because of floating error.
        EXPECT_EQ(moving, static_cast<int>(std::ceil(std::abs(c.settles) / (kPi / 20) - 1e-9)));
    }
}

TEST_F(CanoxTest, OnScreenItFlashesAndFiresAlongItsBarrel) {
    Ground(10);
    // With dx 100 and dy 0 the barrel already points at pi/2 when it spawns, so every shot flies
    // straight right.
    CanoxTask* turret = Turret(320.0, 180.0);  // player to the right: the barrel turns to pi/2
    std::vector<int> fired;
    std::vector<EnemyBulletTask> shots;
    std::vector<int> flashes;
    for (int n = 1; n <= 260; ++n) {
        for (EnemyBulletTask* bullet : FrameAndNewTasks<EnemyBulletTask>(kGroupHarmful)) {
            fired.push_back(n);
            // Copies the bullet by value, so its position and speed are frozen at the frame it
            // first appears.
            shots.push_back(*bullet);
        }
        // Samples the flash flag over frames 61 to 81, the stretch between the end of the wait and
        // the first shot.
        if (n > 60 && n <= 81) flashes.push_back(turret->flash);
    }
    // 60 frames of waiting, the frame that starts the flashing and 20 of flashing; then 150 + 1 + 20.
    ASSERT_EQ(fired.size(), 2u);
    // The first shot comes on frame 81 and the second 171 frames later, on 252, so 260 frames hold
    // exactly two.
    EXPECT_EQ(fired[0], 60 + 1 + 20);
    EXPECT_EQ(fired[1] - fired[0], 150 + 1 + 20);
    EXPECT_EQ(flashes, (std::vector<int>{0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(EffectsPlayed(), (std::vector<int>{kSeShot, kSeShot}));
    for (EnemyBulletTask& shot : shots) {
        // The muzzle is 20 to the right of the centre: the shot starts centred on it and flies right at 3
        // (the harmful group is updated after the enemies, so it has made its first step already).
        EXPECT_NEAR(shot.x, 240.0 - 10.0 + 3.0, 1e-9);
        EXPECT_NEAR(shot.y, 180.0 - 10.0, 1e-9);
        EXPECT_NEAR(shot.SpeedX(), 3.0, 1e-9);
        EXPECT_NEAR(shot.SpeedY(), 0.0, 1e-9);
        shot.group = -1;
    }
}

TEST_F(CanoxTest, CeilingTurretShootsDownAndTowardThePlayer) {
    Fill(0, 7, kColumns - 1, 7);
    // For a ceiling mount, atan2(-dx, dy) = atan2(100, 100) = pi/4. The shot's velocity of 3 is
    // therefore split equally into left and down, and the muzzle sits 20 along the same diagonal.
    CanoxTask* turret = Turret(220.0 - 100.0, 180.0 + 100.0);  // down and to the left: 45 degrees
    EXPECT_NEAR(turret->barrelAngle, kPi / 4, 1e-12);
    int frames = 0;
    // The frame cap ends the loop if no bullet ever appears, so the following ASSERT fails instead
    // of hanging.
    while (TasksOf<EnemyBulletTask>(kGroupHarmful).empty() && frames < 200) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(TasksOf<EnemyBulletTask>(kGroupHarmful).size(), 1u);
    EnemyBulletTask* shot = TasksOf<EnemyBulletTask>(kGroupHarmful)[0];
    const double r = 3.0 / std::sqrt(2.0);
    EXPECT_NEAR(shot->SpeedX(), -r, 1e-9);
    EXPECT_NEAR(shot->SpeedY(), r, 1e-9);
    EXPECT_NEAR(turret->muzzleX, 220.0 - 20.0 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(turret->muzzleY, 180.0 + 20.0 / std::sqrt(2.0), 1e-9);
}

// The screen is 400 by 300. Camera x 219 leaves the centre at screen x 1, inside, while 220 puts
// it at 0, outside. Camera x -180 puts it at 400, also outside. On screen, 200 frames hold exactly
// one shot, the one on frame 81.
TEST_F(CanoxTest, OffScreenItHoldsItsFire) {
    struct Case {
        int cameraX, cameraY;
        bool onScreen;
    };
    // The centre (220, 180) must lie strictly inside the screen.
    for (const Case& c : {Case{0, 0, true}, Case{219, 0, true}, Case{220, 0, false}, Case{-179, 0, true},
                          Case{-180, 0, false}, Case{0, 179, true}, Case{0, 180, false}, Case{0, -119, true},
                          Case{0, -120, false}}) {
        DeleteAllTasks();
        CanoxTask* turret = Turret();
        cameraX = c.cameraX;
        cameraY = c.cameraY;
        ClearCalls();
        for (int n = 0; n < 200; ++n) Frame();
        EXPECT_EQ(EffectsPlayed().size(), c.onScreen ? 1u : 0u) << c.cameraX << "," << c.cameraY;
        if (!c.onScreen) {
            // Off screen, the wait timer is still 59 after 200 frames and the state is still idle.
            EXPECT_EQ(turret->waitTimer, 59);
            EXPECT_EQ(turret->state, CanoxTask::kIdle);
        }
    }
}

// The camera offset is (50, 30). Rotated parts are placed by the centre (220, 180), which gives
// (170, 150) on screen. The unrotated floor base uses the top-left corner (200, 160), which gives
// (150, 130).
TEST_F(CanoxTest, DrawsBarrelBaseAndFlashTurnedForItsMount) {
    for (const bool ceiling : {false, true}) {
        DeleteAllTasks();
        for (uint8_t& tile : map_.layers[0].tiles) tile = 0;
        if (ceiling) Fill(0, 7, kColumns - 1, 7);
        cameraX = 50;
        cameraY = 30;
        CanoxTask* turret = Turret(320.0, 180.0);
        // A single Update runs before drawing, and the muzzle fields it leaves are used below for
        // the flash circle position.
        turret->Update();
        turret->flash = 1;
        ClearCalls();
        turret->Draw();
        // A ceiling barrel's angle is measured from straight down, so adding pi turns it into the
        // same screen rotation the floor case uses.
        const double barrel = turret->barrelAngle + (ceiling ? kPi : 0.0);
        if (ceiling) {
            ASSERT_EQ(CallNames(), (std::vector<std::string>{"DrawImagePartRotated", "DrawImagePartRotated",
                                                             "SetBlend", "DrawCircleShape", "SetBlend"}));
            // The ceiling base is the same 40 by 40 image at source x 0, drawn rotated by pi
            // around the centre. Doubles are recorded as their bit patterns, which is why bit_cast
            // is used.
            EXPECT_EQ(recording::Named("DrawImagePartRotated")[1].args,
                      (std::vector<int64_t>{170, 150, 0, 0, 40, 40, std::bit_cast<int64_t>(1.0),
                                            std::bit_cast<int64_t>(kPi), kCanoxGraphic, 1, 0}));
        } else {
            ASSERT_EQ(CallNames(), (std::vector<std::string>{"DrawImagePartRotated", "DrawImagePart",
                                                             "SetBlend", "DrawCircleShape", "SetBlend"}));
            EXPECT_EQ(recording::Named("DrawImagePart")[0].args,
                      (std::vector<int64_t>{150, 130, 0, 0, 40, 40, kCanoxGraphic, 1, 0}));
        }
        EXPECT_EQ(recording::Named("DrawImagePartRotated")[0].args,
                  (std::vector<int64_t>{170, 150, 40, 0, 40, 40, std::bit_cast<int64_t>(1.0),
                                        std::bit_cast<int64_t>(barrel), kCanoxGraphic, 1, 0}));
        // The flash circle is drawn between a blend set to mode 2 at 192 and a reset to 0, 0.
        EXPECT_EQ(recording::Named("SetBlend")[0].args, (std::vector<int64_t>{2, 192}));
        EXPECT_EQ(recording::Named("SetBlend")[1].args, (std::vector<int64_t>{0, 0}));
        EXPECT_EQ(recording::Named("DrawCircleShape")[0].args,
                  (std::vector<int64_t>{static_cast<int>(turret->muzzleX) - 50,
                                        static_cast<int>(turret->muzzleY) - 30, 6,
                                        (231 << 16) | (99 << 8) | 165, 1}));
        turret->flash = 0;
        ClearCalls();
        turret->Draw();
        // With the flash flag cleared, Draw makes no circle call.
        EXPECT_EQ(recording::Count("DrawCircleShape"), 0);
    }
}

// ---- The crusher stone ----

class CrustoneTest : public EnemyTest {
  protected:
    // The stone at (200, 100), 60 x 50; home is 100.
    CrustoneTask* Stone() {
        // Type 31 in a 60 by 50 record gives a CrustoneTask, according to the dynamic_cast. Its
        // left edge is at 200 and its right edge at 260.
        MapObjectRecord record = Record(31, 200, 100, 60, 50);
        return dynamic_cast<CrustoneTask*>(SpawnMapObject(&map_, &record));
    }
};

TEST_F(CrustoneTest, MapRecordSpawnsAHarmfulStoneLoweredInTheCaves) {
    for (const int kind : {1, 2, 3, 4}) {
        DeleteAllTasks();
        map_.kind = kind;
        CrustoneTask* stone = Stone();
        ASSERT_NE(stone, nullptr);
        // Only map kind 3 shifts the spawn and home down by 10.
        const double y = kind == 3 ? 110.0 : 100.0;
        EXPECT_EQ(stone->y, y) << kind;
        EXPECT_EQ(stone->homeY, y);
        EXPECT_EQ(stone->group, kGroupHarmful);
        EXPECT_EQ(stone->drawLayer, 12);
        EXPECT_EQ(stone->graphic, kCrustoneGraphic);
        EXPECT_EQ(stone->shape, kShapeCircle);
        EXPECT_EQ(stone->boxX, 30);
        EXPECT_EQ(stone->boxW, 20);
        EXPECT_EQ(stone->work2, 1);
    }
}

// The 60-pixel margin comes from 200 - 60 = 140 and 260 + 60 = 320. Camera y -200 moves the top
// row to screen y 300, off screen. Camera y 150 moves the bottom row, at y 150, to screen y 0,
// also off screen.
TEST_F(CrustoneTest, DropsWhenThePlayerPassesBelowWhileItIsOnScreen) {
    struct Case {
        double playerX;
        int cameraY;
        bool drops;
    };
    // Within 60 pixels of either side: 140 < player x and player x + 40 < 320; its rows on screen.
    for (const Case& c : {Case{140.0, 0, false}, Case{140.5, 0, true}, Case{279.5, 0, true},
                          Case{280.0, 0, false}, Case{200.0, -199, true}, Case{200.0, -200, false},
                          Case{200.0, 149, true}, Case{200.0, 150, false}}) {
        DeleteAllTasks();
        playerX = c.playerX;
        cameraY = c.cameraY;
        CrustoneTask* stone = Stone();
        stone->Update();
        EXPECT_EQ(stone->state, c.drops ? CrustoneTask::kFalling : CrustoneTask::kWaiting)
            << c.playerX << " camera y " << c.cameraY;
        // The update that starts the fall does not move the stone yet.
        EXPECT_EQ(stone->y, 100.0);
    }
}

TEST_F(CrustoneTest, FallsFasterUpTo12LandsWithAQuakeRestsAndRisesHome) {
    // Row 15 at 20 pixels a row puts the floor at y 300, so the 50-pixel-tall stone lands with its
    // top at 250.
    Ground(15);  // floor at y 300
    playerX = 210.0;
    CrustoneTask* stone = Stone();
    Frame();
    ASSERT_EQ(stone->state, CrustoneTask::kFalling);
    ClearCalls();
    double lastSpeed = 0.0;
    int frames = 0;
    while (stone->state == CrustoneTask::kFalling && frames < 100) {
        Frame();
        ++frames;
        // Stops before checking speed on the landing frame, whose speed does not follow the +0.6
        // rule.
        if (stone->state != CrustoneTask::kFalling) break;
        EXPECT_NEAR(stone->SpeedY(), std::min(lastSpeed + 0.6, 12.0), 1e-9);
        EXPECT_LE(stone->y + 50, 300.0);
        EXPECT_EQ(stone->stripY, 0);
        lastSpeed = stone->SpeedY();
    }
    EXPECT_EQ(stone->state, CrustoneTask::kRising);
    EXPECT_EQ(stone->y, 250.0);  // resting on the floor
    EXPECT_EQ(EffectsPlayed(), std::vector<int>{kSeImpact});
    const auto quakes = TasksOf<QuakeTask>(kGroupNoCollision);
    ASSERT_EQ(quakes.size(), 1u);
    EXPECT_EQ(quakes[0]->duration, 12);
    EXPECT_EQ(quakes[0]->vertical, 1);
    // It rests until its counter reaches 31, then rises 2 a frame and stops exactly at home.
    for (int f = 1; f < 31; ++f) {
        Frame();
        EXPECT_EQ(stone->y, 250.0);
        // While resting, the strip's source row cycles through 0, 5, ..., 30 as counter mod 7
        // times 5.
        EXPECT_EQ(stone->stripY, f % 7 * 5);
    }
    frames = 0;
    double lowestY = stone->y;
    while (stone->state == CrustoneTask::kRising && frames < 200) {
        Frame();
        ++frames;
        // A smaller y is higher on screen, so the minimum shows whether the rise ever overshot
        // home.
        lowestY = std::min(lowestY, stone->y);
    }
    EXPECT_EQ(stone->state, CrustoneTask::kWaiting);
    EXPECT_EQ(stone->y, 100.0);
    EXPECT_EQ(lowestY, 100.0) << "it never rises past home";
    EXPECT_EQ(frames, 75);  // 148 pixels in 74 steps of 2, then the last 2 onto home
    // Moving the player far away keeps the stone from dropping again, which lets the rest at home
    // be checked.
    playerX = 1000.0;
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(stone->y, 100.0);
    EXPECT_EQ(stone->state, CrustoneTask::kWaiting);
}

TEST_F(CrustoneTest, WithoutFloorBelowItKeepsFallingAt12) {
    playerX = 210.0;
    CrustoneTask* stone = Stone();
    // Speed grows by 0.6 a frame, so the cap of 12 is reached after 20 frames; 40 frames are
    // enough for the speed to be constant.
    for (int f = 0; f < 40; ++f) Frame();
    for (int f = 0; f < 5; ++f) {
        const double before = stone->y;
        Frame();
        EXPECT_EQ(stone->SpeedY(), 12.0);
        EXPECT_EQ(stone->y, before + 12.0);
    }
    EXPECT_EQ(stone->state, CrustoneTask::kFalling);
}

TEST_F(CrustoneTest, AStrikeOnlyFlashesItAndPlaysTheRefusal) {
    playerX = 1000.0;
    CrustoneTask* stone = Stone();
    std::vector<int> flashes;
    // Hit code 3 starts the flash counter at 1, and it becomes 2 on the next frame even without a
    // hit before returning to 0. Hit code 1 leaves it at 0. The three code-3 strikes produce two
    // refusal effects.
    for (const int hit : {3, 3, -1, -1, 1, 3, -1, -1}) {
        stone->hitCode = hit;
        stone->Update();
        flashes.push_back(stone->flashCounter);
    }
    EXPECT_EQ(flashes, (std::vector<int>{1, 2, 0, 0, 0, 1, 2, 0}));
    EXPECT_EQ(EffectsPlayed(), (std::vector<int>{kSeInvalid, kSeInvalid}));
    EXPECT_EQ(stone->health, 1);
    EXPECT_EQ(stone->dead, 0);
    EXPECT_TRUE(TasksOf<Character>(kGroupNoCollision).empty());
}

TEST_F(CrustoneTest, DrawsBodyAndStripFromTheFlashRowsWhileFlashing) {
    playerX = 1000.0;
    cameraX = 20;
    cameraY = 10;
    CrustoneTask* stone = Stone();
    // Four updates leave the counter at 3, which gives strip row 3 * 5 = 15.
    for (int f = 0; f < 4; ++f) stone->Update();  // counter 3 when drawn: strip frame 15
    stone->flip = 1;
    for (const int flash : {0, 2}) {
        stone->flashCounter = flash;
        ClearCalls();
        stone->Draw();
        const auto draws = recording::Named("DrawImagePart");
        ASSERT_EQ(draws.size(), 2u);
        // While flashing, both parts read from 60 pixels lower in the image.
        const int shift = flash ? 60 : 0;
        // The flip flag is passed only to the body. The 5-pixel strip, cut from source x 60, is
        // drawn directly above the body and is never flipped.
        EXPECT_EQ(draws[0].args, (std::vector<int64_t>{180, 90, 0, shift, 60, 50, kCrustoneGraphic, 1, 1}));
        EXPECT_EQ(draws[1].args,
                  (std::vector<int64_t>{180, 85, 60, 15 + shift, 60, 5, kCrustoneGraphic, 1, 0}));
    }
}

// Here boxY follows the player's y minus 80 (the stone's y of 100 less 20), truncated and clamped
// to 20..34. For example, 110.9 gives 30 and 300 gives 34.
TEST_F(CrustoneTest, CircleFollowsThePlayerHeightWithinItsBody) {
    playerX = 1000.0;
    CrustoneTask* stone = Stone();
    for (const auto& [py, boxY] : std::vector<std::pair<double, int>>{
             {0.0, 20}, {100.0, 20}, {110.0, 30}, {110.9, 30}, {114.0, 34}, {300.0, 34}}) {
        playerY = py;
        stone->Update();
        EXPECT_EQ(stone->boxY, boxY) << py;
    }
}

}  // namespace
