// The pictures an H.264 key packet needs before the pictures decoded from it are whole. A stream coded
// with intra refresh has no instantaneous decoding refresh after its first picture: its key packets are
// recovery points, whose recovery point message tells how many pictures the refresh takes
// (recovery_frame_cnt). Decoded from such a point, the pictures before then still show what the
// pictures before the point left, which the decoder does not have.
#pragma once

#include <cstddef>
#include <cstdint>

struct AVCodecParameters;
struct AVPacket;

// 0 for a packet that starts a clean picture (an instantaneous decoding refresh), or of a stream that is
// not H.264; the pictures the refresh takes, for a recovery point; -1 when the packet tells neither.
int RecoveryFrames(const AVCodecParameters* stream, const AVPacket* packet);

// The recovery point message's count of an H.264 supplemental information unit (`nal`, its header byte
// first); -1 where it has none.
int SeiRecoveryFrames(const uint8_t* nal, size_t size);
