// The time line of a movie file, continued across jumps in its time stamps. A format that FFmpeg marks as
// allowing stamps that are not one straight line (AVFMT_TS_DISCONT: MPEG program and transport streams,
// Ogg) may hold clips joined end to end, whose stamps start again, or a damaged stamp hours away. There
// each track's stamps are shifted so that time goes on from where the track was due: a packet whose
// decoding time (its presentation time when it tells no other) goes back further than its track allows
// from the farthest time the track's stamps reached, or lies more than 10 s beyond where it was due,
// moves its track's time line, to a shift that puts it in line: the other track's (where both tracks
// start again, they stay together), or one the track had before (a damaged stamp that steps away and
// back does not stretch the time line), else a new one. A jump in one track leaves the other's stamps
// where they are. A track's first packet takes the other track's shift, unless that puts it more than
// 10 s from the file's last packet. Measured from the farthest time reached, small steps back cannot add
// up to a drift. Only the stamps the file tells count (see Take). A packet's presentation stamp more than
// 10 s from its own decoding stamp is damaged and dropped: the packet goes by its decoding time. In any
// other format the stamps stand; in every format a stamp beyond the farthest media time (thousands of
// years) is none, and in a file that gives no times every stamp is.
// The pass that finds where a file's tracks end (media_track_end.h) reads the movie file reader's own
// demuxer before the reader goes back to the file's start: both run the time line over the same packets,
// so the length is where the continued time line ends; the pass also notes landings for seeking on it
// (media_landings.h).
#pragma once

#include <cstdint>

#include "platform/dshow/media_demuxer.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;

// The tracks a time line follows: the file's picture and sound.
constexpr int kTimelineTracks = 2;
// The shifts a track had before, kept for its stamps to come back to.
constexpr int kRecentShifts = 4;
// The farthest a packet's stamp may lie beyond where it was due without a jump (10 s); no packet lasts
// longer.
constexpr REFERENCE_TIME kLongestTimelineStep = 100000000;

struct TimelineState {
    REFERENCE_TIME shift[kTimelineTracks] = {};  // added to each track's stamps, in 100-ns units
    REFERENCE_TIME recent[kTimelineTracks][kRecentShifts] = {};  // the shifts each track had before
    int recentCount[kTimelineTracks] = {};
    REFERENCE_TIME due[kTimelineTracks] = {};      // where each track's next packet falls due, shifted
    REFERENCE_TIME reach[kTimelineTracks] = {};    // the farthest end of a told packet of each track, shifted
    REFERENCE_TIME lead[kTimelineTracks] = {};     // the largest lead of a presentation over its decoding
    REFERENCE_TIME longest[kTimelineTracks] = {};  // the longest packet of each track
    bool known[kTimelineTracks] = {};              // the track has had a told packet
    REFERENCE_TIME last = 0;  // the time of the last told packet, of either track, shifted
    bool lastKnown = false;
};

// How long a packet lasts: its own duration, else `fallback` (a frame's time; 0 for sound); at most the
// longest step.
REFERENCE_TIME PacketLength(const AVStream* stream, const AVPacket* packet, REFERENCE_TIME fallback);

// Whether a packet is a header that a chained Ogg file repeats where its next link starts: it carries
// no picture or sound, and its stamps (before the link's first) are none of the time line's. Theora
// marks a header packet by the first bit of its first byte.
bool IsStreamHeader(const AVStream* stream, const AVPacket* packet);

// The step back a track's told decoding stamps may take without a jump: they never go back, but for
// rounding (half a frame of a picture track); a sound track may go back a tenth of a second, as the sound
// of a clip may outlast its picture where the next clip starts.
REFERENCE_TIME AllowedStepBack(bool picture, REFERENCE_TIME frameTime);

class MediaTimeline {
  public:
    // A time line on which every stamp stands.
    MediaTimeline() = default;
    // The time line of a file read by `format` (its format decides whether stamps may jump), its tracks'
    // told stamps allowed to step back by `stepBack[track]` (AllowedStepBack); track 0 is the picture
    // unless `soundOnly`, the other track the sound.
    MediaTimeline(const AVFormatContext* format, bool untimed,
                  const REFERENCE_TIME (&stepBack)[kTimelineTracks], bool soundOnly = false);

    // Whether stamps may jump on this time line.
    bool FollowsJumps() const { return jumps_; }
    // How long a packet of track `track` lasts (PacketLength with `fallback`): a packet of sound lasts
    // at most twice as long as the longest one before it in its track (the last packet of an Ogg stream
    // whose final granule position is damaged tells billions of samples).
    REFERENCE_TIME Length(int track, const AVStream* stream, const AVPacket* packet, REFERENCE_TIME fallback);
    // Puts a packet of track `track` (0 or 1) lasting `length` on the time line: a jump moves the time
    // line first, then the packet's stamps are shifted. True when the packet moved the time line. Only
    // the stamps the file tells (those of a packet whose place in the file is known) count: the demuxer
    // makes up stamps for the packets between them, differently after a seek, and those are dropped (the
    // decoder's pictures and sound then follow on from the last told). A header packet's stamps are
    // dropped too, and it takes no time. In every format a stamp beyond the farthest media time is none,
    // and in a file that gives no times every stamp is made up.
    bool Take(int track, const AVStream* stream, AVPacket* packet, REFERENCE_TIME length);
    const TimelineState& State() const { return state_; }
    // Goes back to a state taken before a packet, to read on from that packet (a default state: from the
    // file's start).
    void Restore(const TimelineState& state) { state_ = state; }

  private:
    struct Placed {
        REFERENCE_TIME shift;
        bool moved;
    };
    static bool Damaged(const AVStream* stream, const AVPacket* packet);
    static void DropFarStamp(const AVStream* stream, int64_t* stamp);
    Placed Place(int track, REFERENCE_TIME told, REFERENCE_TIME slack) const;
    bool InLine(int track, REFERENCE_TIME time, REFERENCE_TIME back, REFERENCE_TIME ahead) const;
    void Switch(int track, REFERENCE_TIME shift);
    REFERENCE_TIME Expected(int track) const;

    bool jumps_ = false;    // the format allows stamps that jump
    bool untimed_ = false;  // the file gives no times
    bool soundOnly_ = false;
    REFERENCE_TIME stepBack_[kTimelineTracks] = {};
    TimelineState state_;
};
