// Landings for seeking on a movie file's continued time line: which key packets land a seek, where its
// reading starts (at the picture before the packet it names whose place is told), the packet it names and
// how far after it the key packet comes, the time line's state it holds (before the key packet), when its
// picture (told, or worked out as straight play works it out) and its sound start, where a chained file's
// link starts; the search for the last landing that gives the tracks wanted; at most their limit, spread
// over the file. In a program stream whose small pictures share the file's packets, every key picture
// lands, and reading from a landing's bytes gives its key packet where the landing says. Where the data
// are damaged, a landing stands only where no damage reaches its stretch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_file_reader.h"
#include "platform/dshow/media/media_landings.h"
#include "platform/dshow/media/media_track_end.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

constexpr int64_t kNotTold = -1;

struct DemuxedPacket {
    int track;
    int64_t position;
    bool key;
    REFERENCE_TIME shown;  // kNotTold: no presentation time
    bool header = false;
    bool damaged = false;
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

// Every landing, in file order.
std::vector<TimelineLanding> Listed(const TimelineLandings& landings) {
    std::vector<TimelineLanding> found;
    for (const TimelineLanding* landing = landings.Before(kFarthestMediaTime, true, false); landing;) {
        found.insert(found.begin(), *landing);
        landing = landing->time > 0 ? landings.Before(landing->time - 1, true, false) : nullptr;
    }
    return found;
}

// The landings of the packets, each packet's state before it marked by its index (as the shift), its slot
// 10 times its index; `whole`: the pass read to the end.
std::vector<TimelineLanding> Find(const std::vector<LandingPacket>& packets, bool sound, bool timed,
                                  bool* chained, bool ownTimes = false, bool whole = true) {
    LandingFinder finder(sound, timed, ownTimes);
    for (size_t i = 0; i < packets.size(); ++i) {
        LandingPacket packet = packets[i];
        packet.slot = REFERENCE_TIME(i) * 10;
        TimelineState before;
        before.shift[0] = REFERENCE_TIME(i);
        finder.Take(packet, before);
    }
    const TimelineLandings landings = finder.Finish(whole);
    *chained = landings.Chained();
    return Listed(landings);
}

std::vector<TimelineLanding> Find(const std::vector<DemuxedPacket>& packets, bool sound, bool timed,
                                  bool* chained, bool whole = true) {
    std::vector<LandingPacket> taken;
    for (const DemuxedPacket& p : packets) {
        LandingPacket packet;
        packet.track = p.track;
        packet.position = p.position;
        packet.key = p.key;
        packet.header = p.header;
        packet.damaged = p.damaged;
        packet.shownKnown = p.shown != kNotTold;
        packet.shown = p.shown;
        packet.decodedKnown = packet.shownKnown;
        packet.decoded = p.shown;
        taken.push_back(packet);
    }
    return Find(taken, sound, timed, chained, false, whole);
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

// A picture of a program stream, lasting 10.
struct Picture {
    int64_t position;  // kNotTold: its packet of the file starts with another picture
    bool key;
    REFERENCE_TIME shown;    // kNotTold: no presentation time
    REFERENCE_TIME decoded;  // kNotTold: no decoding time
    PictureOrder order = PictureOrder::kReference;
    bool closedGroup = false;
};

// A landing of a picture track alone: where it reads from, the packet it names, how many after that one
// its key packet is, when its picture shows, whether that is worked out (else told), its decoding slot.
struct WorkedOut {
    int64_t bytePosition;
    int64_t keyPosition;
    int64_t keyAfter;
    REFERENCE_TIME time;
    bool workedOut;
    REFERENCE_TIME slot;
    bool operator==(const WorkedOut&) const = default;
};

void PrintTo(const WorkedOut& w, std::ostream* out) {
    *out << "{from " << w.bytePosition << ", " << w.keyAfter << " after " << w.keyPosition << ", at "
         << w.time << (w.workedOut ? " worked out" : "") << ", slot " << w.slot << "}";
}

// A packet found damaged (its loss lies after the packet before it of its track) keeps the landing out
// whose stretch, from the packet before its key to the next key, holds it or that packet; where the pass
// met damage, so are the first key's (what came before it is not seen) and, where the pass stopped short,
// the last key's.
TEST(LandingFinderTest, ALandingStandsOnlyWhereNoDamageReachesItsStretch) {
    struct Case {
        const char* what;
        std::vector<int64_t> damaged;  // the places of the packets found damaged
        std::vector<int64_t> landed;   // the landings' key packets
        bool whole = true;
    };
    const Case cases[] = {
        {"whole", {}, {100, 200, 300}},
        {"whole, read short", {}, {100, 200, 300}, false},
        {"a picture after a key", {220}, {300}},
        {"a key: the picture before it too", {300}, {}},
        {"the packet before a key", {250}, {}},
        {"sound whose packet before it is in the stretch before", {350}, {}},
        {"in the first stretch", {120}, {200, 300}},
        {"read short", {120}, {200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Key pictures at 100, 200 and 300, each with a picture and a packet of sound after it.
        std::vector<DemuxedPacket> packets;
        for (const int64_t key : {100, 200, 300})
            for (const DemuxedPacket& packet :
                 {DemuxedPacket{0, key, true, key}, DemuxedPacket{0, key + 20, false, key + 20},
                  DemuxedPacket{1, key + 50, true, key + 50}}) {
                packets.push_back(packet);
                packets.back().damaged =
                    std::find(c.damaged.begin(), c.damaged.end(), packet.position) != c.damaged.end();
            }
        bool chained = false;
        std::vector<int64_t> landed;
        for (const TimelineLanding& landing : Find(packets, true, true, &chained, c.whole))
            landed.push_back(landing.keyPosition);
        EXPECT_EQ(landed, c.landed);
    }
}

TEST(LandingFinderTest, AKeyPictureThatTellsNoTimeLandsWhereStraightPlayShowsIt) {
    struct Case {
        const char* what;
        std::vector<Picture> pictures;
        std::vector<WorkedOut> landed;
        bool ownTimes = true;
    };
    constexpr REFERENCE_TIME kNone = kNotTold;
    constexpr PictureOrder kB = PictureOrder::kBidirectional;
    const Case cases[] = {
        {"key pictures that share a packet of the file with the picture before are named by the last packet "
         "whose place is told, read from the one before it, and show where the picture before ends",
         {{100, true, 10, 0},
          {kNone, false, kNone, kNone},
          {200, false, 30, 20},
          {kNone, true, kNone, kNone},
          {kNone, false, kNone, kNone},
          {kNone, true, kNone, kNone},
          {300, false, 70, 60}},
         {{100, 100, 0, 10, false, 0}, {100, 200, 1, 40, true, 30}, {100, 200, 3, 60, true, 50}}},
        {"a key picture that tells its place but no time names itself",
         {{100, true, 10, 0}, {200, true, kNone, 10}, {300, false, 30, 20}},
         {{100, 100, 0, 10, false, 0}, {100, 200, 0, 20, true, 10}}},
        {"a key picture whose decoding slot lies later than the picture before ends shows in its slot",
         {{100, true, 10, 0}, {200, false, kNone, 100}, {kNone, true, kNone, kNone}, {300, false, 130, 120}},
         {{100, 100, 0, 10, false, 0}, {100, 200, 1, 110, true, 110}}},
        {"a told time that steps back behind the picture before gives way to where that one ends",
         {{100, true, 10, 0}, {200, false, 5, 10}, {kNone, true, kNone, kNone}, {300, false, 40, 30}},
         {{100, 100, 0, 10, false, 0}, {100, 200, 1, 30, true, 20}}},
        {"where the reader shows pictures in their decoding slots (an AVI's), no time is worked out",
         {{100, true, 10, 0}, {kNone, true, kNone, kNone}},
         {{100, 100, 0, 10, false, 0}},
         false},
        {"a key picture waits for a packet that tells a stamp to check its time by, and lands without one "
         "where none follows",
         {{100, true, 10, 0}, {kNone, true, kNone, kNone}, {kNone, false, kNone, kNone}},
         {{100, 100, 0, 10, false, 0}, {100, 100, 1, 20, true, 10}}},
        {"a key picture B-pictures follow shows after them, where the last of them ends",
         {{100, true, 10, 0},
          {200, false, 40, 10},
          {kNone, false, 20, 20, kB},
          {kNone, false, 30, 30, kB},
          {kNone, true, kNone, kNone},
          {kNone, false, kNone, kNone, kB},
          {kNone, false, kNone, kNone, kB},
          {300, false, 90, 70}},
         {{100, 100, 0, 10, false, 0}, {100, 200, 3, 70, true, 40}}},
        {"but not where its group is closed: read from it, those B-pictures show before it",
         {{100, true, 10, 0},
          {200, false, 40, 10},
          {kNone, false, 20, 20, kB},
          {kNone, false, 30, 30, kB},
          {kNone, true, kNone, kNone, PictureOrder::kReference, true},
          {kNone, false, kNone, kNone, kB},
          {kNone, false, kNone, kNone, kB},
          {300, false, 90, 70}},
         {{100, 100, 0, 10, false, 0}}},
        {"the last key picture, a B-picture after it, shows when the file ends",
         {{100, true, 10, 0}, {kNone, true, kNone, kNone}, {kNone, false, 20, kNone, kB}},
         {{100, 100, 0, 10, false, 0}, {100, 100, 1, 30, true, 10}}},
        {"a B-picture before two others may refer to a picture before the start and be dropped: no time is "
         "worked out till a picture shows at its own time",
         {{100, true, kNone, 0},
          {kNone, false, kNone, kNone, kB},
          {kNone, true, kNone, kNone},
          {200, false, 40, 30},
          {kNone, true, kNone, kNone},
          {300, false, 60, 50}},
         {{100, 200, 1, 50, true, 40}}},
        {"a key picture right after another is checked by the picture after it",
         {{100, true, 10, 0}, {kNone, true, kNone, kNone}, {kNone, true, kNone, 5}},
         {{100, 100, 0, 10, false, 0}}},
        {"a B-picture taken as dropped does not move the pictures after it",
         {{kNone, false, 50, 0, kB},
          {100, true, 10, 10},
          {200, false, 40, 20},
          {kNone, false, 20, 30, kB},
          {kNone, false, 30, 40, kB},
          {kNone, true, kNone, kNone},
          {300, false, 70, 60}},
         {{100, 100, 0, 10, false, 10}, {100, 200, 3, 50, true, 50}}},
        {"nor where the order of a picture is not known",
         {{100, true, 10, 0},
          {kNone, false, kNone, kNone, PictureOrder::kUnknown},
          {kNone, true, kNone, kNone}},
         {{100, 100, 0, 10, false, 0}}},
        {"a slot that steps back behind the farthest may go to the picture before it: no time is worked out "
         "before it, nor after it till a picture shows at its own time",
         {{100, true, 10, 0},
          {kNone, true, kNone, kNone},
          {200, false, kNone, 5},
          {kNone, true, kNone, kNone},
          {300, false, 40, 30},
          {kNone, true, kNone, kNone},
          {400, false, 60, 50}},
         {{100, 100, 0, 10, false, 0}, {200, 300, 1, 50, true, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LandingPacket> packets;
        for (const Picture& p : c.pictures) {
            LandingPacket packet;
            packet.position = p.position;
            packet.key = p.key;
            packet.order = p.order;
            packet.closedGroup = p.closedGroup;
            packet.shownKnown = p.shown != kNone;
            packet.shown = p.shown;
            packet.decodedKnown = p.decoded != kNone;
            packet.decoded = p.decoded;
            packet.placedStamp = p.shown != kNone ? p.shown : p.decoded != kNone ? p.decoded : INT64_MIN;
            packet.length = 10;
            packets.push_back(packet);
        }
        bool chained = false;
        std::vector<WorkedOut> found;
        for (const TimelineLanding& l : Find(packets, false, true, &chained, c.ownTimes)) {
            EXPECT_NE(l.timeTold, l.timeWorkedOut);
            found.push_back({l.bytePosition, l.keyPosition, l.keyAfter, l.time, l.timeWorkedOut, l.slot});
        }
        EXPECT_EQ(found, c.landed);
    }
}

struct DemuxedPicture {
    int64_t position;
    bool key;
    std::vector<uint8_t> bytes;
};

// The picture track's packets the demuxer gives reading the file from a byte position (-1: its start).
std::vector<DemuxedPicture> DemuxPictures(const std::vector<uint8_t>& data, int64_t from) {
    std::vector<DemuxedPicture> pictures;
    const std::unique_ptr<MediaByteSource> source = MemoryBytes(data.data(), data.size());
    std::unique_ptr<MediaDemuxer> demuxer;
    if (MediaDemuxer::Open(source.get(), nullptr, &demuxer) != S_OK) return pictures;
    AVFormatContext* format = demuxer->Format();
    if (from >= 0 && ffmpeg::av_seek_frame(format, -1, from, AVSEEK_FLAG_BYTE) < 0) return pictures;
    AVPacket* packet = ffmpeg::av_packet_alloc();
    while (packet && demuxer->Read(packet) >= 0) {
        if (format->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            pictures.push_back({packet->pos, (packet->flags & AV_PKT_FLAG_KEY) != 0,
                                std::vector<uint8_t>(packet->data, packet->data + packet->size)});
        ffmpeg::av_packet_unref(packet);
    }
    ffmpeg::av_packet_free(&packet);
    return pictures;
}

// The landings the pass over the file finds, along the time line of its picture and sound.
TimelineLandings PassLandings(const std::vector<uint8_t>& data, REFERENCE_TIME frameTime) {
    const std::unique_ptr<MediaByteSource> source = MemoryBytes(data.data(), data.size());
    std::unique_ptr<MediaDemuxer> demuxer;
    if (MediaDemuxer::Open(source.get(), nullptr, &demuxer) != S_OK) return {};
    const AVFormatContext* format = demuxer->Format();
    std::vector<MeasuredTrack> tracks(2);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const bool picture = format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        tracks[picture ? 0 : 1] = {int(i), picture ? frameTime : 0, false};
    }
    const REFERENCE_TIME stepBack[kTimelineTracks] = {AllowedStepBack(true, frameTime),
                                                      AllowedStepBack(false, 0)};
    const MediaTimeline timeline(format, false, stepBack);
    const REFERENCE_TIME start = StreamTimeUnits(format->start_time, {1, AV_TIME_BASE});
    TracksEnd end;
    FindTracksEnd(demuxer.get(), int64_t(data.size()), tracks, start, timeline, true, &end);
    return std::move(end.landings);
}

// Program streams whose pictures share the file's packets: most key pictures start in a packet another
// picture starts first, and tell neither their place nor their time. shared_packets.mpg: MPEG-1, a key
// picture every 3; flat_sound.mpg: MPEG-1 with sound and two B-pictures between the others, whose open
// groups' first B-pictures show before their key picture; long_clip_mpeg2.mpg: the same in MPEG-2.
class SharedPacketsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SharedPacketsTest, EveryKeyPictureLands) {
    const std::vector<uint8_t> data = ReadMovieFile(GetParam());
    std::unique_ptr<MediaFileReader> reader;
    ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &reader), S_OK);
    reader->SetWantedTracks(true, false);
    reader->ConvertPicturesLater(true);
    std::vector<REFERENCE_TIME> starts;  // straight play's, in the order the pictures show
    std::vector<bool> keys;
    for (MediaUnit unit; reader->Next(&unit);) {
        starts.push_back(unit.start);
        keys.push_back(unit.picture && unit.picture->key_frame);
    }
    const std::vector<DemuxedPicture> pictures = DemuxPictures(data, -1);
    ASSERT_EQ(pictures.size(), starts.size()) << "a packet a picture";
    ASSERT_GE(std::count_if(pictures.begin(), pictures.end(),
                            [](const DemuxedPicture& p) { return p.key && p.position < 0; }),
              2)
        << "key pictures that tell no place of their own";
    std::vector<size_t> keyPackets;  // key pictures show in the order they are decoded
    for (size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].key) keyPackets.push_back(i);
    ASSERT_EQ(size_t(std::count(keys.begin(), keys.end(), true)), keyPackets.size());
    const TimelineLandings landings = PassLandings(data, reader->Info().frameTime);
    size_t key = 0, keysShown = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i) + " shown");
        if (keys[i]) key = i, keysShown++;
        const TimelineLanding* landing = landings.Before(starts[i], true, false);
        ASSERT_NE(landing, nullptr);
        EXPECT_EQ(landing->time, starts[key]) << "a seek lands on the key picture shown " << key;
        if (key != i || landing->time != starts[i]) continue;
        const size_t packet = keyPackets[keysShown - 1];
        const std::vector<DemuxedPicture> read = DemuxPictures(data, landing->bytePosition);
        const auto named = std::find_if(read.begin(), read.end(), [&](const DemuxedPicture& p) {
            return p.position >= landing->keyPosition;
        });
        ASSERT_NE(named, read.end());
        EXPECT_EQ(named->position, landing->keyPosition);
        ASSERT_LT(landing->keyAfter, read.end() - named);
        const DemuxedPicture& landed = named[landing->keyAfter];
        EXPECT_TRUE(landed.key);
        EXPECT_EQ(landed.bytes, pictures[packet].bytes) << "the key packet, read from the landing";
        EXPECT_EQ(read.end() - named - landing->keyAfter, ptrdiff_t(pictures.size() - packet))
            << "every picture after it";
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramStreams, SharedPacketsTest,
                         ::testing::Values("shared_packets.mpg", "flat_sound.mpg", "long_clip_mpeg2.mpg"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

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
    constexpr size_t kMost = 512;
    TimelineLandings landings(kMost);
    EXPECT_EQ(landings.Before(0, true, false), nullptr);
    constexpr int64_t kOffered = 3 * kMost + 5;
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
    EXPECT_LE(kept, int64_t(kMost));
    EXPECT_GT(kept, int64_t(kMost) / 2) << "most of the room is used";
    EXPECT_LE(gaps, 3 * 10) << "every fourth landing kept";
    EXPECT_EQ(landings.Before(-1, true, false), nullptr);
}

}  // namespace
