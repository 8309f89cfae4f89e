// Stamps of an Ogg file at a place, read from its pages' headers alone. Each page header tells its
// stream's serial number and the granule position of the last packet that ends on the page; a page's
// body is not read, so a place costs a few hundred bytes where a demuxer reads whole pages (up to 64 KB
// each) until every stream has ended a packet. A granule position is a stream's own count: Vorbis and
// Opus count samples, Theora counts frames as a key frame's number shifted left by a width its
// identification header tells, plus the frames since. A page found by its capture pattern counts only
// where the next page's pattern follows its body (or the file ends there).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_stamp_probes.h"
#include "platform/dshow/media/media_timeline.h"

struct AVFormatContext;
struct AVStream;

struct OggPageTrack {
    uint32_t serial = 0;
    int track = -1;
    const AVStream* stream = nullptr;  // of the reader's demuxer: its time base is the granule's unit
    int keyShift = 0;                  // Theora's: the width of the frames since a key frame
    bool keyFromZero = false;          // Theora before 3.2.1 counts a key frame's number from 0
    bool frames = false;               // a Theora granule; else a sample count
    int headers = 0;                   // the stream's header packets, before its data
};

// The tracks of an Ogg file (the streams `trackOf` gives a track), learned from the first pages of each
// stream at the file's start. False for a file of another format, or where a track's codec is not Theora,
// Vorbis or Opus, or its first page is not found.
bool ReadOggPageTracks(MediaByteSource* source, const AVFormatContext* format, const StreamTrack& trackOf,
                       std::vector<OggPageTrack>* tracks);

// Judges the granule positions of the first pages at the file's start on which each track's data packets
// end (after its headers): a track most of whose such pages' granules do not go on from the page before
// (equal to it, or behind it), over two pages or more, tells nothing (`untimed[track]`): a file whose
// pages all say 0. A page whose granule is less than its samples (a stream whose first samples are cut)
// goes on to the next.
void JudgeOggGranules(MediaByteSource* source, const std::vector<OggPageTrack>& pageTracks,
                      bool (&untimed)[kTimelineTracks]);

// The stamps of the pages found from `position` on, until each of the first `tracks` time line tracks
// has one, reading at most `bytes`. A stream's first page found there (a chained file's next link) is
// foreign. Stamps pass `timeline`'s guards (MediaTimeline::DropUntold) as a demuxer's would.
StampProbe ProbeOggPages(MediaByteSource* source, int64_t position,
                         const std::vector<OggPageTrack>& pageTracks, int tracks,
                         const MediaTimeline& timeline, int64_t bytes);
