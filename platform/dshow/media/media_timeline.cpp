// The continued time line of a movie file.
#include "platform/dshow/media/media_timeline.h"

#include <algorithm>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_first_stamps.h"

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
    constexpr REFERENCE_TIME kShortestPicture = 10000;  // 1 ms
    const REFERENCE_TIME stated =
        packet->duration > 0 ? StreamTimeUnits(packet->duration, stream->time_base) : 0;
    const bool told = stated > 0 && (fallback <= 0 || stated >= kShortestPicture);
    return std::clamp<REFERENCE_TIME>(told ? stated : fallback, 0, kLongestStep);
}

bool IsStreamHeader(const AVStream* stream, const AVPacket* packet) {
    return stream->codecpar->codec_id == AV_CODEC_ID_THEORA && packet->size > 0 && (packet->data[0] & 0x80);
}

REFERENCE_TIME AllowedStepBack(bool picture, REFERENCE_TIME frameTime) {
    return picture ? std::clamp<REFERENCE_TIME>(frameTime, 0, kLongestStep) / 2 : kStepBackAllowed;
}

MediaTimeline::MediaTimeline(const AVFormatContext* format, bool untimed,
                             const REFERENCE_TIME (&stepBack)[kTimelineTracks], bool soundOnly,
                             int reorderDepth)
    : jumps_(!untimed && format->iformat && (format->iformat->flags & AVFMT_TS_DISCONT)),
      untimed_(untimed),
      soundOnly_(soundOnly),
      reorderDepth_(std::clamp(reorderDepth, 0, kMostReorderedPictures)) {
    std::copy(std::begin(stepBack), std::end(stepBack), stepBack_);
}

void MediaTimeline::Begin(const FirstStampsVerdict& verdict) {
    begun_ = {};
    for (int track = 0; track < kTimelineTracks; ++track) {
        untimedTrack_[track] = verdict.untimed[track];
        if (!verdict.known[track] || Untimed(track)) continue;
        const REFERENCE_TIME start = verdict.start[track];
        begun_.known[track] = true;
        begun_.due[track] = begun_.reach[track] = start;
        begun_.last = begun_.lastKnown ? std::min(begun_.last, start) : start;
        begun_.lastKnown = true;
    }
    // No picture shows before the file's first decoding time.
    std::fill(std::begin(begun_.shownReach), std::end(begun_.shownReach), begun_.reach[0]);
    state_ = begun_;
}

void MediaTimeline::ShiftBegun(const REFERENCE_TIME (&shift)[kTimelineTracks]) {
    begun_.lastKnown = false;
    for (int track = 0; track < kTimelineTracks; ++track) {
        begun_.shift[track] = shift[track];
        if (!begun_.known[track]) continue;
        begun_.due[track] = begun_.reach[track] = HeldSum(begun_.due[track], shift[track]);
        begun_.last = begun_.lastKnown ? std::min(begun_.last, begun_.due[track]) : begun_.due[track];
        begun_.lastKnown = true;
    }
    state_ = begun_;
}

REFERENCE_TIME MediaTimeline::Length(int track, const AVStream* stream, const AVPacket* packet,
                                     REFERENCE_TIME fallback) {
    const bool picture = track == 0 && !soundOnly_;
    // The lengths a track whose stamps tell nothing states are in the same time base as its stamps.
    if (picture && untimedTrack_[track] && fallback > 0) return std::min(fallback, kLongestStep);
    REFERENCE_TIME length = PacketLength(stream, packet, fallback);
    if (track < 0 || track >= kTimelineTracks || picture) return length;
    REFERENCE_TIME& longest = state_.longest[track];
    if (longest > 0) length = std::min(length, HeldSum(longest, longest));
    longest = std::max(longest, length);
    return length;
}

bool MediaTimeline::Take(int track, const AVStream* stream, AVPacket* packet, REFERENCE_TIME length) {
    told_ = left_ = false;
    if (track < 0 || track >= kTimelineTracks || DropUntold(track, stream, packet)) return false;
    const bool decodingTold = packet->dts != AV_NOPTS_VALUE;
    const bool byDecoding = jumps_ ? decodingTold : packet->pts == AV_NOPTS_VALUE;
    const int64_t stamp = byDecoding ? packet->dts : packet->pts;
    const REFERENCE_TIME told = stamp == AV_NOPTS_VALUE ? 0 : StreamTimeUnits(stamp, stream->time_base);
    // Where stamps may jump a presentation stamp is held against the line of the decoding stamps, and
    // where they should run straight a decoding stamp against the presentation stamps': the one lies
    // ahead of the other by the pictures held for reordering (the largest lead seen). Where they should run
    // straight, a picture's presentation lies behind the farthest reached by the pictures its decoder
    // reorders (Straight).
    const bool otherKind = jumps_ != byDecoding;
    const REFERENCE_TIME slack = HeldSum(stepBack_[track], otherKind ? state_.lead[track] : 0);
    const bool reordered = !jumps_ && !byDecoding && !Sound(track);
    left_ = stamp != AV_NOPTS_VALUE && !jumps_ && !Straight(track, told, slack, reordered);
    if (stamp == AV_NOPTS_VALUE || left_) {
        packet->pts = packet->dts = AV_NOPTS_VALUE;
        if (jumps_ && Sound(track) && state_.known[track])
            packet->pts = packet->dts =
                ffmpeg::av_rescale_q(state_.due[track], {1, 10000000}, stream->time_base);
        Advance(track, length);
        return false;
    }
    const Placed placed = jumps_ ? Place(track, told, slack) : Placed{state_.shift[track], false};
    if (placed.shift != state_.shift[track]) Switch(track, placed.shift);
    const REFERENCE_TIME time = HeldSum(told, placed.shift);
    const REFERENCE_TIME end = HeldSum(time, length);
    Reach(track, end, reordered);
    state_.reach[track] = state_.known[track] && !placed.moved ? std::max(state_.reach[track], end) : end;
    state_.due[track] = end;
    state_.known[track] = true;
    state_.last = time;
    state_.lastKnown = true;
    const REFERENCE_TIME stated =
        packet->duration > 0 ? StreamTimeUnits(packet->duration, stream->time_base) : 0;
    state_.held[track] =
        Sound(track) ? end : HeldSum(time, std::clamp<REFERENCE_TIME>(stated, length, kLongestHeldPicture));
    if (decodingTold && packet->pts != AV_NOPTS_VALUE)
        state_.lead[track] =
            std::max(state_.lead[track], StreamTimeUnits(packet->pts, stream->time_base) -
                                             StreamTimeUnits(packet->dts, stream->time_base));
    told_ = true;
    ShiftStamp(&packet->pts, state_.shift[track], stream->time_base);
    ShiftStamp(&packet->dts, state_.shift[track], stream->time_base);
    return placed.moved;
}

bool MediaTimeline::DropUntold(int track, const AVStream* stream, AVPacket* packet) const {
    if (Untimed(track)) packet->pts = packet->dts = AV_NOPTS_VALUE;
    DropFarStamp(stream, &packet->pts);
    DropFarStamp(stream, &packet->dts);
    const bool header = IsStreamHeader(stream, packet);
    if ((jumps_ && packet->pos < 0) || header) packet->pts = packet->dts = AV_NOPTS_VALUE;
    if (Damaged(stream, packet)) packet->pts = AV_NOPTS_VALUE;
    return header;
}

void MediaTimeline::Advance(int track, REFERENCE_TIME length) {
    if (state_.known[track]) state_.due[track] = HeldSum(state_.due[track], length);
}

// Where stamps should run straight, a track's first stamp stands unless it lies more than a step beyond
// the file's last one (after a seek by time, the time sought); a later one where it is in line. A
// picture's presentation stamp (`reordered`) is in line behind the farthest reached where no more
// pictures taken before it than its decoder holds for reordering reach beyond it: the decoder gives it out
// before them, whatever the time between. Further back, the decoder has given out a picture shown after
// it: the stamp is damaged.
bool MediaTimeline::Straight(int track, REFERENCE_TIME told, REFERENCE_TIME slack, bool reordered) const {
    if (!state_.known[track]) return !state_.lastKnown || told <= HeldSum(state_.last, kLongestStep);
    if (!reordered) return InLine(track, told, slack, kLongestStep);
    return told >= state_.shownReach[reorderDepth_] - slack && told <= HeldSum(Ceiling(track), kLongestStep);
}

// Takes the end of a told picture among the farthest presentations reached, where its stamp is a
// presentation judged by reordering (`shown`). The picture track's first told stamp after a seek by time
// starts them afresh: the pictures before it tell no bound.
void MediaTimeline::Reach(int track, REFERENCE_TIME end, bool shown) {
    if (Sound(track)) return;
    REFERENCE_TIME* reach = state_.shownReach;
    const int count = reorderDepth_ + 1;
    if (!state_.known[track]) std::fill(reach, reach + count, -kFarthestMediaTime);
    int at = count - 1;
    if (!shown || end <= reach[at]) return;
    for (; at > 0 && reach[at - 1] < end; --at) reach[at] = reach[at - 1];
    reach[at] = end;
}

// The shift a told stamp takes. A track's first packet takes the other track's shift (the tracks start
// together), unless that puts it more than 10 s from the file's last packet: then it goes on from there.
// A later packet keeps its track's shift where that puts it in line with where the track was due; else it
// takes a shift that does (the other track's, where both tracks started again; one the track had before,
// where a damaged stamp stepped away and back). Else, of those shifts that put it within 10 s beyond where
// it was due, the one that puts it nearest; else a new one that goes on from where the track was due.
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
    REFERENCE_TIME shifts[2 + kRecentShifts] = {own};
    int count = 1;
    if (state_.known[other]) shifts[count++] = state_.shift[other];
    for (int i = 0; i < state_.recentCount[track]; ++i) shifts[count++] = state_.recent[track][i];
    for (int i = 0; i < count; ++i)
        if (InLine(track, HeldSum(told, shifts[i]), slack, slack)) return {shifts[i], shifts[i] != own};
    const REFERENCE_TIME expected = Expected(track);
    const REFERENCE_TIME* nearest = nullptr;
    for (int i = 0; i < count; ++i) {
        const REFERENCE_TIME time = HeldSum(told, shifts[i]);
        if (InLine(track, time, slack, kLongestStep) &&
            (!nearest || std::abs(time - expected) < std::abs(HeldSum(told, *nearest) - expected)))
            nearest = &shifts[i];
    }
    if (nearest) return {*nearest, *nearest != own};
    return {HeldSum(expected, -told), true};
}

// Whether a time goes on from the track's farthest time (at most `back` before it) and lies at most
// `ahead` beyond where the track was due (Ceiling).
bool MediaTimeline::InLine(int track, REFERENCE_TIME time, REFERENCE_TIME back, REFERENCE_TIME ahead) const {
    return time >= state_.reach[track] - back && time <= HeldSum(Ceiling(track), ahead);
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

// How far a track's next stamp may lie without leaving the line, less the step: where it was due, where
// its packet before said it lasts, or where the other track has reached, whichever is furthest.
REFERENCE_TIME MediaTimeline::Ceiling(int track) const {
    REFERENCE_TIME ceiling = Expected(track);
    if (state_.known[track]) ceiling = std::max(ceiling, state_.held[track]);
    const int other = 1 - track;
    if (state_.known[other]) ceiling = std::max(ceiling, state_.reach[other]);
    return ceiling;
}
