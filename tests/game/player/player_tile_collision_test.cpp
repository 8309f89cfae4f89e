#include <cmath>

#include "tests/game/player_fixture.h"

namespace {

// Floor along row 10 (top y 200), a ceiling along row 4 (bottom y 100), a wall in column 5 (x 100-119)
// and one in column 10 (x 200-219), rows 5 to 9.
const std::vector<std::string> kCorridor = {
    "........................................", "........................................",
    "........................................", "........................................",
    "########################################", ".....#....#.............................",
    ".....#....#.............................", ".....#....#.............................",
    ".....#....#.............................", ".....#....#.............................",
    "########################################", "........................................",
    "........................................", "........................................",
    "........................................",
};

// Where the player clings in the corridor, each reached by real updates.
enum class Cling {
    kRightWall,  // a run right at 6.6 into the wall (from a standstill: the published speed becomes 6.5)
    kLeftWall,   // a run left at -6.5 into the wall (likewise)
    kLeftWallAfterARunAtMinusSeven,  // a frame at -7 before the wall: the published speed stays -7
    kFloor,    // from the right wall's cling, a run down at 6.6 into the floor (x 160, y 160)
    kCeiling,  // from the right wall's cling, a run up at -6.6 into the ceiling (x 160, y 100)
};

class PlayerTileCollisionTest : public PlayerTest {
  protected:
    // The next case of a table: the game and the map as new, then the map built from the rows.
    void StartOver(const std::vector<std::string>& rows) {
        ResetGame();
        map_.Unload();
        map_.Clear();
        BuildMap(rows);
    }
    // A standing player at x whose next frame moves it at exactly `speed` (the maximum speed, held).
    PlayerTask* RunAt(int x, double speed) {
        PlayerTask* player = MakePlayer(x, 160);
        cameraFrozen = 1;
        Step(0);
        player->maxSpeed = std::abs(speed);
        player->speedX = speed;
        Step(speed > 0 ? kRight : kLeft);
        return player;
    }
    // From a cling on the right wall of the corridor: launched up, the player runs until the ceiling
    // carries it onto itself. False when 30 frames do not get it there.
    bool ClimbToTheCeiling(PlayerTask* player) {
        Step(0);
        Step(kUp);
        StepsWhileOn(kSurfaceRightWall, kUp, 30);
        return player->surface == kSurfaceCeiling;
    }
    // The mask held while the player stays on the surface, for at most `frames` frames.
    void StepsWhileOn(int surface, uint32_t mask, int frames) {
        for (int frame = 0; frame < frames && player_->surface == surface; ++frame) Step(mask);
    }
    // The player in the corridor on the first frame of a cling (the cling timer is 1 when it came).
    PlayerTask* ClingTo(Cling where) {
        switch (where) {
            case Cling::kRightWall:
                return RunAt(169, 6.6);
            case Cling::kLeftWall:
                return RunAt(111, -6.5);
            case Cling::kLeftWallAfterARunAtMinusSeven:
                RunAt(118, -7.0);
                Step(kLeft);
                break;
            case Cling::kFloor:
                RunAt(169, 6.6);
                StepsWhileOn(kSurfaceRightWall, kDown, 10);
                break;
            case Cling::kCeiling:
                ClimbToTheCeiling(RunAt(169, 6.6));
                break;
        }
        return player_;
    }
    // The debris pieces of broken blocks among the player's effects.
    std::vector<Character*> Debris() const {
        std::vector<Character*> pieces;
        for (Character* effect : Effects()) {
            if (effect->w == 10 && effect->graphic == commonGraphic) pieces.push_back(effect);
        }
        return pieces;
    }
};

TEST_F(PlayerTileCollisionTest, RunningIntoAWallClingsAboveSixPointFiveRightAndFromMinusSixPointFiveLeft) {
    struct Case {
        int x;
        double speed;
        int surface;
        double endX;
    };
    const Case cases[] = {
        {169, 6.5, kSurfaceFloor, 174.0},      // stopped against the wall's left side
        {169, 6.6, kSurfaceRightWall, 160.0},  // stopped, then moved 14 px out for the wall box
        {111, -6.5, kSurfaceLeftWall, 120.0},  // stopped at the wall's right side, then 14 px in
        {111, -6.4, kSurfaceFloor, 106.0},
    };
    for (const Case& c : cases) {
        StartOver(kCorridor);
        PlayerTask* player = RunAt(c.x, c.speed);
        EXPECT_EQ(player->surface, c.surface) << c.speed;
        EXPECT_EQ(player->x, c.endX) << c.speed;
        EXPECT_EQ(player->clingTimer, c.surface == kSurfaceFloor ? 0 : 1) << c.speed;
        EXPECT_EQ(player->speedX, 0.0);
        EXPECT_EQ(playerSurface, c.surface);
        EXPECT_EQ(Stopped(kSeSlide) != 0, c.surface != kSurfaceFloor) << "a cling ends a slide's sound";
    }
}

// The cling holds the sprite against the wall (x 160 on the right one, 120 on the left) and is heard
// once, on its second frame.
TEST_F(PlayerTileCollisionTest, ClingEndsOnFrameSixtyOneUnderPlayerControlOnly) {
    const struct {
        const char* what;
        Cling at;
        uint8_t control;
        double x;
    } cases[] = {
        {"right wall", Cling::kRightWall, 1, 160.0},
        {"right wall, scripted input", Cling::kRightWall, 0, 160.0},
        {"left wall", Cling::kLeftWall, 1, 120.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOver(kCorridor);
        PlayerTask* player = ClingTo(c.at);
        ASSERT_EQ(player->clingTimer, 1);
        const int surface = player->surface;
        EXPECT_EQ(Played(kSeLand), 0);
        inputEnabled = c.control;
        for (int frame = 2; frame <= 61; ++frame) {
            Step(0);
            ASSERT_EQ(playerClingTimer, frame);
            ASSERT_EQ(player->surface, surface);
            ASSERT_EQ(player->x, c.x) << frame;
            ASSERT_EQ(Played(kSeLand), 1) << frame;
        }
        Step(0);
        if (c.control) {
            EXPECT_EQ(player->clingTimer, 0);
            EXPECT_EQ(player->surface, kSurfaceFloor);
        } else {
            EXPECT_EQ(player->clingTimer, 62);
            EXPECT_EQ(player->surface, surface);
        }
        EXPECT_EQ(Played(kSeLand), 1);
    }
}

// A cling ends when the solid it holds on to goes (as a switched block does): the clinging probe (over the
// box, 4 px beyond its side on the solid) finds nothing, and in that frame the cling timer becomes 0 and
// the surface the floor.
TEST_F(PlayerTileCollisionTest, ClingEndsWhenTheSolidItHoldsOnToGoes) {
    struct Cell {
        int column, row;
    };
    const struct {
        const char* what;
        Cling at;
        Cell gone[2];
    } cases[] = {
        {"floor", Cling::kFloor, {{8, 10}, {9, 10}}},
        {"right wall", Cling::kRightWall, {{10, 8}, {10, 9}}},
        {"ceiling", Cling::kCeiling, {{8, 4}, {9, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOver(kCorridor);
        PlayerTask* player = ClingTo(c.at);
        ASSERT_EQ(player->clingTimer, 1);
        Step(0);
        ASSERT_EQ(player->clingTimer, 2) << "the solid held";
        for (const Cell& cell : c.gone) SetTile(cell.column, cell.row, 0);
        Step(0);
        EXPECT_EQ(player->clingTimer, 0);
        EXPECT_EQ(player->surface, kSurfaceFloor);
    }
}

TEST_F(PlayerTileCollisionTest, JumpDropsFromACling) {
    BuildMap(kCorridor);
    PlayerTask* player = RunAt(169, 6.6);
    Step(0);
    Step(Jump());
    EXPECT_EQ(player->clingTimer, 0);
    EXPECT_EQ(player->surface, kSurfaceFloor);
}

TEST_F(PlayerTileCollisionTest, LaunchesUpTheWallAndClingsToTheCeiling) {
    BuildMap(kCorridor);
    PlayerTask* player = RunAt(169, 6.6);
    Step(0);
    Step(kUp);
    EXPECT_EQ(player->clingTimer, 0);
    EXPECT_EQ(player->surface, kSurfaceRightWall);
    EXPECT_EQ(player->speedY, -6.6);  // the launch speed, already the maximum
    EXPECT_EQ(player->boostLevel, 1);
    EXPECT_EQ(Played(kSeBoost), 1);
    int frames = 0;
    while (player->surface == kSurfaceRightWall && frames++ < 30) Step(kUp);
    EXPECT_EQ(player->surface, kSurfaceCeiling);
    EXPECT_EQ(player->clingTimer, 1);
    EXPECT_EQ(player->y, 100.0);  // stopped with the box top at the ceiling, then 14 px down
    Step(0);
    EXPECT_EQ(player->y, 100.0);
    EXPECT_EQ(player->surface, kSurfaceCeiling);
    Step(kLeft);
    EXPECT_EQ(player->surface, kSurfaceCeiling);
    EXPECT_LT(player->speedX, -6.5);
    EXPECT_EQ(Played(kSeBoost), 2);  // a launch along the ceiling is heard, one along the floor not
    Steps(kLeft, 3);
    EXPECT_EQ(player->surface, kSurfaceCeiling);
    EXPECT_EQ(player->y, 100.0);
}

// Down the right wall (box 14 px below the sprite's top, 12 px high) onto the floor at y 200. Above 6.5
// the run into the floor carries the player onto it: the floor stop sets y (174, the box on the floor)
// and keeps the speed, so the change to the floor lifts the sprite 14 px onto the floor (160) in the
// same frame; the cling then holds it there. At exactly 6.5 the floor only stops the run: the player
// keeps its speed and stays on the wall, pressed against the floor. Up the wall into the ceiling (y 100)
// exactly 6.5 is enough: the ceiling stop puts the box's top at it (y 86), and the change to the ceiling
// moves the sprite 14 px down to hang from it.
TEST_F(PlayerTileCollisionTest, WallRunIntoTheFloorOrTheCeilingTakesItInTheFrameOfTheChange) {
    const struct {
        uint32_t direction;
        double speed;
        int surfaceAtFloor;
        double yAtFloor, speedYAtFloor;
        int surfaceLater;
        double yLater, speedYLater;
    } cases[] = {
        {kDown, 6.6, kSurfaceFloor, 160.0, 6.6, kSurfaceFloor, 160.0, 0.0},
        {kDown, 6.5, kSurfaceRightWall, 174.0, 6.5, kSurfaceRightWall, 174.0, 6.5},
        {kUp, 6.5, kSurfaceCeiling, 100.0, -6.5, kSurfaceCeiling, 100.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        SCOPED_TRACE(c.direction == kUp ? "up" : "down");
        StartOver(kCorridor);
        PlayerTask* player = RunAt(169, 6.6);
        ASSERT_EQ(player->surface, kSurfaceRightWall);
        player->maxSpeed = c.speed;
        // Until the surface changes or the stop holds the sprite.
        double before = 0.0;
        int frames = 0;
        do {
            before = player->y;
            Step(c.direction);
        } while (player->surface == kSurfaceRightWall && player->y != before && ++frames < 30);
        EXPECT_EQ(player->surface, c.surfaceAtFloor);
        EXPECT_EQ(player->y, c.yAtFloor);
        EXPECT_EQ(playerY, c.yAtFloor);
        EXPECT_EQ(player->speedY, c.speedYAtFloor);
        EXPECT_EQ(player->x, 160.0);
        Steps(c.direction, 3);
        EXPECT_EQ(player->surface, c.surfaceLater);
        EXPECT_EQ(player->y, c.yLater);
        EXPECT_EQ(player->speedY, c.speedYLater);
    }
}

// A cling launches along its surface (on a wall DOWN or UP, on the floor or the ceiling LEFT or RIGHT):
// the direction newly pressed (with other keys or not), or the mask just become exactly that direction,
// or the direction held with an empty or breakable tile (0, 65, 130, 195) ahead: on a wall 45 px below or
// 5 px above the sprite's top at its centre, on the floor or the ceiling 5 px left or 45 px right of its
// left side at its middle. RIGHT is tried after LEFT and wins when both fire. The launch runs at the size
// of the published speed (the run's, or 6.5 when that was slower) plus a frame of running, faces along the
// surface, publishes its speed, and is heard except along the floor.
TEST_F(PlayerTileCollisionTest, LaunchesOnAPressOrWhenHeldOverAnOpenOrBreakableTile) {
    const struct {
        const char* what;
        Cling from;  // the right wall at x 160, the left one at x 120
        uint32_t prev, now;
        int column, row, tile;  // the tile ahead (DOWN: row 10, UP: row 7), set before the frame
        double speed;           // along the surface; 0: no launch
        uint8_t flip;
    } cases[] = {
        {"right, DOWN pressed over the floor", Cling::kRightWall, 0, kDown, 9, 10, 1, 6.6, 1},
        {"left, DOWN pressed over the floor", Cling::kLeftWall, 0, kDown, 7, 10, 1, 6.5, 0},
        {"right, UP pressed", Cling::kRightWall, 0, kUp, 9, 7, 1, -6.6, 0},
        {"left, UP pressed", Cling::kLeftWall, 0, kUp, 7, 7, 1, -6.5, 1},
        {"right, DOWN held over the floor", Cling::kRightWall, kDown, kDown, 9, 10, 1, 0.0, 0},
        {"right, DOWN held over an open tile", Cling::kRightWall, kDown, kDown, 9, 10, 0, 6.6, 1},
        {"right, DOWN held over a breakable tile", Cling::kRightWall, kDown, kDown, 9, 10, 65, 6.6, 1},
        {"right, DOWN held over tile 130", Cling::kRightWall, kDown, kDown, 9, 10, 130, 6.6, 1},
        {"right, DOWN held over tile 64", Cling::kRightWall, kDown, kDown, 9, 10, 64, 0.0, 0},
        {"right, DOWN left alone", Cling::kRightWall, kDown | kRight, kDown, 9, 10, 1, 6.6, 1},
        // A press together with another key: only the new press launches, over the floor.
        {"right, DOWN pressed with LEFT", Cling::kRightWall, 0, kDown | kLeft, 9, 10, 1, 6.6, 1},
        {"right, DOWN pressed while LEFT held", Cling::kRightWall, kLeft, kDown | kLeft, 9, 10, 1, 6.6, 1},
        {"right, LEFT pressed while DOWN held", Cling::kRightWall, kDown, kDown | kLeft, 9, 10, 1, 0.0, 0},
        {"right, UP held over an open tile", Cling::kRightWall, kUp, kUp, 9, 7, 0, -6.6, 0},
        {"right, UP held under a solid tile", Cling::kRightWall, kUp, kUp, 9, 7, 1, 0.0, 0},
        // Down, at the size of the run's -7 (7.1 held to the maximum, 7).
        {"left, DOWN pressed after a run at -7", Cling::kLeftWallAfterARunAtMinusSeven, 0, kDown, 7, 10, 1,
         7.0, 0},
        // On the floor (x 160, y 160) the tile ahead on the left is open and the one on the right the wall.
        {"floor, LEFT held over an open tile", Cling::kFloor, kLeft, kLeft, 7, 9, 0, -6.6, 1},
        {"floor, RIGHT pressed while LEFT held over an open tile", Cling::kFloor, kLeft, kLeft | kRight, 7, 9,
         0, 6.6, 0},
        // On the ceiling (x 160, y 100) the tile ahead on the right is the wall; facing right there is
        // flip 1.
        {"ceiling, RIGHT pressed", Cling::kCeiling, 0, kRight, 10, 6, 1, 6.6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOver(kCorridor);
        PlayerTask* player = ClingTo(c.from);
        ASSERT_EQ(player->clingTimer, 1);
        const int surface = player->surface;
        const double publishedBefore = playerSpeed;
        const int boostsBefore = Played(kSeBoost);
        SetTile(c.column, c.row, c.tile);
        inputNow = c.prev;
        Step(c.now);
        const bool launched = c.speed != 0.0;
        const bool alongX = surface == kSurfaceFloor || surface == kSurfaceCeiling;
        EXPECT_EQ(player->surface, surface);
        EXPECT_EQ(player->clingTimer, launched ? 0 : 2);
        EXPECT_EQ(alongX ? player->speedX : player->speedY, c.speed);
        EXPECT_EQ(playerSpeed, launched ? c.speed : publishedBefore);
        EXPECT_EQ(player->boostLevel, launched ? 1 : 0);
        EXPECT_EQ(Played(kSeBoost) - boostsBefore, launched && surface != kSurfaceFloor ? 1 : 0);
        if (launched) {
            EXPECT_EQ(player->flip, c.flip);
        }
    }
}

// Running left on the ceiling, JUMP pushes the player away from it (speed y +4.5, the jump sound) and it
// drops to the floor mode, friction taking a step off its speed; UP slides. Running up a wall, the key
// toward the wall slides. A slide keeps the speed and raises dust beside the sprite (from its truncated
// position): on the ceiling facing left (5, -5) or right (25, -5), running up the right wall (35, 5) or
// the left one (-5, 5).
TEST_F(PlayerTileCollisionTest, OnTheCeilingJumpPushesOffAndUpSlidesOnAWallTheKeyTowardItSlides) {
    const struct {
        const char* what;
        Cling from;
        uint32_t launch, mask;
        int surface;
        double speedX, speedY;
        int heard;
        bool slides;
        int dustX, dustY;
    } cases[] = {
        {"ceiling, JUMP", Cling::kCeiling, kLeft, Jump(), kSurfaceFloor, -6.6 + 0.15000000000000002, 4.5,
         kSeJump, false, 0, 0},
        {"ceiling, UP", Cling::kCeiling, kLeft, kUp, kSurfaceCeiling, -6.6, 0.0, kSeSlide, true, 5, -5},
        {"ceiling facing right, UP", Cling::kCeiling, kRight, kUp, kSurfaceCeiling, 6.6, 0.0, kSeSlide, true,
         25, -5},
        {"right wall, RIGHT", Cling::kRightWall, kUp, kRight, kSurfaceRightWall, 0.0, -6.6, kSeSlide, true,
         35, 5},
        {"left wall, LEFT", Cling::kLeftWall, kUp, kLeft, kSurfaceLeftWall, 0.0, -6.5, kSeSlide, true, -5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOver(kCorridor);
        PlayerTask* player = ClingTo(c.from);
        Step(0);
        Step(c.launch);
        ASSERT_EQ(player->clingTimer, 0) << "no launch";
        Step(c.mask);
        EXPECT_EQ(player->surface, c.surface);
        EXPECT_EQ(player->speedX, c.speedX);
        EXPECT_EQ(player->speedY, c.speedY);
        EXPECT_EQ(Played(c.heard), 1);
        EXPECT_EQ(player->sliding, c.slides ? 1 : 0);
        const std::vector<SlideSmorkTask*> dust = Dust();
        ASSERT_EQ(dust.size(), c.slides ? 1u : 0u);
        if (c.slides) {
            EXPECT_EQ(dust[0]->x, static_cast<int>(player->x) + c.dustX);
            EXPECT_EQ(dust[0]->y, static_cast<int>(player->y) + c.dustY);
        }
    }
}

// Off a wall the player drops to the floor mode. Running up past the wall's top it is airborne, and the
// next frame takes a friction step off its speed and drops it, facing the other way. Running off the top
// of the map (the sprite above y -40) or below the view (below the camera's y + 300) it drops in that
// frame, at its speed and facing; the map's edge rows go on beyond it, so the wall does too.
TEST_F(PlayerTileCollisionTest, RunningOffAWallOrOffTheScreenDropsToTheFloorMode) {
    std::vector<std::string> openTop = kCorridor;
    openTop[4] = std::string(openTop[4].size(), '.');
    // The right wall from the top row to the bottom one, with breakable blocks beside it in the ceiling
    // and the floor, which the run breaks through.
    std::vector<std::string> tall = kCorridor;
    for (std::string& row : tall) row[10] = '#';
    tall[4].replace(8, 2, "BB");
    tall[10].replace(8, 2, "BB");
    const struct {
        const char* what;
        const std::vector<std::string>& rows;
        uint32_t direction;
        double y, speedY;  // from the cling at y 160, 6.6 a frame (the launch's 6.5 and 0.1 of running)
        uint8_t flip;
    } cases[] = {
        // Airborne at y 74.2 after 13 frames (the feet probe above the wall), then a frame at -6.45.
        {"up past the wall's top", openTop, kUp, 160.0 - 13 * 6.6 + (-6.6 + 0.15000000000000002),
         -6.6 + 0.15000000000000002, 1},
        {"up off the top of the map", tall, kUp, 160.0 - 31 * 6.6, -6.6, 0},
        {"down below the view", tall, kDown, 160.0 + 22 * 6.6, 6.6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOver(c.rows);
        PlayerTask* player = ClingTo(Cling::kRightWall);
        Step(0);
        StepsWhileOn(kSurfaceRightWall, c.direction, 60);
        EXPECT_EQ(player->surface, kSurfaceFloor);
        EXPECT_NEAR(player->y, c.y, 1e-9);
        EXPECT_EQ(player->speedY, c.speedY);
        EXPECT_EQ(player->flip, c.flip);
    }
}

// Airborne on a wall, the probe on the head side pushes the player back out of a solid once (while the
// grounded latch is set, which it clears). Only the collision step is run: in a whole update the
// movement drops an airborne player off the wall before it.
TEST_F(PlayerTileCollisionTest, AirborneOnAWallTheHeadSidePushesBackOnce) {
    const struct {
        const char* what;
        int surface;
        double x;  // the box (wall pose) reaches 5 px into a wall on the head side
        uint8_t airborne, latch;
        double endX;
    } cases[] = {
        {"right wall", kSurfaceRightWall, 109.0, 1, 1, 114.0},
        {"left wall", kSurfaceLeftWall, 171.0, 1, 1, 166.0},
        {"right wall, latch clear", kSurfaceRightWall, 109.0, 1, 0, 109.0},
        {"left wall, latch clear", kSurfaceLeftWall, 171.0, 1, 0, 171.0},
        {"right wall, on the wall", kSurfaceRightWall, 109.0, 0, 1, 109.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOver(kCorridor);
        PlayerTask* player = MakePlayer(static_cast<int>(c.x), 160);
        player->surface = c.surface;
        player->airborne = c.airborne;
        player->groundedLatch = c.latch;
        player->SetPose();
        player->CollideWithTiles();
        EXPECT_EQ(player->x, c.endX);
        EXPECT_EQ(player->groundedLatch, c.endX != c.x ? 0 : c.latch);
        EXPECT_EQ(player->airborne, 1);  // the feet probe finds no wall there
    }
}

// Airborne on the ceiling, the floor probe under the box stops a downward move and, while the grounded
// latch is set (which it clears), puts the box on the floor. Only the collision step is run, as above.
TEST_F(PlayerTileCollisionTest, AirborneOnTheCeilingTheFloorStopsAFall) {
    const struct {
        const char* what;
        uint8_t airborne, latch;
        double moveY;
        double endY, endSpeedY;
        uint8_t endLatch;
    } cases[] = {
        {"falling", 1, 1, 3.0, 166.0, 0.0, 0},
        {"falling, latch clear", 1, 0, 3.0, 170.0, 0.0, 0},
        {"rising", 1, 1, -3.0, 166.0, -3.0, 0},
        {"on the ceiling", 0, 1, 3.0, 170.0, 3.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOver(kCorridor);
        PlayerTask* player = MakePlayer(60, 170);  // the box (4 px down, 30 high) 4 px into the floor
        player->surface = kSurfaceCeiling;
        player->airborne = c.airborne;
        player->groundedLatch = c.latch;
        player->MoveY() = player->speedY = c.moveY;
        player->SetPose();
        ASSERT_EQ(player->boxY + player->boxH, 34);
        player->CollideWithTiles();
        EXPECT_EQ(player->y, c.endY);
        EXPECT_EQ(player->speedY, c.endSpeedY);
        EXPECT_EQ(player->MoveY(), c.endSpeedY);
        EXPECT_EQ(player->groundedLatch, c.endLatch);
    }
}

TEST_F(PlayerTileCollisionTest, TooSlowOnTheCeilingFallsOffFacingTheOtherWay) {
    BuildMap(kCorridor);
    PlayerTask* player = RunAt(169, 6.6);
    ASSERT_TRUE(ClimbToTheCeiling(player)) << "the run up the wall never reached the ceiling";
    Step(0);
    Step(kLeft);
    ASSERT_EQ(player->surface, kSurfaceCeiling);
    const uint8_t flip = player->flip;
    int frames = 0;
    while (player->surface == kSurfaceCeiling && frames++ < 20) Step(0);
    EXPECT_LT(std::fabs(player->speedX), 6.5);
    EXPECT_GE(std::fabs(player->speedX), 6.5 - 0.15000000000000002);
    EXPECT_EQ(player->surface, kSurfaceFloor);
    EXPECT_NE(player->flip, flip);
    Steps(0, 30);
    EXPECT_EQ(player->y, 160.0);  // fell to the floor
    EXPECT_EQ(player->airborne, 0);
}

TEST_F(PlayerTileCollisionTest, BreakingABlockMakesFourPiecesAndOneSoundAndLetsThePlayerThrough) {
    struct Case {
        std::vector<int> rows;
        int pieces;
    };
    for (const Case& c : {Case{{9}, 4}, Case{{8, 9}, 8}}) {
        ResetGame();
        map_.Unload();
        map_.Clear();
        BuildFloorMap();
        for (int row : c.rows) SetTile(10, row, kBreakableTile);
        PlayerTask* player = RunAt(169, 6.6);
        for (int row : c.rows) EXPECT_EQ(Tile(10, row), 0);
        EXPECT_EQ(Played(kSeBreak), 1);
        EXPECT_EQ(player->x, 169.0 + 6.6);
        EXPECT_EQ(player->speedX, 6.6);
        EXPECT_EQ(player->surface, kSurfaceFloor);
        const std::vector<Character*> pieces = Debris();
        ASSERT_EQ(static_cast<int>(pieces.size()), c.pieces);
        struct Piece {
            int srcX, srcY;
            double speedX, speedY;
        };
        const Piece expected[4] = {
            {0, 20, -2.0, -3.0}, {10, 20, 2.0, -3.0}, {0, 30, -2.0, -2.0}, {10, 30, 2.0, -2.0}};
        for (int i = 0; i < c.pieces; ++i) {
            const Piece& e = expected[i % 4];
            // Made at the block's corner, the pieces have fallen for one frame already.
            const double speedY = e.speedY + 0.3;
            EXPECT_EQ(pieces[i]->x, 200.0 + e.speedX);
            EXPECT_EQ(pieces[i]->y, (i < 4 ? 180.0 : 160.0) + speedY);  // the lowest point breaks first
            EXPECT_EQ(pieces[i]->srcX, e.srcX);
            EXPECT_EQ(pieces[i]->srcY, e.srcY);
            EXPECT_EQ(pieces[i]->real1, e.speedX);
            EXPECT_EQ(pieces[i]->real2, speedY);
            EXPECT_EQ(pieces[i]->drawLayer, 8);
        }
    }
}

// Running along a wall into breakable blocks of the ceiling or the floor breaks every one among the five
// points across the box (x 166 to 194: columns 8 and 9) with one "break" and four pieces a block, and lets
// the player through: that frame's move stands, and it stays on the wall at its speed.
TEST_F(PlayerTileCollisionTest, WallRunIntoBreakableBlocksBreaksThemWithOneSoundAndGoesThrough) {
    const struct {
        const char* what;
        uint32_t direction;
        int row;
        double speedY;
    } cases[] = {
        {"up into the ceiling", kUp, 4, -6.6},
        {"down into the floor", kDown, 10, 6.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOver(kCorridor);
        SetTile(8, c.row, kBreakableTile);
        SetTile(9, c.row, kBreakableTile);
        PlayerTask* player = RunAt(169, 6.6);
        ASSERT_EQ(player->surface, kSurfaceRightWall);
        Step(0);
        double yBefore = player->y;
        for (int frame = 0; frame < 30 && Tile(9, c.row) == kBreakableTile; ++frame) {
            yBefore = player->y;
            Step(c.direction);
        }
        EXPECT_EQ(Tile(8, c.row), 0);
        EXPECT_EQ(Tile(9, c.row), 0);
        EXPECT_EQ(Played(kSeBreak), 1);
        EXPECT_EQ(Debris().size(), 8u);
        EXPECT_EQ(player->surface, kSurfaceRightWall);
        EXPECT_EQ(player->clingTimer, 0);
        EXPECT_EQ(player->speedY, c.speedY);
        EXPECT_EQ(player->y, yBefore + c.speedY);
    }
}

// On the ceiling a run into breakable blocks of a wall breaks them (four pieces a block) without a sound,
// and the wall's side stops the player where the blocks stood: the box's left edge at x 120.
TEST_F(PlayerTileCollisionTest, CeilingRunIntoBreakableBlocksBreaksThemSilentlyAndStops) {
    BuildMap(kCorridor);
    SetTile(5, 5, kBreakableTile);
    SetTile(5, 6, kBreakableTile);
    PlayerTask* player = RunAt(169, 6.6);
    ASSERT_TRUE(ClimbToTheCeiling(player)) << "the run up the wall never reached the ceiling";
    Step(0);
    for (int frame = 0; frame < 30 && Tile(5, 6) == kBreakableTile; ++frame) Step(kLeft);
    EXPECT_EQ(Tile(5, 5), 0);
    EXPECT_EQ(Tile(5, 6), 0);
    EXPECT_EQ(Debris().size(), 8u);
    EXPECT_EQ(Played(kSeBreak), 0);
    EXPECT_EQ(player->surface, kSurfaceCeiling);
    EXPECT_EQ(player->x, 120.0 - player->boxX);
    EXPECT_EQ(player->speedX, 0.0);
}

// Leaving the right wall for the floor (too slow: friction takes speed y 3 to 2.85): a sprite moving down
// is lifted 14 px for the floor's box, one moving up is not, and either way a box top (6 px below the
// sprite's top) inside the ceiling row (y 80 to 99) is put just under it.
TEST_F(PlayerTileCollisionTest, ChangeToTheFloorLiftsAFallingSpriteAndKeepsItsBoxUnderTheCeiling) {
    const struct {
        const char* what;
        bool ceiling;
        double speedY;
        double endY;
    } cases[] = {
        {"falling under the ceiling", true, 3.0, 94.0},  // box top at 80.85 + 6 is in the ceiling
        {"falling, open above", false, 3.0, 92.0 + 2.85 - 14.0},
        {"rising under the ceiling", true, -3.0, 94.0},  // box top at 89.15 + 6 is in the ceiling
        {"rising, open above", false, -3.0, 92.0 - 2.85},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = kCorridor;
        if (!c.ceiling) rows[4] = std::string(rows[4].size(), '.');
        StartOver(rows);
        PlayerTask* player = MakePlayer(160, 92);
        cameraFrozen = 1;
        player->surface = player->previousSurface = kSurfaceRightWall;
        player->speedY = c.speedY;
        player->SetPose();
        Step(0);
        EXPECT_EQ(player->surface, kSurfaceFloor);
        EXPECT_DOUBLE_EQ(player->y, c.endY);
    }
}

TEST_F(PlayerTileCollisionTest, BreakableBlockAtExactlySixPointFiveIsOnlyAStop) {
    BuildFloorMap();
    SetTile(10, 9, kBreakableTile);
    PlayerTask* player = RunAt(169, 6.5);
    EXPECT_EQ(Tile(10, 9), kBreakableTile);
    EXPECT_EQ(player->x, 174.0);
    EXPECT_EQ(Played(kSeBreak), 0);
}

// Airborne the run counter stays 0, running or not; it counts again from the frame of the landing.
TEST_F(PlayerTileCollisionTest, FallingPlayerLandsOnTheFloor) {
    for (const uint32_t mask : {0u, kRight}) {
        SCOPED_TRACE(mask);
        StartOver(FloorRows());
        PlayerTask* player = MakePlayer(100, 60);
        Step(mask);
        EXPECT_EQ(player->airborne, 1);
        for (int frame = 0; frame < 60 && player->airborne; ++frame) {
            ASSERT_EQ(player->runCounter, 0) << frame;
            Step(mask);
        }
        EXPECT_EQ(player->y, 160.0);
        EXPECT_EQ(player->speedY, 0.0);
        EXPECT_EQ(player->MoveY(), 0.0);
        EXPECT_EQ(player->runCounter, mask != 0 ? 1 : 0);
    }
}

TEST_F(PlayerTileCollisionTest, JumpIntoAWallIsNotAHeadBump) {
    // A wall in column 10 from the top down to the floor. Jumping while running into it, the head probe
    // reaches the wall itself while the tile above the head's centre is open: no head bump, no landing.
    std::vector<std::string> rows(15, std::string(40, '.'));
    rows[10] = std::string(40, '#');
    for (int r = 0; r < 10; ++r) rows[r][10] = '#';
    BuildMap(rows);
    PlayerTask* player = MakePlayer(174, 160);  // box right edge against the wall at x 200
    cameraFrozen = 1;
    Step(0);
    player->speedX = 4.0;
    Step(kRight | Jump());
    EXPECT_EQ(player->speedY, -4.5);
    EXPECT_EQ(player->y, 155.5);
    EXPECT_EQ(player->airborne, 1);
    EXPECT_EQ(player->x, 174.0);  // the side stop
    EXPECT_EQ(player->speedX, 0.0);
}

}  // namespace
