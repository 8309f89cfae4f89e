// The pass over a movie file's packets that finds where its tracks end.
#include "platform/dshow/media/media_track_end.h"

#include <algorithm>

#include "platform/dshow/media/ffmpeg_library.h"

namespace {

// The read is held to twice the file's size plus this slack in bytes, and to the file's size plus
// kPassSlackPackets in packets, so a demuxer that loops or rereads cannot keep the pass going.
constexpr int64_t kPassSlackBytes = int64_t(1) << 20;
constexpr int64_t kPassSlackPackets = 1024;

// One track's packets as the pass meets them, in 100-ns units from the file's first time.
class TrackPass {
  public:
    // A lead of 0 or more given with the track stands for the whole pass; otherwise the lead is
    // learnt from the packets (DecodingLead::Take).
    explicit TrackPass(const MeasuredTrack& track) : track_(track) {
        if (track.lead >= 0) lead_.Fix(track.lead);
    }

    bool Owns(const AVPacket* packet) const { return packet->stream_index == track_.stream; }

    // `start` is the file's first time: every time kept here is measured from it.
    void Take(const AVStream* stream, const AVPacket* packet, REFERENCE_TIME length, REFERENCE_TIME start) {
        packets_++;
        summed_ = HeldSum(summed_, length);
        const bool decodingTold = packet->dts != AV_NOPTS_VALUE;
        // A packet without a decoding stamp is decoded where the packet before ended, so a run of
        // unstamped packets goes on from the last told one.
        const REFERENCE_TIME decoded =
            decodingTold ? StreamTimeUnits(packet->dts, stream->time_base) - start : decoding_;
        decoding_ = HeldSum(decoded, length);
        decodedEnd_ = std::max(decodedEnd_, decoding_);
        // A packet with no presentation stamp adds to the count, the summed length and the
        // decoding end, but not to the shown end or the lead.
        if (packet->pts == AV_NOPTS_VALUE) return;
        const REFERENCE_TIME shown = StreamTimeUnits(packet->pts, stream->time_base) - start;
        shownEnd_ = std::max(shownEnd_, HeldSum(shown, length));
        if (decodingTold) lead_.Take(shown, decoded, packet->flags & AV_PKT_FLAG_KEY);
    }

    int64_t Packets() const { return packets_; }
    REFERENCE_TIME Summed() const { return summed_; }
    // A track whose stamps tell nothing ends at the sum of its lengths. Otherwise the later of the
    // farthest presentation end and the decoding end plus the lead: a last decoding end of 10 s
    // with a lead of 0.08 s gives 10.08 s.
    REFERENCE_TIME End() const {
        if (track_.untimed) return summed_;
        return std::max(shownEnd_, HeldSum(decodedEnd_, lead_.Lead()));
    }

  private:
    MeasuredTrack track_;
    int64_t packets_ = 0;
    REFERENCE_TIME summed_ = 0;
    REFERENCE_TIME decoding_ = 0;  // where the packet before ends in decoding time
    // Ends start far below any time, so a track with no told stamp loses every std::max.
    REFERENCE_TIME decodedEnd_ = -kFarthestMediaTime;
    REFERENCE_TIME shownEnd_ = -kFarthestMediaTime;
    DecodingLead lead_;
};

// The packet as the landings see it, its stamps on the time line, from the file's first time.
LandingPacket Landing(int track, const AVStream* stream, const AVPacket* packet, bool header,
                      REFERENCE_TIME start, REFERENCE_TIME length, REFERENCE_TIME slot) {
    LandingPacket landing;
    landing.length = length;
    landing.slot = slot;
    landing.track = track;
    landing.position = packet->pos;
    landing.key = packet->flags & AV_PKT_FLAG_KEY;
    landing.damaged = packet->flags & AV_PKT_FLAG_CORRUPT;
    landing.header = header;
    CodePicture(stream, packet, &landing);
    landing.shownKnown = packet->pts != AV_NOPTS_VALUE;
    // Taken after MediaTimeline::Take, so this stamp is the shifted one, or none where the time
    // line dropped it.
    landing.placedStamp = CheckedStamp(packet);
    if (landing.shownKnown) landing.shown = StreamTimeUnits(packet->pts, stream->time_base) - start;
    landing.decodedKnown = packet->dts != AV_NOPTS_VALUE;
    if (landing.decodedKnown) landing.decoded = StreamTimeUnits(packet->dts, stream->time_base) - start;
    return landing;
}

// A packet of a track on the continued time line, then in the track's pass (a chained file's header
// packets show nothing) and among the landings.
void Take(int track, const MeasuredTrack& measured, AVPacket* packet, const AVStream* stream,
          REFERENCE_TIME start, MediaTimeline* timeline, TrackPass* pass, LandingFinder* landings,
          TracksEnd* result) {
    // The state before the packet goes to the landings: a landing reads on from there.
    const TimelineState before = timeline->State();
    // The file's own stamp, taken before Take drops or shifts it; the decoding stamp comes first.
    const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    const REFERENCE_TIME length = timeline->Length(track, stream, packet, measured.frameTime);
    const bool header = IsStreamHeader(stream, packet);
    // The slot is the summed length of the track's packets before this one.
    const REFERENCE_TIME slot = pass->Summed();
    if (timeline->Take(track, stream, packet, length)) result->jumps++;
    // Header packets still go on the time line and among the landings, but add no packet or length
    // to the pass.
    if (!header) pass->Take(stream, packet, length, start);
    // Only a told picture stamp moves `reached`, and by its shifted value, which is what `until`
    // is compared with.
    if (track == 0 && timeline->Told() && stamp != AV_NOPTS_VALUE)
        result->reached = std::max(
            result->reached,
            StreamTimeUnits(packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts, stream->time_base) -
                start);
    if (!landings) return;
    LandingPacket landing = Landing(track, stream, packet, header, start, length, slot);
    landing.stamp = stamp == AV_NOPTS_VALUE ? INT64_MIN : stamp;
    // How far sound had got before this packet: the later of its farthest end and where it was
    // due.
    if (before.known[1]) landing.soundBefore = std::max(before.reach[1], before.due[1]) - start;
    landings->Take(landing, before);
}

}  // namespace

// For MPEG-1 or MPEG-2 video, reads the closed-group flag of a group header and the coding type of
// the first picture header. The scan stops at that picture, so a later group header in the packet
// is not read.
void CodePicture(const AVStream* stream, const AVPacket* packet, LandingPacket* landing) {
    constexpr int kIntra = 1, kPredicted = 2, kBidirectional = 3, kDirectCurrent = 4;
    constexpr uint8_t kPictureCode = 0x00, kGroupCode = 0xb8;
    const AVCodecID codec = stream->codecpar->codec_id;
    if (codec != AV_CODEC_ID_MPEG1VIDEO && codec != AV_CODEC_ID_MPEG2VIDEO) return;
    const uint8_t* data = packet->data;
    // `i + 5 < size` keeps the picture's type byte inside the packet; a group header's flag byte
    // needs `i + 7`.
    for (int i = 0; i + 5 < packet->size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        if (data[i + 3] == kGroupCode && i + 7 < packet->size) landing->closedGroup = data[i + 7] >> 6 & 1;
        if (data[i + 3] != kPictureCode) continue;
        // The coding type is the three bits after the picture's 10-bit temporal reference.
        const int type = data[i + 5] >> 3 & 7;
        landing->order = type == kIntra || type == kPredicted || type == kDirectCurrent
                             ? PictureOrder::kReference
                         : type == kBidirectional ? PictureOrder::kBidirectional
                                                  : PictureOrder::kUnknown;
        return;
    }
}

int64_t CheckedStamp(const AVPacket* packet) {
    static_assert(AV_NOPTS_VALUE == INT64_MIN, "a stamp not told is INT64_MIN");
    // Neither stamp told gives INT64_MIN, the value of AV_NOPTS_VALUE.
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

void DecodingLead::Take(REFERENCE_TIME shown, REFERENCE_TIME decoded, bool key) {
    // The first packet sets a lead, and a later key packet replaces it and then stands; once it
    // stands nothing changes it. For example, shown 0.2 s and decoded 0.12 s give a lead of 0.08
    // s. A negative difference gives 0.
    if (stands_ || (known_ && !key)) return;
    lead_ = std::clamp<REFERENCE_TIME>(shown - decoded, 0, kFarthestMediaTime);
    known_ = true;
    stands_ = key;
}

void DecodingLead::Fix(REFERENCE_TIME lead) {
    lead_ = lead;
    known_ = stands_ = true;
}

// `timeline` is a copy: the pass runs it on from the caller's state without touching the caller's.
bool FindTracksEnd(MediaDemuxer* demuxer, int64_t size, const std::vector<MeasuredTrack>& tracks,
                   REFERENCE_TIME start, MediaTimeline timeline, bool landings, TracksEnd* result,
                   REFERENCE_TIME until) {
    *result = TracksEnd{};
    AVFormatContext* format = demuxer->Format();
    std::vector<TrackPass> passes;
    for (const MeasuredTrack& track : tracks) passes.emplace_back(track);
    AVPacket* packet = ffmpeg::av_packet_alloc();
    // A negative size, or a packet that cannot be allocated, fails before any read.
    if (size < 0 || !packet) return false;
    const int64_t most = 2 * size + kPassSlackBytes;
    demuxer->LimitBytes(demuxer->BytesLeft() >= 0 ? std::min(demuxer->BytesLeft(), most) : most);
    LandingFinder finder(tracks.size() > 1, tracks.empty() || !tracks[0].untimed, timeline.FollowsJumps());
    bool ended = false;
    // The pass stops at a failed read (the end), once a picture stamp passes `until`, or after the
    // packet budget.
    for (int64_t left = size + kPassSlackPackets; left > 0 && result->reached <= until; --left) {
        if (demuxer->Read(packet) < 0) {
            ended = true;
            break;
        }
        // Track numbers are places in `tracks`; a packet goes to every pass whose stream it is.
        for (size_t track = 0; track < passes.size(); ++track)
            if (passes[track].Owns(packet))
                Take(int(track), tracks[track], packet, format->streams[packet->stream_index], start,
                     &timeline, &passes[track], landings ? &finder : nullptr, result);
        ffmpeg::av_packet_unref(packet);
    }
    ffmpeg::av_packet_free(&packet);
    demuxer->LimitBytes(-1);
    // Finish learns whether the pass read to the file's end.
    if (landings) result->landings = finder.Finish(ended);
    result->end = -kFarthestMediaTime;
    // With no tracks the fewest is 0; a track that had no packets makes it 0 too, but adds no end.
    result->fewest = passes.empty() ? 0 : INT64_MAX;
    result->timeline = timeline.State();
    for (REFERENCE_TIME& end : result->ends) end = -kFarthestMediaTime;
    for (size_t track = 0; track < passes.size(); ++track) {
        const TrackPass& pass = passes[track];
        result->fewest = std::min(result->fewest, pass.Packets());
        if (pass.Packets() == 0) continue;
        result->packets += pass.Packets();
        result->end = std::max(result->end, pass.End());
        if (track < size_t(kTimelineTracks)) result->ends[track] = pass.End();
    }
    // False when no track had a packet.
    return result->packets > 0;
}
