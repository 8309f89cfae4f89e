/*
 * Drives a whole player through Step with pad bits to check the boost and the item pickups.
 * PlayerBoostTest reads boostEnergy, speedX, maxSpeed, the sounds played and the effects in the
 * no-collision group after each frame. PlayerItemsTest writes item ids into map layer 1 under the
 * standing player's box and checks the global counters and sounds they change. Case loops call
 * ResetGame and clear the map for each case, so energy, health and played sounds start fresh every
 * time.
 */
#include <vector>

#include "game/player/boost_effects.h"
#include "tests/game/player_fixture.h"

namespace {


// The configured boost button as a pad bit, so that it can be or-ed with direction bits passed to
// Step.
uint32_t BoostKey() {
    return static_cast<uint32_t>(keyConfig.padBoost);
}

class PlayerBoostTest : public PlayerTest {
  protected:
    // Builds a floor map of the given width, puts the player at (100, 160) and runs one frame with
    // no input before the test's own frames.
    PlayerTask* StandingPlayer(int mapWidth = 40) {
        BuildFloorMap(mapWidth);
        PlayerTask* player = MakePlayer(100, 160);
        Step(0);
        return player;
    }
    // The player's effects of class T (read in place: gcc 12 takes a copied list's release for a bad free).
    template <class T>
    static int Count() {
        int count = 0;
        // Counts in place through dynamic_cast, so other effects in the group are not counted.
        for (int i = 0; i < taskCounts[kGroupNoCollision]; ++i)
            count += dynamic_cast<T*>(taskGroups[kGroupNoCollision][i]) != nullptr;
        return count;
    }
};

TEST_F(PlayerBoostTest, WithoutEnoughEnergyOnlyTheLastHealthHearsFail) {
    struct Case {
        int health;
        int fails;
    };
    // With 29 energy, one short of the 30 a boost costs, nothing is spent and nothing moves; the
    // fail sound is heard only at health 1.
    for (const Case c : {Case{1, 1}, Case{2, 0}, Case{3, 0}}) {
        ResetGame();
        map_.Unload();
        map_.Clear();
        playerHealth = c.health;
        PlayerTask* player = StandingPlayer();
        boostEnergy = 29;
        Step(BoostKey());
        EXPECT_EQ(Played(kSeFail), c.fails) << "health " << c.health;
        EXPECT_EQ(Played(kSeBoost), 0);
        EXPECT_EQ(boostEnergy, 29);
        EXPECT_EQ(player->speedX, 0.0);
        EXPECT_EQ(Count<BoostEffectTask>(), 0);
    }
}

TEST_F(PlayerBoostTest, KickFromAStandstillFacesTheWayThePlayerLooks) {
    struct Case {
        uint32_t held;
        int flip;
        double speed;  // after the same frame's run step
    };
    // From a standstill the kick is 6.7 toward the facing, or toward the held direction when one
    // is held. With nothing held, the same frame's run step then takes 0.15 off; with a direction
    // held it adds 0.1.
    for (const Case c : {Case{0, 0, 6.7 - 0.15000000000000002}, Case{0, 1, -6.7 + 0.15000000000000002},
                         Case{kRight, 1, 6.7 + 0.1}, Case{kLeft, 0, -6.7 - 0.1}}) {
        ResetGame();
        map_.Unload();
        map_.Clear();
        PlayerTask* player = StandingPlayer();
        playerFlip = static_cast<uint8_t>(c.flip);
        boostEnergy = 45;
        Step(BoostKey() | c.held);
        EXPECT_EQ(player->speedX, c.speed) << "flip " << c.flip << " held " << c.held;
        EXPECT_EQ(player->boostLevel, 1);
        // 45 - 30 = 15, so a kick costs 30.
        EXPECT_EQ(boostEnergy, 15);
        EXPECT_EQ(Played(kSeBoost), 1);
        EXPECT_EQ(Count<BoostEffectTask>(), 1);
        EXPECT_EQ(Count<BoostTextTask>(), 0);  // level 1 has no caption
    }
}

TEST_F(PlayerBoostTest, AlreadyFastInTheHeldDirectionCostsNothing) {
    PlayerTask* player = StandingPlayer();
    boostEnergy = 60;
    player->speedX = 6.5;
    Step(BoostKey() | kRight);
    EXPECT_EQ(boostEnergy, 60);
    EXPECT_EQ(Played(kSeBoost), 0);
    EXPECT_EQ(player->boostLevel, 0);
    // At 6.5 to the right with right held no boost happens, and only the run step's 0.1 is added,
    // giving 6.6.
    EXPECT_EQ(player->speedX, 6.6);
}

TEST_F(PlayerBoostTest, HeldBoostBoostsOnce) {
    PlayerTask* player = StandingPlayer();
    boostEnergy = 90;
    // Five frames of held boost spend 90 - 60 = 30, one charge, so only the press starts a boost.
    Steps(BoostKey(), 5);
    EXPECT_EQ(boostEnergy, 60);
    EXPECT_EQ(Played(kSeBoost), 1);
    EXPECT_GT(player->speedX, 5.9);  // kicked once, then slowed by friction
}

TEST_F(PlayerBoostTest, FiveBoostsAtFullSpeedRaiseTheMaximumFromSevenAndAHalfToTen) {
    PlayerTask* player = StandingPlayer(400);
    // Eighty frames of holding right reach the running cap of 7.5.
    Steps(kRight, 80);
    ASSERT_EQ(player->speedX, 7.5);
    boostEnergy = 150;
    // Each boost at full speed is level 3 and raises the cap by 0.5, so 7.5 + 5 × 0.5 = 10, with
    // 150 energy paying 5 × 30.
    for (int i = 0; i < 5; ++i) {
        Step(kRight | BoostKey());
        EXPECT_EQ(player->boostLevel, 3) << "boost " << i;
        EXPECT_EQ(Count<BoostTextTask>(), 1) << "boost " << i;
        Steps(kRight, 85);  // the caption has gone
    }
    EXPECT_EQ(player->maxSpeed, 10.0);
    EXPECT_EQ(playerMaxSpeed, 10.0);
    EXPECT_EQ(player->speedX, 10.0);
    EXPECT_EQ(boostEnergy, 0);
    EXPECT_EQ(Played(kSeBoost), 5);
    // With no energy left, a sixth press changes neither the cap nor the energy.
    Step(kRight | BoostKey());
    EXPECT_EQ(player->maxSpeed, 10.0);
    EXPECT_EQ(boostEnergy, 0);
}

TEST_F(PlayerBoostTest, BoostWhileRunningLeftAtFullSpeedGoesFurtherLeft) {
    PlayerTask* player = StandingPlayer(400);
    // The player is moved to x 3000 on a 400 column map, with the camera placed near it, to leave
    // room for running left.
    player->x = 3000.0;
    map_.cameraX = 2900;
    Steps(kLeft, 80);
    ASSERT_EQ(player->speedX, -7.5);
    boostEnergy = 30;
    Step(kLeft | BoostKey());
    EXPECT_EQ(player->maxSpeed, 8.0);
    // Running left, the boost raises the cap by the same 0.5 and the speed becomes -8.
    EXPECT_EQ(player->speedX, -8.0);
}

// A launch from a cling is free; a boost pressed in the same frame is charged only when it does
// something of its own.
TEST_F(PlayerBoostTest, LaunchWithBoostPressedIsNotChargedForTheLaunch) {
    // A 20 by 15 map with a wall in column 10 and a floor in row 14. The player at (160, 100) is
    // then set clinging to the right wall, with speed 6.6 and 30 energy.
    std::vector<std::string> rows(15, std::string(20, '.'));
    for (auto& row : rows) row[10] = '#';
    rows[14] = std::string(20, '#');
    BuildMap(rows);
    PlayerTask* player = MakePlayer(160, 100);
    player->surface = kSurfaceRightWall;
    player->previousSurface = kSurfaceRightWall;
    player->clingTimer = 5;
    playerSpeed = 6.6;
    boostEnergy = 30;
    Step(kUp | BoostKey());
    EXPECT_EQ(player->speedY, -6.6 - 0.1);  // launched, then run on in the same frame
    EXPECT_EQ(player->clingTimer, 0);
    // Energy stays at 30: the launch itself is free, and the boost press adds nothing of its own
    // here.
    EXPECT_EQ(boostEnergy, 30);
    EXPECT_EQ(Played(kSeBoost), 1);  // the launch's own
    EXPECT_EQ(Played(kSeFail), 0);
}

TEST_F(PlayerBoostTest, KnockedBackOrDuckingCannotBoost) {
    PlayerTask* player = StandingPlayer();
    boostEnergy = 60;
    // Knocked back with the invincibility timer running, a boost press spends nothing.
    player->knockedBack = 1;
    player->InvincibleTimer() = 175;
    Step(BoostKey());
    EXPECT_EQ(boostEnergy, 60);
    player->knockedBack = 0;
    player->InvincibleTimer() = 0;
    // Once the player is ducking, a boost press is ignored as well.
    Step(kInputDown);
    ASSERT_EQ(player->ducking, 1);
    Step(kInputDown | BoostKey());
    EXPECT_EQ(boostEnergy, 60);
    EXPECT_EQ(Played(kSeBoost), 0);
}

class PlayerItemsTest : public PlayerTest {
  protected:
    // The player stands at (100, 160): its box covers x 114-126 and y 166-196, the item cells of columns 5
    // and 6 and rows 8 and 9.
    PlayerTask* StandingPlayer() {
        BuildFloorMap();
        PlayerTask* player = MakePlayer(100, 160);
        Step(0);
        return player;
    }
    // Item cells are stored row by row in map layer 1, at index row × width + column.
    void SetItem(int column, int row, int id) { map_.layers[1].tiles[row * map_.width + column] = id; }
    int Item(int column, int row) const { return map_.layers[1].tiles[row * map_.width + column]; }
};

TEST_F(PlayerItemsTest, EachItemTileHasItsEffectAndSound) {
    struct Case {
        int tile;
        int stock, health, elements, energy, bomb;
        int sound;
    };
    // Tile 12 adds one element and one energy, 28 gives the bomb, 44 a stock and 60 a health
    // point; each is cleared from the layer and plays its own sound.
    const Case cases[] = {
        {12, 2, 2, 1, 11, 0, kSeElement},
        {28, 2, 2, 0, 10, 1, kSeBombGet},
        {44, 3, 2, 0, 10, 0, kSe1Up},
        {60, 2, 3, 0, 10, 0, kSeRecover},
    };
    for (const Case& c : cases) {
        ResetGame();
        map_.Unload();
        map_.Clear();
        playerHealth = 2;
        playerStock = 2;
        boostEnergy = 10;
        StandingPlayer();
        SetItem(5, 9, c.tile);
        Step(0);
        EXPECT_EQ(Item(5, 9), 0) << "tile " << c.tile;
        EXPECT_EQ(playerStock, c.stock) << "tile " << c.tile;
        EXPECT_EQ(playerHealth, c.health) << "tile " << c.tile;
        EXPECT_EQ(elementCount, c.elements) << "tile " << c.tile;
        EXPECT_EQ(boostEnergy, c.energy) << "tile " << c.tile;
        EXPECT_EQ(bombHeld, c.bomb) << "tile " << c.tile;
        EXPECT_EQ(Played(c.sound), 1) << "tile " << c.tile;
    }
}

TEST_F(PlayerItemsTest, OtherTilesOfTheItemLayerStay) {
    StandingPlayer();
    // These ids are left in place and change neither the element count nor the health.
    for (const int tile : {1, 11, 13, 76, 92, 65}) {
        SetItem(5, 9, tile);
        Step(0);
        EXPECT_EQ(Item(5, 9), tile);
    }
    EXPECT_EQ(elementCount, 0);
    EXPECT_EQ(playerHealth, 3);
}

TEST_F(PlayerItemsTest, TheHundredthElementGivesALifeAndStillAddsEnergy) {
    StandingPlayer();
    // At 99 elements the next one wraps the count to 0 and adds a stock. The 1-up sound plays in
    // place of the element sound, but energy still rises by one.
    elementCount = 99;
    boostEnergy = 40;
    playerStock = 2;
    SetItem(5, 9, 12);
    Step(0);
    EXPECT_EQ(playerStock, 3);
    EXPECT_EQ(elementCount, 0);
    EXPECT_EQ(boostEnergy, 41);
    EXPECT_EQ(Played(kSe1Up), 1);
    EXPECT_EQ(Played(kSeElement), 0);
}

TEST_F(PlayerItemsTest, CapsHoldEnergyAtOneFiftyAndHealthAtThree) {
    StandingPlayer();
    // Energy already at 150 and health already at 3 do not rise, yet the recover item still plays
    // its sound.
    boostEnergy = 150;
    SetItem(5, 9, 12);
    SetItem(6, 9, 60);
    Step(0);
    EXPECT_EQ(boostEnergy, 150);
    EXPECT_EQ(playerHealth, 3);
    EXPECT_EQ(Played(kSeRecover), 1);
}

TEST_F(PlayerItemsTest, ASecondBombIsTakenSilently) {
    StandingPlayer();
    // With a bomb already held, the tile is still cleared, but bombHeld stays 1 and no sound
    // plays.
    bombHeld = 1;
    SetItem(5, 9, 28);
    Step(0);
    EXPECT_EQ(Item(5, 9), 0);
    EXPECT_EQ(bombHeld, 1);
    EXPECT_EQ(Played(kSeBombGet), 0);
}

// Column 6 is under two probe points (the box's middle and right), column 5 under one: each item once.
TEST_F(PlayerItemsTest, ItemsUnderTheSameFrameAreAllTakenEachOnce) {
    StandingPlayer();
    SetItem(5, 8, 12);
    SetItem(6, 8, 12);
    SetItem(6, 9, 12);
    Step(0);
    EXPECT_EQ(elementCount, 3);
    EXPECT_EQ(Played(kSeElement), 3);
    EXPECT_EQ(Item(5, 8) + Item(6, 8) + Item(6, 9), 0);
}

TEST_F(PlayerItemsTest, HarmfulTileHurtsOnTheNextUpdate) {
    PlayerTask* player = StandingPlayer();
    // Tile 16 only sets hitCode 4 in the frame it is touched, and it stays in the layer; the
    // damage, knock-back and sound come on the next Step.
    SetItem(5, 9, 16);
    Step(0);
    EXPECT_EQ(player->hitCode, 4);
    EXPECT_EQ(playerHealth, 3);
    EXPECT_EQ(Item(5, 9), 16);
    Step(0);
    EXPECT_EQ(playerHealth, 2);
    EXPECT_EQ(player->knockedBack, 1);
    EXPECT_EQ(Played(kSeDamage), 1);
}

}  // namespace
