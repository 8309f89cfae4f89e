// The movie file reader's frame times in a file that gives none (an MPEG-1 elementary stream, whose times
// FFmpeg's parser makes up): each frame, as ffmpeg decodes it, at its own time, a frame time apart, from
// the start and after a seek.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/dshow/media_file_reader.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

TEST(MediaFileReaderTest, AnElementaryStreamsFramesFallAtTheirTimesFromTheStartAndAfterASeek) {
    const std::vector<uint8_t> data = ReadMovieFile("long_clip.m1v");
    const std::vector<uint8_t> oracle = ReadMovieFile("long_clip.bgr");
    std::unique_ptr<MediaFileReader> reader;
    ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &reader), S_OK);
    reader->SetWantedTracks(true, false);
    struct Case {
        int seekTo;  // the frame sought (-1: none, reading from the start)
        int first;   // the first frame read
    };
    const Case cases[] = {{-1, 0}, {12, 12}, {0, 0}, {20, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seekTo);
        if (c.seekTo >= 0) reader->Seek(c.seekTo * kClipFrameTime);
        int frame = c.first;
        for (MediaUnit unit; reader->Next(&unit); ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_LT(frame, kLongClipFrames);
            EXPECT_LE(FrameDifference(unit.bytes.data(), 4 * kClipWidth, 4, true, oracle, frame),
                      kFrameTolerance);
            EXPECT_EQ(unit.start, frame * kClipFrameTime);
        }
        EXPECT_EQ(frame, kLongClipFrames);
    }
}

}  // namespace
