// Where a movie file starts.
#include "platform/dshow/media/media_file_start.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_ogg_pages.h"
#include "platform/dshow/media/media_track_end.h"

namespace {

// The file's first packets read ahead to judge its first stamps: at most this many, or bytes.
constexpr int kMostJudgedPackets = 1024;
constexpr int64_t kMostJudgedBytes = int64_t(8) << 20;

struct PacketFree {
    void operator()(AVPacket* packet) const { ffmpeg::av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// A packet of track `track` as a judgement of stamps takes it (media_first_stamps.h): its decoding stamp,
// else its presentation stamp, where the file tells it (MediaTimeline::DropUntold), with the lead of its
// presentation; a header packet is not taken.
void JudgeStamps(FirstStamps* stamps, const MediaTimeline& timeline, int track, const AVStream* stream,
                 AVPacket* packet, REFERENCE_TIME fallback) {
    const REFERENCE_TIME length = PacketLength(stream, packet, fallback);
    if (timeline.DropUntold(track, stream, packet)) return;
    const bool decoding = packet->dts != AV_NOPTS_VALUE;
    const int64_t stamp = decoding ? packet->dts : packet->pts;
    const REFERENCE_TIME told = stamp == AV_NOPTS_VALUE ? 0 : StreamTimeUnits(stamp, stream->time_base);
    const REFERENCE_TIME lead = decoding && packet->pts != AV_NOPTS_VALUE
                                    ? StreamTimeUnits(packet->pts, stream->time_base) - told
                                    : 0;
    stamps->Take(track, stamp != AV_NOPTS_VALUE, told, lead, length);
}

// A packet of sound that says it lasts more than four times as long as its samples do (where its codec
// tells how many its bytes hold): its stream's time base is damaged (an MP4 sound track's time scale of 0
// or 1, which counts its packets in seconds).
bool Overstated(const AVStream* stream, const AVPacket* packet) {
    AVCodecParameters* parameters = stream->codecpar;
    if (parameters->codec_type != AVMEDIA_TYPE_AUDIO || parameters->sample_rate <= 0 || packet->duration <= 0)
        return false;
    const int samples = ffmpeg::av_get_audio_frame_duration2(parameters, packet->size);
    return samples > 0 && StreamTimeUnits(packet->duration, stream->time_base) / 4 >
                              ffmpeg::av_rescale(samples, kMediaUnitsPerSecond, parameters->sample_rate);
}

// The tracks whose own record of their packets' times in the file tells nothing, whatever stamps the demuxer
// makes up for them: where the demuxer's index holds every packet of any file (an MP4's), its first entries'
// stamps, each lasting until the next (FirstStamps: the packets of a track whose recorded durations are all 0
// are given times a made-up duration apart); in an Ogg file, its first pages' granule positions
// (JudgeOggGranules).
void JudgeRecords(MediaByteSource* source, const MediaFileTracks& tracks, bool (&untimed)[kTimelineTracks]) {
    const AVFormatContext* format = tracks.Format();
    if (AlwaysIndexesEveryPacket(format->iformat)) {
        FirstStamps records;
        for (const int stream : {tracks.VideoStream(), tracks.SoundStream()}) {
            if (stream < 0) continue;
            AVStream* st = format->streams[stream];
            const int count = ffmpeg::avformat_index_get_entries_count(st);
            for (int i = 0; i < std::min(count, kFirstStampsJudged); ++i) {
                const int64_t stamp = ffmpeg::avformat_index_get_entry(st, i)->timestamp;
                const int64_t next =
                    i + 1 < count ? ffmpeg::avformat_index_get_entry(st, i + 1)->timestamp : stamp;
                const REFERENCE_TIME length = std::clamp<REFERENCE_TIME>(
                    StreamTimeUnits(next - stamp, st->time_base), 0, kLongestTimelineStep);
                records.Take(tracks.TrackOf(stream), true, StreamTimeUnits(stamp, st->time_base), 0, length);
            }
        }
        const FirstStampsVerdict verdict = records.Judge();
        std::copy(std::begin(verdict.untimed), std::end(verdict.untimed), untimed);
        return;
    }
    std::vector<OggPageTrack> pageTracks;
    const StreamTrack trackOf = [&tracks](const AVStream* stream) { return tracks.LookTrack(stream); };
    if (ReadOggPageTracks(source, format, trackOf, &pageTracks))
        JudgeOggGranules(source, pageTracks, untimed);
}

// Each track's decoding lead as the pass from the file's start takes it (DecodingLead), from the first
// packets (those the judgement read ahead).
void LearnLeads(MediaDemuxer* own, const MediaFileTracks& tracks, REFERENCE_TIME (&leads)[kTimelineTracks]) {
    DecodingLead learned[kTimelineTracks];
    const Packet packet(ffmpeg::av_packet_alloc());
    for (size_t read = 0; packet && read < own->Ahead() && own->Peek(read, packet.get()) >= 0; ++read) {
        const int track = tracks.TrackOf(packet->stream_index);
        if (track >= 0 && packet->pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE) {
            const AVRational base = own->Format()->streams[packet->stream_index]->time_base;
            learned[track].Take(StreamTimeUnits(packet->pts, base), StreamTimeUnits(packet->dts, base),
                                packet->flags & AV_PKT_FLAG_KEY);
        }
        ffmpeg::av_packet_unref(packet.get());
    }
    for (int track = 0; track < kTimelineTracks; ++track)
        leads[track] = learned[track].Known() ? learned[track].Lead() : -1;
}

// A picture track whose stamps tell nothing shows a picture every frame time its header tells, its stated
// length over its count of pictures, where it tells both and that is a frame's time (from a millisecond to
// a second: the time base they are counted in may be what is damaged); else every frame time guessed (the
// rate FFmpeg guessed from stamps it made up is theirs).
void TimeUntoldPictures(MediaFileTracks* tracks) {
    constexpr REFERENCE_TIME kShortestFrame = 10000;
    const AVStream* stream = tracks->Format()->streams[tracks->VideoStream()];
    if (stream->duration <= 0 || stream->nb_frames <= 1) return;
    const REFERENCE_TIME frame = StreamTimeUnits(stream->duration, stream->time_base) / stream->nb_frames;
    if (frame >= kShortestFrame && frame <= kMediaUnitsPerSecond) tracks->SetFrameTime(frame);
}

}  // namespace

REFERENCE_TIME FileStart::MediaTime(const AVStream* stream, int64_t stamp) const {
    return StreamTimeUnits(stamp, stream->time_base) - time;
}

int64_t FileStart::Stamp(REFERENCE_TIME media, AVRational base) const {
    return ffmpeg::av_rescale_q(HeldSum(media, time), AVRational{1, int(kMediaUnitsPerSecond)}, base);
}

FirstStampsVerdict JudgeAhead(MediaDemuxer* demuxer, const MediaFileTracks& tracks,
                              const MediaTimeline& timeline, const FileStart& start, int judged,
                              StampProbe* first, int64_t* firstPosition, int64_t before) {
    const bool bounded = judged < INT32_MAX;
    FirstStamps stamps(judged, timeline.FollowsJumps());
    for (int track = 0; track < kTimelineTracks; ++track)
        if (start.recordsUntimed[track]) stamps.SetUntimed(track);
    AVFormatContext* format = demuxer->Format();
    int64_t bytes = 0;
    int taken[kTimelineTracks] = {}, overstated[kTimelineTracks] = {};
    const Packet packet(ffmpeg::av_packet_alloc());
    for (int read = 0; packet &&
                       (!bounded || (read < kMostJudgedPackets && bytes < kMostJudgedBytes &&
                                     !stamps.Enough(tracks.Count()))) &&
                       demuxer->Peek(size_t(read), packet.get()) >= 0;
         ++read) {
        if (packet->pos >= before) {
            ffmpeg::av_packet_unref(packet.get());
            break;
        }
        bytes += packet->size;
        AVStream* stream = format->streams[packet->stream_index];
        const int track = tracks.LookTrack(stream);
        if (track >= 0) tracks.Adopt(stream);
        if (track == 0 && firstPosition && *firstPosition < 0) *firstPosition = packet->pos;
        if (track >= 0) {
            taken[track]++;
            overstated[track] += Overstated(stream, packet.get());
            JudgeStamps(&stamps, timeline, track, stream, packet.get(),
                        tracks.IsVideo(track) ? tracks.FrameTime() : 0);
            if (first) TakeFirstStamp(first, track, stream, packet.get());
        }
        ffmpeg::av_packet_unref(packet.get());
    }
    // Most of a track's packets of sound overstating their length: its time base tells nothing.
    for (int track = 0; track < kTimelineTracks; ++track)
        if (2 * overstated[track] > taken[track]) stamps.SetUntimed(track);
    return stamps.Judge();
}

// The file's first time is FFmpeg's, unless it lies far from where the tracks' first stamps that agree
// show (it is the damaged first stamp's, or the stamps after it were taken as wrapped): then the earliest
// of the tracks' starts, each its stream's own where that agrees, else the judged one.
FileStart JudgeFileStart(MediaByteSource* source, MediaDemuxer* own, MediaFileTracks* tracks) {
    FileStart start;
    const AVFormatContext* format = own->Format();
    if (!tracks->Untimed()) start.time = StreamTimeUnits(format->start_time, AV_TIME_BASE_Q);
    start.timeline = tracks->StartTimeline();
    JudgeRecords(source, *tracks, start.recordsUntimed);
    const FirstStampsVerdict verdict = JudgeAhead(own, *tracks, start.timeline, start, kFirstStampsJudged,
                                                  nullptr, &start.firstPacketPosition);
    LearnLeads(own, *tracks, start.leads);
    REFERENCE_TIME origin = kFarthestMediaTime;
    for (int track = 0; track < kTimelineTracks; ++track) {
        if (!verdict.known[track]) continue;
        const AVStream* stream = format->streams[tracks->StreamOf(track)];
        const REFERENCE_TIME told = stream->start_time == AV_NOPTS_VALUE
                                        ? kFarthestMediaTime
                                        : StreamTimeUnits(stream->start_time, stream->time_base);
        const bool agrees =
            !verdict.damaged[track] && std::abs(told - verdict.shown[track]) <= kLongestTimelineStep;
        origin = std::min(origin, agrees ? told : verdict.shown[track]);
    }
    start.damaged = verdict.damaged[0] || verdict.damaged[1];
    if (!tracks->Untimed() && origin < kFarthestMediaTime &&
        (start.damaged || std::abs(origin - start.time) > kLongestTimelineStep))
        start.time = origin;
    start.timeline.Begin(verdict);
    if (tracks->HasVideo() && start.timeline.Untimed(0)) TimeUntoldPictures(tracks);
    return start;
}
