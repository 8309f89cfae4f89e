// The tracks of an opened movie file.
#include "platform/dshow/media/media_file_tracks.h"

#include <cstring>

#include "platform/dshow/media/ffmpeg_library.h"

MediaFileTracks::MediaFileTracks(const AVFormatContext* format, int videoStream, int soundStream,
                                 REFERENCE_TIME frameTime, int reorderDepth, bool untimed)
    : format_(format),
      videoStream_(videoStream),
      soundStream_(soundStream),
      frameTime_(frameTime),
      reorderDepth_(reorderDepth),
      untimed_(untimed) {}

// Video is track 0; sound is track 1 beside video, else track 0. For example, with no video and
// sound stream 2, TrackOf(2) gives 0.
int MediaFileTracks::TrackOf(int stream) const {
    // Needed because an absent track's stream is -1: without it, -1 would match a missing video
    // and give track 0.
    if (stream < 0) return -1;
    if (stream == videoStream_) return 0;
    if (stream == soundStream_) return HasVideo() ? 1 : 0;
    return -1;
}

// A stream of the reader's own demuxer is known by pointer at its index. Any other is matched by
// id and codec type against the reader's streams.
int MediaFileTracks::LookTrack(const AVStream* stream) const {
    if (stream->index >= 0 && unsigned(stream->index) < format_->nb_streams &&
        format_->streams[stream->index] == stream)
        return TrackOf(stream->index);
    for (const int own : {videoStream_, soundStream_}) {
        // Skip absent tracks so that streams[-1] is never read.
        if (own < 0) continue;
        const AVStream* ours = format_->streams[own];
        if (stream->id == ours->id && stream->codecpar->codec_type == ours->codecpar->codec_type)
            return TrackOf(own);
    }
    return -1;
}

// The reader's own streams have what its probe learned.
void MediaFileTracks::Adopt(AVStream* stream) const {
    const int track = LookTrack(stream);
    // Only a stream with neither a sample rate nor a width takes the probe's parameters; one that
    // already has either is left as it is.
    if (track < 0 || stream->codecpar->sample_rate > 0 || stream->codecpar->width > 0) return;
    // The reader's own stream would copy onto itself.
    if (format_->streams[StreamOf(track)] == stream) return;
    ffmpeg::avcodec_parameters_copy(stream->codecpar, format_->streams[StreamOf(track)]->codecpar);
}

MediaTimeline MediaFileTracks::StartTimeline() const {
    REFERENCE_TIME stepBack[kTimelineTracks];
    StepBack(stepBack);
    return MediaTimeline(format_, untimed_, stepBack, !HasVideo(), reorderDepth_);
}

void MediaFileTracks::StepBack(REFERENCE_TIME (&stepBack)[kTimelineTracks]) const {
    stepBack[0] = AllowedStepBack(HasVideo(), frameTime_);
    stepBack[1] = AllowedStepBack(false, 0);
}

std::vector<MeasuredTrack> MediaFileTracks::Measured(const MediaTimeline& timeline) const {
    std::vector<MeasuredTrack> tracks;
    // The sound's track index follows TrackOf: 1 beside video, else 0.
    if (HasVideo()) tracks.push_back({videoStream_, frameTime_, timeline.Untimed(0)});
    if (HasSound()) tracks.push_back({soundStream_, 0, timeline.Untimed(HasVideo() ? 1 : 0)});
    return tracks;
}

std::vector<MeasuredTrack> MediaFileTracks::Measured(const MediaTimeline& timeline,
                                                     const AVFormatContext* other,
                                                     const REFERENCE_TIME (&leads)[kTimelineTracks]) const {
    std::vector<MeasuredTrack> tracks = Measured(timeline);
    for (MeasuredTrack& track : tracks) {
        // The track is read before `stream` is overwritten below.
        const int own = TrackOf(track.stream);
        track.lead = leads[own];
        // Stays -1 when no stream of `other` matches, as in a demuxer that creates streams only
        // once it reads them; if several match, the last one wins.
        track.stream = -1;
        for (unsigned i = 0; i < other->nb_streams; ++i)
            if (LookTrack(other->streams[i]) == own) track.stream = int(i);
    }
    return tracks;
}

bool TellsDecodingOnly(const AVInputFormat* format) {
    return format && format->name && std::strcmp(format->name, "avi") == 0;
}

bool TellsPresentationOnly(const AVInputFormat* format) {
    return format && format->name && std::strncmp(format->name, "matroska", 8) == 0;
}

bool AlwaysIndexesEveryPacket(const AVInputFormat* format) {
    // FFmpeg's MP4 demuxer name begins "mov,". A null format or name gives false, as in the two
    // checks above.
    return format && format->name && std::strncmp(format->name, "mov,", 4) == 0;
}
