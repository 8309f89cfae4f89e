// The movie file reader's frame times: in a file that gives none (an MPEG-1 elementary stream, whose times
// FFmpeg's parser makes up) and in program streams whose time stamps jump (two clips joined end to end, the
// second's stamps starting again; a clip with one packet's stamps moved 20 hours ahead): each frame, as
// ffmpeg decodes it, at its own time on the file's continued time line, a frame time apart, from the start
// and after seeks to either side of a jump. Where stamps may jump or wrap, a seek shows the frame at the
// time asked and the frames after it at the times they have played from the start, the sound from there
// too, the length is where the pictures and the sound end, and the sound across a join goes on in step
// with the picture. The first picture of a file whose sound is stored after its first pictures comes
// without the pictures after it decoded, and every picture still comes, in order, beside the sound.
// Damaged files play what ffmpeg decodes of them within their length, and seeks back and forth in a
// transport stream with lost packets replay straight play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/media/media_file_reader.h"
#include "tests/platform/dshow/media/seek_replay.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

TEST(MediaFileReaderTest, FramesFallAtTheirTimesFromTheStartAndAfterASeek) {
    struct Seek {
        int seekTo;  // the frame sought (-1: none, reading from the start)
        int first;   // the first frame read
    };
    struct Case {
        const char* file;
        const char* oracle;
        int frames;
        std::vector<Seek> seeks;
    };
    const Case cases[] = {
        {"long_clip.m1v", "long_clip.bgr", kLongClipFrames, {{-1, 0}, {12, 12}, {0, 0}, {20, 20}}},
        // The second clip starts at frame 25.
        {"joined_clips.mpg",
         "joined_clips.bgr",
         2 * kLongClipFrames,
         {{-1, 0}, {37, 37}, {25, 25}, {24, 24}, {12, 12}, {49, 49}, {0, 0}}},
        // The moved stamps are frame 15's, in a packet of frames 15 to 22.
        {"damaged_stamp.mpg",
         "long_clip.bgr",
         kLongClipFrames,
         {{-1, 0}, {17, 17}, {15, 15}, {23, 23}, {6, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = ReadMovieFile(c.file);
        const std::vector<uint8_t> oracle = ReadMovieFile(c.oracle);
        ASSERT_EQ(oracle.size(), size_t(c.frames) * kOracleFrameBytes);
        std::unique_ptr<MediaFileReader> reader;
        ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &reader), S_OK);
        reader->SetWantedTracks(true, false);
        for (const Seek& s : c.seeks) {
            SCOPED_TRACE(s.seekTo);
            if (s.seekTo >= 0) reader->Seek(s.seekTo * kClipFrameTime);
            int frame = s.first;
            for (MediaUnit unit; reader->Next(&unit); ++frame) {
                SCOPED_TRACE(frame);
                ASSERT_LT(frame, c.frames);
                EXPECT_LE(FrameDifference(unit.bytes.data(), 4 * kClipWidth, 4, true, oracle, frame),
                          kFrameTolerance);
                EXPECT_EQ(unit.start, frame * kClipFrameTime);
            }
            EXPECT_EQ(frame, c.frames);
        }
    }
}

constexpr REFERENCE_TIME kMilli = 10000;  // a millisecond

struct Played {
    std::vector<REFERENCE_TIME> frames;  // each frame's time, frame n at n
    std::vector<MediaUnit> sound;
};

// Reads every unit from where the reader stands; the frames must tell the frames in order from `first`.
Played PlayOn(MediaFileReader& reader, int first, size_t mostFrames = SIZE_MAX) {
    Played played;
    for (MediaUnit unit; played.frames.size() < mostFrames && reader.Next(&unit);) {
        if (!unit.video) {
            played.sound.push_back(std::move(unit));
            continue;
        }
        EXPECT_EQ(ToldFrame(unit.bytes), first + int(played.frames.size())) << "at " << unit.start;
        played.frames.push_back(unit.start);
    }
    return played;
}

// The frame shown at `at`, of frames at `times`.
int DueFrame(const std::vector<REFERENCE_TIME>& times, REFERENCE_TIME at) {
    return int(std::upper_bound(times.begin(), times.end(), at) - times.begin()) - 1;
}

std::unique_ptr<MediaFileReader> OpenMovie(const std::vector<uint8_t>& data) {
    std::unique_ptr<MediaFileReader> reader;
    EXPECT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &reader), S_OK);
    return reader;
}

TEST(MediaFileReaderTest, SeeksLandOnTheAskedFrameWhereStampsMayJumpOrWrap) {
    struct Case {
        const char* file;
        int frames;
        std::vector<REFERENCE_TIME> seeks;  // in milliseconds
    };
    const Case cases[] = {
        // The second clip starts at 1 s: in the first, its last frame, just after the join, in the second,
        // the last frame, past the end.
        {"joined_sound.mpg", 50, {300, 900, 980, 1000, 1020, 1500, 500, 1960, 2100}},
        {"joined_sound.ts", 50, {200, 900, 980, 1000, 1020, 1500, 500, 1960, 2100}},
        {"flat_sound.mpg", 50, {500, 1000, 1500, 1960}},
        {"chained.ogv", 50, {0, 200, 1000, 1500, 500, 1960}},
        // The stamps wrap about 1 s in.
        {"wrapped_stamps.ts", 50, {500, 1020, 1500, 1960, 300}},
        // Its sound outlasts its picture by a quarter of a second.
        {"long_aac_sound.ts", 10, {100, 300, 440}},
        {"drifting_stamps.mpg", 50, {500, 1000, 1960}},
        {"one_frame_clips.mpg", 40, {500, 1200, 1560}},
        {"huge_granule.ogv", 25, {500, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = ReadMovieFile(c.file);
        std::unique_ptr<MediaFileReader> reader = OpenMovie(data);
        ASSERT_TRUE(reader);
        const Played straight = PlayOn(*reader, 0);
        ASSERT_EQ(straight.frames.size(), size_t(c.frames));
        REFERENCE_TIME end = straight.frames.back() + reader->Info().frameTime;
        for (const MediaUnit& piece : straight.sound) end = std::max(end, piece.stop);
        EXPECT_LE(std::abs(reader->Info().duration - end), reader->Info().frameTime)
            << reader->Info().duration << ": where the pictures and the sound end, within a frame";
        for (REFERENCE_TIME seek : c.seeks) {
            SCOPED_TRACE(std::to_string(seek) + " ms");
            const REFERENCE_TIME at = seek * kMilli;
            const int due = DueFrame(straight.frames, at);
            reader->Seek(at);
            MediaUnit first;
            if (due == c.frames - 1 && at >= end) {
                EXPECT_FALSE(reader->Next(&first)) << "nothing past the end";
                continue;
            }
            const Played played = PlayOn(*reader, due, 6);
            ASSERT_FALSE(played.frames.empty());
            for (size_t i = 0; i < played.frames.size(); ++i)
                EXPECT_LE(std::abs(played.frames[i] - straight.frames[due + i]), 2 * kMilli)
                    << "frame " << due + i << " at its time from the start";
            if (straight.sound.empty() || at >= straight.sound.back().stop) continue;
            ASSERT_FALSE(played.sound.empty());
            EXPECT_LE(played.sound.front().start, at + 2 * kMilli) << "the sound from the time asked";
            EXPECT_GT(played.sound.front().stop, at);
        }
    }
}

// When picture n of a numbered clip shows, after picture 0: every 40 ms, or held longer.
REFERENCE_TIME EveryFrame(int n) {
    return n * kClipFrameTime;
}
// Every third picture held three frame times, picture 20 half a second more.
REFERENCE_TIME Held(int n) {
    return (n + 2 * (n / 3) + 12 * (n > 20)) * kClipFrameTime;
}
// Theora whose encoder leaves out repeated frames shows a picture a frame after the one before, and
// holds it until the next.
REFERENCE_TIME HeldAfter(int n) {
    return n == 0 ? 0 : Held(n - 1) + kClipFrameTime;
}
// The last picture half a second after the one before.
REFERENCE_TIME LastLate(int n) {
    return (n + 12 * (n == kNumberedPictures - 1)) * kClipFrameTime;
}

// At 15 frames a second an AVI's slot n is n / 15 s, rounded once.
REFERENCE_TIME Fifteen(int n) {
    return (REFERENCE_TIME(n) * 10000000 * 2 + 15) / 30;
}
// At 20 frames a second.
REFERENCE_TIME Twenty(int n) {
    return n * 500000;
}
// Pictures 0-4 at 0, 0.04, 0.08, then 30.08 and 30.12 s.
REFERENCE_TIME Slides(int n) {
    return (n + 749 * (n > 2)) * kClipFrameTime;
}
// Pictures 0-9 a frame apart, 10-22 from 12 s on.
REFERENCE_TIME Paused(int n) {
    return n < 10 ? n * kClipFrameTime : 120000000 + (n - 10) * kClipFrameTime;
}
// An MP4 of B-pictures without an edit list: its second picture shows 595 ticks of 12,800 after its
// first, the rest a frame apart.
REFERENCE_TIME NoEditList(int n) {
    return n == 0 ? 0 : 64844 + n * kClipFrameTime;
}

// Straight play gives every picture of a numbered clip once, in order, at the time its file gives it
// (those a clip was made without, or lost where it was cut, are not there):
// its presentation stamp, or where the file tells only decoding slots (an AVI) or nothing (an elementary
// stream), its slot in presentation order; a picture lasts until the next one starts, the last a frame
// time; the length is where the pictures and sound end. So it is where the file's stamps or its header
// are damaged, in every container: the last Ogg page's granule position 2^63-1, every page's from the
// third lost, every other picture's stamps 0.5 s back, a first stamp an hour away or a first Ogg page
// 2^40 granules out; one picture or sound stamp 30 or 1000 s ahead, or 2 s back, a Matroska cluster an
// hour ahead, FLV stamps a byte out, 2^30 ms ahead from a third of the file on, all 0 or going back, all
// stamps of a program stream equal, an AVI's rate or scale 2^32-1, an MP4 edit list that plays the
// media 200 times hours apart; lengths an MP4, Matroska, FLV, MP3 or AVI header states hours or years
// beyond its tracks, and a file cut short. Pictures held 30 s, or paused while the sound goes on, keep
// their times, and so do B-pictures decoded after a reference 10 s on (5 s behind it), an AVI's pictures
// after empty chunks and at 15 a second, and H.264 refreshed over several pictures; an AVI's empty chunks
// after its last picture hold that picture to where its index ends (in idx1 or an OpenDML index). An AVI
// without an index, or cut short, lasts as long as its pictures and sound play. An AVI's first picture
// shows with its sound. A seek into a picture held to the end shows it as straight play does. A track whose
// header is damaged (an MP4 sound track's time scale 0 or 1, a picture track's decoding times all 0) or
// whose stamps tell nothing (every Ogg page's granule position 0, WebM block times at the ends of their 16
// bits in turn) plays by its slots or samples from the file's start, and moves neither the other track nor
// the file's start; the sound ends where its samples do. A picture 1000 s on, or a Matroska cluster 2^40
// ms or an hour on, keeps the pictures in line. An Ogg file whose first sound is cut by its granule
// positions (legal) keeps the cut.
TEST(MediaFileReaderTest, NumberedClipsPlayEveryPictureOnceAtItsTime) {
    struct Case {
        const char* file;
        REFERENCE_TIME (*made)(int);
        int pictures = kNumberedPictures;
        bool inStepWithSound = false;
        REFERENCE_TIME frame = kClipFrameTime;
        REFERENCE_TIME heldTo = 0;     // where the last picture is held to (0: a frame after it starts)
        REFERENCE_TIME soundEnd = -1;  // where the last sound ends, within a frame (-1: not checked)
    };
    constexpr REFERENCE_TIME kToneEnd = 12000000;        // the tone's 1.2 s
    constexpr REFERENCE_TIME kTwentyToneEnd = 15000000;  // that of the clips at 20 pictures a second
    constexpr REFERENCE_TIME kStartCut = 1000000;        // start_trim.ogv's granule positions 2205 less
    // The sound of two packets, the most an edit list read in seconds leaves: the second's 1024 samples.
    constexpr REFERENCE_TIME kTwoPacketsSound = REFERENCE_TIME(1024) * 10000000 / 22050;
    const Case cases[] = {
        {"bframes.avi", EveryFrame, kNumberedPictures, true},
        {"sound_first.webm", EveryFrame},
        {"opus_first.mkv", EveryFrame},
        {"wmv2.wmv", EveryFrame},
        {"open_gop.mp4", EveryFrame},
        {"open_gop.h264", EveryFrame},
        {"open_gop.hevc", EveryFrame, 50},
        {"bframes.m2v", EveryFrame},
        {"h264_aac.flv", EveryFrame},
        {"open_gop.ts", EveryFrame},
        {"variable_rate.mkv", Held},
        {"still_scenes.ogv", HeldAfter},
        {"gap_before_last.mp4", LastLate},
        {"theora_vorbis.ogv", EveryFrame},
        {"last_granule.ogv", EveryFrame},
        {"lost_granules.ogv", EveryFrame},
        {"back_and_forth.mpg", EveryFrame},
        {"first_stamp_ahead.mpg", EveryFrame},
        {"first_stamp_back.mpg", EveryFrame},
        {"first_granule.ogv", EveryFrame},
        {"damaged_pts.mp4", NoEditList},
        {"damaged_pts.mkv", EveryFrame},
        {"damaged_sound.mkv", EveryFrame},
        {"back_2s.mkv", EveryFrame, 75},
        {"jump_and_back.mkv", EveryFrame},
        {"alternating.webm", EveryFrame},
        {"damaged_stamps.flv", EveryFrame},
        {"forward_jump.flv", EveryFrame},
        {"zero_stamps.flv", EveryFrame},
        {"backward.flv", EveryFrame},
        {"equal_stamps.mpg", EveryFrame},
        {"huge_rate.avi", EveryFrame, kNumberedPictures, true},
        {"huge_scale.avi", EveryFrame, kNumberedPictures, true},
        {"edit_list.mp4", EveryFrame},
        {"long_header.mp4", EveryFrame},
        {"long_timescale.mp4", EveryFrame},
        {"long_duration.mkv", EveryFrame},
        {"long_metadata.flv", EveryFrame},
        {"long_strh.avi", EveryFrame, kNumberedPictures, true},
        {"cut_short.mp4", EveryFrame, 51},
        {"cut_short.mkv", EveryFrame, 59},
        {"slideshow.mp4", Slides, 5},
        {"picture_pause.mkv", Paused, 23},
        {"empty_chunks.avi", EveryFrame, 4},
        {"drops_pcm.avi", EveryFrame, 26, true},
        {"fifteen_fps.avi", Fifteen, 45, true, 666667},
        {"long_chunks.avi", EveryFrame, 50, true},
        // Pictures 0-4, 125 and 250.
        {"bframe_stills.mp4", EveryFrame, 7},
        {"bframe_stills.mkv", EveryFrame, 7},
        {"intra_refresh_64x48.mp4", EveryFrame, 75},
        {"intra_refresh_64x48.ts", EveryFrame, 75},
        // Its pictures 0, 1 and 2 (or 3), then empty chunks to 2 s.
        {"trailing_empty.avi", EveryFrame, 3, false, kClipFrameTime, 20000000},
        {"trailing_empty_odml.avi", EveryFrame, 3, false, kClipFrameTime, 20000000},
        // Without frames 6, 13, 15-20 and 27.
        {"drops_before_keys.avi", EveryFrame, 21, true},
        {"no_index.avi", EveryFrame, 50, true},
        // Cut in the chunk of picture 35, which FFmpeg decodes as far as it goes.
        {"cut_short.avi", EveryFrame, 36, true},
        {"sound_scale_0.mp4", EveryFrame, kNumberedPictures, true, kClipFrameTime, 0, kTwoPacketsSound},
        {"sound_scale_1.mp4", EveryFrame, kNumberedPictures, true, kClipFrameTime, 0, kTwoPacketsSound},
        {"zero_durations.mov", Twenty, 30, true, 500000, 0, kTwentyToneEnd},
        {"zero_durations.mp4", Twenty, 30, true, 500000, 0, kTwentyToneEnd},
        {"zero_granules.ogv", EveryFrame, kNumberedPictures, true, kClipFrameTime, 0, kToneEnd},
        {"start_trim.ogv", EveryFrame, kNumberedPictures, false, kClipFrameTime, 0, kToneEnd - kStartCut},
        {"pts_1000s.mkv", EveryFrame, 75},
        {"block_ends.webm", EveryFrame, kNumberedPictures, true, kClipFrameTime, 0, kToneEnd},
        {"cluster_far.mkv", EveryFrame},
        {"cluster_hour.mkv", EveryFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = ReadMovieFile(c.file);
        std::unique_ptr<MediaFileReader> reader = OpenMovie(data);
        ASSERT_TRUE(reader);
        std::vector<MediaUnit> pictures;
        std::vector<int> numbers;
        REFERENCE_TIME end = 0, soundStart = -1, soundEnd = -1;
        for (MediaUnit unit; reader->Next(&unit);) {
            end = std::max(end, unit.stop);
            if (!unit.video) {
                if (soundStart < 0) soundStart = unit.start;
                soundEnd = std::max(soundEnd, unit.stop);
                continue;
            }
            numbers.push_back(PictureNumber(unit.bytes));
            EXPECT_GT(numbers.back(), numbers.size() > 1 ? numbers[numbers.size() - 2] : -1)
                << "at " << unit.start;
            pictures.push_back(std::move(unit));
        }
        ASSERT_EQ(pictures.size(), size_t(c.pictures));
        EXPECT_EQ(numbers[0], 0);
        const REFERENCE_TIME first = pictures[0].start;
        for (int n = 0; n < c.pictures; ++n) {
            SCOPED_TRACE("picture " + std::to_string(numbers[n]));
            EXPECT_EQ(pictures[n].start - first, c.made(numbers[n]));
            const bool last = n + 1 == c.pictures;
            const REFERENCE_TIME lastStop = c.heldTo > 0 ? first + c.heldTo : pictures[n].start + c.frame;
            EXPECT_EQ(pictures[n].stop, last ? lastStop : pictures[n + 1].start);
        }
        EXPECT_GE(first, 0);
        EXPECT_LT(first, 2 * kClipFrameTime);
        EXPECT_LE(std::abs(reader->Info().duration - end), c.frame)
            << reader->Info().duration << ": where the pictures and the sound end (" << end
            << "), within a frame";
        if (c.inStepWithSound) {
            EXPECT_EQ(first, soundStart);
        }
        if (c.soundEnd >= 0) {
            EXPECT_LE(std::abs(soundEnd - c.soundEnd), c.frame) << soundEnd << ": where the sound ends";
        }
        if (c.heldTo == 0) continue;
        // A seek into the held picture shows it, as straight play does.
        const MediaUnit& held = pictures.back();
        reader->Seek((held.start + held.stop) / 2);
        MediaUnit sought;
        ASSERT_TRUE(reader->Next(&sought));
        EXPECT_TRUE(sought.video);
        EXPECT_EQ(PictureNumber(sought.bytes), numbers.back());
        EXPECT_EQ(sought.start, held.start);
        EXPECT_EQ(sought.stop, held.stop);
    }
}

// An AVI's idx1 with the size of every entry 2^31 - 16: FFmpeg's demuxer indexes none of them.
std::vector<uint8_t> IndexSizesDamaged(std::vector<uint8_t> data) {
    const auto index = std::search(data.begin(), data.end(), std::begin("idx1"), std::end("idx1") - 1);
    uint32_t bytes = 0;
    std::memcpy(&bytes, &*index + 4, 4);
    const uint32_t damaged = 0x7FFFFFF0;
    for (auto entry = index + 8; entry + 16 <= index + 8 + bytes; entry += 16)
        std::memcpy(&*entry + 12, &damaged, 4);
    return data;
}

// An AVI without an index it can use (none, cut short before it, or one whose sizes are damaged) lasts as
// long as its pictures and sound play, however little of its tail the open may read: its demuxer counts
// chunks from where it starts reading, so a tail read alone tells no times.
TEST(MediaFileReaderTest, AnAviWithoutAnIndexLastsAsLongAsItPlaysWhateverTheTail) {
    struct Case {
        const char* file;
        std::vector<uint8_t> (*edit)(std::vector<uint8_t>);
    };
    const auto same = [](std::vector<uint8_t> data) { return data; };
    for (const Case& c : {Case{"no_index.avi", same}, Case{"cut_short.avi", same},
                          Case{"fifteen_fps.avi", IndexSizesDamaged}}) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = c.edit(ReadMovieFile(c.file));
        MediaOpenBounds bounds;
        bounds.firstTailBytes = bounds.tailBytes = int64_t(data.size() / 8);
        std::unique_ptr<MediaFileReader> reader;
        ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &reader, bounds), S_OK);
        REFERENCE_TIME end = 0;
        for (MediaUnit unit; reader->Next(&unit);) end = std::max(end, unit.stop);
        EXPECT_GT(end, 10000000);
        EXPECT_LE(std::abs(reader->Info().duration - end), kClipFrameTime) << reader->Info().duration;
    }
}

// Damaged files whose straight play is told by ffmpeg's own figures rather than by the times the clip was
// made with (its pictures' numbers lost with their packets, or its pictures' times swapped in pairs): as
// many pictures as ffmpeg decodes, none before the one before and none beyond the file's length, the first at
// ffmpeg's first picture's time, the sound over ffmpeg's span of it, the length where both end.
TEST(MediaFileReaderTest, DamagedFilesPlayWhatFFmpegDecodesWithinTheirLength) {
    struct Case {
        const char* file;
        int pictures;
        REFERENCE_TIME first;  // ffprobe's, from the file's start
        REFERENCE_TIME soundFrom, soundTo;
    };
    const Case cases[] = {
        // A fifth of its packets lost: 25 of its 30 pictures and 12 of its sound frames decode.
        {"dropped_packets.ts", 25, 109110, 0, 10187770},
        // Picture 0 tells picture 3's time.
        {"swapped_blocks.mkv", kNumberedPictures, 1320000, 120000, 12130000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = ReadMovieFile(c.file);
        std::unique_ptr<MediaFileReader> reader = OpenMovie(data);
        ASSERT_TRUE(reader);
        const REFERENCE_TIME length = reader->Info().duration, frame = reader->Info().frameTime;
        std::vector<REFERENCE_TIME> starts;
        std::vector<MediaUnit> sound;
        REFERENCE_TIME end = 0;
        for (MediaUnit unit; reader->Next(&unit);) {
            end = std::max(end, unit.stop);
            if (unit.video) {
                EXPECT_GE(unit.start, starts.empty() ? 0 : starts.back());
                EXPECT_LT(unit.start, length + frame) << "a picture beyond the file's length";
                starts.push_back(unit.start);
            } else {
                sound.push_back(std::move(unit));
            }
        }
        ASSERT_EQ(starts.size(), size_t(c.pictures));
        ASSERT_FALSE(sound.empty());
        EXPECT_LE(std::abs(starts[0] - c.first), kMilli) << starts[0];
        EXPECT_LE(std::abs(sound.front().start - c.soundFrom), kMilli) << sound.front().start;
        EXPECT_LE(std::abs(sound.back().stop - c.soundTo), kMilli) << sound.back().stop;
        EXPECT_LE(std::abs(length - end), frame)
            << length << ": where the pictures and the sound end (" << end << ")";
    }
}

// A transport stream a fifth of whose packets are lost, opened as a small file and looked across as a large
// one is: seeks back and forth, each read to the end, give what straight play gives from there, the seek to
// 0 that loops a movie among them (what a decoder makes of damaged data depends on what it decoded before:
// where no landing before the position shows that, reading starts from the file's start).
TEST(MediaFileReaderTest, SeeksBackAndForthInADamagedTransportStreamReplayStraightPlay) {
    const std::vector<uint8_t> data = ReadMovieFile("dropped_packets.ts");
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "looked across" : "read whole");
        std::unique_ptr<MediaFileReader> reader;
        ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &reader,
                                        across ? LookedAcross(data.size()) : MediaOpenBounds()),
                  S_OK);
        const StraightPlay straight = PlayStraight(*reader);
        ASSERT_FALSE(straight.pictures.empty());
        for (const REFERENCE_TIME at : {500, 50, 700, 0, 900, 200, 1300, 100, 1900, 50, 300, 1000, 0}) {
            SCOPED_TRACE(std::to_string(at) + " ms");
            EXPECT_EQ(SeekMismatch(*reader, straight, at * kMilli, SIZE_MAX), "");
        }
    }
}

// Program streams whose every other picture stamp lies half a second back, packed so that a packet holds
// several pictures or pictures span packets, measure as long as they play: the steps back never stretch
// the time line.
TEST(MediaFileReaderTest, StampsSteppingBackAndForthDoNotStretchTheTimeLine) {
    struct Case {
        const char* file;
        int pictures;
    };
    for (const Case& c : {Case{"back_and_forth.mpg", kNumberedPictures}, Case{"back_and_forth_3s.mpg", 75}}) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = ReadMovieFile(c.file);
        std::unique_ptr<MediaFileReader> reader = OpenMovie(data);
        ASSERT_TRUE(reader);
        const REFERENCE_TIME made = c.pictures * kClipFrameTime;
        EXPECT_LE(std::abs(reader->Info().duration - made), kClipFrameTime) << reader->Info().duration;
        int pictures = 0;
        REFERENCE_TIME last = 0;
        for (MediaUnit unit; reader->Next(&unit);)
            if (unit.video) ++pictures, last = unit.start;
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_LT(last, made);
    }
}

// The sound's level over 10 ms from `at` (RMS of 16-bit mono samples), or -1 where there is none.
double SoundLevel(const std::vector<MediaUnit>& sound, REFERENCE_TIME at, int rate) {
    double sum = 0;
    int count = 0;
    for (const MediaUnit& piece : sound) {
        const auto* samples = reinterpret_cast<const int16_t*>(piece.bytes.data());
        const int64_t frames = int64_t(piece.bytes.size() / 2);
        for (int64_t i = 0; i < frames; ++i) {
            const REFERENCE_TIME time = piece.start + i * 10000000 / rate;
            if (time < at || time >= at + 10 * kMilli) continue;
            sum += double(samples[i]) * samples[i];
            count++;
        }
    }
    return count ? std::sqrt(sum / count) : -1;
}

// Where the tone of the first clip gives way to the silence of the second, in steps of 5 ms.
REFERENCE_TIME ToneEnd(const std::vector<MediaUnit>& sound, REFERENCE_TIME from, int rate) {
    for (REFERENCE_TIME at = from; at < from + 30000000; at += 5 * kMilli) {
        const double level = SoundLevel(sound, at, rate);
        if (level >= 0 && level < 100) return at;
    }
    return -1;
}

TEST(MediaFileReaderTest, SoundAcrossAJoinGoesOnInStepWithThePicture) {
    for (const char* file : {"joined_sound.mpg", "joined_sound.ts"}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> data = ReadMovieFile(file);
        std::unique_ptr<MediaFileReader> reader = OpenMovie(data);
        ASSERT_TRUE(reader);
        const int rate = reader->Info().sampleRate;
        ASSERT_EQ(reader->Info().channels, 1);
        const Played straight = PlayOn(*reader, 0);
        ASSERT_EQ(straight.frames.size(), 50u);
        ASSERT_FALSE(straight.sound.empty());
        // Each piece goes on where the one before ended; at the join, where the first clip's sound
        // outlasts its picture by less than a frame of its sound (32 ms of AC-3), the second clip's sound
        // starts with its picture.
        for (size_t i = 1; i < straight.sound.size(); ++i)
            EXPECT_LE(std::abs(straight.sound[i].start - straight.sound[i - 1].stop), 32 * kMilli)
                << "piece " << i << " at " << straight.sound[i].start;
        EXPECT_GE(straight.sound.back().stop, 20000000 - 20 * kMilli) << "2 s of sound";
        // The tone stops where the second clip's picture starts.
        const REFERENCE_TIME join = straight.frames[25];
        const REFERENCE_TIME toneEnd = ToneEnd(straight.sound, 5000000, rate);
        EXPECT_LE(std::abs(toneEnd - join), 30 * kMilli) << toneEnd << " against " << join;
        // So it does read from a seek into the first clip.
        constexpr REFERENCE_TIME kSeek = 600 * kMilli;
        reader->Seek(kSeek);
        const Played sought = PlayOn(*reader, DueFrame(straight.frames, kSeek));
        EXPECT_EQ(ToneEnd(sought.sound, kSeek, rate), toneEnd);
    }
}

TEST(MediaFileReaderTest, PicturesWaitingForSoundWaitUndecoded) {
    // The Ogg file stores 24 pictures before its first sound.
    const std::vector<uint8_t> data = ReadMovieFile("theora_vorbis.ogv");
    std::unique_ptr<MediaFileReader> reader;
    ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &reader), S_OK);
    ASSERT_TRUE(reader->Info().hasSound);
    MediaUnit unit;
    ASSERT_TRUE(reader->Next(&unit));
    EXPECT_TRUE(unit.video);
    EXPECT_LE(reader->PicturesReady(), size_t(1));
    int pictures = unit.video ? 1 : 0, sound = unit.video ? 0 : 1;
    REFERENCE_TIME last = unit.video ? unit.start : -1;
    while (reader->Next(&unit)) {
        EXPECT_LE(reader->PicturesReady(), size_t(1));
        if (!unit.video) {
            ++sound;
            continue;
        }
        EXPECT_GT(unit.start, last);
        last = unit.start;
        ++pictures;
    }
    EXPECT_EQ(pictures, 30);
    EXPECT_GT(sound, 0);
}

}  // namespace
