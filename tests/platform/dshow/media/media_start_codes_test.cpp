// A scan of an elementary stream's start codes finds the pictures and key pictures the demuxer's parser
// gives, in MPEG-1 and MPEG-2 video (B-pictures), H.264 and HEVC (open groups of pictures, whose key
// pictures are recovery points and clean random access pictures); a stream of MPEG-2 field pictures is
// refused; a stream cut anywhere still scans, finding no more than the whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_start_codes.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

// The stream's pictures as the demuxer's parser gives them: how many, and how many come before each key
// picture.
StartCodeScan Parsed(const std::vector<uint8_t>& data) {
    StartCodeScan parsed;
    std::unique_ptr<MediaByteSource> source = MemoryBytes(data.data(), data.size());
    std::unique_ptr<MediaDemuxer> demuxer;
    EXPECT_EQ(MediaDemuxer::Open(source.get(), nullptr, &demuxer), S_OK);
    if (!demuxer) return parsed;
    AVPacket* packet = ffmpeg::av_packet_alloc();
    while (demuxer->Read(packet) >= 0) {
        if (packet->flags & AV_PKT_FLAG_KEY) parsed.keys.push_back({packet->pos, parsed.pictures});
        ++parsed.pictures;
        ffmpeg::av_packet_unref(packet);
    }
    ffmpeg::av_packet_free(&packet);
    return parsed;
}

StartCodeScan Scanned(const std::vector<uint8_t>& data, ScannedCodec codec, bool* scanned,
                      int64_t stretchBytes = kScanStretchBytes) {
    StartCodeScan scan;
    std::unique_ptr<MediaByteSource> source = MemoryBytes(data.data(), data.size());
    *scanned = ScanStartCodes(source.get(), codec, &scan, stretchBytes);
    return scan;
}

std::vector<int64_t> KeyPictures(const StartCodeScan& scan) {
    std::vector<int64_t> pictures;
    for (const ScannedKey& key : scan.keys) pictures.push_back(key.picture);
    return pictures;
}

std::vector<int64_t> Positions(const StartCodeScan& scan) {
    std::vector<int64_t> positions;
    for (const ScannedKey& key : scan.keys) positions.push_back(key.position);
    return positions;
}

TEST(StartCodesTest, FindThePicturesAndKeyPicturesTheParserGives) {
    ASSERT_TRUE(ffmpeg::Load());
    const struct {
        const char* name;
        ScannedCodec codec;
    } cases[] = {{"long_clip.m1v", ScannedCodec::kMpegVideo},
                 {"bframes.m2v", ScannedCodec::kMpegVideo},
                 {"open_gop.h264", ScannedCodec::kH264},
                 {"open_gop.hevc", ScannedCodec::kHevc}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> data = ReadMovieFile(c.name);
        ASSERT_FALSE(data.empty()) << c.name;
        const StartCodeScan parsed = Parsed(data);
        bool scanned = false;
        const StartCodeScan scan = Scanned(data, c.codec, &scanned);
        ASSERT_TRUE(scanned) << c.name;
        EXPECT_GT(scan.pictures, 1) << c.name;
        EXPECT_EQ(scan.pictures, parsed.pictures) << c.name;
        EXPECT_EQ(KeyPictures(scan), KeyPictures(parsed)) << c.name;
        for (size_t i = 1; i < scan.keys.size(); ++i)
            EXPECT_GT(scan.keys[i].position, scan.keys[i - 1].position) << c.name;
        // Scanned in stretches at once, however the stretches cut the start codes and units.
        for (int64_t stretch : {1, 2, 3, 5, 64, 997}) {
            const StartCodeScan stretched = Scanned(data, c.codec, &scanned, stretch);
            ASSERT_TRUE(scanned) << c.name << " in stretches of " << stretch;
            EXPECT_EQ(stretched.pictures, scan.pictures) << c.name << " in stretches of " << stretch;
            EXPECT_EQ(KeyPictures(stretched), KeyPictures(scan)) << c.name << " in stretches of " << stretch;
            EXPECT_EQ(Positions(stretched), Positions(scan)) << c.name << " in stretches of " << stretch;
        }
        for (size_t cut : {size_t(0), size_t(1), size_t(3), data.size() / 3, data.size() - 1}) {
            const StartCodeScan part =
                Scanned(std::vector<uint8_t>(data.begin(), data.begin() + cut), c.codec, &scanned);
            EXPECT_LE(part.pictures, scan.pictures) << c.name << " cut at " << cut;
        }
    }
}

TEST(StartCodesTest, RefusesFieldPictures) {
    // A sequence header, then a picture (intra) whose coding extension says it is a top field.
    const std::vector<uint8_t> fields = {0,    0,    1,    0xB3, 0x16, 0x01, 0x00, 0x13, 0xFF, 0xFF,
                                         0xE0, 0x18, 0,    0,    1,    0x00, 0x00, 0x0F, 0xFF, 0xF8,
                                         0,    0,    1,    0xB5, 0x8F, 0xFF, 0xF1, 0x80, 0x80, 0,
                                         0,    1,    0x01, 0x0A, 0x00, 0x00, 0x00};
    bool scanned = true;
    Scanned(fields, ScannedCodec::kMpegVideo, &scanned);
    EXPECT_FALSE(scanned);
    scanned = true;
    Scanned(fields, ScannedCodec::kMpegVideo, &scanned, 7);
    EXPECT_FALSE(scanned) << "refused by the stretch that meets the extension";
    std::vector<uint8_t> frames = fields;
    frames[26] = 0xF3;  // a frame picture
    const StartCodeScan scan = Scanned(frames, ScannedCodec::kMpegVideo, &scanned);
    EXPECT_TRUE(scanned);
    EXPECT_EQ(scan.pictures, 1);
    EXPECT_EQ(KeyPictures(scan), std::vector<int64_t>{0});
}

}  // namespace
