/*
 * Checks the player's knife and bomb. The knife is a set of collision pieces in the player-attack
 * group, made on the first update and switched on by giving them a shape during part of a swing.
 * The tests read the pieces' shapes and offsets and compare KnifePieceFor's table across surfaces
 * and flips. The bomb tests place breakable tiles, press the bomb button with bombHeld set, and
 * then count broken tiles, debris effects, sounds, the view-wide blast task and the quake.
 */
#include <cmath>
#include <cstdlib>
#include <vector>

#include "game/devices/quake_task.h"
#include "game/frame/only_collision_task.h"
#include "game/player/player_knife.h"
#include "tests/game/player_fixture.h"

namespace {

uint32_t Attack() {
    return static_cast<uint32_t>(keyConfig.padAttack);
}
uint32_t Bomb() {
    return static_cast<uint32_t>(keyConfig.padBomb);
}

class PlayerKnifeTest : public PlayerTest {
  protected:
    PlayerTask* StandingPlayer() {
        BuildFloorMap();
        PlayerTask* player = MakePlayer(100, 160);
        Step(0);
        return player;
    }
    // A piece counts as on when it exists and has a non-zero shape; the expectation inside fails
    // if only some pieces are on.
    static bool PiecesOn(const PlayerTask* player) {
        int on = 0;
        for (Character* piece : player->knifePieces) on += piece != nullptr && piece->shape != 0;
        EXPECT_TRUE(on == 0 || on == kKnifePieceCount);
        return on == kKnifePieceCount;
    }
};

TEST_F(PlayerKnifeTest, FirstUpdateMakesSevenSwitchedOffPiecesInThePlayerAttackGroup) {
    PlayerTask* player = StandingPlayer();
    // The pieces come from the first Step in StandingPlayer; the extra Step afterwards must not
    // add more.
    EXPECT_EQ(taskCounts[kGroupPlayerAttack], kKnifePieceCount);
    for (Character* piece : player->knifePieces) {
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->group, kGroupPlayerAttack);
        EXPECT_EQ(piece->shape, 0);
    }
    Step(0);
    EXPECT_EQ(taskCounts[kGroupPlayerAttack], kKnifePieceCount);  // made once
}

TEST_F(PlayerKnifeTest, SwingLastsElevenFramesAndHitsOnFramesFourToNine) {
    PlayerTask* player = StandingPlayer();
    std::vector<int> timers;
    std::vector<int> hitting;
    // Attack is pressed on the first frame only. The timer then runs 1 to 11 and stops at 0, and
    // the pieces are on while it reads 4 to 9.
    for (int f = 0; f < 13; ++f) {
        Step(f == 0 ? Attack() : 0);
        timers.push_back(player->attackTimer);
        hitting.push_back(PiecesOn(player));
    }
    EXPECT_EQ(timers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0}));
    EXPECT_EQ(hitting, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Played(kSeKnife), 1);
}

TEST_F(PlayerKnifeTest, HeldAttackDoesNotSwingAgain) {
    PlayerTask* player = StandingPlayer();
    // Holding attack for 20 frames swings once; a frame without it is needed before the next press
    // counts.
    Steps(Attack(), 20);
    EXPECT_EQ(player->attackTimer, 0);
    EXPECT_EQ(Played(kSeKnife), 1);
    Step(0);
    Step(Attack());
    EXPECT_EQ(player->attackTimer, 1);
    EXPECT_EQ(Played(kSeKnife), 2);
}

TEST_F(PlayerKnifeTest, DuckingCancelsASwingAtOnce) {
    PlayerTask* player = StandingPlayer();
    Step(Attack());
    Steps(0, 4);
    ASSERT_TRUE(PiecesOn(player));
    // Pressing down during the hitting frames ducks, clears the timer and switches the pieces off
    // in that same frame.
    Step(kDown);
    EXPECT_EQ(player->ducking, 1);
    EXPECT_EQ(player->attackTimer, 0);
    EXPECT_FALSE(PiecesOn(player));
}

TEST_F(PlayerKnifeTest, PiecesOnTheFloorFacingRightTraceTheSlashAboveAndAhead) {
    PlayerTask* player = StandingPlayer();
    Step(Attack());
    Steps(0, 3);
    ASSERT_EQ(player->attackTimer, 4);
    struct Expected {
        uint8_t shape;
        int w, h, x, y;
    };
    // Segment rows give a signed width and height from their start offset, and circle rows have
    // height 0; each piece's box size equals its table width and height, and its position is the
    // player's position plus the offset.
    const Expected expected[kKnifePieceCount] = {
        {kShapeSegment, 13, -13, 7, -7}, {kShapeSegment, 24, 0, 20, -20},  {kShapeSegment, 17, 17, 43, -20},
        {kShapeSegment, 0, 24, 59, -4},  {kShapeSegment, 14, -14, 46, 32}, {kShapeCircle, 15, 0, 30, -5},
        {kShapeCircle, 15, 0, 45, 10}};
    for (int k = 0; k < kKnifePieceCount; ++k) {
        const Character* piece = player->knifePieces[k];
        EXPECT_EQ(piece->shape, expected[k].shape) << "piece " << k;
        EXPECT_EQ(piece->boxW, expected[k].w) << "piece " << k;
        EXPECT_EQ(piece->w, expected[k].w) << "piece " << k;
        EXPECT_EQ(piece->boxH, expected[k].h) << "piece " << k;
        EXPECT_EQ(piece->x, player->x + expected[k].x) << "piece " << k;
        EXPECT_EQ(piece->y, player->y + expected[k].y) << "piece " << k;
    }
}

// The arc of each surface and flip is where the slash is drawn; each arc's first and sixth piece, from
// the drawn slash square.
TEST_F(PlayerKnifeTest, PieceTableChoosesTheArcOfTheDrawnSlash) {
    struct Case {
        int surface, flip;
        KnifePiece first, circle;
    };
    const KnifePiece arc1 = {kShapeSegment, 13, -13, 7, -7}, arc1Circle = {kShapeCircle, 15, 0, 30, -5};
    const KnifePiece arc2 = {kShapeSegment, 13, 13, 20, -19}, arc2Circle = {kShapeCircle, 15, 0, 10, -5};
    const KnifePiece arc3 = {kShapeSegment, 14, -14, -20, 20}, arc3Circle = {kShapeCircle, 15, 0, -5, 30};
    const KnifePiece arc4 = {kShapeSegment, 14, 14, 46, 7}, arc4Circle = {kShapeCircle, 15, 0, 30, 45};
    // Four arcs are shared by pairs of surface and flip: (0,0) with (2,1), (0,1) with (1,0), (3,0)
    // with (1,1), and (3,1) with (2,0).
    const Case cases[] = {
        {0, 0, arc1, arc1Circle}, {2, 1, arc1, arc1Circle}, {0, 1, arc2, arc2Circle},
        {1, 0, arc2, arc2Circle}, {3, 0, arc3, arc3Circle}, {1, 1, arc3, arc3Circle},
        {3, 1, arc4, arc4Circle}, {2, 0, arc4, arc4Circle},
    };
    for (const Case& c : cases) {
        for (const auto& [piece, want] : {std::pair{0, c.first}, std::pair{5, c.circle}}) {
            const KnifePiece& got = KnifePieceFor(c.surface, c.flip, piece);
            EXPECT_EQ(got.shape, want.shape) << "surface " << c.surface << " flip " << c.flip;
            EXPECT_EQ(got.width, want.width) << "surface " << c.surface << " flip " << c.flip;
            EXPECT_EQ(got.height, want.height) << "surface " << c.surface << " flip " << c.flip;
            EXPECT_EQ(got.offsetX, want.offsetX) << "surface " << c.surface << " flip " << c.flip;
            EXPECT_EQ(got.offsetY, want.offsetY) << "surface " << c.surface << " flip " << c.flip;
        }
    }
}

// Facing the other way the arc is mirrored about the sprite's centre line x + 20, to within a pixel: a
// wrong entry in one column of the table shows here. (The order of the pieces may differ.)
struct ArcSegment {
    int x1, y1, x2, y2;
};

ArcSegment ArcEnds(const KnifePiece& piece) {
    // A segment runs from its offset to its offset plus its width and height.
    return {piece.offsetX, piece.offsetY, piece.offsetX + piece.width, piece.offsetY + piece.height};
}

bool Near(int a, int b) {
    return std::abs(a - b) <= 1;
}

bool SameArcSegment(const ArcSegment& a, const ArcSegment& b) {
    // Two segments match when their ends agree within a pixel in either order, since a mirrored
    // arc may list its ends the other way round.
    const bool forward = Near(a.x1, b.x1) && Near(a.y1, b.y1) && Near(a.x2, b.x2) && Near(a.y2, b.y2);
    const bool backward = Near(a.x1, b.x2) && Near(a.y1, b.y2) && Near(a.x2, b.x1) && Near(a.y2, b.y1);
    return forward || backward;
}

TEST_F(PlayerKnifeTest, MirroredArcsMatchWithinAPixel) {
    struct Pair {
        int surfaceA, flipA, surfaceB, flipB;
    };
    for (const Pair p : {Pair{0, 0, 0, 1}, Pair{3, 0, 3, 1}}) {
        for (int k = 0; k < kKnifePieceCount; ++k) {
            const KnifePiece& a = KnifePieceFor(p.surfaceA, p.flipA, k);
            ArcSegment mirrored = ArcEnds(a);
            // Mirroring about x 20 maps each x to 40 - x and leaves y unchanged.
            mirrored.x1 = 40 - mirrored.x1;
            mirrored.x2 = 40 - mirrored.x2;
            int matches = 0;
            for (int j = 0; j < kKnifePieceCount; ++j) {
                const KnifePiece& b = KnifePieceFor(p.surfaceB, p.flipB, j);
                if (b.shape != a.shape) continue;
                // Circles match on the mirrored x of the offset, an equal y and an equal width;
                // segments must match at both ends.
                if (a.shape == kShapeCircle) {
                    matches += Near(mirrored.x1, b.offsetX) && a.offsetY == b.offsetY && a.width == b.width;
                } else {
                    matches += SameArcSegment(mirrored, ArcEnds(b));
                }
            }
            // Each piece must match exactly one piece of the same shape in the opposite flip's
            // arc.
            EXPECT_EQ(matches, 1) << "surface " << p.surfaceA << " piece " << k;
        }
    }
}

class PlayerBombTest : public PlayerTest {
  protected:
    // A 20 x 15 map (exactly one view wide) with the player standing at x 100.
    PlayerTask* StandingPlayer(int mapWidth = 20) {
        BuildFloorMap(mapWidth);
        PlayerTask* player = MakePlayer(100, 160);
        Step(0);
        return player;
    }
    static int Debris() {
        // Debris is told apart from the other effects by a width of 10 and a source y from 20 to
        // 30.
        int pieces = 0;
        for (Character* effect : Effects())
            pieces += effect->w == 10 && effect->srcY >= 20 && effect->srcY <= 30;
        return pieces;
    }
    static QuakeTask* Quake() {
        for (Character* effect : Effects()) {
            if (auto* quake = dynamic_cast<QuakeTask*>(effect)) return quake;
        }
        return nullptr;
    }
};

TEST_F(PlayerBombTest, BombBlastsTheViewShakesAndBreaksEveryBreakableBlockInView) {
    // On a 40 column map the view covers columns 0 to 19, so the blocks in columns 3, 12 and 19
    // break while the one in column 25 stays; tile id 1 does not break.
    StandingPlayer(40);
    SetTile(3, 4, kBreakableTile);
    SetTile(12, 9, kBreakableTile);
    SetTile(19, 2, kBreakableTile);
    SetTile(25, 4, kBreakableTile);  // beyond the view
    SetTile(6, 6, 1);
    bombHeld = 1;
    Step(Bomb());
    EXPECT_EQ(Tile(3, 4), 0);
    EXPECT_EQ(Tile(12, 9), 0);
    EXPECT_EQ(Tile(19, 2), 0);
    EXPECT_EQ(Tile(25, 4), kBreakableTile);
    EXPECT_EQ(Tile(6, 6), 1);
    // Each broken block gives four debris pieces and one break sound: 3 × 4 = 12.
    EXPECT_EQ(Debris(), 12);
    EXPECT_EQ(Played(kSeBreak), 3);
    EXPECT_EQ(Played(kSeBomb), 1);
    EXPECT_EQ(bombHeld, 0);
    OnlyCollisionTask* blast = nullptr;
    // The blast is found among the knife pieces as the player-attack task with flash set.
    for (int i = 0; i < taskCounts[kGroupPlayerAttack]; ++i) {
        auto* task = static_cast<OnlyCollisionTask*>(taskGroups[kGroupPlayerAttack][i]);
        if (task->flash) blast = task;
    }
    ASSERT_NE(blast, nullptr);
    // With 20-pixel tiles the view is 400 by 300, and the blast box reaches 20 past each edge:
    // from (-20, -20), 440 by 340.
    EXPECT_EQ(blast->x, -20.0);
    EXPECT_EQ(blast->y, -20.0);
    EXPECT_EQ(blast->boxW, 440);
    EXPECT_EQ(blast->boxH, 340);
    ASSERT_NE(Quake(), nullptr);
    EXPECT_EQ(Quake()->duration, 12);
    EXPECT_EQ(Quake()->vertical, 1);
}

TEST_F(PlayerBombTest, DebrisOfABlockStartsAtItsCorner) {
    StandingPlayer();
    SetTile(12, 9, kBreakableTile);
    bombHeld = 1;
    Step(Bomb());
    ASSERT_EQ(Debris(), 4);
    for (Character* effect : Effects()) {
        if (effect->w != 10) continue;
        // Each piece starts at the block's corner plus its own offset held in real1 and real2;
        // block (12, 9) has its corner at (240, 180).
        EXPECT_EQ(effect->x - effect->real1, 240.0);
        EXPECT_EQ(effect->y - effect->real2, 180.0);
    }
}

TEST_F(PlayerBombTest, NoBombNoBlast) {
    StandingPlayer();
    SetTile(12, 9, kBreakableTile);
    // bombHeld is still 0 here, so the press does nothing and the attack group holds only the
    // knife pieces.
    Step(Bomb());
    EXPECT_EQ(Tile(12, 9), kBreakableTile);
    EXPECT_EQ(Played(kSeBomb), 0);
    EXPECT_EQ(Quake(), nullptr);
    EXPECT_EQ(taskCounts[kGroupPlayerAttack], kKnifePieceCount);
}

// The sweep belongs to the frame the bomb goes off: a block that appears later stays.
TEST_F(PlayerBombTest, SweepRunsOnlyOnTheFrameTheBombGoesOff) {
    StandingPlayer();
    bombHeld = 1;
    Step(Bomb());
    SetTile(12, 9, kBreakableTile);
    Steps(0, 3);
    // The bomb was spent on the first press, so the later press makes no new sweep and the block
    // placed afterwards survives.
    Step(Bomb());
    EXPECT_EQ(Tile(12, 9), kBreakableTile);
    EXPECT_EQ(Played(kSeBreak), 0);
}

// Points beyond the layer's edges read its edge tiles repeated outward; they are not blocks of their own.
TEST_F(PlayerBombTest, BlocksOnTheLayerEdgesBreakOnce) {
    StandingPlayer(20);
    SetTile(0, 5, kBreakableTile);
    SetTile(19, 5, kBreakableTile);
    SetTile(7, 0, kBreakableTile);
    SetTile(0, 0, kBreakableTile);
    bombHeld = 1;
    Step(Bomb());
    // Four blocks on the edges give exactly 4 breaks and 16 debris pieces, four per block, with
    // none counted twice.
    EXPECT_EQ(Played(kSeBreak), 4);
    EXPECT_EQ(Debris(), 16);
    EXPECT_EQ(Tile(0, 5), 0);
    EXPECT_EQ(Tile(19, 5), 0);
    EXPECT_EQ(Tile(7, 0), 0);
    EXPECT_EQ(Tile(0, 0), 0);
}

// Debris stops while the no-collision group holds 180 tasks; the blocks still break and sound.
TEST_F(PlayerBombTest, DebrisStopsAtOneHundredAndEightyEffects) {
    StandingPlayer();
    struct Filler : Character {
        Filler() { RegisterInGroup(kGroupNoCollision); }
    };
    while (taskCounts[kGroupNoCollision] < 170) new Filler();
    for (int c = 2; c <= 5; ++c) SetTile(c, 3, kBreakableTile);
    bombHeld = 1;
    Step(Bomb());
    EXPECT_EQ(taskCounts[kGroupNoCollision], 180);  // the quake and nine pieces
    EXPECT_EQ(Debris(), 9);
    EXPECT_EQ(Played(kSeBreak), 4);
    for (int c = 2; c <= 5; ++c) EXPECT_EQ(Tile(c, 3), 0);
}

}  // namespace
