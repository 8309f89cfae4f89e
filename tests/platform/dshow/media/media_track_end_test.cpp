// Where the movie file reader finds a file's end when FFmpeg only estimates it: a file cut short ends
// where the frames it holds end, and the pass over the packets stops at the file's stated end even when
// the bytes go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_file_reader.h"
#include "platform/dshow/media/media_track_end.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

// Reads every frame; the number read and where the last one ends.
std::pair<int, REFERENCE_TIME> ReadFrames(MediaFileReader& reader) {
    // Only the picture track is wanted, so every unit counted is a frame and its stop is where
    // that frame ends.
    reader.SetWantedTracks(true, false);
    MediaUnit unit;
    int frames = 0;
    // When no unit comes, end stays 0 and frames 0, which the test's check that frames were read
    // then catches.
    REFERENCE_TIME end = 0;
    while (reader.Next(&unit)) {
        frames++;
        // Holds the stop of the last unit read, not the largest stop seen.
        end = unit.stop;
    }
    return {frames, end};
}

// Each fixture is cut to its first `bytes` bytes; the reader's duration must lie between the end
// of the last frame it gives and one frame time beyond it.
TEST(MediaTrackEndTest, AFileCutShortEndsWhereTheFramesItHoldsEnd) {
    struct Case {
        const char* file;
        size_t bytes;
    };
    const Case cases[] = {{"long_clip.mpg", 1200}, {"long_clip.m1v", 900}, {"long_clip_mpeg2.mpg", 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = ReadMovieFile(c.file);
        // The fixture must be longer than the cut, or the file would not be cut short at all.
        ASSERT_GT(data.size(), c.bytes);
        std::unique_ptr<MediaFileReader> reader;
        // The source holds only the first c.bytes bytes, so to the reader the file simply stops
        // there.
        ASSERT_EQ(MediaFileReader::Open(MemoryBytes(data.data(), c.bytes), &reader), S_OK);
        // Taken before any frame is read, so it is what the open found on its own.
        const REFERENCE_TIME duration = reader->Info().duration;
        const auto [frames, end] = ReadFrames(*reader);
        EXPECT_GT(frames, 0);
        // Fewer frames than the whole clip holds shows the cut really took frames away.
        EXPECT_LT(frames, kLongClipFrames);
        EXPECT_GE(duration, end) << "no frame held goes past the end";
        EXPECT_LE(duration, end + kClipFrameTime) << "at most the frame cut short lies beyond the last shown";
    }
}

// Bytes that go on past the size they state: the file read again and again, up to a cap.
class EndlessBytes : public MediaByteSource {
  public:
    // `read` is the caller's count, added to on every read so the test can check it after the
    // open.
    EndlessBytes(std::vector<uint8_t> data, int64_t cap, int64_t* read)
        : data_(std::move(data)), cap_(cap), read_(read) {}
    int Read(uint8_t* to, int bytes) override {
        // Clamped to what is left before the cap; at the cap Read gives 0, the only end these
        // bytes have.
        const int count = int(std::min<int64_t>(bytes, cap_ - position_));
        // The byte at position p is data_[p % size], so the file repeats itself end to end.
        for (int i = 0; i < count; ++i) to[i] = data_[size_t((position_ + i) % int64_t(data_.size()))];
        position_ += count;
        *read_ += count;
        return count;
    }
    int64_t Seek(int64_t offset, int whence) override {
        // SEEK_END counts from Size(), one copy's length, so the stated end lies well inside the
        // bytes that go on.
        const int64_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? Size() : 0;
        // A seek below 0 or past the cap fails with -1; anywhere between, even past the stated
        // size, is allowed.
        if (base + offset < 0 || base + offset > cap_) return -1;
        return position_ = base + offset;
    }
    int64_t Size() override { return int64_t(data_.size()); }

  private:
    std::vector<uint8_t> data_;
    int64_t cap_;
    int64_t position_ = 0;
    int64_t* read_;
};

TEST(MediaTrackEndTest, ThePassStopsAtTheStatedEndWhenTheBytesGoOn) {
    // 64 MiB of bytes, many copies of the clip.
    constexpr int64_t kCap = int64_t(64) << 20;
    int64_t read = 0;
    std::unique_ptr<MediaFileReader> reader;
    ASSERT_EQ(MediaFileReader::Open(
                  std::make_unique<EndlessBytes>(ReadMovieFile("long_clip.mpg"), kCap, &read), &reader),
              S_OK);
    EXPECT_GT(reader->Info().duration, 0);
    // Under 8 MiB read of a 64 MiB stream shows the pass stopped near the stated end instead of
    // running to the cap.
    EXPECT_LT(read, int64_t(8) << 20) << "read to the cap";
}

// A packet's picture header (00 00 01 00, 10 bits of temporal reference, 3 of the coding type), after a
// group of pictures header (00 00 01 B8, 25 bits of time code, the closed group flag) where one is given.
TEST(CodePictureTest, TheOrderAPictureShowsInAndWhetherItsGroupIsClosed) {
    struct Case {
        const char* what;
        AVCodecID codec;
        std::vector<uint8_t> bytes;
        PictureOrder order;
        bool closedGroup;
    };
    // The two group headers differ only in bit 0x40 of their last byte, the bit after the 25 time
    // code bits: set, the group is closed.
    const std::vector<uint8_t> openGroup = {0, 0, 1, 0xb8, 0x00, 0x08, 0x00, 0x80};
    const std::vector<uint8_t> closedGroup = {0, 0, 1, 0xb8, 0x00, 0x08, 0x00, 0xc0};
    // The temporal reference is 0; its 10 bits fill byte 4 and the top two bits of byte 5, so type
    // << 3 puts the coding type in the next three (type 3 gives 0x18).
    const auto picture = [](int type) {
        return std::vector<uint8_t>{0, 0, 1, 0, 0x00, uint8_t(type << 3), 0xff};
    };
    const auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The headers cut short lack the byte holding the coding type or the closed flag, so nothing
    // can be read and the order stays unknown.
    const Case cases[] = {
        {"an I-picture of an open group", AV_CODEC_ID_MPEG2VIDEO, join(openGroup, picture(1)),
         PictureOrder::kReference, false},
        {"an I-picture of a closed group", AV_CODEC_ID_MPEG2VIDEO, join(closedGroup, picture(1)),
         PictureOrder::kReference, true},
        {"a P-picture", AV_CODEC_ID_MPEG1VIDEO, picture(2), PictureOrder::kReference, false},
        {"a B-picture", AV_CODEC_ID_MPEG1VIDEO, picture(3), PictureOrder::kBidirectional, false},
        {"an MPEG-1 D-picture", AV_CODEC_ID_MPEG1VIDEO, picture(4), PictureOrder::kReference, false},
        {"a coding type no picture has", AV_CODEC_ID_MPEG2VIDEO, picture(0), PictureOrder::kUnknown, false},
        {"no picture header: the middle of a picture",
         AV_CODEC_ID_MPEG2VIDEO,
         {0, 0, 1, 0x05, 0x12, 0x34},
         PictureOrder::kUnknown,
         false},
        {"a picture header cut short",
         AV_CODEC_ID_MPEG2VIDEO,
         {0xff, 0, 0, 1, 0, 0x00},
         PictureOrder::kUnknown,
         false},
        {"a group header cut short",
         AV_CODEC_ID_MPEG2VIDEO,
         {0, 0, 1, 0xb8, 0x00, 0x08, 0x00},
         PictureOrder::kUnknown,
         false},
        {"another codec", AV_CODEC_ID_H264, picture(1), PictureOrder::kUnknown, false},
    };
    AVCodecParameters parameters{};
    AVStream stream{};
    stream.codecpar = &parameters;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parameters.codec_id = c.codec;
        // A copy, since the packet's data pointer is not const.
        std::vector<uint8_t> bytes = c.bytes;
        AVPacket packet{};
        packet.data = bytes.data();
        packet.size = int(bytes.size());
        // A fresh landing for each case, so no order or flag from the case before carries over.
        LandingPacket landing;
        CodePicture(&stream, &packet, &landing);
        EXPECT_EQ(landing.order, c.order);
        EXPECT_EQ(landing.closedGroup, c.closedGroup);
    }
}

}  // namespace
