// The decoding slots of the pictures in a decoder, which time the pictures of a stream that tells no
// presentation stamps: only decoding stamps (an AVI), or none (an elementary stream, where each packet
// takes the slot after the one before). Such a stream shows its pictures in the slots of its packets,
// in order: the decoder gives out pictures in presentation order, holding some back for reordering, so
// a picture it gives out while it holds n pictures in all shows in the earliest of the last n slots
// sent. A packet the decoder drops (a picture that refers to one before a landing) leaves its slot among
// the earlier ones, and the next picture still takes its own.
#pragma once

#include <vector>

#include "platform/dshow/dshow.h"

// What tells where straight play starts a picture.
struct PictureStartFacts {
    bool shownKnown = false;  // its own presentation time is told
    REFERENCE_TIME shown = 0;
    bool seen = false;  // a picture came before it, starting at `previousStart`
    REFERENCE_TIME previousStart = 0;
    bool slotted = false;  // its decoding slot is known
    REFERENCE_TIME slot = 0;
    bool nextKnown = false;  // where the picture before it ends is known
    REFERENCE_TIME next = 0;
};

// A picture starts at its own presentation time, unless that steps back behind the picture before (a
// damaged stamp: it goes where that one ended); else in its decoding slot, or where the picture before
// ended where that is later than the slot by more than the slots' rounding; else where the picture
// before ended.
REFERENCE_TIME StraightPictureStart(const PictureStartFacts& facts);

class PictureSlots {
  public:
    // From a landing (or the start): the next packet without a decoding stamp of its own takes `next`
    // where it is known.
    void Reset(bool nextKnown, REFERENCE_TIME next);
    // A packet sent to the decoder, with its own decoding stamp where `told`, lasting `length`.
    void Send(bool told, REFERENCE_TIME decoded, REFERENCE_TIME length);
    // The slot of the picture the decoder gives out now, of the `held` pictures it holds with it (the
    // pictures it holds back for reordering, and this one); false when no slot is known.
    bool Take(int held, REFERENCE_TIME* slot);

  private:
    std::vector<REFERENCE_TIME> pending_;  // sorted
    bool nextKnown_ = true;
    REFERENCE_TIME next_ = 0;
};
