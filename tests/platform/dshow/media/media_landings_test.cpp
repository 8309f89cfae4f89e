// Landings for seeking on a movie file's continued time line: which key packets land a seek, where its
// reading starts (at the picture before the key packet whose place is told), the time line's state it
// holds (before the key packet), when its picture and its sound start, where a chained file's link
// starts; the search for the last landing that gives the tracks wanted; at most their limit, spread over
// the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dshow/media/media_landings.h"

namespace {

constexpr int64_t kNotTold = -1;

struct DemuxedPacket {
    int track;
    int64_t position;
    bool key;
    REFERENCE_TIME shown;  // kNotTold: no presentation time
    bool header = false;
};

struct Landed {
    int64_t bytePosition;
    int64_t keyPosition;
    int64_t linkPosition;
    REFERENCE_TIME time;
    REFERENCE_TIME soundTime;
    REFERENCE_TIME before;  // the index of the packet whose state the landing holds
    REFERENCE_TIME soundBefore = -kFarthestMediaTime;
};

// The landings of the packets, each packet's state before it marked by its index (as the shift), each
// packet lasting 10 (its slot the lengths summed before it).
std::vector<TimelineLanding> Find(const std::vector<DemuxedPacket>& packets, bool sound, bool timed,
                                  bool* chained) {
    LandingFinder finder(sound, timed);
    for (size_t i = 0; i < packets.size(); ++i) {
        const DemuxedPacket& p = packets[i];
        LandingPacket packet;
        packet.track = p.track;
        packet.position = p.position;
        packet.key = p.key;
        packet.header = p.header;
        packet.shownKnown = p.shown != kNotTold;
        packet.shown = p.shown;
        packet.decodedKnown = packet.shownKnown;
        packet.decoded = p.shown;
        packet.slot = REFERENCE_TIME(i) * 10;
        TimelineState before;
        before.shift[0] = REFERENCE_TIME(i);
        finder.Take(packet, before);
    }
    const TimelineLandings landings = finder.Finish();
    *chained = landings.Chained();
    std::vector<TimelineLanding> found;
    for (const TimelineLanding* landing = landings.Before(kFarthestMediaTime, true, false); landing;) {
        found.insert(found.begin(), *landing);
        landing = landing->time > 0 ? landings.Before(landing->time - 1, true, false) : nullptr;
    }
    return found;
}

TEST(LandingFinderTest, ALandingReadsFromThePictureBeforeItsKeyWithTheStateBeforeTheKey) {
    struct Case {
        const char* what;
        std::vector<DemuxedPacket> packets;
        std::vector<Landed> landed;
        bool sound = true;
        bool chained = false;
        bool timed = true;
    };
    constexpr REFERENCE_TIME kNone = kFarthestMediaTime;
    const Case cases[] = {
        {"the first picture reads from itself; its sound is the first after it, stored before it or not",
         {{1, 50, true, 0}, {0, 100, true, 10}, {1, 140, true, 5}},
         {{100, 100, 0, 10, 5, 1}}},
        {"sound after the key stored before where its landing reads is lost to it: it gives sound from where "
         "that ends",
         {{0, 100, true, 0}, {0, 300, false, 40}, {0, 400, true, 80}, {1, 250, true, 70}, {1, 450, true, 90}},
         {{100, 100, 0, 0, 70, 0}, {300, 400, 0, 80, 90, 2, 70}}},
        {"a later key reads from the last picture before it whose place is told",
         {{0, 100, true, 0},
          {0, kNotTold, false, kNotTold},
          {0, 300, false, 40},
          {1, 320, true, 20},
          {0, kNotTold, false, kNotTold},
          {0, 400, true, 120},
          {1, 500, true, 80}},
         {{100, 100, 0, 0, 20, 0}, {300, 400, 0, 120, 80, 5}}},
        {"a key packet whose place or presentation time is not told lands nothing",
         {{0, 100, true, 0}, {0, kNotTold, true, 40}, {0, 300, true, kNotTold}, {1, 320, true, 30}},
         {{100, 100, 0, 0, 30, 0}}},
        {"sound that does not come leaves a landing for the picture alone",
         {{0, 100, true, 0}, {1, 150, true, 0}, {0, 200, true, 40}},
         {{100, 100, 0, 0, 0, 0}, {100, 200, 0, 40, kNone, 2}}},
        {"without a sound track a landing's sound time is its picture's",
         {{0, 100, true, 0}, {0, 200, true, 40}},
         {{100, 100, 0, 0, 0, 0}, {100, 200, 0, 40, 40, 1}},
         false},
        {"a chained file's header packets start the next link",
         {{0, 100, true, 0},
          {0, 1000, true, kNotTold, true},
          {0, 1010, true, kNotTold, true},
          {0, 1200, true, 40},
          {0, 1300, true, 80}},
         {{100, 100, 0, 0, 0, 0}, {1010, 1200, 1000, 40, 40, 3}, {1200, 1300, 1000, 80, 80, 4}},
         false,
         true},
        {"in a file that gives no times a key packet whose place is told lands at its decoding slot",
         {{0, 100, true, kNotTold},
          {0, 200, false, kNotTold},
          {0, 300, true, kNotTold},
          {0, kNotTold, true, kNotTold}},
         {{100, 100, 0, 0, 0, 0}, {200, 300, 0, 20, 20, 2}},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool chained = false;
        const std::vector<TimelineLanding> found = Find(c.packets, c.sound, c.timed, &chained);
        EXPECT_EQ(chained, c.chained);
        ASSERT_EQ(found.size(), c.landed.size());
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(found[i].bytePosition, c.landed[i].bytePosition);
            EXPECT_EQ(found[i].keyPosition, c.landed[i].keyPosition);
            EXPECT_EQ(found[i].linkPosition, c.landed[i].linkPosition);
            EXPECT_EQ(found[i].time, c.landed[i].time);
            EXPECT_EQ(found[i].soundTime, c.landed[i].soundTime);
            EXPECT_EQ(found[i].before.shift[0], c.landed[i].before);
            EXPECT_EQ(found[i].soundBefore, c.landed[i].soundBefore);
        }
    }
}

TEST(TimelineLandingsTest, TheLastLandingThatGivesTheTracksWanted) {
    TimelineLandings landings;
    // picture, the sound after it, where the sound before it ends
    const REFERENCE_TIME times[][3] = {{0, 0, -1}, {10, 5, -1}, {20, 30, 25}, {40, 35, 45}};
    for (const auto& [time, sound, soundBefore] : times) {
        TimelineLanding landing;
        landing.time = time;
        landing.soundTime = sound;
        landing.soundBefore = soundBefore;
        landings.Offer(landing);
    }
    struct Case {
        REFERENCE_TIME time;
        bool picture;
        bool sound;
        REFERENCE_TIME found;       // the landing's picture time; -1: none
        REFERENCE_TIME above = -1;  // the picture time of the landing searched before; -1: none
    };
    const Case cases[] = {
        {15, true, false, 10}, {15, false, true, 10},    {25, true, false, 20},    {25, true, true, 10},
        {32, true, true, 20},  {50, true, true, 40},     {-1, true, true, -1},     {42, true, false, 40},
        {42, true, true, 20},  {50, true, true, 20, 40}, {50, true, false, 0, 10}, {50, true, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + (c.picture ? " picture" : "") + (c.sound ? " sound" : "") +
                     " before the landing at " + std::to_string(c.above));
        const TimelineLanding* above = c.above >= 0 ? landings.Before(c.above, true, false) : nullptr;
        ASSERT_TRUE(c.above < 0 || (above && above->time == c.above));
        const TimelineLanding* landing = landings.Before(c.time, c.picture, c.sound, above);
        EXPECT_EQ(landing ? landing->time : -1, c.found);
    }
}

TEST(TimelineLandingsTest, KeepsAtMostItsLimitSpreadOverTheFile) {
    TimelineLandings landings;
    EXPECT_EQ(landings.Before(0, true, false), nullptr);
    constexpr int64_t kOffered = 3 * TimelineLandings::kMostLandings + 5;
    for (int64_t i = 0; i < kOffered; ++i) {
        TimelineLanding landing;
        landing.bytePosition = i * 100;
        landing.time = i * 10;
        landings.Offer(landing);
    }
    int64_t kept = 0, gaps = 0;
    for (int64_t time = 0; time < kOffered * 10; time += 10) {
        const TimelineLanding* landing = landings.Before(time, true, false);
        ASSERT_NE(landing, nullptr);
        EXPECT_LE(landing->time, time);
        EXPECT_EQ(landing->bytePosition, landing->time * 10);
        kept += landing->time == time;
        gaps = std::max(gaps, time - landing->time);
    }
    EXPECT_LE(kept, int64_t(TimelineLandings::kMostLandings));
    EXPECT_GT(kept, int64_t(TimelineLandings::kMostLandings) / 2) << "most of the room is used";
    EXPECT_LE(gaps, 3 * 10) << "every fourth landing kept";
    EXPECT_EQ(landings.Before(-1, true, false), nullptr);
}

}  // namespace
