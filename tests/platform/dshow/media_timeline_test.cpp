// The continued time line of a movie file, packet by packet: in a format whose stamps may jump, a packet
// that goes back more than a tenth of a second from where its track's next packet was due, or lies more
// than 10 s beyond it, shifts the file's stamps so that time goes on from where it was due, one shift for
// both tracks; a track's first packet is held against the file's last one; a presentation stamp hours
// from its packet's decoding stamp is dropped; stamps stand in other formats; no sum of times overflows.
// And the landings kept for seeking: at most their limit, spread over the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dshow/ffmpeg_library.h"
#include "platform/dshow/media_timeline.h"

namespace {

constexpr int64_t kNone = AV_NOPTS_VALUE;
constexpr int64_t kStep = 90000;        // 1 s at 90 kHz: each packet lasts a second
constexpr int64_t kTenth = 9000;        // 0.1 s
constexpr int64_t kTen = 900000;        // 10 s
constexpr int64_t kHours = 6480000000;  // 20 h

struct Packet {
    int track;
    int64_t dts;
    int64_t pts;
};

struct Taken {
    int64_t dts;
    int64_t pts;
    bool moved;
};

class MediaTimelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ffmpeg::Load());
        format_.iformat = &input_;
        for (AVStream& stream : streams_) stream.time_base = {1, 90000};
    }
    // Each packet, lasting a second, through a time line of a format that allows jumps (or not).
    std::vector<Taken> Take(const std::vector<Packet>& packets, bool jumps = true) {
        input_.flags = jumps ? AVFMT_TS_DISCONT : 0;
        MediaTimeline timeline(&format_, false);
        std::vector<Taken> taken;
        for (const Packet& p : packets) {
            AVPacket packet{};
            packet.dts = p.dts;
            packet.pts = p.pts;
            packet.duration = kStep;
            const AVStream* stream = &streams_[p.track];
            const bool moved = timeline.Take(p.track, stream, &packet, PacketLength(stream, &packet, 0));
            taken.push_back({packet.dts, packet.pts, moved});
        }
        return taken;
    }

    AVInputFormat input_{};
    AVFormatContext format_{};
    AVStream streams_[kTimelineTracks]{};
};

TEST_F(MediaTimelineTest, StampsGoOnFromWhereTheyWereDueAcrossJumps) {
    struct Case {
        const char* what;
        std::vector<Packet> packets;
        std::vector<Taken> taken;
        bool jumps = true;
    };
    const Case cases[] = {
        {"stamps in a line stand",
         {{0, 0, kStep}, {0, kStep, 2 * kStep}, {0, 2 * kStep, 3 * kStep}},
         {{0, kStep, false}, {kStep, 2 * kStep, false}, {2 * kStep, 3 * kStep, false}}},
        {"a second clip starting again goes on where the first ended",
         {{0, 0, kStep}, {0, kStep, 2 * kStep}, {0, 0, kStep}, {0, kStep, 2 * kStep}},
         {{0, kStep, false},
          {kStep, 2 * kStep, false},
          {2 * kStep, 3 * kStep, true},
          {3 * kStep, 4 * kStep, false}}},
        {"a step back of a tenth of a second is jitter, a step further back a jump",
         {{0, 0, kNone}, {0, kStep - kTenth, kNone}, {0, 2 * kStep - 2 * kTenth - 1, kNone}},
         {{0, kNone, false}, {kStep - kTenth, kNone, false}, {2 * kStep - kTenth, kNone, true}}},
        {"10 s beyond where it was due stands, further is a jump, and the next then goes back",
         {{0, 0, kNone},
          {0, kStep + kTen, kNone},
          {0, 2 * kStep + 2 * kTen + 1, kNone},
          {0, 3 * kStep + kTen, kNone}},
         {{0, kNone, false},
          {kStep + kTen, kNone, false},
          {2 * kStep + kTen, kNone, true},
          {3 * kStep + kTen, kNone, true}}},
        {"packets without stamps take the track's due on by their length",
         {{0, 0, kNone}, {0, kNone, kNone}, {0, kNone, kNone}, {0, 0, kNone}},
         {{0, kNone, false}, {kNone, kNone, false}, {kNone, kNone, false}, {3 * kStep, kNone, true}}},
        {"one shift serves both tracks",
         {{0, 0, kNone}, {1, 0, 0}, {0, kStep, kNone}, {1, 0, 0}, {0, 2 * kStep, kNone}},
         {{0, kNone, false},
          {0, 0, false},
          {kStep, kNone, false},
          {kStep, kStep, true},
          {3 * kStep, kNone, false}}},
        {"a track's first packet 10 s from the file's last one stands",
         {{0, 0, kNone}, {1, kTen, kTen}},
         {{0, kNone, false}, {kTen, kTen, false}}},
        {"a track's first packet more than 10 s from the file's last one jumps",
         {{0, 0, kNone}, {1, kTen + 1, kTen + 1}},
         {{0, kNone, false}, {0, 0, true}}},
        {"the decoding time decides; a presentation stamp hours from it is dropped",
         {{0, 0, kStep}, {0, kStep, 2 * kStep + kHours}, {0, 2 * kStep, 3 * kStep}},
         {{0, kStep, false}, {kStep, kNone, false}, {2 * kStep, 3 * kStep, false}}},
        {"a packet that tells only its presentation time goes by it",
         {{0, kNone, 0}, {0, kNone, 0}},
         {{kNone, 0, false}, {kNone, kStep, true}}},
        {"in a format whose stamps do not jump, every stamp stands",
         {{0, 0, kStep}, {0, kStep, 2 * kStep + kHours}, {0, 0, kStep}},
         {{0, kStep, false}, {kStep, 2 * kStep + kHours, false}, {0, kStep, false}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Taken> taken = Take(c.packets, c.jumps);
        ASSERT_EQ(taken.size(), c.taken.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(taken[i].dts, c.taken[i].dts);
            EXPECT_EQ(taken[i].pts, c.taken[i].pts);
            EXPECT_EQ(taken[i].moved, c.taken[i].moved);
        }
    }
}

// Stamps at the ends of 64 bits, in time bases from nanoseconds to hours: every sum is held (the
// sanitizer build traps an overflow), and a shifted stamp stays a stamp, within 2^62.
TEST_F(MediaTimelineTest, HugeStampsAndTimeBasesNeverOverflow) {
    // In 100-ns units beyond 64 bits: held at the farthest time on the stamp's own side.
    EXPECT_EQ(StreamTimeUnits(INT64_MAX / 2, AVRational{3600, 1}), kFarthestMediaTime);
    EXPECT_EQ(StreamTimeUnits(-(INT64_MAX / 2), AVRational{3600, 1}), -kFarthestMediaTime);
    const int64_t stamps[] = {INT64_MAX, INT64_MIN + 1, 0, INT64_MAX / 2, -(INT64_MAX / 2), 1};
    input_.flags = AVFMT_TS_DISCONT;
    for (const AVRational base : {AVRational{1, 1000000000}, AVRational{3600, 1}, AVRational{1, 90000}}) {
        SCOPED_TRACE(std::to_string(base.num) + "/" + std::to_string(base.den));
        for (AVStream& stream : streams_) stream.time_base = base;
        MediaTimeline timeline(&format_, false);
        int moves = 0;
        for (int round = 0; round < 4; ++round)
            for (const int64_t stamp : stamps) {
                AVPacket packet{};
                packet.dts = stamp;
                packet.pts = stamp;
                packet.duration = INT64_MAX;
                const int track = round % kTimelineTracks;
                moves += timeline.Take(track, &streams_[track], &packet,
                                       PacketLength(&streams_[track], &packet, 0));
                EXPECT_NE(packet.dts, kNone);
                if (timeline.State().shift == 0) continue;  // a stamp not shifted stands as it came
                EXPECT_LE(packet.dts, int64_t(1) << 62);
                EXPECT_GE(packet.dts, -(int64_t(1) << 62));
            }
        EXPECT_GT(moves, 0);
        EXPECT_LE(std::abs(timeline.State().shift), kFarthestMediaTime);
    }
}

TEST(TimelineLandingsTest, KeepsAtMostItsLimitSpreadOverTheFile) {
    TimelineLandings landings;
    EXPECT_EQ(landings.Before(0), nullptr);
    constexpr int64_t kOffered = 3 * TimelineLandings::kMostLandings + 5;
    for (int64_t i = 0; i < kOffered; ++i) landings.Offer({i * 100, i * 10, {}});
    int64_t kept = 0, gaps = 0;
    for (int64_t time = 0; time < kOffered * 10; time += 10) {
        const TimelineLanding* landing = landings.Before(time);
        ASSERT_NE(landing, nullptr);
        EXPECT_LE(landing->time, time);
        EXPECT_EQ(landing->bytePosition, landing->time * 10);
        kept += landing->time == time;
        gaps = std::max(gaps, time - landing->time);
    }
    EXPECT_LE(kept, int64_t(TimelineLandings::kMostLandings));
    EXPECT_GT(kept, int64_t(TimelineLandings::kMostLandings) / 2) << "most of the room is used";
    EXPECT_LE(gaps, 3 * 10) << "every fourth landing kept";
    EXPECT_EQ(landings.Before(-1), nullptr);
}

}  // namespace
