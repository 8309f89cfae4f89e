// The pictures an H.264 key packet needs before the pictures decoded from it are whole. A stream coded
// with intra refresh has no instantaneous decoding refresh after its first picture: its key packets are
// recovery points, whose recovery point message tells how many pictures the refresh takes
// (recovery_frame_cnt). Decoded from such a point, the pictures before then still show what the
// pictures before the point left, which the decoder does not have. The count an encoder states is no
// proof: x264's refresh at 64x48 states 2 pictures, yet pictures decoded from some of its recovery points
// differ from straight play up to the next recovery point's refresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

struct AVCodecParameters;
struct AVPacket;

// 0 for a packet that starts a clean picture (an instantaneous decoding refresh), or of a stream that is
// not H.264; the pictures the refresh takes, for a recovery point; -1 when the packet tells neither.
int RecoveryFrames(const AVCodecParameters* stream, const AVPacket* packet);

// The recovery point message's count of an H.264 supplemental information unit (`nal`, its header byte
// first); -1 where it has none.
int SeiRecoveryFrames(const uint8_t* nal, size_t size);

// Which pictures decoded from a landing's key packet are still being refreshed, and so not shown. From an
// instantaneous refresh (or a recovery point whose refresh takes no picture, or a packet of another codec)
// every picture is whole. From a recovery point whose refresh takes pictures, the refresh is gradual, and
// whole pictures are told by the next refresh alone: those from the next key packet's own refresh on (an
// instantaneous refresh at once); before it, none. A landing at such a point so serves positions from the
// next recovery point's refresh on; a position before then lands a refresh period earlier. Pictures are
// counted in the order the decoder gives them out, a packet a picture.
class LandingRefresh {
  public:
    // Reading starts again at the key packet `packet` of stream `stream` (a landing).
    void Land(const AVCodecParameters* stream, const AVPacket* packet);
    // A packet sent to the decoder after the landing's key packet.
    void Sent(const AVCodecParameters* stream, const AVPacket* packet);
    // A picture the decoder gave out: whether it is still being refreshed.
    bool Refreshing() { return given_++ < whole_; }

  private:
    static constexpr int64_t kUntold = std::numeric_limits<int64_t>::max();
    int64_t sent_ = 0;   // packets sent since the landing's key packet, that one too
    int64_t given_ = 0;  // pictures given out since
    int64_t whole_ = 0;  // the first of them that is whole; kUntold till the next key packet tells
};
