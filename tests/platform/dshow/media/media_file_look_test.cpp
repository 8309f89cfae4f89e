// The look across a movie file, alone: given a file's tracks and start as an open judges them, it says how
// the file is read, its length, where its stamps jump, and the landings a pass finds; a stretch read for a
// seek finds the landings the whole file's pass does. Beside it, the tracks and the start it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_file_look.h"
#include "platform/dshow/media/media_file_start.h"
#include "platform/dshow/media/media_file_tracks.h"
#include "tests/platform/dshow/media/seek_replay.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

constexpr REFERENCE_TIME kSecond = kMediaUnitsPerSecond;

// A fixture opened as the reader opens one: its first decodable video and sound streams, its start judged.
struct OpenedFile {
    std::vector<uint8_t> data;
    std::unique_ptr<MediaByteSource> source;
    std::unique_ptr<MediaDemuxer> demuxer;
    MediaFileTracks tracks;
    FileStart start;
};

int FirstStream(const AVFormatContext* format, AVMediaType type) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == type && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
            ffmpeg::avcodec_find_decoder(stream->codecpar->codec_id))
            return int(i);
    }
    return -1;
}

std::unique_ptr<OpenedFile> OpenFile(const char* name) {
    if (!ffmpeg::Load()) return nullptr;
    auto opened = std::make_unique<OpenedFile>();
    opened->data = ReadMovieFile(name);
    opened->source = MemoryBytes(opened->data.data(), opened->data.size());
    if (opened->data.empty() || FAILED(MediaDemuxer::Open(opened->source.get(), nullptr, &opened->demuxer)))
        return nullptr;
    AVFormatContext* format = opened->demuxer->Format();
    const int video = FirstStream(format, AVMEDIA_TYPE_VIDEO);
    REFERENCE_TIME frameTime = kClipFrameTime;
    int depth = 0;
    if (video >= 0) {
        const AVRational rate = ffmpeg::av_guess_frame_rate(format, format->streams[video], nullptr);
        if (rate.num > 0 && rate.den > 0) frameTime = ffmpeg::av_rescale(kSecond, rate.den, rate.num);
        depth = format->streams[video]->codecpar->video_delay;
    }
    opened->tracks = MediaFileTracks(format, video, FirstStream(format, AVMEDIA_TYPE_AUDIO), frameTime, depth,
                                     format->start_time == AV_NOPTS_VALUE);
    opened->start = JudgeFileStart(opened->source.get(), opened->demuxer.get(), &opened->tracks);
    return opened;
}

// A file's look, its length measured through the file's own demuxer.
struct Looked {
    std::unique_ptr<OpenedFile> file;
    std::unique_ptr<MediaFileLook> look;
    REFERENCE_TIME length = 0;
};

Looked LookAt(const char* name, bool across) {
    Looked looked;
    looked.file = OpenFile(name);
    if (!looked.file) return looked;
    OpenedFile& file = *looked.file;
    looked.look =
        std::make_unique<MediaFileLook>(file.source.get(), file.tracks, file.start,
                                        across ? LookedAcross(file.data.size()) : MediaOpenBounds());
    looked.length = looked.look->MeasureLength(file.demuxer.get());
    return looked;
}

// Each landing's time and place, in file order.
std::vector<std::pair<REFERENCE_TIME, int64_t>> Places(const TimelineLandings& landings) {
    std::vector<std::pair<REFERENCE_TIME, int64_t>> places;
    for (const TimelineLanding* landing = nullptr;
         (landing = landings.Before(kFarthestMediaTime, true, false, landing));)
        places.insert(places.begin(), {landing->time, landing->bytePosition});
    return places;
}

TEST(MediaFileLookTest, SaysHowAFileIsReadAndItsLength) {
    struct Case {
        const char* file;
        bool across;  // looked across as a large file would be
        FileReading reading;
        REFERENCE_TIME shortest, longest;  // the length
        bool onLandings;  // seeks read from landings: its stamps may jump, or it tells no times
        LandingsDue due;
        size_t segments;
        REFERENCE_TIME pictureEnd = -kFarthestMediaTime;
    };
    const Case cases[] = {
        // Straight, its index every packet: ten pictures.
        {"clip_sound.mp4", false, FileReading::kIndex, 4000000, 4000000, false, LandingsDue::kNone, 0},
        {"clip_sound.mp4", true, FileReading::kIndex, 4000000, 4000000, false, LandingsDue::kNone, 0},
        // Cut short: an MP4 whose index names packets beyond the cut ends where its 51 whole pictures do
        // (its sound a little after); a Matroska file's tail tells where its 59 pictures and sound end.
        {"cut_short.mp4", false, FileReading::kIndex, 51 * kClipFrameTime, 52 * kClipFrameTime, false,
         LandingsDue::kNone, 0},
        {"cut_short.mkv", false, FileReading::kTail, 59 * kClipFrameTime, 62 * kClipFrameTime, false,
         LandingsDue::kNone, 0},
        // An AVI cut short has no index: read whole for its length, its 36 pictures (the last cut in its
        // chunk); its stamps count its chunks, a search by time finds them.
        {"cut_short.avi", false, FileReading::kWhole, 36 * kClipFrameTime, 37 * kClipFrameTime, false,
         LandingsDue::kNone, 0},
        // Its index's empty chunks hold its third picture to 2 s.
        {"trailing_empty.avi", false, FileReading::kIndex, 2 * kSecond, 2 * kSecond, false,
         LandingsDue::kNone, 0, 2 * kSecond},
        // Two 1-s clips joined (AC-3 sound a frame over): read whole, or looked across, passing the join.
        {"joined_sound.ts", false, FileReading::kWhole, 2 * kSecond, 2 * kSecond + 320000, true,
         LandingsDue::kNone, 0},
        {"joined_sound.ts", true, FileReading::kLookedAcross, 2 * kSecond, 2 * kSecond + 320000, true,
         LandingsDue::kWhole, 2},
        // Stamps through the 33-bit wrap lie on one straight line: looked across, landings by stretch.
        {"wrapped_stamps.ts", true, FileReading::kLookedAcross, 2 * kSecond, 2 * kSecond + 320000, true,
         LandingsDue::kByStretch, 0},
        // An elementary stream tells no times: its start codes give 30 pictures, however it is read.
        {"open_gop.h264", false, FileReading::kScanned, 30 * kClipFrameTime, 30 * kClipFrameTime, true,
         LandingsDue::kNone, 0},
        {"open_gop.h264", true, FileReading::kScanned, 30 * kClipFrameTime, 30 * kClipFrameTime, true,
         LandingsDue::kNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.across ? " looked across" : ""));
        const Looked looked = LookAt(c.file, c.across);
        ASSERT_TRUE(looked.look);
        const MediaFileLook& look = *looked.look;
        EXPECT_EQ(look.Reading(), c.reading);
        EXPECT_GE(looked.length, c.shortest);
        EXPECT_LE(looked.length, c.longest);
        EXPECT_EQ(look.Due(), c.due);
        EXPECT_EQ(look.Segments().size(), c.segments);
        EXPECT_EQ(look.PictureEnd(), c.pictureEnd);
        EXPECT_EQ(look.SeeksOnLandings(), c.onLandings);
        EXPECT_EQ(look.IndexedWhole(), c.reading == FileReading::kIndex);
        if (c.across) {
            EXPECT_EQ(looked.length, LookAt(c.file, false).length) << "as read whole";
        }
    }
}

// The joined file looked across: the clip after the join goes on from where the first ends, 1 s on, in
// both tracks; a time in either segment has a place within it.
TEST(MediaFileLookTest, AJoinLeavesTheSegmentAfterItShifted) {
    const Looked looked = LookAt("joined_sound.ts", true);
    ASSERT_TRUE(looked.look);
    const std::vector<FileSegment>& segments = looked.look->Segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].shift[0], 0);
    EXPECT_EQ(segments[1].shift[0], kSecond);
    EXPECT_EQ(segments[1].shift[1], kSecond);
    EXPECT_LT(segments[0].lastTime, segments[1].firstTime);
    EXPECT_LT(segments[0].lastBytes, segments[1].firstBytes);
    for (const FileSegment& segment : segments) {
        const REFERENCE_TIME middle = (segment.firstTime + segment.lastTime) / 2;
        EXPECT_GT(segment.BytesAt(middle), segment.firstBytes);
        EXPECT_LT(segment.BytesAt(middle), segment.lastBytes);
    }
}

// A stretch's landings are those the whole file's pass finds there (the same times, the same places), and
// the one a seek takes (the last before the position) is the whole pass's; a pass over a file looked across
// finds the landings reading it whole does.
TEST(MediaFileLookTest, AStretchFindsTheLandingsOfTheWholePass) {
    for (const char* file : {"wrapped_stamps.ts", "joined_sound.ts", "joined_sound.mpg"}) {
        SCOPED_TRACE(file);
        Looked whole = LookAt(file, false);
        ASSERT_TRUE(whole.look);
        ASSERT_EQ(whole.look->Reading(), FileReading::kWhole);
        const TimelineLandings wholeLandings = whole.look->TakeLandings();
        const auto wholePlaces = Places(wholeLandings);
        ASSERT_GT(wholePlaces.size(), 2u);

        Looked across = LookAt(file, true);
        ASSERT_TRUE(across.look);
        for (const REFERENCE_TIME from : {REFERENCE_TIME(5000000), REFERENCE_TIME(13000000)}) {
            SCOPED_TRACE(from);
            const REFERENCE_TIME until = from + 5000000;
            int64_t bytes = -1;
            const REFERENCE_TIME(*shift)[kTimelineTracks] = nullptr;
            for (const FileSegment& segment : across.look->Segments())
                if (segment.firstTime <= from) {
                    bytes = segment.BytesAt(std::min(from, segment.lastTime));
                    shift = &segment.shift;
                }
            across.file->demuxer->DropAhead();
            TimelineLandings landings;
            StretchStart read{from, -1};
            ASSERT_TRUE(across.look->LandingsFrom(across.file->demuxer.get(), from, bytes, until, false,
                                                  &read, shift, &landings));
            EXPECT_LE(read.time, from);
            const auto places = Places(landings);
            ASSERT_FALSE(places.empty());
            for (const auto& place : places)
                EXPECT_NE(std::find(wholePlaces.begin(), wholePlaces.end(), place), wholePlaces.end())
                    << "landing at " << place.first << ", byte " << place.second;
            const TimelineLanding* taken = landings.Before(until, true, false);
            const TimelineLanding* wholeTaken = wholeLandings.Before(until, true, false);
            ASSERT_TRUE(taken && wholeTaken);
            EXPECT_EQ(taken->time, wholeTaken->time);
            EXPECT_EQ(taken->bytePosition, wholeTaken->bytePosition);
        }
        std::unique_ptr<MediaDemuxer> fromStart;
        ASSERT_EQ(MediaDemuxer::Open(across.file->source.get(), nullptr, &fromStart), S_OK);
        EXPECT_EQ(Places(across.look->PassLandings(fromStart.get())), wholePlaces);
    }
}

// The start an open judges: FFmpeg's first time, unless the first stamps are damaged; and the tracks whose
// own record, or whose first stamps, tell nothing.
TEST(MediaFileStartTest, JudgesTheStartAndTheTracksThatTellNothing) {
    struct Case {
        const char* file;
        int count;  // tracks
        bool damaged;
        bool recordUntimed[kTimelineTracks];
        bool untimed[kTimelineTracks];  // on the time line begun at the start
    };
    const Case cases[] = {
        {"clip_sound.mp4", 2, false, {false, false}, {false, false}},
        {"clip_sound.mpg", 2, false, {false, false}, {false, false}},
        {"long_xing.mp3", 1, false, {false, false}, {false, false}},
        {"joined_far_back.ts", 2, false, {false, false}, {false, false}},
        // The first picture's stamp far off the others.
        {"first_stamp_ahead.mpg", 2, true, {false, false}, {false, false}},
        {"first_stamp_back.mpg", 2, true, {false, false}, {false, false}},
        // An MP4's pictures all at decoding time 0; its sound's time scale 0.
        {"zero_durations.mp4", 2, false, {true, false}, {true, false}},
        {"sound_scale_0.mp4", 2, false, {false, false}, {false, true}},
        // Every Ogg page's granule position 0, beside the legal file whose granules trim its start.
        {"zero_granules.ogv", 2, false, {true, true}, {true, true}},
        {"start_trim.ogv", 2, false, {false, false}, {false, false}},
        // No times at all.
        {"open_gop.h264", 1, false, {false, false}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::unique_ptr<OpenedFile> file = OpenFile(c.file);
        ASSERT_TRUE(file);
        const AVFormatContext* format = file->demuxer->Format();
        EXPECT_EQ(file->tracks.Count(), c.count);
        EXPECT_EQ(file->start.damaged, c.damaged);
        const bool ffmpegsStart = format->start_time != AV_NOPTS_VALUE && !c.damaged;
        const REFERENCE_TIME ffmpegs = StreamTimeUnits(format->start_time, AV_TIME_BASE_Q);
        if (ffmpegsStart) {
            EXPECT_EQ(file->start.time, ffmpegs);
        } else if (c.damaged) {
            EXPECT_NE(file->start.time, ffmpegs);
        }
        for (int track = 0; track < c.count; ++track) {
            SCOPED_TRACE(track);
            EXPECT_EQ(file->start.recordsUntimed[track], c.recordUntimed[track]);
            EXPECT_EQ(file->start.timeline.Untimed(track), c.untimed[track]);
        }
        EXPECT_GE(file->start.firstPacketPosition, 0);
    }
}

// Another demuxer of the same file, one that creates its streams as it reads them, finds each packet's track
// by the stream's number and kind: the track the reader's demuxer gives the same stream.
TEST(MediaFileTracksTest, AnotherDemuxerOfTheFileFindsTheSameTracks) {
    for (const char* file : {"clip_sound.mp4", "clip_sound.mpg", "joined_sound.ts", "theora_vorbis.ogv",
                             "sound_first.webm", "long_xing.mp3"}) {
        SCOPED_TRACE(file);
        const std::unique_ptr<OpenedFile> opened = OpenFile(file);
        ASSERT_TRUE(opened);
        const MediaFileTracks& tracks = opened->tracks;
        const AVFormatContext* own = opened->demuxer->Format();
        for (int track = 0; track < tracks.Count(); ++track)
            EXPECT_EQ(tracks.TrackOf(tracks.StreamOf(track)), track);
        EXPECT_EQ(tracks.IsVideo(0), tracks.HasVideo());
        std::unique_ptr<MediaDemuxer> other;
        ASSERT_EQ(MediaDemuxer::Open(opened->source.get(), nullptr, &other, MediaDemuxing::kStamps), S_OK);
        AVPacket* packet = ffmpeg::av_packet_alloc();
        ASSERT_TRUE(packet);
        int found[kTimelineTracks] = {};
        for (int read = 0; read < 200 && other->Read(packet) >= 0; ++read) {
            const AVStream* stream = other->Format()->streams[packet->stream_index];
            int expected = -1;
            for (unsigned i = 0; i < own->nb_streams; ++i)
                if (own->streams[i]->id == stream->id &&
                    own->streams[i]->codecpar->codec_type == stream->codecpar->codec_type)
                    expected = tracks.TrackOf(int(i));
            const int track = tracks.LookTrack(stream);
            EXPECT_EQ(track, expected);
            if (track >= 0) found[track]++;
            ffmpeg::av_packet_unref(packet);
        }
        ffmpeg::av_packet_free(&packet);
        for (int track = 0; track < tracks.Count(); ++track) EXPECT_GT(found[track], 0) << "track " << track;
    }
}

}  // namespace
