/*
 * Tests the collision rules of the game frame. Small builders pack each shape into a Character: x
 * and y set where it sits, and boxW and boxH hold its size, radius or end offset. The table cases
 * call ShapesOverlap on pairs, mostly in both orders, and show that boxes and circles that only
 * touch stay apart while a segment that touches counts. The pass tests register characters in
 * groups through Add, run RunCollisionPass and read each hitCode, where -1 means untouched. The
 * last tests check the camera-shifted debug outline and the aiming helpers.
 */
#include <cmath>

#include "game/frame/collision.h"
#include "tests/game/game_fixture.h"

namespace {

// x and y are the top-left corner and w and h the size, so Box(0, 0, 10, 10) spans 0 to 10 on both
// axes.
Character Box(double x, double y, int w, int h) {
    Character c(0, x, y);
    c.shape = kShapeBox;
    c.boxW = w;
    c.boxH = h;
    return c;
}

// The centre sits in x and y, and boxW holds the radius.
Character Circle(double cx, double cy, int r) {
    Character c(0, cx, cy);
    c.shape = kShapeCircle;
    c.boxW = r;
    return c;
}

// The segment runs from (x, y) to (x + dx, y + dy), so Segment(0, 10, 20, 0) is the horizontal
// line from (0, 10) to (20, 10).
Character Segment(double x, double y, int dx, int dy) {
    Character c(0, x, y);
    c.shape = kShapeSegment;
    c.boxW = dx;
    c.boxH = dy;
    return c;
}

// Worked edges: circles of radius 5 whose centres are 10 apart only touch, so they miss.
// Circle(13, 13, 5) lies about 4.24 from the corner (10, 10) and hits, while (14, 14) lies about
// 5.66 away and misses. Circle(5, 5, 5) is exactly 5 from the line y 10 and hits. Circle(-4, 10,
// 5) is 4 from the end (0, 10) and hits, but (26, 10) is 6 from (20, 10) and misses.
TEST(CollisionShapesTest, PairRulesOverTheShapeMatrix) {
    const struct {
        const char* what;
        Character a, b;
        bool overlap;
    } cases[] = {
        {"boxes overlapping", Box(0, 0, 10, 10), Box(5, 5, 10, 10), true},
        {"boxes sharing an edge", Box(0, 0, 10, 10), Box(10, 0, 10, 10), false},
        {"boxes sharing a bottom edge", Box(0, 0, 10, 10), Box(0, 10, 10, 10), false},
        {"box offset by boxX",
         [] {
             auto c = Box(0, 0, 10, 10);
             c.boxX = 20;
             return c;
         }(),
         Box(15, 0, 4, 4), false},
        {"circles overlapping", Circle(0, 0, 5), Circle(9, 0, 5), true},
        {"circles touching", Circle(0, 0, 5), Circle(10, 0, 5), false},
        {"box and circle beside the edge", Box(0, 0, 10, 10), Circle(14, 5, 5), true},
        {"box and circle touching the edge", Box(0, 0, 10, 10), Circle(15, 5, 5), false},
        {"box and circle near a corner", Box(0, 0, 10, 10), Circle(13, 13, 5), true},
        {"box and circle just off a corner", Box(0, 0, 10, 10), Circle(14, 14, 5), false},
        {"circle and box (swapped)", Circle(14, 5, 5), Box(0, 0, 10, 10), true},
        {"circle touching a segment at its radius", Circle(5, 5, 5), Segment(0, 10, 20, 0), true},
        {"circle short of a segment", Circle(5, 4, 5), Segment(0, 10, 20, 0), false},
        {"circle beyond the segment's end", Circle(-4, 10, 5), Segment(0, 10, 20, 0), true},
        {"circle beyond the segment's far end", Circle(26, 10, 5), Segment(0, 10, 20, 0), false},
        {"segment and circle (swapped)", Segment(0, 10, 20, 0), Circle(5, 5, 5), true},
        {"crossing segments", Segment(0, 0, 10, 10), Segment(0, 10, 10, -10), true},
        {"parallel segments", Segment(0, 0, 10, 10), Segment(0, 1, 10, 10), false},
        {"vertical against sloped", Segment(5, -5, 0, 20), Segment(0, 0, 10, 10), true},
        {"two verticals", Segment(5, 0, 0, 10), Segment(5, 0, 0, 10), false},
        {"segments meeting at an end", Segment(0, 0, 10, 0), Segment(10, -5, 0, 10), true},
        {"segments apart", Segment(0, 0, 10, 10), Segment(20, 0, 10, 10), false},
        {"box and segment starting inside", Box(0, 0, 10, 10), Segment(5, 5, 100, 0), true},
        {"box and segment crossing through", Box(0, 0, 10, 10), Segment(-5, 5, 30, 1), true},
        {"box and segment passing by", Box(0, 0, 10, 10), Segment(-5, 20, 30, 1), false},
        {"segment and box (swapped)", Segment(-5, 5, 30, 1), Box(0, 0, 10, 10), true},
        {"box with an unknown shape",
         [] {
             // An unknown shape code on either side gives no overlap, even for two boxes that
             // coincide.
             auto c = Box(0, 0, 10, 10);
             c.shape = 0;
             return c;
         }(),
         Box(0, 0, 10, 10), false},
        {"unknown shape as second", Box(0, 0, 10, 10),
         [] {
             auto c = Box(0, 0, 10, 10);
             c.shape = 3;
             return c;
         }(),
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(ShapesOverlap(c.a, c.b), c.overlap) << c.what;
}

// Off a box's corner a circle counts only when the corner lies strictly within its radius: a 3-4-5
// triangle puts the corner at exactly the radius.
TEST(CollisionShapesTest, BoxCircleCornersCountOnlyStrictlyInsideTheRadius) {
    const Character box = Box(0, 0, 10, 10);
    const struct {
        const char* corner;
        double x, y;  // the corner, and the directions away from the box
        int dx, dy;
    } corners[] = {
        {"top-left", 0, 0, -1, -1},
        {"bottom-right", 10, 10, 1, 1},
        {"top-right", 10, 0, 1, -1},
        {"bottom-left", 0, 10, -1, 1},
    };
    for (const auto& c : corners) {
        EXPECT_FALSE(ShapesOverlap(box, Circle(c.x + 3 * c.dx, c.y + 4 * c.dy, 5))) << c.corner;
        // Moving to (3, 3.9) gives a distance of about 4.92, just inside the radius of 5.
        EXPECT_TRUE(ShapesOverlap(box, Circle(c.x + 3 * c.dx, c.y + 3.9 * c.dy, 5))) << c.corner;
    }
}

// p starts at -1, -1 so a stored result shows. The arguments are the two segments' end points: the
// diagonals of a 10 by 10 square cross at (5, 5), and x 3 meets y 1 at (3, 1).
TEST(CollisionShapesTest, SegmentsIntersectStoresTheCrossingPoint) {
    CrossPoint p = {-1, -1};
    ASSERT_TRUE(SegmentsIntersect(&p, 0, 0, 10, 10, 0, 10, 10, 0));
    EXPECT_DOUBLE_EQ(p.x, 5.0);
    EXPECT_DOUBLE_EQ(p.y, 5.0);
    ASSERT_TRUE(SegmentsIntersect(&p, 3, 0, 3, 10, 0, 1, 10, 1));
    EXPECT_DOUBLE_EQ(p.x, 3.0);
    EXPECT_DOUBLE_EQ(p.y, 1.0);
}

TEST(CollisionShapesTest, BoxSegmentTruncatesTheBoxToIntegers) {
    // The box at x 9.9 counts from 9, so its left edge at 9 meets a segment that ends at x 9.5.
    Character box = Box(9.9, 0, 10, 10);
    EXPECT_TRUE(ShapesOverlap(box, Segment(0.5, 5, 9, 0)));
    // This segment runs from -0.5 to 8.5 and stops short of the truncated edge at 9.
    EXPECT_FALSE(ShapesOverlap(box, Segment(-0.5, 5, 9, 0)));
    // A segment from the box's far corner (10, 10) outward touches the box only at that point and
    // still counts.
    EXPECT_TRUE(RectSegmentOverlap(0, 0, 10, 10, 10, 10, 50, 50));
}

using CollisionPassTest = GameTest;

// Copies the shape onto the heap and registers it in the group. If the registration fails the copy
// is deleted and nullptr returned.
Character* Add(int group, Character shape) {
    Character* task = new Character(shape);
    if (!task->RegisterInGroup(group)) {
        delete task;
        return nullptr;
    }
    return task;
}

// Only the magnitude of playerSpeed matters. Up to 6.5, and at 0, the player takes code 2 and the
// enemy stays -1; from 6.6 the enemy takes code 1 and the player stays -1.
TEST_F(CollisionPassTest, PlayerSpeedDecidesWhoIsHit) {
    const struct {
        double speed;
        int playerCode, enemyCode;
    } cases[] = {{6.5, 2, -1}, {-6.5, 2, -1}, {6.6, -1, 1}, {-6.6, -1, 1}, {0.0, 2, -1}};
    for (const auto& c : cases) {
        DeleteAllTasks();
        Character* player = Add(kGroupPlayer, Box(0, 0, 20, 20));
        Character* enemy = Add(kGroupEnemy, Box(10, 10, 20, 20));
        playerSpeed = c.speed;
        RunCollisionPass();
        EXPECT_EQ(player->hitCode, c.playerCode) << c.speed;
        EXPECT_EQ(enemy->hitCode, c.enemyCode) << c.speed;
    }
}

// Touching the player codes the touch object and the switch block but leaves the player at -1. The
// no-collision and scene-control groups are never coded, even when they coincide with the player.
TEST_F(CollisionPassTest, CodesByGroup) {
    Character* player = Add(kGroupPlayer, Box(0, 0, 20, 20));
    Character* touch = Add(kGroupTouchObject, Circle(25, 10, 8));
    Character* block = Add(kGroupSwitchBlock, Box(-5, -5, 6, 6));
    Character* effect = Add(kGroupNoCollision, Box(0, 0, 20, 20));
    Character* control = Add(kGroupSceneControl, Box(0, 0, 20, 20));
    Character* far = Add(kGroupTouchObject, Box(500, 500, 20, 20));
    RunCollisionPass();
    EXPECT_EQ(player->hitCode, -1);
    EXPECT_EQ(touch->hitCode, kHitTouchedByPlayer);
    EXPECT_EQ(block->hitCode, kHitTouchedByPlayer);
    EXPECT_EQ(effect->hitCode, -1);
    EXPECT_EQ(control->hitCode, -1);
    EXPECT_EQ(far->hitCode, -1);

    // On the next pass a harmful segment across the player codes the player, while the bullet
    // itself stays -1.
    Character* bullet = Add(kGroupHarmful, Segment(-10, 10, 40, 0));
    RunCollisionPass();
    EXPECT_EQ(player->hitCode, kHitPlayerByHarmful);
    EXPECT_EQ(bullet->hitCode, -1);
}

// The attack's w of 400 or more skips switch blocks only; enemies and harmful objects are still
// hit at both widths.
TEST_F(CollisionPassTest, WideAttackBoxesSkipSwitchBlocks) {
    for (int width : {399, 400}) {
        DeleteAllTasks();
        Character* attack = Add(kGroupPlayerAttack, Box(0, 0, width, 10));
        attack->w = width;
        Character* enemy = Add(kGroupEnemy, Box(100, 0, 10, 10));
        Character* harmful = Add(kGroupHarmful, Circle(200, 5, 3));
        Character* block = Add(kGroupSwitchBlock, Box(300, 0, 10, 10));
        RunCollisionPass();
        EXPECT_EQ(enemy->hitCode, kHitByPlayerAttack) << width;
        EXPECT_EQ(harmful->hitCode, kHitByPlayerAttack) << width;
        EXPECT_EQ(block->hitCode, width < 400 ? kHitByPlayerAttack : -1) << width;
    }
}

// Both the enemy and the harmful box cover the player at speed 0, and the code left is the harmful
// one.
TEST_F(CollisionPassTest, LaterOverlapOverwritesEarlierCode) {
    Character* player = Add(kGroupPlayer, Box(0, 0, 20, 20));
    Add(kGroupEnemy, Box(0, 0, 20, 20));
    Add(kGroupHarmful, Box(0, 0, 20, 20));
    playerSpeed = 0.0;
    RunCollisionPass();
    EXPECT_EQ(player->hitCode, kHitPlayerByHarmful);
}

// The outline is placed relative to the camera at (10, 20). The box at (30.7, 40.2) becomes (20,
// 20) to (28, 26). The circle becomes centre (40, 40) with radius 7. The segment becomes (5, 5) to
// (10, 0).
TEST_F(CollisionPassTest, DebugOutlineFollowsTheShape) {
    cameraX = 10;
    cameraY = 20;
    Character box = Box(30.7, 40.2, 8, 6);
    DrawCollisionShape(box);
    Character circle = Circle(50, 60, 7);
    DrawCollisionShape(circle);
    Character segment = Segment(15, 25, 5, -5);
    DrawCollisionShape(segment);
    const int64_t red = 0xFF0000;
    for (const char* shape : {"DrawBoxShape", "DrawCircleShape", "DrawLineShape"})
        ASSERT_EQ(recording::Count(shape), 1) << shape;
    EXPECT_EQ(recording::Named("DrawBoxShape")[0].args, (std::vector<int64_t>{20, 20, 28, 26, red, 0}));
    EXPECT_EQ(recording::Named("DrawCircleShape")[0].args, (std::vector<int64_t>{40, 40, 7, red, 0}));
    EXPECT_EQ(recording::Named("DrawLineShape")[0].args, (std::vector<int64_t>{5, 5, 10, 0, red, 1}));
}

// A zero-length vector on either side gives kNoAngle. Turning from (1, 0) to (0, 1) is positive,
// the reverse is negative, and opposite vectors give pi.
TEST(AimingTest, SignedAngleBetween) {
    EXPECT_EQ(SignedAngleBetween(0, 0, 1, 0), kNoAngle);
    EXPECT_EQ(SignedAngleBetween(1, 0, 0, 0), kNoAngle);
    EXPECT_DOUBLE_EQ(SignedAngleBetween(1, 0, 0, 1), M_PI / 2);
    EXPECT_DOUBLE_EQ(SignedAngleBetween(0, 1, 1, 0), -M_PI / 2);
    EXPECT_DOUBLE_EQ(SignedAngleBetween(1, 0, -1, 0), M_PI);
}

TEST(AimingTest, ParallelVectorsNeverGiveNotANumber) {
    // Rounding carries the cosine of some of these parallel pairs past 1 (or below -1).
    int pastOne = 0;
    for (int i = 1; i < 200; ++i) {
        const double ax = 0.1 * i, ay = 0.3 * i;
        for (double k : {3.0, 7.0, -3.0, -7.0}) {
            const double bx = ax * k, by = ay * k;
            // Repeats the plain cosine formula only to count how many pairs round past plus or
            // minus 1.
            const double cosine =
                (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
            pastOne += std::fabs(cosine) > 1.0;
            const double angle = SignedAngleBetween(ax, ay, bx, by);
            ASSERT_FALSE(std::isnan(angle)) << i << " " << k;
            // Same-direction pairs must give 0 and opposite pairs pi, within 1e-6.
            EXPECT_NEAR(std::fabs(angle), k > 0 ? 0.0 : M_PI, 1e-6);
        }
    }
    // The pairs reach the rounding they are here for.
    EXPECT_GT(pastOne, 0);
}

// From (0, 0) toward (3, 4) the distance is 5, so speed 10 gives (6, 8). With equal points there
// is no direction, and the whole speed goes to vy.
TEST(AimingTest, VelocityToward) {
    double vx, vy;
    VelocityToward(0, 0, 3, 4, 10, &vx, &vy);
    EXPECT_DOUBLE_EQ(vx, 6.0);
    EXPECT_DOUBLE_EQ(vy, 8.0);
    VelocityToward(5, 5, 5, 5, 2.5, &vx, &vy);
    EXPECT_EQ(vx, 0.0);
    EXPECT_EQ(vy, 2.5);
}

}  // namespace
