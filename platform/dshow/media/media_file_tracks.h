// The tracks of an opened movie file as the reader plays them: the first video track and the first sound
// track of the reader's own demuxer, the picture first on the time line (else the sound), and what every
// other look at the same file needs of them: which stream of another demuxer of the file is which track,
// what the reader's probe learned of each, a time line over them, and how the pass that finds where tracks
// end reads them. Beside them, what a container tells of its stamps.
#pragma once

#include <vector>

#include "platform/dshow/media/media_timeline.h"
#include "platform/dshow/media/media_track_end.h"

struct AVFormatContext;
struct AVInputFormat;
struct AVStream;

class MediaFileTracks {
  public:
    MediaFileTracks() = default;
    // The streams of `format` (the reader's demuxer's) the reader plays, -1 for none; `untimed`: the file
    // gives no times; `reorderDepth`: the pictures the video decoder holds for reordering.
    MediaFileTracks(const AVFormatContext* format, int videoStream, int soundStream, REFERENCE_TIME frameTime,
                    int reorderDepth, bool untimed);
    // The reader's demuxer, opened again on the same file.
    void Reopened(const AVFormatContext* format) { format_ = format; }
    // A picture track whose stamps tell nothing shows a picture every `frameTime`.
    void SetFrameTime(REFERENCE_TIME frameTime) { frameTime_ = frameTime; }

    const AVFormatContext* Format() const { return format_; }
    bool HasVideo() const { return videoStream_ >= 0; }
    bool HasSound() const { return soundStream_ >= 0; }
    int Count() const { return HasVideo() && HasSound() ? 2 : 1; }
    int VideoStream() const { return videoStream_; }
    int SoundStream() const { return soundStream_; }
    REFERENCE_TIME FrameTime() const { return frameTime_; }
    bool Untimed() const { return untimed_; }
    // The time line's track of a stream of the reader's demuxer, -1 for any other; and a track's stream.
    int TrackOf(int stream) const;
    int StreamOf(int track) const { return IsVideo(track) ? videoStream_ : soundStream_; }
    bool IsVideo(int track) const { return track == 0 && HasVideo(); }
    // The time line's track of a stream of any demuxer of the file: the stream of the same number (its
    // track, program stream or serial number) and kind; -1 for none.
    int LookTrack(const AVStream* stream) const;
    // A stream of another demuxer of the file that read only its header takes what the reader's probe
    // learned of its track (a sound's rate, which the lengths of its packets to come are reckoned from).
    void Adopt(AVStream* stream) const;
    // A time line over the tracks, as the file's start begins one.
    MediaTimeline StartTimeline() const;
    void StepBack(REFERENCE_TIME (&stepBack)[kTimelineTracks]) const;
    // The tracks as the pass that finds where they end reads them (the picture first), untimed as
    // `timeline` says; of the reader's demuxer, or with `leads` of another demuxer `other` of the file (one
    // that creates its streams as it reads them has them once read).
    std::vector<MeasuredTrack> Measured(const MediaTimeline& timeline) const;
    std::vector<MeasuredTrack> Measured(const MediaTimeline& timeline, const AVFormatContext* other,
                                        const REFERENCE_TIME (&leads)[kTimelineTracks]) const;

  private:
    const AVFormatContext* format_ = nullptr;
    int videoStream_ = -1;
    int soundStream_ = -1;
    REFERENCE_TIME frameTime_ = 0;
    int reorderDepth_ = 0;
    bool untimed_ = false;
};

// An AVI stores one time a chunk, its decoding slot: the presentation stamps FFmpeg gives some of its
// pictures are made up (a B-picture's its decoding slot, a frame late), and its pictures take their
// decoding slots in presentation order, as those of a file that gives no times do.
bool TellsDecodingOnly(const AVInputFormat* format);
// A Matroska file stores each block's presentation time alone: FFmpeg makes decoding stamps up, otherwise
// after a seek than from the start.
bool TellsPresentationOnly(const AVInputFormat* format);
// The demuxers whose index holds every packet of any file, with its place and size (MP4 and its kin).
bool AlwaysIndexesEveryPacket(const AVInputFormat* format);
