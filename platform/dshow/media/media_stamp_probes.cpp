// Stamps at places spread over a movie file, and whether one straight time line runs through them.
#include "platform/dshow/media/media_stamp_probes.h"

#include <algorithm>

#include "platform/dshow/media/ffmpeg_library.h"

namespace {

// A stretch between two places goes on at most this many times its share of the file's time (by its
// bytes), and a step more: a file's rate varies (a still scene costs few bytes) but not by this much
// between places a thirty-second of the file apart.
constexpr REFERENCE_TIME kStretchSlack = 4;

// Whether `to` goes on straight from `from`, `share` of the file's time on (by bytes).
bool Continues(const StampProbe& from, const StampProbe& to, REFERENCE_TIME share,
               const REFERENCE_TIME (&stepBack)[kTimelineTracks]) {
    const REFERENCE_TIME farthest =
        HeldSum(std::min(share, kFarthestMediaTime) * kStretchSlack, kLongestTimelineStep);
    for (int track = 0; track < kTimelineTracks; ++track) {
        if (!from.known[track] || !to.known[track]) continue;
        const REFERENCE_TIME step = to.time[track] - from.time[track];
        if (step < -stepBack[track] || step > farthest) return false;
    }
    return true;
}

}  // namespace

bool EveryTrackTold(const StampProbe& probe, int tracks) {
    for (int track = 0; track < tracks; ++track)
        if (!probe.known[track]) return false;
    return true;
}

bool TracksTogether(const StampProbe& probe) {
    return !probe.known[0] || !probe.known[1] ||
           std::abs(probe.time[0] - probe.time[1]) <= kLongestTimelineStep;
}

void TakeFirstStamp(StampProbe* probe, int track, const AVStream* stream, const AVPacket* packet) {
    const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (stamp == AV_NOPTS_VALUE || probe->known[track]) return;
    probe->known[track] = true;
    probe->time[track] = StreamTimeUnits(stamp, stream->time_base);
}

StampProbe ProbeStamps(MediaDemuxer* demuxer, int64_t position, const StreamTrack& trackOf, int tracks,
                       const MediaTimeline& timeline, int64_t bytes) {
    StampProbe probe;
    probe.position = probe.end = position;
    AVFormatContext* format = demuxer->Format();
    demuxer->DropAhead();
    if (ffmpeg::av_seek_frame(format, -1, position, AVSEEK_FLAG_BYTE) < 0) return probe;
    demuxer->LimitBytes(bytes);
    AVPacket* packet = ffmpeg::av_packet_alloc();
    while (packet && !EveryTrackTold(probe, tracks) && !probe.foreign && demuxer->Read(packet) >= 0) {
        const AVStream* stream = format->streams[packet->stream_index];
        const int track = trackOf(stream);
        if (track >= 0 && track < tracks) {
            // Read unparsed, a packet's stamps are the file's own, though the demuxer may not tell its
            // place (an Ogg page tells its packets' stamps by its granule position, and the place of its
            // first packet only).
            if (packet->pos < 0) packet->pos = position;
            probe.end = std::max(probe.end, packet->pos + packet->size);
            probe.foreign = timeline.DropUntold(track, stream, packet);
            TakeFirstStamp(&probe, track, stream, packet);
        }
        ffmpeg::av_packet_unref(packet);
    }
    ffmpeg::av_packet_free(&packet);
    demuxer->LimitBytes(-1);
    return probe;
}

bool ProbeUsable(const StampProbe& probe) {
    return probe.known[0] && !probe.foreign && TracksTogether(probe);
}

long double TypicalRate(const std::vector<StampProbe>& probes) {
    std::vector<long double> rates;
    for (size_t i = 1; i < probes.size(); ++i) {
        const int64_t bytes = probes[i].position - probes[i - 1].position;
        if (bytes > 0 && probes[i].known[0] && probes[i - 1].known[0])
            rates.push_back(static_cast<long double>(probes[i].time[0] - probes[i - 1].time[0]) / bytes);
    }
    if (rates.empty()) return 0;
    std::nth_element(rates.begin(), rates.begin() + rates.size() / 2, rates.end());
    return std::max<long double>(rates[rates.size() / 2], 0);
}

bool ProbesAgree(const StampProbe& from, const StampProbe& to, long double rate,
                 const REFERENCE_TIME (&stepBack)[kTimelineTracks]) {
    const int64_t stretch = to.position - from.position;
    const long double share = stretch <= 0 ? 0 : std::min<long double>(rate * stretch, kFarthestMediaTime);
    return Continues(from, to, REFERENCE_TIME(share), stepBack);
}

bool StampsRunStraight(const std::vector<StampProbe>& probes,
                       const REFERENCE_TIME (&stepBack)[kTimelineTracks]) {
    if (probes.size() < 2) return false;
    for (const StampProbe& probe : probes)
        if (!ProbeUsable(probe)) return false;
    const StampProbe& first = probes.front();
    const StampProbe& last = probes.back();
    const int64_t bytes = last.position - first.position;
    const REFERENCE_TIME length = last.time[0] - first.time[0];
    if (bytes <= 0 || length < 0) return false;
    const long double rate = static_cast<long double>(length) / bytes;
    for (size_t i = 1; i < probes.size(); ++i)
        if (!ProbesAgree(probes[i - 1], probes[i], rate, stepBack)) return false;
    return true;
}
