// The continued time line of a movie file, packet by packet: in a format whose stamps may jump, a packet
// that goes back further than its track allows from the farthest time the track reached, or lies more
// than 10 s beyond where it was due, shifts its track's stamps so that time goes on from where it was
// due, to the other track's shift or one it had before where that puts it in line (the nearest, where
// none does closely); a jump in one track leaves the other where it is; small steps back cannot add up; a
// track's first packet is held against the file's last one; a presentation stamp hours from its packet's
// decoding stamp is dropped, so are the stamps of a packet whose place the file does not tell, of a
// chained file's header packet and beyond the farthest time. In other formats a stamp that leaves the line
// is dropped, but for a picture held as long as its packet says or a picture track paused while its sound
// goes on. A time line starts where the first stamps that agree say; no sum of times overflows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_first_stamps.h"
#include "platform/dshow/media/media_timeline.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

constexpr int64_t kNone = AV_NOPTS_VALUE;
constexpr int64_t kStep = 90000;        // 1 s at 90 kHz: each packet lasts a second, unless told
constexpr int64_t kTenth = 9000;        // 0.1 s
constexpr int64_t kTen = 900000;        // 10 s
constexpr int64_t kHours = 6480000000;  // 20 h
constexpr REFERENCE_TIME kTenthUnits = 1000000;

struct Packet {
    int track;
    int64_t dts;
    int64_t pts;
    int64_t pos = 0;         // -1: the file does not tell where the packet lies
    int64_t length = kStep;  // in 90-kHz ticks
    uint8_t first = 0;       // the packet's first byte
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
        for (int i = 0; i < kTimelineTracks; ++i) {
            streams_[i].time_base = {1, 90000};
            streams_[i].codecpar = &parameters_[i];
        }
    }
    // Each packet through a time line of a format that allows jumps (or not), its tracks' told stamps
    // allowed to step back a tenth of a second (or `stepBack`), its pictures reordered by a decoder that
    // holds `reorderDepth`.
    std::vector<Taken> Take(const std::vector<Packet>& packets, bool jumps = true,
                            REFERENCE_TIME stepBack = kTenthUnits, int reorderDepth = 0) {
        input_.flags = jumps ? AVFMT_TS_DISCONT : 0;
        const REFERENCE_TIME stepBacks[kTimelineTracks] = {stepBack, stepBack};
        MediaTimeline timeline(&format_, false, stepBacks, false, reorderDepth);
        std::vector<Taken> taken;
        for (const Packet& p : packets) {
            uint8_t data[1] = {p.first};
            AVPacket packet{};
            packet.dts = p.dts;
            packet.pts = p.pts;
            packet.pos = p.pos;
            packet.duration = p.length;
            packet.data = data;
            packet.size = 1;
            const AVStream* stream = &streams_[p.track];
            const bool moved = timeline.Take(p.track, stream, &packet, PacketLength(stream, &packet, 0));
            taken.push_back({packet.dts, packet.pts, moved});
        }
        return taken;
    }

    AVInputFormat input_{};
    AVFormatContext format_{};
    AVCodecParameters parameters_[kTimelineTracks]{};
    AVStream streams_[kTimelineTracks]{};
};

TEST_F(MediaTimelineTest, StampsGoOnFromWhereTheyWereDueAcrossJumps) {
    struct Case {
        const char* what;
        std::vector<Packet> packets;
        std::vector<Taken> taken;
        bool jumps = true;
        REFERENCE_TIME stepBack = kTenthUnits;
        int reorderDepth = 0;
    };
    constexpr int64_t kHalf = kTenth / 2;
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
        {"a step back within the allowance stands, one further back is a jump",
         {{0, 0, kNone}, {0, kStep - kTenth, kNone}, {0, 2 * kStep - 2 * kTenth - 1, kNone}},
         {{0, kNone, false}, {kStep - kTenth, kNone, false}, {2 * kStep - kTenth, kNone, true}}},
        {"steps back within the allowance cannot add up: they are measured from the farthest time reached",
         {{0, 0, kNone, 0, kHalf},
          {0, kHalf - kTenth + 1, kNone, 0, kHalf},
          {0, 2 * (kHalf - kTenth + 1), kNone, 0, kHalf}},
         {{0, kNone, false}, {kHalf - kTenth + 1, kNone, false}, {kHalf, kNone, true}}},
        {"a step back of a picture track is a jump past half a frame",
         {{0, 0, kNone}, {0, kStep - kStep / 2, kNone}, {0, kStep, kNone}, {0, kStep, kNone}},
         {{0, kNone, false}, {kStep / 2, kNone, false}, {kStep, kNone, false}, {2 * kStep, kNone, true}},
         true,
         AllowedStepBack(true, 10000000)},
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
        {"the stamps of a packet whose place is not told are made up: dropped, the packet takes the due on",
         {{0, 0, kStep}, {0, 7 * kStep, 7 * kStep, -1}, {0, 0, kStep}},
         {{0, kStep, false}, {kNone, kNone, false}, {2 * kStep, 3 * kStep, true}}},
        {"a jump in one track leaves the other's stamps where they are",
         {{0, 0, kNone}, {1, 0, 0}, {0, kStep, kNone}, {1, 0, 0}, {0, 2 * kStep, kNone}},
         {{0, kNone, false},
          {0, 0, false},
          {kStep, kNone, false},
          {kStep, kStep, true},
          {2 * kStep, kNone, false}}},
        {"where both tracks start again, the second takes the first's shift where that puts it in line",
         {{0, 0, kNone},
          {1, 0, 0, 0, kStep - kHalf},
          {0, kStep, kNone},
          {1, kStep - kHalf, kStep - kHalf, 0, kStep - kHalf},
          {0, 0, kNone},
          {1, 0, 0, 0, kStep - kHalf}},
         {{0, kNone, false},
          {0, 0, false},
          {kStep, kNone, false},
          {kStep - kHalf, kStep - kHalf, false},
          {2 * kStep, kNone, true},
          {2 * kStep, 2 * kStep, true}}},
        {"a damaged stamp that steps away and back does not stretch the time line: each goes back in line",
         {{0, 0, kNone},
          {0, kStep - 5 * kTenth, kNone},
          {0, 2 * kStep, kNone},
          {0, 3 * kStep - 5 * kTenth, kNone},
          {0, 4 * kStep, kNone}},
         {{0, kNone, false},
          {kStep, kNone, true},
          {2 * kStep, kNone, true},
          {3 * kStep, kNone, true},
          {4 * kStep, kNone, true}}},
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
        {"a presentation time may step back by the reordering seen, a decoding time may not",
         {{0, 0, 2 * kStep},
          {0, kNone, kStep},
          {0, kNone, 0},
          {0, kNone, -2},
          {0, kStep - 2, kNone},
          {0, kStep - 2, kNone}},
         {{0, 2 * kStep, false},
          {kNone, kStep, false},
          {kNone, 0, false},
          {kNone, 2 * kStep, true},
          {3 * kStep, kNone, false},
          {4 * kStep, kNone, true}},
         true,
         1},
        {"a chained file's header packet takes no time and moves nothing",
         {{0, 0, 0}, {0, -2 * kStep, -2 * kStep, 0, kStep, 0x80}, {0, 0, 0}},
         {{0, 0, false}, {kNone, kNone, false}, {kStep, kStep, true}}},
        {"a stamp beyond the farthest time (thousands of years) is none",
         {{0, 0, 0}, {0, kHours << 24, kHours << 24}, {0, 2 * kStep, 2 * kStep}},
         {{0, 0, false}, {kNone, kNone, false}, {2 * kStep, 2 * kStep, false}}},
        {"of the shifts that put a stamp within 10 s beyond where it was due, it takes the nearest",
         {{0, 0, kNone}, {0, kStep - 5 * kTenth, kNone}, {0, 2 * kStep + 2 * kTenth, kNone}},
         {{0, kNone, false}, {kStep, kNone, true}, {2 * kStep + 2 * kTenth, kNone, true}}},
        {"where stamps should run straight, one hours ahead is dropped and the packet goes on; the next "
         "stands",
         {{0, 0, kNone}, {0, kHours, kNone}, {0, 2 * kStep, kNone}},
         {{0, kNone, false}, {kNone, kNone, false}, {2 * kStep, kNone, false}},
         false},
        {"there a stamp behind the track's farthest time is dropped too",
         {{0, 0, kNone}, {0, kStep, kNone}, {0, 0, kNone}, {0, 3 * kStep, kNone}},
         {{0, kNone, false}, {kStep, kNone, false}, {kNone, kNone, false}, {3 * kStep, kNone, false}},
         false},
        {"there a presentation stamp hours from its decoding stamp is dropped, the packet goes by the other",
         {{0, 0, kStep}, {0, kStep, 2 * kStep + kHours}, {0, 2 * kStep, 3 * kStep}},
         {{0, kStep, false}, {kStep, kNone, false}, {2 * kStep, 3 * kStep, false}},
         false},
        {"there a picture whose packet says it is held 30 s keeps the next picture's stamp 30 s on",
         {{0, 0, kNone, 0, 30 * kStep}, {0, 30 * kStep, kNone}},
         {{0, kNone, false}, {30 * kStep, kNone, false}},
         false},
        {"but a picture that says it lasts a second does not",
         {{0, 0, kNone}, {0, 30 * kStep, kNone}},
         {{0, kNone, false}, {kNone, kNone, false}},
         false},
        {"there a picture track that pauses while its sound goes on keeps its stamps",
         {{0, 0, kNone},
          {1, 0, 0, 0, 5 * kStep},
          {1, 5 * kStep, 5 * kStep, 0, 5 * kStep},
          {1, 10 * kStep, 10 * kStep, 0, 5 * kStep},
          {0, 12 * kStep, kNone}},
         {{0, kNone, false},
          {0, 0, false},
          {5 * kStep, 5 * kStep, false},
          {10 * kStep, 10 * kStep, false},
          {12 * kStep, kNone, false}},
         false},
        {"there the stamps of a packet whose place is not told stand",
         {{0, 0, kStep}, {0, kStep, 2 * kStep}, {0, 2 * kStep, 3 * kStep, -1}},
         {{0, kStep, false}, {kStep, 2 * kStep, false}, {2 * kStep, 3 * kStep, false}},
         false},
        {"there too a stamp beyond the farthest time is none",
         {{0, 0, kStep}, {0, kHours << 24, 2 * kStep}},
         {{0, kStep, false}, {kNone, 2 * kStep, false}},
         false},
        {"there a picture any time behind the farthest reached stands while no more pictures taken before "
         "it than its decoder holds show after it; one more is dropped",
         {{0, kNone, 0},
          {0, kNone, kTen},
          {0, kNone, kStep},
          {0, kNone, 5 * kStep},
          {0, kNone, 3 * kStep},
          {0, kNone, 2 * kStep}},
         {{kNone, 0, false},
          {kNone, kTen, false},
          {kNone, kStep, false},
          {kNone, 5 * kStep, false},
          {kNone, 3 * kStep, false},
          {kNone, kNone, false}},
         false,
         kTenthUnits,
         2},
        {"from a time line's start (after a seek by time) the pictures before its first told stamp, a "
         "decoding one here, tell no bound",
         {{0, -3 * kStep, kNone}, {0, kNone, -2 * kStep}, {0, kNone, -kStep}},
         {{-3 * kStep, kNone, false}, {kNone, -2 * kStep, false}, {kNone, -kStep, false}},
         false,
         kTenthUnits,
         2},
        {"a decoder that holds no picture drops one behind the farthest reached, however near",
         {{0, kNone, 0}, {0, kNone, kStep}, {0, kNone, kStep - 2 * kTenth}},
         {{kNone, 0, false}, {kNone, kStep, false}, {kNone, kNone, false}},
         false},
    };
    parameters_[0].codec_id = AV_CODEC_ID_THEORA;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Taken> taken = Take(c.packets, c.jumps, c.stepBack, c.reorderDepth);
        ASSERT_EQ(taken.size(), c.taken.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(taken[i].dts, c.taken[i].dts);
            EXPECT_EQ(taken[i].pts, c.taken[i].pts);
            EXPECT_EQ(taken[i].moved, c.taken[i].moved);
        }
    }
}

// A packet lasts its own duration, at most 10 s; a packet of sound at most twice the longest before it in
// its track (the picture's may be held long), whose track 0 is sound only in a file without a picture.
TEST_F(MediaTimelineTest, APacketOfSoundLastsAtMostTwiceTheLongestBeforeIt) {
    struct Case {
        const char* what;
        int track;
        bool soundOnly;
        std::vector<int64_t> lengths;  // in 90-kHz ticks
        std::vector<REFERENCE_TIME> taken;
    };
    constexpr REFERENCE_TIME kSecond = 10 * kTenthUnits;
    const Case cases[] = {
        {"sound",
         1,
         false,
         {kTenth, kTenth / 2, kHours, kStep},
         {kTenthUnits, kTenthUnits / 2, 2 * kTenthUnits, 4 * kTenthUnits}},
        {"sound whose first packet is long: 10 s", 1, false, {kHours, kStep}, {10 * kSecond, kSecond}},
        {"a picture held long",
         0,
         false,
         {kTenth, 5 * kStep, kHours},
         {kTenthUnits, 5 * kSecond, 10 * kSecond}},
        {"the sound of a file without a picture", 0, true, {kTenth, kHours}, {kTenthUnits, 2 * kTenthUnits}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const REFERENCE_TIME stepBacks[kTimelineTracks] = {kTenthUnits, kTenthUnits};
        MediaTimeline timeline(&format_, false, stepBacks, c.soundOnly);
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            AVPacket packet{};
            packet.duration = c.lengths[i];
            EXPECT_EQ(timeline.Length(c.track, &streams_[c.track], &packet, 0), c.taken[i]) << i;
        }
    }
}

// Where the file's first stamps are damaged, the time line starts where those after them say: the first
// packet, hours away, goes on from the start (placed there where stamps may jump, dropped where they
// should run straight), and the next stands. A track whose stamps tell nothing has none at all.
TEST_F(MediaTimelineTest, ItStartsWhereTheFirstStampsThatAgreeSay) {
    FirstStampsVerdict verdict;
    verdict.known[0] = verdict.damaged[0] = true;
    verdict.start[0] = 10 * kTenthUnits;  // 1 s
    verdict.untimed[1] = true;
    for (const bool jumps : {true, false}) {
        SCOPED_TRACE(jumps ? "stamps may jump" : "stamps run straight");
        input_.flags = jumps ? AVFMT_TS_DISCONT : 0;
        const REFERENCE_TIME stepBacks[kTimelineTracks] = {kTenthUnits, kTenthUnits};
        MediaTimeline timeline(&format_, false, stepBacks);
        timeline.Begin(verdict);
        std::vector<Taken> taken;
        for (const Packet& p : std::vector<Packet>{{0, kHours, kNone}, {1, 0, 0}, {0, 2 * kStep, kNone}}) {
            AVPacket packet{};
            packet.dts = p.dts;
            packet.pts = p.pts;
            packet.duration = p.length;
            const AVStream* stream = &streams_[p.track];
            const bool moved = timeline.Take(p.track, stream, &packet, PacketLength(stream, &packet, 0));
            taken.push_back({packet.dts, packet.pts, moved});
        }
        EXPECT_EQ(taken[0].dts, jumps ? kStep : kNone) << "the damaged first stamp";
        EXPECT_EQ(taken[1].dts, kNone) << "a track that tells nothing";
        EXPECT_EQ(taken[2].dts, 2 * kStep) << "the stamp after it stands";
        EXPECT_EQ(taken[2].moved, jumps) << "back to the shift it had";
        timeline.Rewind();
        EXPECT_TRUE(timeline.State().known[0]);
        EXPECT_EQ(timeline.State().due[0], verdict.start[0]);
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
        const REFERENCE_TIME stepBacks[kTimelineTracks] = {kTenthUnits, kTenthUnits};
        MediaTimeline timeline(&format_, false, stepBacks);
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
                // A stamp beyond the farthest time is dropped; one not shifted stands as it came.
                if (packet.dts == kNone || timeline.State().shift[track] == 0) continue;
                EXPECT_LE(packet.dts, int64_t(1) << 62);
                EXPECT_GE(packet.dts, -(int64_t(1) << 62));
            }
        EXPECT_GT(moves, 0);
        for (const REFERENCE_TIME shift : timeline.State().shift)
            EXPECT_LE(std::abs(shift), kFarthestMediaTime);
    }
}

// Every packet of a movie fixture through a time line as the movie file reader begins it (the picture
// track's decoder holding the pictures for reordering that the stream's probe found); the picture packets,
// in decoding order, whose stamps leave the line.
std::vector<int> PicturesLeavingTheLine(const std::string& file) {
    const std::vector<uint8_t> data = ReadMovieFile(file);
    const std::unique_ptr<MediaByteSource> source = MemoryBytes(data.data(), data.size());
    std::unique_ptr<MediaDemuxer> demuxer;
    EXPECT_EQ(MediaDemuxer::Open(source.get(), nullptr, &demuxer), S_OK);
    if (!demuxer) return {};
    AVFormatContext* format = demuxer->Format();
    int tracks[2] = {-1, -1};
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVMediaType type = format->streams[i]->codecpar->codec_type;
        int& track = tracks[type == AVMEDIA_TYPE_VIDEO ? 0 : 1];
        if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && track < 0) track = int(i);
    }
    EXPECT_GE(tracks[0], 0);
    if (tracks[0] < 0) return {};
    const REFERENCE_TIME stepBacks[kTimelineTracks] = {AllowedStepBack(true, 400000),
                                                       AllowedStepBack(false, 0)};
    MediaTimeline timeline(format, false, stepBacks, false,
                           format->streams[tracks[0]]->codecpar->video_delay);
    std::vector<int> left;
    AVPacket* packet = ffmpeg::av_packet_alloc();
    for (int picture = 0; demuxer->Read(packet) >= 0; ffmpeg::av_packet_unref(packet)) {
        const int track = packet->stream_index == tracks[0] ? 0 : packet->stream_index == tracks[1] ? 1 : -1;
        if (track < 0) continue;
        const AVStream* stream = format->streams[packet->stream_index];
        timeline.Take(track, stream, packet, timeline.Length(track, stream, packet, track == 0 ? 400000 : 0));
        if (track == 0 && timeline.LeftLine()) left.push_back(picture);
        if (track == 0) ++picture;
    }
    ffmpeg::av_packet_free(&packet);
    return left;
}

// Where stamps should run straight, a picture's stamp leaves the line where its decoder would have given
// out more pictures shown after it than it holds for reordering, whatever the time between: a legal file's
// B-pictures decoded after a reference 10 s on (5 s behind it) stand, and so do the B-pictures of files
// made alike without the pause; the picture of a Matroska file moved 2 s early leaves it, and so does one
// moved 30 s late, whose followers then stand.
TEST(MediaTimelineFixtureTest, APictureLeavesTheLineWhereItsDecoderCouldNotReorderIt) {
    ASSERT_TRUE(ffmpeg::Load());
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"bframe_stills.mp4", {}}, {"bframe_stills.mkv", {}}, {"h264_aac.flv", {}},      {"open_gop.mp4", {}},
        {"cut_short.mkv", {}},     {"back_2s.mkv", {60}},     {"damaged_pts.mkv", {15}},
    };
    for (const auto& [file, left] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(PicturesLeavingTheLine(file), left);
    }
}

}  // namespace
