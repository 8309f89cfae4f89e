/*
 * Tests of the player's movement on a floor map: starting facing, jump heights and landing, head
 * bumps, friction and turning, the run-speed cap, ducking, slides and their cool-down, after-image
 * jitter, blinking, view clamping, leaving the top and carrier pushes. Each test builds a map with
 * the fixture, makes a player and drives it one frame at a time with Step and an input mask. It
 * then checks the task's fields and the published globals such as playerFlip and playerSpeed.
 * Table-driven tests call ResetGame and unload and clear the map before each case, so state from
 * one case does not reach the next.
 */
#include <cmath>

#include "engine/core/helpers/random.h"
#include "tests/game/player_fixture.h"

namespace {

class PlayerMovementTest : public PlayerTest {
  protected:
    // A player standing on the floor of row 10 (feet at y 200), settled for one frame.
    PlayerTask* StandingPlayer(int x = 100) {
        PlayerTask* player = MakePlayer(x, 160);
        // One update with no keys, so the test's first keyed frame starts from a player that has
        // already been updated once.
        Step(0);
        return player;
    }
    // The player's y after each of the given frames.
    std::vector<double> Heights(const std::vector<uint32_t>& masks) {
        std::vector<double> heights;
        // Reads player_, the fixture's current player, after every Step, so the result has one
        // height per mask, in order.
        for (uint32_t mask : masks) {
            Step(mask);
            heights.push_back(player_->y);
        }
        return heights;
    }
};

TEST_F(PlayerMovementTest, StartsAtTheMapStartFacingTheViewCentre) {
    BuildFloorMap();
    map_.cameraX = 20;
    // Facing flips between 189 and 190 px from cameraX: the left player faces right (flip 0), the
    // right one faces left (flip 1).
    PlayerTask* left = MakePlayer(209, 160);  // 189 px into the view
    EXPECT_EQ(left->flip, 0);
    PlayerTask* right = MakePlayer(210, 160);  // 190 px into the view
    EXPECT_EQ(right->flip, 1);
    EXPECT_EQ(playerFlip, 1);  // the next update starts from the published flip
    EXPECT_EQ(right->x, 210.0);
    EXPECT_EQ(right->group, kGroupPlayer);
    EXPECT_EQ(right->maxSpeed, 7.5);
}

// A landing starts the count of held frames anew: a second held jump rises as high as the first.
TEST_F(PlayerMovementTest, HeldJumpRisesFortyFivePixelsAndATappedOneNine) {
    struct Case {
        bool held;
        int fullSpeedFrames;
        int jumpsBefore;  // held jumps, each landed and released, before the one measured
    };
    // A held jump rises 4.5 px a frame for 10 frames (45 px) and a tapped one for 2 (9 px). The
    // third case repeats the held jump after one earlier jump has landed.
    for (const Case c : {Case{true, 10, 0}, Case{false, 2, 0}, Case{true, 10, 1}}) {
        ResetGame();
        map_.Unload();
        map_.Clear();
        BuildFloorMap();
        PlayerTask* player = StandingPlayer();
        for (int jump = 0; jump < c.jumpsBefore; ++jump) {
            Step(Jump());
            // Jump stays held in the air for up to 60 frames, which is enough to come down.
            for (int frame = 0; frame < 60 && player->airborne; ++frame) Step(Jump());
            ASSERT_EQ(player->y, 160.0) << "the earlier jump never landed";
            // Releasing the button makes the measured jump's first Jump a new press.
            Step(0);
        }
        std::vector<uint32_t> masks(30, c.held ? Jump() : 0);
        // Frame 0 always presses Jump, so a tapped case is a press on frame 0 followed by 29 empty
        // frames.
        masks[0] = Jump();
        const std::vector<double> heights = Heights(masks);
        double previous = 160.0;
        for (int i = 0; i < c.fullSpeedFrames; ++i) {
            // For a held jump the heights run 155.5, 151, … down to 115 on frame 9.
            EXPECT_EQ(heights[i] - previous, -4.5) << "frame " << i;
            previous = heights[i];
        }
        EXPECT_NEAR(160.0 - heights[c.fullSpeedFrames - 1], c.fullSpeedFrames * 4.5, 1e-9);
        // The first slower frame rises 4.1 px, 0.4 px less than the full-speed rise.
        EXPECT_NEAR(heights[c.fullSpeedFrames] - previous, -4.1, 1e-9) << "gravity starts";
        // Played counts since ResetGame, so every jump in a case, earlier ones included, adds one
        // jump sound.
        EXPECT_EQ(Played(kSeJump), c.jumpsBefore + 1);
    }
}

TEST_F(PlayerMovementTest, JumpLandsBackOnTheFloor) {
    BuildFloorMap();
    PlayerTask* player = StandingPlayer();
    Step(Jump());
    EXPECT_EQ(player->airborne, 1);
    // Forty empty frames are enough for the fall back to y 160.
    Steps(0, 40);
    EXPECT_EQ(player->y, 160.0);
    EXPECT_EQ(player->airborne, 0);
    EXPECT_EQ(player->speedY, 0.0);
    EXPECT_EQ(player->groundedLatch, 1);
    EXPECT_EQ(playerAirborne, 0);
}

TEST_F(PlayerMovementTest, HeadBumpStopsTheRiseBelowTheCeiling) {
    std::vector<std::string> rows(15, std::string(40, '.'));
    rows[10] = std::string(40, '#');
    // Row 5 covers y 100 to 119.
    rows[5] = std::string(40, '#');  // bottom at y 120
    BuildMap(rows);
    PlayerTask* player = StandingPlayer();
    Step(Jump());
    double lowest = 0.0;
    bool bumped = false;
    for (int i = 0; i < 12 && !bumped; ++i) {
        Step(Jump());
        // A bump is the frame in which speedY has been zeroed while the player is still airborne.
        bumped = player->speedY == 0.0 && player->airborne;
        lowest = player->y;
    }
    ASSERT_TRUE(bumped);
    EXPECT_EQ(lowest, 114.0);  // box top (y + 6) against the ceiling's bottom
    EXPECT_EQ(player->groundedLatch, 0);
    Steps(0, 40);
    EXPECT_EQ(player->y, 160.0);
    EXPECT_EQ(player->airborne, 0);
}

TEST_F(PlayerMovementTest, FrictionAndTurningUseTheExactConstants) {
    BuildFloorMap();
    PlayerTask* player = StandingPlayer();
    struct Frame {
        uint32_t mask;
        double speed;
    };
    // Speeds are exact doubles compared with EXPECT_EQ, so floating error from the additions is
    // part of the expectation. For example, 0.1 minus a friction step of 0.15000000000000002 gives
    // -0.05000000000000002.
    const Frame frames[] = {
        {kRight, 0.1},
        {0, -0.05000000000000002},  // 0.1 is not below 0.1: one more friction step
        {0, 0.0},
        {kLeft, -0.1},
        {kRight,
         0.20000000000000004},     // turning adds 0.30000000000000004 (0.3 would give 0.19999999999999998)
        {0, 0.05000000000000002},  // friction takes 0.15000000000000002
        {0, 0.0},
    };
    for (const Frame& f : frames) {
        Step(f.mask);
        // The mask is streamed so that a failure names its frame.
        EXPECT_EQ(player->speedX, f.speed) << f.mask;
        EXPECT_EQ(playerSpeed, f.speed);
    }
}

TEST_F(PlayerMovementTest, RunSpeedStopsAtTheMaximumAndFacingFollowsIt) {
    BuildFloorMap(60);
    PlayerTask* player = StandingPlayer(40);
    // A hundred frames of RIGHT are enough to reach maxSpeed, 7.5.
    Steps(kRight, 100);
    EXPECT_EQ(player->speedX, 7.5);
    EXPECT_EQ(player->flip, 0);
    // Forty frames of LEFT carry speedX below -0.1, and facing follows the new sign.
    Steps(kLeft, 40);
    EXPECT_LT(player->speedX, -0.1);
    EXPECT_EQ(player->flip, 1);
}

TEST_F(PlayerMovementTest, DuckingCrawlsAtHalfAPixel) {
    BuildFloorMap();
    PlayerTask* player = StandingPlayer();
    Step(kDown);
    EXPECT_EQ(player->ducking, 1);
    EXPECT_EQ(playerDucking, 1);
    // While ducking, RIGHT moves at a fixed 0.5 instead of accelerating.
    Step(kDown | kRight);
    EXPECT_EQ(player->speedX, 0.5);
    // Letting go of DOWN ends the duck in that same frame.
    Step(0);
    EXPECT_EQ(player->ducking, 0);
}

class SlideTest : public PlayerMovementTest {
  protected:
    // Runs right to 4.5 px per frame, then presses DOWN alone; returns after the slide's first frame.
    PlayerTask* StartSlide() {
        BuildFloorMap(200);
        PlayerTask* player = StandingPlayer(40);
        // Forty-five frames of RIGHT reach 4.5 px a frame.
        Steps(kRight, 45);
        Step(kDown);
        return player;
    }
};

TEST_F(SlideTest, SlideLastsThirtyOneFramesAndKeepsItsSpeed) {
    PlayerTask* player = StartSlide();
    const double speed = player->speedX;
    // Starts from the slide's first frame, where sliding is 1, then adds the flag of each later
    // frame until it clears.
    int slidingFrames = player->sliding;
    while (player->sliding) {
        Step(0);
        slidingFrames += player->sliding;
    }
    EXPECT_EQ(slidingFrames, 31);
    EXPECT_EQ(player->slideTimer, -5);  // -6 and the first cool-down step in the same frame
    EXPECT_EQ(speed, 4.5);
    EXPECT_EQ(Played(kSeSlide), 1);
}

TEST_F(SlideTest, BoxAndDustWhileSliding) {
    PlayerTask* player = StartSlide();
    EXPECT_EQ(player->boxY, 22);
    EXPECT_EQ(player->boxH, 14);
    int dust = 0;
    for (Character* effect : Effects()) {
        // The dust is picked out by its source rectangle (160, 20).
        if (effect->srcX == 160 && effect->srcY == 20) {
            ++dust;
            EXPECT_EQ(effect->x, static_cast<int>(player->x) + 25);  // facing right
            EXPECT_EQ(effect->y, static_cast<int>(player->y) + 35);
        }
    }
    EXPECT_EQ(dust, 1);
}

TEST_F(SlideTest, NewSlideStartsOnTheSixthFrameAfterTheEnd) {
    // Pressing DOWN 1 to 5 frames after the slide ends is refused; 6 and 7 frames after, a new
    // slide starts.
    for (int delay = 1; delay <= 7; ++delay) {
        ResetGame();
        map_.Unload();
        map_.Clear();
        PlayerTask* player = StartSlide();
        while (player->sliding) Step(0);
        // RIGHT alone for delay - 1 frames, so that DOWN is newly pressed on frame `delay`.
        Steps(kRight, delay - 1);
        Step(kRight | kDown);
        EXPECT_EQ(player->sliding, delay >= 6 ? 1 : 0) << "pressed " << delay << " frames after the end";
    }
}

TEST_F(SlideTest, AJumpEndsTheSlideAndStopsItsSound) {
    PlayerTask* player = StartSlide();
    // The count of stops so far, which becomes the baseline the jump must raise.
    const int stops = Stopped(kSeSlide);  // one came with the slide's start
    Step(Jump());
    EXPECT_EQ(player->sliding, 0);
    EXPECT_EQ(player->slideTimer, 0);
    EXPECT_GT(Stopped(kSeSlide), stops);
}

TEST_F(PlayerMovementTest, AfterImageJitterDrawsTwoRandomValuesInOrder) {
    BuildFloorMap(200);
    PlayerTask* player = StandingPlayer(40);
    Steps(kRight, 70);
    ASSERT_GE(player->speedX, 6.5);
    // The generator is seeded, two values are drawn, and then it is reseeded, so the update's
    // first two draws return r1 and r2.
    SeedRandom(99);
    const int r1 = GetRandomRange(4), r2 = GetRandomRange(4);
    SeedRandom(99);
    Step(kRight);
    Character* shadow = nullptr;
    const std::vector<Character*> effects = Effects();
    for (Character* effect : effects) {
        // The shadow is the 40 by 40 effect; if several match, the last one is kept.
        if (effect->w == 40 && effect->h == 40) shadow = effect;
    }
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->x, static_cast<int>(player->x) + r1 - 2);
    EXPECT_EQ(shadow->y, static_cast<int>(player->y) + r2 - 2);
    // The shadow uses the player's frame shifted 260 px along the sheet.
    EXPECT_EQ(shadow->srcX, player->srcX + 260);
}

TEST_F(PlayerMovementTest, DrawingDrawsNoRandomNumber) {
    BuildFloorMap(200);
    PlayerTask* player = StandingPlayer(40);
    Steps(kRight, 70);
    SeedRandom(5);
    const int expected = GetRandomRange(1000);
    SeedRandom(5);
    // Seeded as before; drawing every layer ten times and the player once must leave the
    // generator's next value at `expected`.
    for (int i = 0; i < 10; ++i) DrawAllLayers();
    player->Draw();
    EXPECT_EQ(GetRandomRange(1000), expected);
}

TEST_F(PlayerMovementTest, BlinksTwoFramesInFourWhileInvincible) {
    BuildFloorMap();
    PlayerTask* player = StandingPlayer();
    // Counter 0 and a timer of 7 give the blink pattern checked below.
    player->counter = 0;
    player->InvincibleTimer() = 7;
    std::vector<int> drawn;
    for (int i = 0; i < 10; ++i) {
        Step(0);
        drawn.push_back(Drawn(player) ? 1 : 0);
    }
    // Counter 1 to 10 after each frame; the timer runs out during the seventh frame.
    EXPECT_EQ(drawn, (std::vector<int>{1, 0, 0, 1, 1, 0, 1, 1, 1, 1}));
}

TEST_F(PlayerMovementTest, HeldInsideTheViewUnlessTheRightEdgeIsOpen) {
    BuildFloorMap(60);
    for (const uint8_t open : {0, 1}) {
        ResetGame();
        rightEdgeOpen = open;
        // A frozen camera keeps the view's right edge at 400 while the player runs into it.
        cameraFrozen = 1;
        PlayerTask* player = StandingPlayer(370);
        Steps(kRight, 10);
        if (open) {
            EXPECT_GT(player->x + player->boxX + player->boxW, 400.0);
        } else {
            // x 374, the position at which the box ends at 400 (the open case checks the same
            // sum).
            EXPECT_EQ(player->x, 400 - 12 - 14);
        }
        // Marks this player dead before the next case makes another one.
        player->dead = 1;
    }
    ResetGame();
    cameraFrozen = 1;
    // With the view starting at x 100, a player made at 80 is moved to 86.
    map_.SetCamera(100, 0);
    PlayerTask* player = StandingPlayer(80);
    EXPECT_EQ(player->x, 100 - 14);
}

TEST_F(PlayerMovementTest, LeavingTheTopUnderScriptedInputEndsThePlayer) {
    BuildFloorMap();
    PlayerTask* player = MakePlayer(100, -60);
    // inputEnabled 0 is scripted input, under which leaving the top ends the player.
    inputEnabled = 0;
    Step(0);
    EXPECT_EQ(playerLeftTop, 1);
    EXPECT_EQ(player->dead, 0);
    // The frame after playerLeftTop is raised, the player is dead and the flag is lowered again.
    Step(0);
    EXPECT_EQ(player->dead, 1);
    EXPECT_EQ(playerLeftTop, 0);  // not raised again: the next player lives
    Step(0);
    PlayerTask* next = MakePlayer(100, 160);
    Step(0);
    EXPECT_EQ(next->dead, 0);
}

TEST_F(PlayerMovementTest, PushesOfCarriersAreAddedOnceAndConsumed) {
    BuildFloorMap();
    PlayerTask* player = StandingPlayer();
    // A carrier's push of 3 is added to x once, is reported by MoveX and then clears playerPushX,
    // so the next frame does not move the player again.
    playerPushX = 3.0;
    Step(0);
    EXPECT_EQ(player->x, 103.0);
    EXPECT_EQ(player->MoveX(), 3.0);
    EXPECT_EQ(playerPushX, 0.0);
    Step(0);
    EXPECT_EQ(player->x, 103.0);
}

}  // namespace
