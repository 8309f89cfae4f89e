// The continued time line of a movie file and the landings for seeking on it.
#include "platform/dshow/media_timeline.h"

#include <algorithm>

#include "platform/dshow/ffmpeg_library.h"

namespace {

constexpr REFERENCE_TIME kLongestStep = 100000000;    // 10 s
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
    if (packet->duration <= 0) return fallback;
    return std::max<REFERENCE_TIME>(StreamTimeUnits(packet->duration, stream->time_base), 0);
}

MediaTimeline::MediaTimeline(const AVFormatContext* format, bool untimed)
    : jumps_(!untimed && format->iformat && (format->iformat->flags & AVFMT_TS_DISCONT)) {}

bool MediaTimeline::Take(int track, const AVStream* stream, AVPacket* packet, REFERENCE_TIME length) {
    if (!jumps_ || track < 0 || track >= kTimelineTracks) return false;
    if (Damaged(stream, packet)) packet->pts = AV_NOPTS_VALUE;
    const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    bool moved = false;
    if (stamp == AV_NOPTS_VALUE) {
        if (state_.dueKnown[track]) state_.due[track] = HeldSum(state_.due[track], length);
    } else {
        REFERENCE_TIME time = HeldSum(StreamTimeUnits(stamp, stream->time_base), state_.shift);
        moved = Moves(track, time);
        if (moved) {
            const REFERENCE_TIME expected = state_.dueKnown[track] ? state_.due[track] : state_.last;
            state_.shift = HeldSum(state_.shift, expected - time);
            time = expected;
        }
        state_.due[track] = HeldSum(time, length);
        state_.dueKnown[track] = true;
        state_.last = time;
        state_.lastKnown = true;
    }
    ShiftStamp(&packet->pts, state_.shift, stream->time_base);
    ShiftStamp(&packet->dts, state_.shift, stream->time_base);
    return moved;
}

// A packet is shown a little after it is decoded, never hours: a presentation stamp that far from the
// packet's decoding stamp is damaged, whichever of the two the time line then goes by.
bool MediaTimeline::Damaged(const AVStream* stream, const AVPacket* packet) {
    if (packet->pts == AV_NOPTS_VALUE || packet->dts == AV_NOPTS_VALUE) return false;
    const REFERENCE_TIME shown = StreamTimeUnits(packet->pts, stream->time_base);
    const REFERENCE_TIME decoded = StreamTimeUnits(packet->dts, stream->time_base);
    return shown < decoded - kLongestStep || shown > decoded + kLongestStep;
}

bool MediaTimeline::Moves(int track, REFERENCE_TIME time) const {
    if (state_.dueKnown[track]) {
        const REFERENCE_TIME due = state_.due[track];
        return time < due - kStepBackAllowed || time > due + kLongestStep;
    }
    return state_.lastKnown && (time < state_.last - kLongestStep || time > state_.last + kLongestStep);
}

void TimelineLandings::Offer(const TimelineLanding& landing) {
    if (offered_++ % stride_ != 0) return;
    if (landings_.size() == kMostLandings) {
        size_t kept = 0;
        for (size_t i = 0; i < landings_.size(); i += 2) landings_[kept++] = landings_[i];
        landings_.resize(kept);
        stride_ *= 2;
        if ((offered_ - 1) % stride_ != 0) return;
    }
    landings_.push_back(landing);
}

const TimelineLanding* TimelineLandings::Before(REFERENCE_TIME time) const {
    const TimelineLanding* found = nullptr;
    for (const TimelineLanding& landing : landings_)
        if (landing.time <= time) found = &landing;
    return found;
}
