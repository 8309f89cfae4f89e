// The time line of a movie file, guarded from its first packet in every format. A stamp more than the
// time line's step (10 s) from where its track was due, or further back than its track allows from the
// farthest time the track's stamps reached, leaves the line. In a format that FFmpeg marks as allowing
// stamps that are not one straight line (AVFMT_TS_DISCONT: MPEG program and transport streams, Ogg),
// which may hold clips joined end to end whose stamps start again, such a stamp is a jump: each track's
// stamps are shifted so that time goes on from where the track was due, to a shift that puts the packet
// in line: the other track's (where both tracks start again, they stay together), or one the track had
// before (a damaged stamp that steps away and back does not stretch the time line), else a new one. A
// jump in one track leaves the other's stamps where they are. A track's first packet takes the other
// track's shift, unless that puts it more than 10 s from the file's last packet. In any other format the
// stamps should run straight, and a stamp that leaves the line is damaged: it is dropped, and the packet
// goes on from where its track was due; there a packet goes by its presentation stamp, which the file
// tells (FFmpeg makes decoding stamps up for a Matroska file, and otherwise after a seek than from the
// start), within the reordering of pictures: a picture's stamp lies any time behind the farthest reached
// while no more pictures taken before it than its decoder holds for reordering show after it. A stamp
// lies ahead of where its track was due without leaving the line where the track's packet before said it
// lasts that long (a picture held up to a minute) or where the other track has reached (a picture track
// that pauses while its sound goes on). Measured from
// the farthest time reached, small steps back cannot add up to a drift. Only the stamps the file tells
// count (see Take). A packet's presentation stamp more than 10 s from its own decoding stamp is damaged
// and dropped: the packet goes by its decoding time. In every format a stamp beyond the farthest media
// time (thousands of years) is none, and in a file that gives no times, or a track whose stamps tell
// nothing (media_first_stamps.h), every stamp is; where stamps may jump, sound that tells none is
// stamped where its track was due. Where the file's first stamps are damaged, the time line starts where
// those after them say. The pass that finds where a file's tracks end (media_track_end.h) reads the movie
// file reader's own demuxer before the reader goes back to the file's start: both run the time line over the
// same packets, so the length is where the continued time line ends; the pass also notes landings for seeking
// on it (media_landings.h).
#pragma once

#include <cstdint>

#include "platform/dshow/media/media_demuxer.h"

struct FirstStampsVerdict;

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
// The longest a picture's packet may say it is held for the next picture's stamp to stay in line (a
// picture of a slide show).
constexpr REFERENCE_TIME kLongestHeldPicture = 600000000;
// A decoder holds at most 16 pictures for reordering (H.264's limit).
constexpr int kMostReorderedPictures = 16;

struct TimelineState {
    REFERENCE_TIME shift[kTimelineTracks] = {};  // added to each track's stamps, in 100-ns units
    REFERENCE_TIME recent[kTimelineTracks][kRecentShifts] = {};  // the shifts each track had before
    int recentCount[kTimelineTracks] = {};
    REFERENCE_TIME due[kTimelineTracks] = {};      // where each track's next packet falls due, shifted
    REFERENCE_TIME reach[kTimelineTracks] = {};    // the farthest end of a told packet of each track, shifted
    REFERENCE_TIME lead[kTimelineTracks] = {};     // the largest lead of a presentation over its decoding
    REFERENCE_TIME longest[kTimelineTracks] = {};  // the longest packet of each track
    REFERENCE_TIME held[kTimelineTracks] = {};     // where the last told packet of each track says it ends
    // Where stamps should run straight: the farthest ends of the picture track's told presentation
    // stamps, the farthest first, one more than the decoder holds for reordering.
    REFERENCE_TIME shownReach[kMostReorderedPictures + 1] = {};
    bool known[kTimelineTracks] = {};  // the track has had a told packet
    REFERENCE_TIME last = 0;           // the time of the last told packet, of either track, shifted
    bool lastKnown = false;
};

// How long a packet lasts: its own duration, else `fallback` (a frame's time; 0 for sound); at most the
// longest step. A picture (a packet whose fallback is a frame's time) that says it lasts less than a
// millisecond lasts a frame.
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
    // unless `soundOnly`, the other track the sound. Where stamps should run straight, a picture's
    // presentation stamp may lie any time behind the farthest reached while no more than `reorderDepth`
    // pictures taken before it show after it (the pictures its decoder holds for reordering, at most
    // kMostReorderedPictures): a B-picture after a long still comes after the reference that ends it.
    MediaTimeline(const AVFormatContext* format, bool untimed,
                  const REFERENCE_TIME (&stepBack)[kTimelineTracks], bool soundOnly = false,
                  int reorderDepth = 0);

    // Takes the judgement of the file's first stamps: tracks whose stamps tell nothing go untimed, and
    // each other track starts where its first stamp that agrees with the file's start says. The time line
    // goes back to this start on Rewind.
    void Begin(const FirstStampsVerdict& verdict);
    void Rewind() { state_ = begun_; }
    // Moves the time line as begun by each track's `shift`, as jumps before where it began would have: it
    // reads on from a place past jumps a pass found elsewhere in the file.
    void ShiftBegun(const REFERENCE_TIME (&shift)[kTimelineTracks]);
    // Whether stamps may jump on this time line.
    bool FollowsJumps() const { return jumps_; }
    // Whether the track's stamps tell nothing.
    bool Untimed(int track) const {
        return untimed_ || (track >= 0 && track < kTimelineTracks && untimedTrack_[track]);
    }
    // How long a packet of track `track` lasts (PacketLength with `fallback`): a packet of sound lasts
    // at most twice as long as the longest one before it in its track (the last packet of an Ogg stream
    // whose final granule position is damaged tells billions of samples); a picture of a track whose
    // stamps tell nothing lasts `fallback`.
    REFERENCE_TIME Length(int track, const AVStream* stream, const AVPacket* packet, REFERENCE_TIME fallback);
    // Puts a packet of track `track` (0 or 1) lasting `length` on the time line: a jump moves the time
    // line first, then the packet's stamps are shifted. True when the packet moved the time line. Only
    // the stamps the file tells (those of a packet whose place in the file is known) count: the demuxer
    // makes up stamps for the packets between them, differently after a seek, and those are dropped (the
    // decoder's pictures and sound then follow on from the last told). A header packet's stamps are
    // dropped too, and it takes no time. In every format a stamp beyond the farthest media time is none,
    // and in a file that gives no times every stamp is made up. Where stamps may jump, a packet of sound
    // that tells no stamp then is stamped where its track was due, once its track has a time.
    bool Take(int track, const AVStream* stream, AVPacket* packet, REFERENCE_TIME length);
    // Whether the stamps of the packet last taken were the file's (not dropped, nor stamped where due).
    bool Told() const { return told_; }
    // Whether the packet last taken told a stamp that left the line where stamps should run straight.
    bool LeftLine() const { return left_; }
    // Drops the stamps of a packet of track `track` that are not the file's, as Take does first: those of
    // a header packet, of a packet whose place is not told where stamps may jump, of an untimed track,
    // beyond the farthest time, and a presentation stamp hours from the decoding stamp. True for a header.
    bool DropUntold(int track, const AVStream* stream, AVPacket* packet) const;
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
    bool Sound(int track) const { return track == 1 || soundOnly_; }
    Placed Place(int track, REFERENCE_TIME told, REFERENCE_TIME slack) const;
    bool Straight(int track, REFERENCE_TIME told, REFERENCE_TIME slack, bool reordered) const;
    void Reach(int track, REFERENCE_TIME end, bool shown);
    bool InLine(int track, REFERENCE_TIME time, REFERENCE_TIME back, REFERENCE_TIME ahead) const;
    void Switch(int track, REFERENCE_TIME shift);
    void Advance(int track, REFERENCE_TIME length);
    REFERENCE_TIME Expected(int track) const;
    REFERENCE_TIME Ceiling(int track) const;

    bool jumps_ = false;    // the format allows stamps that jump
    bool untimed_ = false;  // the file gives no times
    bool soundOnly_ = false;
    bool untimedTrack_[kTimelineTracks] = {};  // the track's stamps tell nothing
    bool told_ = false;
    bool left_ = false;
    REFERENCE_TIME stepBack_[kTimelineTracks] = {};
    int reorderDepth_ = 0;
    TimelineState state_;
    TimelineState begun_;
};
