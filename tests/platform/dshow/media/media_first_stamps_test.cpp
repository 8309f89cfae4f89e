// The judgement of a movie file's first stamps: stamps that go on straight are the file's start; a first
// stamp an hour away is damaged and the track starts where the stamps after it say (less the packets
// before them); a track whose stamps are all equal, go back, step hours at a time, go on far slower than
// its packets last or, where stamps should run straight, step back and forth in place tells nothing, and so
// does one the file's own record says tells nothing, whose stamps then leave the other track's start alone;
// stamps that step back and forth within a clip still tell; a track whose every stamp lies far from the
// other's keeps its own.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dshow/media/media_first_stamps.h"

namespace {

constexpr REFERENCE_TIME kFrame = 400000;      // 40 ms
constexpr REFERENCE_TIME kHour = 36000000000;  // in 100-ns units

struct Told {
    int track;
    REFERENCE_TIME stamp;
    REFERENCE_TIME length = kFrame;
    bool told = true;
};

// Packets of the two tracks, each the next of its track a frame on, from `from`, with the stamps given.
std::vector<Told> Straight(int track, REFERENCE_TIME from, int count) {
    std::vector<Told> packets;
    for (int i = 0; i < count; ++i) packets.push_back({track, from + i * kFrame});
    return packets;
}

std::vector<Told> Join(std::vector<Told> a, const std::vector<Told>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FirstStampsTest, JudgesWhereEachTrackStartsAndWhetherItsStampsTell) {
    struct Case {
        const char* what;
        std::vector<Told> packets;
        bool untimed[2];
        bool known[2];
        bool damaged[2];
        REFERENCE_TIME start[2];
        int recordUntimed = -1;  // the track the file's own record says tells nothing
        bool mayJump = false;    // the format allows stamps that jump
    };
    std::vector<Told> ahead = Straight(0, 0, 8);
    ahead[0].stamp += kHour;
    std::vector<Told> everyOtherAhead = Straight(0, 0, 8);
    for (size_t i = 0; i < everyOtherAhead.size(); i += 2) everyOtherAhead[i].stamp += kHour;
    std::vector<Told> backAndForth = Straight(0, 0, 8);
    for (size_t i = 1; i < backAndForth.size(); i += 2) backAndForth[i].stamp -= 5000000;
    std::vector<Told> untoldFirst = Straight(0, 0, 8);
    untoldFirst[1].told = untoldFirst[2].told = false;
    untoldFirst[0].stamp = -kHour;
    std::vector<Told> fine;  // stamps a thousand times finer than the packets last
    for (int i = 0; i < 8; ++i) fine.push_back({0, i * kFrame / 1000});
    std::vector<Told> hours;
    for (int i = 0; i < 8; ++i) hours.push_back({0, i * kHour});
    std::vector<Told> inPlace;  // a frame on and back in turn, as Matroska blocks at the ends of their times
    for (int i = 0; i < 8; ++i) inPlace.push_back({1, 5000 + (i % 2) * kFrame});
    const Case cases[] = {
        {"stamps that go on", Join(Straight(0, 5000, 8), Straight(1, 0, 8)), {}, {true, true}, {}, {5000, 0}},
        {"a first stamp an hour ahead",
         Join(ahead, Straight(1, 0, 8)),
         {},
         {true, true},
         {true, false},
         {0, 0}},
        {"every other stamp an hour ahead, the sound in line with the rest",
         Join(everyOtherAhead, Straight(1, 0, 8)),
         {},
         {true, true},
         {true, false},
         {0, 0}},
        {"a first stamp an hour back, two packets without stamps after it: the track starts three before",
         untoldFirst,
         {},
         {true, false},
         {true, false},
         {0, 0}},
        {"all equal",
         Join(std::vector<Told>(8, {0, 7}), Straight(1, 0, 8)),
         {true, false},
         {false, true},
         {},
         {0, 0}},
        {"going back",
         Join(Straight(1, 0, 8), {{0, 9}, {0, 8}, {0, 7}, {0, 6}}),
         {true, false},
         {false, true},
         {},
         {}},
        {"a thousand times too fine", fine, {true, false}, {}, {}, {}},
        {"hours apart", hours, {true, false}, {}, {}, {}},
        {"stepping back and forth half a second", backAndForth, {}, {true, false}, {}, {0, 0}},
        {"stepping a frame on and back in place where stamps may jump (clips joined end to end)",
         Join(Straight(0, 0, 8), inPlace),
         {},
         {true, true},
         {},
         {0, 5000},
         -1,
         true},
        {"stepping a frame on and back in place",
         Join(Straight(0, 0, 8), inPlace),
         {false, true},
         {true, false},
         {},
         {0, 0}},
        {"a sound track whose record tells nothing, stored first an hour before the picture: the picture's "
         "stamps start the file",
         Join(Straight(1, -kHour, 8), Straight(0, 0, 8)),
         {false, true},
         {true, false},
         {},
         {0, 0},
         1},
        {"a sound track an hour after the picture keeps its own stamps",
         Join(Straight(0, 0, 8), Straight(1, kHour, 8)),
         {},
         {true, false},
         {},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FirstStamps stamps(kFirstStampsJudged, c.mayJump);
        for (const Told& p : c.packets) stamps.Take(p.track, p.told, p.stamp, 0, p.length);
        if (c.recordUntimed >= 0) stamps.SetUntimed(c.recordUntimed);
        const FirstStampsVerdict verdict = stamps.Judge();
        for (int track = 0; track < 2; ++track) {
            SCOPED_TRACE(track);
            EXPECT_EQ(verdict.untimed[track], c.untimed[track]);
            EXPECT_EQ(verdict.known[track], c.known[track]);
            EXPECT_EQ(verdict.damaged[track], c.damaged[track]);
            if (c.known[track]) {
                EXPECT_EQ(verdict.start[track], c.start[track]);
            }
        }
    }
}

// Judging reads a bounded number of told stamps: enough once each track has them, whatever follows.
TEST(FirstStampsTest, IsEnoughOnceEachTrackHasItsStamps) {
    FirstStamps stamps;
    for (const Told& p : Straight(0, 0, kFirstStampsJudged)) stamps.Take(p.track, true, p.stamp, 0, p.length);
    EXPECT_TRUE(stamps.Enough(1));
    EXPECT_FALSE(stamps.Enough(2));
    for (const Told& p : Straight(1, 0, kFirstStampsJudged)) stamps.Take(p.track, true, p.stamp, 0, p.length);
    EXPECT_TRUE(stamps.Enough(2));
}

}  // namespace
