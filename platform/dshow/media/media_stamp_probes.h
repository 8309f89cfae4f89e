// Stamps read at places spread over a movie file whose stamps may jump, to learn without reading it whole
// whether one straight time line runs through it. At each place a demuxer of its own reads on until each
// track tells a stamp (MediaTimeline::DropUntold decides which stamps the file tells). The places agree
// with one straight line when, in file order, each track's stamps never step back beyond what its time
// line allows, the tracks lie within the time line's step of each other, and no stretch between two
// places goes on much further than its share of the file's bytes says (a jump forward, a time base
// hours off). What lies between two places is not seen: a jump there whose stamps come back into line
// by the next place (a clip joined in and out again, a join that steps back less than a stretch lasts)
// passes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_timeline.h"

struct AVPacket;
struct AVStream;

struct StampProbe {
    int64_t position = 0;  // where reading started
    int64_t end = 0;       // where the packets it read end (where not known, `position`)
    bool known[kTimelineTracks] = {};
    // Each track's first told stamp read from there (decoding, else presentation), in 100-ns units of the
    // file's stamps.
    REFERENCE_TIME time[kTimelineTracks] = {};
    bool foreign = false;  // a stream's header came first (a chained file's next link)
};

// Takes the packet's stamp (decoding, else presentation) as its track's first, where the track has none.
void TakeFirstStamp(StampProbe* probe, int track, const AVStream* stream, const AVPacket* packet);

// Whether each of the first `tracks` tracks has told a stamp.
bool EveryTrackTold(const StampProbe& probe, int tracks);

// Whether the probe's tracks lie within a step of the time line of each other (or one has no stamp).
bool TracksTogether(const StampProbe& probe);

// The time line's track of a stream of a demuxer, -1 for none.
using StreamTrack = std::function<int(const AVStream*)>;

// Reads from `position` of the file `demuxer` reads until each of the first `tracks` tracks told a stamp,
// or `bytes` are read. `timeline` is the file's: it tells which stamps the file tells.
StampProbe ProbeStamps(MediaDemuxer* demuxer, int64_t position, const StreamTrack& trackOf, int tracks,
                       const MediaTimeline& timeline, int64_t bytes);

// Whether `probes`, in file order (the first at the file's start), lie on one straight time line; each
// track may step back by `stepBack[track]`. False when a probe found no stamp of the first track, or a
// foreign one.
bool StampsRunStraight(const std::vector<StampProbe>& probes,
                       const REFERENCE_TIME (&stepBack)[kTimelineTracks]);

// Whether a probe can stand on a time line: it found a stamp of the first track, no foreign one, and its
// tracks lie together.
bool ProbeUsable(const StampProbe& probe);

// The time per byte most stretches between `probes` go on by (the median over the stretches, of the first
// track's stamps): a join in one stretch does not move it. 0 where no stretch has bytes.
long double TypicalRate(const std::vector<StampProbe>& probes);

// Whether `to` goes on straight from `from` at `rate` (time per byte).
bool ProbesAgree(const StampProbe& from, const StampProbe& to, long double rate,
                 const REFERENCE_TIME (&stepBack)[kTimelineTracks]);
