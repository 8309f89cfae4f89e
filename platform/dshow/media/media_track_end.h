// Where the tracks of a movie file end, found by one pass over the file's packets, read but not decoded,
// from where the file's demuxer stands (the reader goes back to the file's start after it). A track ends
// where its latest packet's presentation ends: a packet's own time, or its decoding time plus the decoding
// lead of the track (its first key packet's presentation less decoding time, else its first packet's: a
// program stream's decoder shows a frame a frame after decoding it), or, for a packet that tells neither, the
// end of the packet before it. A track of a file that gives no times (an elementary stream) ends after its
// packets' times summed, each packet a frame. Damaged data ends the pass as it ends reading: the end is that
// of the packets read. The pass reads at most twice the file and a megabyte (or less, as the demuxer was
// limited to), and at most as many packets as the file has bytes and a thousand more. Its packets' times are
// those of the file's continued time line (media_timeline.h): a file whose stamps jump ends where that time
// line ends. Where stamps may jump, the pass also finds the landings for seeking on that time line
// (media_landings.h); read by the reader's own demuxer, its stamps are the ones the reader reads.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_landings.h"
#include "platform/dshow/media/media_timeline.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;

// How an MPEG-1 or MPEG-2 picture is coded: on its own or from the pictures before it (I, P, or MPEG-1's
// D), or from the one after it too (B). Its picture header, after the start code 00 00 01 00, holds 10
// bits of temporal reference and then 3 of the coding type. A group of pictures header before it (00 00 01
// B8) holds 25 bits of time code and then the closed group flag. Of other codecs the order is not known.
void CodePicture(const AVStream* stream, const AVPacket* packet, LandingPacket* landing);

// The stamp a landing whose time is worked out checks a packet by (TimelineLanding): its presentation,
// else its decoding stamp; INT64_MIN where it tells neither.
int64_t CheckedStamp(const AVPacket* packet);

// A track's decoding lead, its presentation less its decoding time: a key packet's that tells both stamps
// (a pass that starts mid-file may meet a reordered picture first), else the first packet's that does, or
// one told from elsewhere (Fix), which stands.
class DecodingLead {
  public:
    void Take(REFERENCE_TIME shown, REFERENCE_TIME decoded, bool key);
    void Fix(REFERENCE_TIME lead);
    bool Known() const { return known_; }
    REFERENCE_TIME Lead() const { return lead_; }  // 0 while not known

  private:
    REFERENCE_TIME lead_ = 0;
    bool known_ = false;
    bool stands_ = false;  // a key packet's, or fixed
};

struct MeasuredTrack {
    int stream = -1;               // the track's index in the file's demuxer
    REFERENCE_TIME frameTime = 0;  // the time of a packet that tells none (a frame's; 0 for sound)
    bool untimed = false;          // the file gives the track no times
    // The track's decoding lead where the file's start told it, for a pass that starts elsewhere (after a
    // seek FFmpeg may make decoding stamps up); -1: the pass's own first key packet tells it.
    REFERENCE_TIME lead = -1;
};

struct TracksEnd {
    REFERENCE_TIME end = 0;                        // 100-ns units from the file's first time
    REFERENCE_TIME reached = -kFarthestMediaTime;  // the farthest told time of the first track
    int64_t packets = 0;                           // packets of the tracks read
    int64_t fewest = 0;                            // packets of the track with fewest read
    int64_t jumps = 0;                             // packets that moved the time line
    REFERENCE_TIME ends[kTimelineTracks] = {};     // each track's end, as `end` (none: -kFarthestMediaTime)
    TimelineState timeline;                        // the time line where the pass stopped
    TimelineLandings landings;                     // none unless asked for
};

// False when no packet of the tracks is read (the file holds none of them). `demuxer` reads the file of
// `size` bytes; `start` is the file's first time; `timeline` the reader's time line as it starts. Track i
// of `tracks` is track i of the time line. With `landings`, the result holds the file's landings. The pass
// stops early once the first track has told a time beyond `until`.
bool FindTracksEnd(MediaDemuxer* demuxer, int64_t size, const std::vector<MeasuredTrack>& tracks,
                   REFERENCE_TIME start, MediaTimeline timeline, bool landings, TracksEnd* result,
                   REFERENCE_TIME until = kFarthestMediaTime);
