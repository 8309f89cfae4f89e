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
                             const REFERENCE_TIME (&stepBack)[kTimelineTracks], bool soundOnly)
    : jumps_(!untimed && format->iformat && (format->iformat->flags & AVFMT_TS_DISCONT)),
      untimed_(untimed),
      soundOnly_(soundOnly) {
    std::copy(std::begin(stepBack), std::end(stepBack), stepBack_);
}

REFERENCE_TIME MediaTimeline::Length(int track, const AVStream* stream, const AVPacket* packet,
                                     REFERENCE_TIME fallback) {
    REFERENCE_TIME length = PacketLength(stream, packet, fallback);
    if (track < 0 || track >= kTimelineTracks || (track == 0 && !soundOnly_)) return length;
    REFERENCE_TIME& longest = state_.longest[track];
    if (longest > 0) length = std::min(length, HeldSum(longest, longest));
    longest = std::max(longest, length);
    return length;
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
        // A presentation time may lie ahead of the decoding by the pictures held for reordering.
        const REFERENCE_TIME slack = HeldSum(stepBack_[track], decodingTold ? 0 : state_.lead[track]);
        const Placed placed = Place(track, told, slack);
        moved = placed.moved;
        if (placed.shift != state_.shift[track]) Switch(track, placed.shift);
        const REFERENCE_TIME time = HeldSum(told, placed.shift);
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
    ShiftStamp(&packet->pts, state_.shift[track], stream->time_base);
    ShiftStamp(&packet->dts, state_.shift[track], stream->time_base);
    return moved;
}

// The shift a told stamp takes. A track's first packet takes the other track's shift (the tracks start
// together), unless that puts it more than 10 s from the file's last packet: then it goes on from there.
// A later packet keeps its track's shift where that puts it in line with where the track was due; else it
// takes a shift that does (the other track's, where both tracks started again; one the track had before,
// where a damaged stamp stepped away and back), else its own where the stamp goes on within 10 s, else
// a new one that goes on from where the track was due.
MediaTimeline::Placed MediaTimeline::Place(int track, REFERENCE_TIME told, REFERENCE_TIME slack) const {
    const int other = 1 - track;
    const REFERENCE_TIME own = state_.shift[track];
    if (!state_.known[track]) {
        const REFERENCE_TIME shift = state_.known[other] ? state_.shift[other] : own;
        const REFERENCE_TIME time = HeldSum(told, shift);
        const bool near =
            !state_.lastKnown || (time >= state_.last - kLongestStep && time <= state_.last + kLongestStep);
        return near ? Placed{shift, false} : Placed{HeldSum(state_.last, -told), true};
    }
    if (InLine(track, HeldSum(told, own), slack, slack)) return {own, false};
    if (state_.known[other] && InLine(track, HeldSum(told, state_.shift[other]), slack, slack))
        return {state_.shift[other], true};
    for (int i = 0; i < state_.recentCount[track]; ++i)
        if (InLine(track, HeldSum(told, state_.recent[track][i]), slack, slack))
            return {state_.recent[track][i], true};
    if (InLine(track, HeldSum(told, own), slack, kLongestStep)) return {own, false};
    return {HeldSum(Expected(track), -told), true};
}

// Whether a time goes on from the track's farthest time (at most `back` before it) and lies at most
// `ahead` beyond where the track was due.
bool MediaTimeline::InLine(int track, REFERENCE_TIME time, REFERENCE_TIME back, REFERENCE_TIME ahead) const {
    return time >= state_.reach[track] - back && time <= Expected(track) + ahead;
}

// A track's new shift; the one it leaves is kept first among the few it had before.
void MediaTimeline::Switch(int track, REFERENCE_TIME shift) {
    const REFERENCE_TIME left = state_.shift[track];
    REFERENCE_TIME kept[kRecentShifts] = {left};
    int count = 1;
    for (int i = 0; i < state_.recentCount[track] && count < kRecentShifts; ++i) {
        const REFERENCE_TIME before = state_.recent[track][i];
        if (before != left && before != shift) kept[count++] = before;
    }
    std::copy(kept, kept + count, state_.recent[track]);
    state_.recentCount[track] = count;
    state_.shift[track] = shift;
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

// Where the track's next packet falls due: after the farthest told stamp, or after the packets that
// came since, whichever is later; the file's last time for a track that has had no told stamp.
REFERENCE_TIME MediaTimeline::Expected(int track) const {
    if (!state_.known[track]) return state_.last;
    return std::max(state_.reach[track], state_.due[track]);
}
