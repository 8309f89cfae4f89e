// The pass over a movie file's packets that finds where its tracks end.
#include "platform/dshow/media_track_end.h"

#include <algorithm>
#include <memory>

#include "platform/dshow/ffmpeg_library.h"

namespace {

// Added to twice the source size to form the byte figure passed to MediaDemuxer::Open, so even a
// zero-byte source gets a margin of 2^20 bytes.
constexpr int64_t kPassSlackBytes = int64_t(1) << 20;
// The read loop stops after at most size + 1024 packets, so it ends even if the demuxer never
// reports the end; a 10,000-byte file allows 11,024 reads.
constexpr int64_t kPassSlackPackets = 1024;

// Keeps every running time within ±kFarthestMediaTime, so a huge timestamp or duration saturates
// there instead of growing past the range the end comparisons use.
REFERENCE_TIME HeldSum(REFERENCE_TIME a, REFERENCE_TIME b) {
    return std::clamp(a + b, -kFarthestMediaTime, kFarthestMediaTime);
}

// One track's packets as the pass meets them, in 100-ns units from the file's first time.
class TrackPass {
  public:
    // Records the codec type and id of the stream in the already opened context, so that Owns can
    // check the pass's own demuxer against them.
    TrackPass(const MeasuredTrack& track, const AVStream* opened)
        : track_(track), type_(opened->codecpar->codec_type), id_(opened->id) {}

    // Whether the packet (of the pass's demuxer) is one of this track's.
    bool Owns(const AVFormatContext* format, const AVPacket* packet) const {
        // The stream index alone is not enough: the pass's demuxer must also show the same codec
        // type and id at that index, or the packet is ignored.
        if (packet->stream_index != track_.stream) return false;
        const AVStream* stream = format->streams[packet->stream_index];
        return stream->codecpar->codec_type == type_ && stream->id == id_;
    }

    // A packet's length is its duration in 100-ns units, clamped at 0, or the track's frameTime
    // when the packet gives none. With no DTS, the packet is taken to start where the previous one
    // ended in decoding time. The lead is set once, from the first packet that has both DTS and
    // PTS. For example, DTS 0, PTS 2,000,000 and length 400,000 give a decoding end of 400,000, a
    // shown end of 2,400,000 and a lead of 2,000,000.
    void Take(const AVStream* stream, const AVPacket* packet, REFERENCE_TIME start) {
        const REFERENCE_TIME length =
            packet->duration > 0
                ? std::max<REFERENCE_TIME>(StreamTimeUnits(packet->duration, stream->time_base), 0)
                : track_.frameTime;
        packets_++;
        summed_ = HeldSum(summed_, length);
        const bool decodingTold = packet->dts != AV_NOPTS_VALUE;
        const REFERENCE_TIME decoded =
            decodingTold ? StreamTimeUnits(packet->dts, stream->time_base) - start : decoding_;
        decoding_ = HeldSum(decoded, length);
        decodedEnd_ = std::max(decodedEnd_, decoding_);
        if (packet->pts == AV_NOPTS_VALUE) return;
        const REFERENCE_TIME shown = StreamTimeUnits(packet->pts, stream->time_base) - start;
        shownEnd_ = std::max(shownEnd_, HeldSum(shown, length));
        if (leadKnown_ || !decodingTold) return;
        lead_ = std::clamp<REFERENCE_TIME>(shown - decoded, 0, kFarthestMediaTime);
        leadKnown_ = true;
    }

    int64_t Packets() const { return packets_; }
    // Untimed tracks end at the sum of their packet lengths. Otherwise the decoding end is shifted
    // by the lead, which covers packets lacking a PTS. For example, a decodedEnd of 10,000,000, a
    // lead of 2,000,000 and a shownEnd of 11,000,000 give 12,000,000.
    REFERENCE_TIME End() const {
        if (track_.untimed) return summed_;
        return std::max(shownEnd_, HeldSum(decodedEnd_, lead_));
    }

  private:
    MeasuredTrack track_;
    int type_;
    int id_;
    int64_t packets_ = 0;
    REFERENCE_TIME summed_ = 0;
    REFERENCE_TIME decoding_ = 0;  // where the packet before ends in decoding time
    // Starts at the lowest held value, so the first packet's end always replaces it.
    REFERENCE_TIME decodedEnd_ = -kFarthestMediaTime;
    REFERENCE_TIME shownEnd_ = -kFarthestMediaTime;
    // Stays 0 until a packet carries both timestamps.
    REFERENCE_TIME lead_ = 0;
    bool leadKnown_ = false;
};

}  // namespace

// Reads the whole source again through a second demuxer that uses the opened context's input
// format. Each packet goes to every pass that owns it. The function returns false when the size is
// unknown, the demuxer or packet cannot be made, or no track saw a packet. Each entry's stream
// must be a valid index into opened->streams.
bool FindTracksEnd(MediaByteSource* source, const AVFormatContext* opened,
                   const std::vector<MeasuredTrack>& tracks, REFERENCE_TIME start, TracksEnd* result) {
    const int64_t size = source->Size();
    std::unique_ptr<MediaDemuxer> demuxer;
    if (size < 0 || FAILED(MediaDemuxer::Open(source, opened->iformat, 2 * size + kPassSlackBytes, &demuxer)))
        return false;
    std::vector<TrackPass> passes;
    for (const MeasuredTrack& track : tracks) passes.emplace_back(track, opened->streams[track.stream]);
    AVFormatContext* format = demuxer->Format();
    AVPacket* packet = ffmpeg::av_packet_alloc();
    // On this early return, the demuxer and the passes are freed by their owners.
    if (!packet) return false;
    for (int64_t left = size + kPassSlackPackets; left > 0 && ffmpeg::av_read_frame(format, packet) >= 0;
         --left) {
        for (TrackPass& pass : passes)
            if (pass.Owns(format, packet)) pass.Take(format->streams[packet->stream_index], packet, start);
        // Releases the packet's buffers before av_read_frame fills the same packet again.
        ffmpeg::av_packet_unref(packet);
    }
    ffmpeg::av_packet_free(&packet);
    *result = TracksEnd{};
    // With the lowest start, the first counted track's end always wins. Tracks without packets are
    // skipped, so their unset ends never count. If no packets are counted, end stays at
    // -kFarthestMediaTime.
    result->end = -kFarthestMediaTime;
    for (const TrackPass& pass : passes) {
        if (pass.Packets() == 0) continue;
        result->packets += pass.Packets();
        result->end = std::max(result->end, pass.End());
    }
    return result->packets > 0;
}
