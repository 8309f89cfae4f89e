// The time line of a movie file, continued across jumps in its time stamps. A format that FFmpeg marks as
// allowing stamps that are not one straight line (AVFMT_TS_DISCONT: MPEG program and transport streams,
// Ogg) may hold clips joined end to end, whose stamps start again, or a damaged stamp hours away. There a
// packet whose decoding time (its presentation time when it tells no other) goes back more than a tenth
// of a second from where its track's next packet was due, or lies more than 10 s beyond it, moves the
// time line: from that packet on every stamp of the file is shifted so that time goes on from where the
// packet was due. One shift serves the whole file, so that its tracks stay together. A track's first
// packet is held against the file's last packet instead, and jumps when it lies more than 10 s from it
// either way. A step back within the tenth of a second is the jitter of stamps and durations (FFmpeg's
// parser places a program stream's stamps a frame off now and then). A packet's presentation stamp more
// than 10 s from its own decoding stamp is damaged and dropped: the packet goes by its decoding time.
// In any other format, and in a file that gives no times, the stamps stand.
// The movie file reader and the pass that finds where a file's tracks end (media_track_end.h) run one
// time line each over the same packets, so the length is where the continued time line ends. The pass
// also notes landings: packets that reading may start from again, each with the time line's state before
// it and the time it shows, so that a seek in a file whose stamps jump starts where the pass found them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dshow/media_demuxer.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;

// The tracks a time line follows: the file's picture and sound.
constexpr int kTimelineTracks = 2;

struct TimelineState {
    REFERENCE_TIME shift = 0;                  // added to every stamp, in 100-ns units
    REFERENCE_TIME due[kTimelineTracks] = {};  // where each track's next packet falls due, shifted
    bool dueKnown[kTimelineTracks] = {};
    REFERENCE_TIME last = 0;  // the time of the last packet that told one, of either track, shifted
    bool lastKnown = false;
};

// How long a packet lasts: its own duration, else `fallback` (a frame's time; 0 for sound).
REFERENCE_TIME PacketLength(const AVStream* stream, const AVPacket* packet, REFERENCE_TIME fallback);

class MediaTimeline {
  public:
    // A time line on which every stamp stands.
    MediaTimeline() = default;
    // The time line of a file read by `format` (its format decides whether stamps may jump).
    MediaTimeline(const AVFormatContext* format, bool untimed);

    // Puts a packet of track `track` (0 or 1) lasting `length` on the time line: a jump moves the time
    // line first, then the packet's stamps are shifted. True when the packet moved the time line.
    bool Take(int track, const AVStream* stream, AVPacket* packet, REFERENCE_TIME length);
    const TimelineState& State() const { return state_; }
    // Goes back to a state taken before a packet, to read on from that packet (a default state: from the
    // file's start).
    void Restore(const TimelineState& state) { state_ = state; }

  private:
    static bool Damaged(const AVStream* stream, const AVPacket* packet);
    bool Moves(int track, REFERENCE_TIME time) const;

    bool jumps_ = false;  // the format allows stamps that jump
    TimelineState state_;
};

struct TimelineLanding {
    int64_t bytePosition = 0;  // where the packet's data starts in the file
    REFERENCE_TIME time = 0;   // the media time the packet's frame shows at, on the continued time line
    TimelineState before;      // the time line before the packet
};

// Landings in file order, at most kMostLandings spread over the file: when they fill up every other one
// goes, and of the packets offered after that only every other one is kept (then every fourth, ...).
class TimelineLandings {
  public:
    static constexpr size_t kMostLandings = 4096;
    void Offer(const TimelineLanding& landing);
    // The last landing, in file order, whose time is at or before `time`; null when there is none.
    const TimelineLanding* Before(REFERENCE_TIME time) const;
    bool Empty() const { return landings_.empty(); }
    void Clear() { *this = TimelineLandings(); }

  private:
    std::vector<TimelineLanding> landings_;
    int64_t offered_ = 0;
    int64_t stride_ = 1;  // of the packets offered, those whose count is a multiple of it are kept
};
