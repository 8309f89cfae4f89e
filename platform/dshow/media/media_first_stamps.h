// The first stamps of a movie file's tracks, judged before the file plays, so that a damaged first stamp
// does not move the whole movie and a track whose stamps tell nothing plays by its slots and samples.
// Each track's first told stamps (decoding, else presentation) are read with the lengths of the packets
// before them; a stamp less those lengths is where it says its track starts. The start that most of the
// stamps of both tracks agree on (within the time line's step; the earliest where as many agree on
// another) is the file's: a track whose first stamps say otherwise starts where its first stamp that
// agrees says, and the stamps before it are damaged. A track whose stamps do not go on (most of them
// equal to the one before or behind it, all of them within a small part of the time their packets last
// where stamps should run straight, or each hours from the one before) tells nothing, and so does one whose
// own record in the file says so; the file's start is judged from the other tracks.
#pragma once

#include <vector>

#include "platform/dshow/media/media_timeline.h"

// How many told stamps of each track are judged.
constexpr int kFirstStampsJudged = 8;

struct FirstStampsVerdict {
    bool untimed[kTimelineTracks] = {};  // the track's stamps tell nothing
    bool known[kTimelineTracks] = {};    // the track has a stamp that agrees with the file's start
    bool damaged[kTimelineTracks] = {};  // its first told stamps do not agree: they are dropped
    // Where the track's first packet falls (decoding time, in 100-ns units of the file's stamps), and
    // when it shows.
    REFERENCE_TIME start[kTimelineTracks] = {};
    REFERENCE_TIME shown[kTimelineTracks] = {};
};

class FirstStamps {
  public:
    // Judges the first `judged` told stamps of each track; `mayJump`: the format allows stamps that jump
    // (clips joined end to end step back and forth).
    explicit FirstStamps(int judged = kFirstStampsJudged, bool mayJump = false)
        : judged_(judged), mayJump_(mayJump) {}
    // A packet of track `track` lasting `length`: `told`, its stamp and how far its presentation lies
    // after it (0 where it tells one stamp only).
    void Take(int track, bool told, REFERENCE_TIME stamp, REFERENCE_TIME lead, REFERENCE_TIME length);
    // Each of the first `tracks` tracks has had enough told stamps.
    bool Enough(int tracks) const;
    // The track tells nothing, whatever its stamps: the file's own record of its packets' times says so
    // (a damaged header, whose times the demuxer makes up).
    void SetUntimed(int track) {
        if (track >= 0 && track < kTimelineTracks) untimed_[track] = true;
    }
    FirstStampsVerdict Judge() const;
    // The lengths of the track's packets taken, summed.
    REFERENCE_TIME Summed(int track) const { return summed_[track]; }

  private:
    struct Told {
        REFERENCE_TIME stamp;
        REFERENCE_TIME lead;
        REFERENCE_TIME start;  // the stamp less the lengths of the track's packets before it
        int order;             // among the told stamps of both tracks, in file order
    };
    bool TellsNothing(const std::vector<Told>& told) const;
    int Agreeing(REFERENCE_TIME start, const bool (&untimed)[kTimelineTracks]) const;

    int judged_;
    bool mayJump_;
    bool untimed_[kTimelineTracks] = {};
    std::vector<Told> told_[kTimelineTracks];
    REFERENCE_TIME summed_[kTimelineTracks] = {};
    int toldCount_ = 0;
};
