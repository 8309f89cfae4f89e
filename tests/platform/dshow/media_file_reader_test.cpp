// The movie file reader's frame times: in a file that gives none (an MPEG-1 elementary stream, whose times
// FFmpeg's parser makes up) and in program streams whose time stamps jump (two clips joined end to end, the
// second's stamps starting again; a clip with one packet's stamps moved 20 hours ahead): each frame, as
// ffmpeg decodes it, at its own time on the file's continued time line, a frame time apart, from the start
// and after seeks to either side of a jump.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/dshow/media_file_reader.h"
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

}  // namespace
