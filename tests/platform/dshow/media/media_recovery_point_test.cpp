// The recovery point of an H.264 packet: an IDR slice is clean (0), a recovery point message tells the
// pictures its refresh takes (with start codes or length prefixes, after other messages, through
// emulation prevention bytes), a packet that tells neither gives -1, and damaged bytes (a message that
// runs past its unit, a length prefix past the packet, sizes of 0xFF bytes) give -1 without reading out
// of bounds. A stream that is not H.264 is clean. Decoded from a landing, pictures are whole at once after
// an IDR slice or a recovery point whose refresh takes none; after a recovery point whose refresh takes
// pictures, from the next key packet's own refresh on, whatever the count the landing's states.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_recovery_point.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A supplemental information unit: a user-data message (type 5, 3 bytes), then a recovery point message
// whose recovery_frame_cnt is 11 (Exp-Golomb 0001100, then the three flags and a stop bit).
const Bytes kSei = {0x06, 0x05, 0x03, 0x00, 0x00, 0x03, 0x01, 0x06, 0x02, 0x18, 0x08, 0x80};
const Bytes kIdr = {0x65, 0x88, 0x84};
const Bytes kSlice = {0x41, 0x9A, 0x00};
// Recovery point messages alone whose recovery_frame_cnt is 2 (as x264's intra refresh at 64x48 states)
// and 0.
const Bytes kSeiTwo = {0x06, 0x06, 0x01, 0x71, 0x80};
const Bytes kSeiNone = {0x06, 0x06, 0x01, 0xC4, 0x80};

Bytes StartCodes(const std::vector<Bytes>& units) {
    Bytes bytes;
    for (const Bytes& unit : units) {
        bytes.insert(bytes.end(), {0, 0, 0, 1});
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

Bytes Prefixed(const std::vector<Bytes>& units) {
    Bytes bytes;
    for (const Bytes& unit : units) {
        const uint32_t size = uint32_t(unit.size());
        bytes.insert(bytes.end(),
                     {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

TEST(RecoveryPointTest, TellsThePicturesARefreshTakes) {
    struct Case {
        const char* what;
        Bytes packet;
        bool prefixed;
        int frames;
    };
    Bytes longSize = {0x06, 0x05};
    longSize.insert(longSize.end(), 40, 0xFF);
    const Case cases[] = {
        {"an IDR slice", StartCodes({kIdr}), false, 0},
        {"a recovery point after another message", StartCodes({kSei, kSlice}), false, 11},
        {"the same with length prefixes", Prefixed({kSei, kSlice}), true, 11},
        {"a slice alone", StartCodes({kSlice}), false, -1},
        {"a message running past its unit", StartCodes({Bytes(kSei.begin(), kSei.begin() + 9)}), false, -1},
        {"a size of 0xFF bytes", StartCodes({longSize}), false, -1},
        {"a length prefix past the packet", Bytes{0, 0, 1, 0, 0x06, 0x06}, true, -1},
        {"no start code", Bytes(16, 0xFF), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes extradata = {1, 0x64, 0, 0x1F, 0xFF};  // an avcC record: 4-byte prefixes
        AVCodecParameters stream{};
        stream.codec_id = AV_CODEC_ID_H264;
        stream.extradata = c.prefixed ? extradata.data() : nullptr;
        stream.extradata_size = c.prefixed ? int(extradata.size()) : 0;
        Bytes data = c.packet;
        AVPacket packet{};
        packet.data = data.data();
        packet.size = int(data.size());
        EXPECT_EQ(RecoveryFrames(&stream, &packet), c.frames);
        stream.codec_id = AV_CODEC_ID_MPEG4;
        EXPECT_EQ(RecoveryFrames(&stream, &packet), 0) << "not H.264";
    }
}

TEST(RecoveryPointTest, PicturesFromALandingAreWholeWhereTheNextRefreshSays) {
    struct Sent {
        Bytes packet;
        bool key = false;
    };
    struct Case {
        const char* what;
        std::vector<Sent> packets;  // the landing's key packet first, a picture each
        std::vector<bool> refreshing;
        AVCodecID codec = AV_CODEC_ID_H264;
    };
    const Sent slice = {StartCodes({kSlice})};
    const Sent point = {StartCodes({kSeiTwo, kSlice}), true};
    const Case cases[] = {
        {"from an IDR slice every picture is whole",
         {{StartCodes({kIdr}), true}, slice, slice},
         {false, false, false}},
        {"so from a recovery point whose refresh takes none",
         {{StartCodes({kSeiNone, kSlice}), true}, slice, slice},
         {false, false, false}},
        {"from one whose refresh takes two, none before the next recovery point's two",
         {point, slice, slice, point, slice, slice, slice},
         {true, true, true, true, true, false, false}},
        {"where the next is an IDR slice, from it",
         {point, slice, {StartCodes({kIdr}), true}, slice},
         {true, true, false, false}},
        {"or a key packet that tells no refresh",
         {point, slice, {StartCodes({kSlice}), true}, slice},
         {true, true, false, false}},
        {"or a recovery point not marked key",
         {point, slice, {StartCodes({kSeiTwo, kSlice})}, slice, slice},
         {true, true, true, true, false}},
        {"with no key packet after it, none", {point, slice, slice, slice}, {true, true, true, true}},
        {"another codec's pictures are whole",
         {point, slice, slice},
         {false, false, false},
         AV_CODEC_ID_MPEG4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AVCodecParameters stream{};
        stream.codec_id = c.codec;
        LandingRefresh refresh;
        std::vector<bool> refreshing;
        for (const Sent& sent : c.packets) {
            Bytes data = sent.packet;
            AVPacket packet{};
            packet.data = data.data();
            packet.size = int(data.size());
            packet.flags = sent.key ? AV_PKT_FLAG_KEY : 0;
            if (refreshing.empty())
                refresh.Land(&stream, &packet);
            else
                refresh.Sent(&stream, &packet);
            refreshing.push_back(refresh.Refreshing());
        }
        EXPECT_EQ(refreshing, c.refreshing);
    }
}

}  // namespace
