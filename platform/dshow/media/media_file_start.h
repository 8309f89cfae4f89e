// Where a movie file starts, judged before it plays from its first packets (media_first_stamps.h): the
// file's first time, which is media time 0 (FFmpeg's, unless the first stamps are damaged), the time line
// begun there, each track's decoding lead at the file's start, and the tracks whose own record in the file
// (an MP4's index, an Ogg file's granule positions) tells nothing. A stretch read elsewhere in the file
// has its first stamps judged the same way (JudgeAhead).
#pragma once

#include <cstdint>

#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_file_tracks.h"
#include "platform/dshow/media/media_first_stamps.h"
#include "platform/dshow/media/media_stamp_probes.h"
#include "platform/dshow/media/media_timeline.h"

struct FileStart {
    REFERENCE_TIME time = 0;                           // the file's first time, in 100-ns units of its stamps
    MediaTimeline timeline;                            // begun where the tracks' first stamps that agree say
    REFERENCE_TIME leads[kTimelineTracks] = {-1, -1};  // each track's decoding lead; -1: not told
    bool damaged = false;                              // the first stamps are damaged
    int64_t firstPacketPosition = -1;                  // where the first track's first packet is stored
    bool recordsUntimed[kTimelineTracks] = {};         // the file's own record of a track tells nothing

    // A stamp of `stream` as media time; a media time as a stamp counted in `base`.
    REFERENCE_TIME MediaTime(const AVStream* stream, int64_t stamp) const;
    int64_t Stamp(REFERENCE_TIME media, AVRational base) const;
};

// The start of the file `own` (the reader's demuxer, just opened over `source`) reads, for its `tracks`;
// the packets judged are read ahead (reading gives them again). A picture track whose stamps tell nothing
// shows a picture every frame time its header tells: `tracks` takes it.
FileStart JudgeFileStart(MediaByteSource* source, MediaDemuxer* own, MediaFileTracks* tracks);

// Packets of `demuxer` (any demuxer of the file) read ahead (reading gives them again), from the next one
// reading gives, their stamps judged on `timeline` as a file's first are: until each track has told
// `judged` stamps, or the limits of a judgement (all the demuxer gives, where `judged` is unbounded), or a
// packet stored at `before` or beyond. A track whose own record tells nothing (`start`) is untimed.
// `first`: each track's first told stamp; `firstPosition`: where the first track's first packet is stored.
FirstStampsVerdict JudgeAhead(MediaDemuxer* demuxer, const MediaFileTracks& tracks,
                              const MediaTimeline& timeline, const FileStart& start, int judged,
                              StampProbe* first = nullptr, int64_t* firstPosition = nullptr,
                              int64_t before = INT64_MAX);
