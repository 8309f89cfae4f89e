// A demuxer's packets peeked at ahead are counted from the next one reading gives, however many are held,
// and reading gives them again in order before the file's next.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_demuxer.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

// Where a packet is stored and its stamps: enough to tell the packets of one file apart.
using PacketMark = std::pair<int64_t, std::pair<int64_t, int64_t>>;

PacketMark Mark(const AVPacket* packet) {
    return {packet->pos, {packet->pts, packet->dts}};
}

TEST(MediaDemuxerTest, PeekCountsFromTheNextPacketReadingGives) {
    ASSERT_TRUE(ffmpeg::Load());
    const std::vector<uint8_t> data = ReadMovieFile("clip_sound.mpg");
    ASSERT_FALSE(data.empty());
    std::unique_ptr<MediaByteSource> source = MemoryBytes(data.data(), data.size());
    std::unique_ptr<MediaDemuxer> demuxer;
    ASSERT_EQ(MediaDemuxer::Open(source.get(), nullptr, &demuxer), S_OK);
    AVPacket* packet = ffmpeg::av_packet_alloc();
    std::vector<PacketMark> straight;
    for (int i = 0; i < 4 && demuxer->Read(packet) >= 0; ++i) {
        straight.push_back(Mark(packet));
        ffmpeg::av_packet_unref(packet);
    }
    ASSERT_EQ(straight.size(), 4u);

    ASSERT_EQ(MediaDemuxer::Open(source.get(), nullptr, &demuxer), S_OK);
    const int order[] = {1, 0, 2, 0, 1};  // a later one first, then those before it, again and again
    for (int index : order) {
        ASSERT_GE(demuxer->Peek(size_t(index), packet), 0);
        EXPECT_EQ(Mark(packet), straight[size_t(index)]) << "peeked at " << index;
        ffmpeg::av_packet_unref(packet);
    }
    for (const PacketMark& expected : straight) {
        ASSERT_GE(demuxer->Read(packet), 0);
        EXPECT_EQ(Mark(packet), expected);
        ffmpeg::av_packet_unref(packet);
    }
    ffmpeg::av_packet_free(&packet);
}

}  // namespace
