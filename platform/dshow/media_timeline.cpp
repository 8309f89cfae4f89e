// The continued time line of a movie file.
#include "platform/dshow/media_timeline.h"

#include <algorithm>

#include "platform/dshow/ffmpeg_library.h"

namespace {

constexpr REFERENCE_TIME kLongestStep = kLongestTimelineStep;
constexpr REFERENCE_TIME kStepBackAllowed = 1000000;  // 0.1 s
// Shifted stamps stay within +-2^62 of the stream's time base: far from AV_NOPTS_VALUE and from overflow.
constexpr int64_t kFarthestStamp = int64_t(1) << 62;

void ShiftStamp(int64_t* stamp, REFERENCE_TIME shift, AVRational timeBase) {
    if (*stamp == AV_NOPTS_VALUE || shift == 0) return;
    constexpr AVRational kUnits = {1, 10000000};
    int64_t ticks = ffmpeg::av_rescale_q(shift, kUnits, timeBase);
    if (ticks == INT64_MIN) ticks = shift > 0 ? kFarthestStamp : -kFarthestStamp;  // beyond the base's range
    int64_t shifted = 0;
    if (__builtin_add_overflow(*stamp, ticks, &shifted))
        shifted = ticks > 0 ? kFarthestStamp : -kFarthestStamp;
    *stamp = std::clamp(shifted, -kFarthestStamp, kFarthestStamp);
}

}  // namespace

REFERENCE_TIME PacketLength(const AVStream* stream, const AVPacket* packet, REFERENCE_TIME fallback) {
    if (packet->duration <= 0) return std::clamp<REFERENCE_TIME>(fallback, 0, kLongestStep);
    return std::clamp<REFERENCE_TIME>(StreamTimeUnits(packet->duration, stream->time_base), 0, kLongestStep);
}

bool IsStreamHeader(const AVStream* stream, const AVPacket* packet) {
    return stream->codecpar->codec_id == AV_CODEC_ID_THEORA && packet->size > 0 && (packet->data[0] & 0x80);
}

REFERENCE_TIME AllowedStepBack(bool picture, REFERENCE_TIME frameTime) {
    return picture ? std::clamp<REFERENCE_TIME>(frameTime, 0, kLongestStep) / 2 : kStepBackAllowed;
}

MediaTimeline::MediaTimeline(const AVFormatContext* format, bool untimed,
                             const REFERENCE_TIME (&stepBack)[kTimelineTracks])
    : jumps_(!untimed && format->iformat && (format->iformat->flags & AVFMT_TS_DISCONT)), untimed_(untimed) {
    std::copy(std::begin(stepBack), std::end(stepBack), stepBack_);
}

bool MediaTimeline::Take(int track, const AVStream* stream, AVPacket* packet, REFERENCE_TIME length) {
    if (track < 0 || track >= kTimelineTracks) return false;
    if (untimed_) packet->pts = packet->dts = AV_NOPTS_VALUE;
    DropFarStamp(stream, &packet->pts);
    DropFarStamp(stream, &packet->dts);
    if (!jumps_) return false;
    const bool header = IsStreamHeader(stream, packet);
    if (packet->pos < 0 || header) packet->pts = packet->dts = AV_NOPTS_VALUE;
    if (header) return false;
    if (Damaged(stream, packet)) packet->pts = AV_NOPTS_VALUE;
    const bool decodingTold = packet->dts != AV_NOPTS_VALUE;
    const int64_t stamp = decodingTold ? packet->dts : packet->pts;
    bool moved = false;
    if (stamp == AV_NOPTS_VALUE) {
        if (state_.known[track]) state_.due[track] = HeldSum(state_.due[track], length);
    } else {
        const REFERENCE_TIME told = StreamTimeUnits(stamp, stream->time_base);
        REFERENCE_TIME time = HeldSum(told, state_.shift);
        // A presentation time may lie ahead of the decoding by the pictures held for reordering.
        moved = Moves(track, time, HeldSum(stepBack_[track], decodingTold ? 0 : state_.lead[track]));
        if (moved) {
            state_.shift = HeldSum(state_.shift, Expected(track) - time);
            time = HeldSum(told, state_.shift);
        }
        const REFERENCE_TIME end = HeldSum(time, length);
        state_.reach[track] = state_.known[track] && !moved ? std::max(state_.reach[track], end) : end;
        state_.due[track] = end;
        state_.known[track] = true;
        state_.last = time;
        state_.lastKnown = true;
        if (decodingTold && packet->pts != AV_NOPTS_VALUE)
            state_.lead[track] =
                std::max(state_.lead[track], StreamTimeUnits(packet->pts, stream->time_base) - told);
    }
    ShiftStamp(&packet->pts, state_.shift, stream->time_base);
    ShiftStamp(&packet->dts, state_.shift, stream->time_base);
    return moved;
}

// A stamp beyond the farthest media time (thousands of years) is held there, and a shift cannot bring
// it back to the time line: it is no time at all.
void MediaTimeline::DropFarStamp(const AVStream* stream, int64_t* stamp) {
    if (*stamp == AV_NOPTS_VALUE) return;
    const REFERENCE_TIME time = StreamTimeUnits(*stamp, stream->time_base);
    if (time <= -kFarthestMediaTime || time >= kFarthestMediaTime) *stamp = AV_NOPTS_VALUE;
}

// A packet is shown a little after it is decoded, never hours: a presentation stamp that far from the
// packet's decoding stamp is damaged, whichever of the two the time line then goes by.
bool MediaTimeline::Damaged(const AVStream* stream, const AVPacket* packet) {
    if (packet->pts == AV_NOPTS_VALUE || packet->dts == AV_NOPTS_VALUE) return false;
    const REFERENCE_TIME shown = StreamTimeUnits(packet->pts, stream->time_base);
    const REFERENCE_TIME decoded = StreamTimeUnits(packet->dts, stream->time_base);
    return shown < decoded - kLongestStep || shown > decoded + kLongestStep;
}

bool MediaTimeline::Moves(int track, REFERENCE_TIME time, REFERENCE_TIME stepBack) const {
    if (state_.known[track])
        return time < state_.reach[track] - stepBack || time > Expected(track) + kLongestStep;
    return state_.lastKnown && (time < state_.last - kLongestStep || time > state_.last + kLongestStep);
}

// Where the track's next packet falls due: after the farthest told stamp, or after the packets that
// came since, whichever is later; the file's last time for a track that has had no told stamp.
REFERENCE_TIME MediaTimeline::Expected(int track) const {
    if (!state_.known[track]) return state_.last;
    return std::max(state_.reach[track], state_.due[track]);
}
