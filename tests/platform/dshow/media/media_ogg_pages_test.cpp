// Stamps read from an Ogg file's page headers: at places through a Theora and Vorbis file they are those a
// demuxer reading its packets tells there, up to the rest of a page (a page tells where its last packet
// ends); a capture pattern inside a packet is passed; a place before a chained file's next link finds it
// foreign; a file of another format, a place past the last page and a budget too small for a page tell none.
// The granule positions of a file's first pages tell nothing where they do not go on from page to page
// (every page's 0), and do where they go on, whatever the first or last page says.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_ogg_pages.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

// The most a page holds: the second the muxer puts in a page, and a packet more.
constexpr REFERENCE_TIME kPageSpan = 11000000;
constexpr int64_t kBudget = int64_t(1) << 20;

// A fixture opened twice: a demuxer that probed its streams, and one that gives packets as stored.
struct OggFile {
    explicit OggFile(const std::string& name) : data(ReadMovieFile(name)) {
        if (!ffmpeg::Load()) return;
        source = MemoryBytes(data.data(), data.size());
        stampsSource = MemoryBytes(data.data(), data.size());
        if (data.empty() || FAILED(MediaDemuxer::Open(source.get(), nullptr, &demuxer))) return;
        MediaDemuxer::Open(stampsSource.get(), demuxer->Format()->iformat, &stamps, MediaDemuxing::kStamps);
    }

    static int TrackOf(const AVStream* stream) {
        const AVMediaType type = stream->codecpar->codec_type;
        return type == AVMEDIA_TYPE_VIDEO ? 0 : type == AVMEDIA_TYPE_AUDIO ? 1 : -1;
    }

    MediaTimeline Timeline() const {
        const REFERENCE_TIME stepBack[kTimelineTracks] = {200000, 1000000};
        return MediaTimeline(demuxer->Format(), false, stepBack, false, 0);
    }

    std::vector<uint8_t> data;
    std::unique_ptr<MediaByteSource> source, stampsSource;
    std::unique_ptr<MediaDemuxer> demuxer, stamps;
};

TEST(OggPagesTest, TellTheStampsADemuxerTellsWithinAPage) {
    OggFile file("theora_vorbis.ogv");
    ASSERT_TRUE(file.demuxer && file.stamps);
    std::vector<OggPageTrack> tracks;
    ASSERT_TRUE(ReadOggPageTracks(file.source.get(), file.demuxer->Format(), OggFile::TrackOf, &tracks));
    ASSERT_EQ(tracks.size(), 2u);
    for (const OggPageTrack& track : tracks) EXPECT_EQ(track.frames, track.track == 0);
    const MediaTimeline timeline = file.Timeline();
    const int64_t size = int64_t(file.data.size());
    for (const int64_t position : {size / 8, size / 4, size / 2, size * 5 / 8}) {
        const StampProbe pages = ProbeOggPages(file.source.get(), position, tracks, 2, timeline, kBudget);
        const StampProbe demuxed =
            ProbeStamps(file.stamps.get(), position, OggFile::TrackOf, 2, timeline, kBudget);
        EXPECT_FALSE(pages.foreign);
        for (int track = 0; track < 2; ++track) {
            ASSERT_TRUE(pages.known[track] && demuxed.known[track]) << position << " track " << track;
            EXPECT_GE(pages.time[track], demuxed.time[track]) << position << " track " << track;
            EXPECT_LE(pages.time[track], demuxed.time[track] + kPageSpan) << position << " track " << track;
        }
    }
}

// A capture pattern inside a packet (here a page header made up in a page's body, its granule hours on)
// is no page: the page after it does not follow.
TEST(OggPagesTest, PassACapturePatternInsideAPacket) {
    OggFile file("theora_vorbis.ogv");
    ASSERT_TRUE(file.demuxer);
    std::vector<OggPageTrack> tracks;
    ASSERT_TRUE(ReadOggPageTracks(file.source.get(), file.demuxer->Format(), OggFile::TrackOf, &tracks));
    const int64_t position = int64_t(file.data.size()) / 2;
    const MediaTimeline timeline = file.Timeline();
    const StampProbe before = ProbeOggPages(file.source.get(), position, tracks, 2, timeline, kBudget);
    std::vector<uint8_t> changed = file.data;
    const uint8_t page[27] = {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 1};  // granule 2^48 frames on
    std::memcpy(changed.data() + position + 1, page, sizeof page);
    std::memcpy(changed.data() + position + 15, &tracks[0].serial, 4);
    const auto source = MemoryBytes(changed.data(), changed.size());
    const StampProbe after = ProbeOggPages(source.get(), position, tracks, 2, timeline, kBudget);
    ASSERT_TRUE(before.known[0] && after.known[0]);
    EXPECT_EQ(after.time[0], before.time[0]);
}

// Where the first page of a chained file's second link starts: the first page that begins a stream after
// one that does not.
int64_t NextLink(const std::vector<uint8_t>& data) {
    bool begun = false;
    for (size_t i = 0; i + 27 <= data.size(); ++i) {
        if (std::memcmp(data.data() + i, "OggS", 4) != 0) continue;
        const bool first = data[i + 5] & 2;
        if (begun && first) return int64_t(i);
        begun = begun || !first;
    }
    return -1;
}

TEST(OggPagesTest, FindAChainedFilesNextLinkForeign) {
    OggFile file("chained.ogv");
    ASSERT_TRUE(file.demuxer);
    std::vector<OggPageTrack> tracks;
    ASSERT_TRUE(ReadOggPageTracks(file.source.get(), file.demuxer->Format(), OggFile::TrackOf, &tracks));
    const int64_t link = NextLink(file.data);
    ASSERT_GT(link, 0);
    const int tracksTold = int(tracks.size());
    const StampProbe probe =
        ProbeOggPages(file.source.get(), link - 1, tracks, tracksTold, file.Timeline(), kBudget);
    EXPECT_TRUE(probe.foreign);
}

TEST(OggPagesTest, TellNothingWhereNoPageIs) {
    OggFile other("clip_sound.mpg");
    ASSERT_TRUE(other.demuxer);
    std::vector<OggPageTrack> tracks;
    EXPECT_FALSE(ReadOggPageTracks(other.source.get(), other.demuxer->Format(), OggFile::TrackOf, &tracks));

    OggFile file("theora_vorbis.ogv");
    ASSERT_TRUE(file.demuxer);
    ASSERT_TRUE(ReadOggPageTracks(file.source.get(), file.demuxer->Format(), OggFile::TrackOf, &tracks));
    const MediaTimeline timeline = file.Timeline();
    const int64_t size = int64_t(file.data.size());
    for (const auto& [position, budget] : {std::pair<int64_t, int64_t>{size - 4, kBudget}, {size / 2, 16}}) {
        const StampProbe probe = ProbeOggPages(file.source.get(), position, tracks, 2, timeline, budget);
        EXPECT_FALSE(probe.known[0] || probe.known[1]) << position << " budget " << budget;
    }
}

TEST(OggPagesTest, GranulesThatDoNotGoOnTellNothing) {
    struct Case {
        const char* file;
        bool untimed[kTimelineTracks];
    };
    const Case cases[] = {
        {"zero_granules.ogv", {true, true}},    // every page's 0
        {"theora_vorbis.ogv", {false, false}},  // the sound's two pages go on
        {"start_trim.ogv", {false, false}},     // its first sound page's less than its samples
        {"first_granule.ogv", {false, false}},  // the first picture page's 2^40 on
        {"last_granule.ogv", {false, false}},   // the last page's 2^63-1
        {"still_scenes.ogv", {false, false}},   // pictures alone, repeated frames left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OggFile file(c.file);
        ASSERT_TRUE(file.demuxer);
        std::vector<OggPageTrack> tracks;
        ASSERT_TRUE(ReadOggPageTracks(file.source.get(), file.demuxer->Format(), OggFile::TrackOf, &tracks));
        bool untimed[kTimelineTracks] = {};
        JudgeOggGranules(file.source.get(), tracks, untimed);
        EXPECT_EQ(untimed[0], c.untimed[0]);
        EXPECT_EQ(untimed[1], c.untimed[1]);
    }
}

}  // namespace
