// Landings: places in a movie file that a seek on its continued time line (media_timeline.h) reads the
// file again from. A landing is a key packet of the first track (the picture, else the sound) whose place
// in the file, or the place of the track's last packet before it whose place is told, is known, and whose
// presentation time the file tells, or (where the pictures show in the order they are decoded) straight
// play works out from the last time told. Read from the middle of a picture, the demuxer's parser splits
// and stamps the next pictures otherwise than it did reading from the start (a picture's headers may lie
// in the file's packet before the one its place names, and the first picture a parser gives takes the
// place and stamps of the file's packet it starts reading), and the demuxer gives packets out of file
// order (a picture is held until the next one starts, and the sound stored meanwhile comes first). So a
// seek reads from the place of the track's packet before the one whose place it names, for the parser to
// be in step by then, and skips every packet that comes before the key packet; from there the packets
// come as they came reading from the start, and the time line goes on from the state it had before the
// key packet. Where several pictures start in one packet of the file (small pictures of a program
// stream), the parser tells the place and stamps of only the first: a later key picture is the track's
// packet that many after the one whose place is told. A landing holds:
// - the byte position reading starts from, the place of the first track's packet it names, and how many
//   of the track's packets after that one the key packet is;
// - the time line's state before the key packet;
// - when the key packet's picture shows: reading from a landing gives every picture shown from then on;
// - when the first sound after the key packet starts, and where the sound before it ends: reading from a
//   landing gives every sound from the later of the two on (sound that overlaps the key packet's, as a
//   clip's sound that outlasts its picture where the next clip starts, is read before it).
// In a chained file (Ogg links joined end to end, each naming its streams anew in header pages) the
// demuxer reads only the pages of the link it last met the headers of: a landing also holds where its
// link starts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/dshow/media/media_timeline.h"

struct TimelineLanding {
    int64_t bytePosition = 0;  // where reading starts again
    int64_t keyPosition = 0;   // where the key packet is stored, else the first track's last packet before it
    int64_t keyAfter = 0;      // the key packet is the first track's packet this many after that one
    int64_t linkPosition = 0;  // where the landing's link starts (in a chained file)
    int64_t keyStamp =
        INT64_MIN;  // the key packet's own stamp as the file tells it (its stream's ticks), if any
    // When the key packet's frame shows, on the continued time line: its own time (timeTold), or where
    // straight play shows it (timeWorkedOut: StraightPictures), else its decoding slot, the earliest it
    // may show (a file that gives no times).
    REFERENCE_TIME time = 0;
    bool timeTold = true;
    bool timeWorkedOut = false;
    REFERENCE_TIME slot = 0;  // the key packet's decoding slot, where its time is not told
    // Where the time is worked out: the first track's first packet after the key packet that tells a
    // stamp is the track's packet this many after the key one, and that stamp (its presentation, else its
    // decoding stamp, as the time line placed it, in its stream's ticks). Read from the middle of the file,
    // a demuxer may stamp the pictures after a key one otherwise than it did reading from the start (a key
    // packet that tells no stamp is given one, which moves the time line): the landing stands only where
    // that packet comes with the same stamp.
    int64_t checkAfter = 0;
    int64_t checkStamp = INT64_MIN;
    REFERENCE_TIME soundTime = kFarthestMediaTime;     // when the first sound after the key packet starts
    REFERENCE_TIME soundBefore = -kFarthestMediaTime;  // where the sound read before the key packet ends
    TimelineState before;                              // the time line before the key packet
};

// Landings in file order, at most `most` spread over the file: when they fill up every other one goes, and
// of the landings offered after that only every other one is kept (then every fourth, ...). The default
// holds every key picture of an hour at 30 pictures a second and a key picture every eight (6.6 MB).
class TimelineLandings {
  public:
    static constexpr size_t kMostLandings = 16384;
    TimelineLandings() = default;
    explicit TimelineLandings(size_t most) : most_(std::max<size_t>(most, 1)) {}
    void Offer(const TimelineLanding& landing);
    // Keeps only the landings `keep` takes.
    void Keep(const std::function<bool(const TimelineLanding&)>& keep);
    // The last landing, in file order (before `above` where given), that gives the picture (when
    // `picture`) and the sound (when `sound`) at `time`; null when there is none.
    const TimelineLanding* Before(REFERENCE_TIME time, bool picture, bool sound,
                                  const TimelineLanding* above = nullptr) const;
    bool Empty() const { return landings_.empty(); }
    bool First(const TimelineLanding* landing) const {
        return !landings_.empty() && landing == &landings_.front();
    }
    // The file is chained: a seek reads the landing's link first.
    bool Chained() const { return chained_; }
    void SetChained() { chained_ = true; }

  private:
    size_t most_ = kMostLandings;
    std::vector<TimelineLanding> landings_;
    bool chained_ = false;
    int64_t offered_ = 0;
    int64_t stride_ = 1;  // of the landings offered, those whose count is a multiple of it are kept
};

// Where a picture's packet stands in the order the pictures show: after every picture decoded before it
// (an I- or P-picture, which the decoder holds until the next such one comes), or before the last such
// picture decoded before it (a B-picture, given out at once); else not known.
enum class PictureOrder { kUnknown, kReference, kBidirectional };

// A packet of a time line's track as the landings see it, its stamps shifted onto the time line, in
// 100-ns units from the file's first time.
struct LandingPacket {
    int track = 0;
    int64_t position = -1;  // where its data starts in the file; -1: not told
    int64_t stamp =
        INT64_MIN;  // its decoding (else presentation) stamp as the file tells it, in its stream's ticks
    int64_t placedStamp = INT64_MIN;  // its presentation, else its decoding stamp, as the time line placed it
    bool key = false;
    bool damaged = false;  // the demuxer found its data damaged (a transport stream's packets lost)
    bool header = false;   // a header of a chained file's next link (IsStreamHeader)
    PictureOrder order = PictureOrder::kUnknown;
    bool closedGroup =
        false;  // it opens a closed group of pictures: the B-pictures after it refer to it alone
    bool shownKnown = false;
    REFERENCE_TIME shown = 0;  // presentation time
    bool decodedKnown = false;
    REFERENCE_TIME decoded = 0;                        // decoding time
    REFERENCE_TIME length = 0;                         // how long it lasts
    REFERENCE_TIME slot = 0;                           // the track's packet lengths summed before it
    REFERENCE_TIME soundBefore = -kFarthestMediaTime;  // where the second track's packets before it end
};

// The times straight play gives the pictures of the first track (media_file_reader.h), worked out from
// their packets alone, taken in the order they are decoded, from the file's start. The decoder gives out a
// B-picture at once, and holds every other picture until the next one that is not a B-picture comes; each
// picture it gives out takes the decoding slot of the packet sent before the one that made it come out
// (the reader's slots, media_picture_slots.h, give a picture the earliest of the last two sent). A picture
// that tells its time shows then, unless that steps back behind the picture before (then where that one
// ends); one that tells none where the picture before it ends, or in its slot where that is later by more
// than a rounding. A packet's own slot is its told decoding time, else where the slot before it ends.
class StraightPictures {
  public:
    void Take(const LandingPacket& packet);
    // The end of the file: the picture held comes out.
    void Drain();
    // Whether the last packet taken (or the drain) made a picture come out, and whether that is a key one.
    bool Gave() const { return gave_; }
    bool GaveKey() const { return gaveKey_; }
    // When the picture given shows.
    REFERENCE_TIME Start() const { return start_; }
    // The last packet's own decoding slot.
    REFERENCE_TIME PacketSlot() const { return packetSlot_; }
    // Whether the picture given shows at straight play's time, as far as the pictures taken tell: since
    // the last that showed at its own time, each slot reached the farthest before it, and no doubtful
    // picture was taken, nor is one held. A picture is doubtful whose order is not known (a codec other
    // than MPEG-1 and MPEG-2, or a packet read from the middle of a picture), or a B-picture before two
    // others (the decoder drops one that refers to a picture before the file's or the pass's start).
    bool Sure() const { return rising_; }
    // Whether, besides, the picture before it keeps its own slot (the last slot reached the farthest).
    bool Kept() const { return doubts_ == 0 && rose_; }

  private:
    struct Picture {
        bool shownKnown = false;
        REFERENCE_TIME shown = 0;
        REFERENCE_TIME length = 0;
        bool key = false;
        bool doubtful = false;
    };
    void Give(const Picture& picture, REFERENCE_TIME slot);

    bool rising_ = true;
    bool rose_ = true;
    bool seen_ = false;
    bool gave_ = false;
    bool gaveKey_ = false;
    bool taken_ = false;
    bool holding_ = false;
    Picture held_;
    int references_ = 0;
    int doubts_ = 0;  // doubtful pictures taken and not yet given
    REFERENCE_TIME start_ = 0;
    REFERENCE_TIME packetSlot_ = 0;
    REFERENCE_TIME next_ = 0;      // where the last picture given ends
    REFERENCE_TIME nextSlot_ = 0;  // where the last packet's slot ends
    REFERENCE_TIME farthestSlot_ = -kFarthestMediaTime;
};

// Finds the landings of a file from its packets in the demuxer's order, each with the time line's state
// before it. In a file that gives no times (an elementary stream) every key packet whose place is told
// lands, at its decoding slot. Where the reader shows pictures at their own times, a key packet that tells
// none lands at the time straight play gives it (StraightPictures), once the picture after it shows that
// this time stands. Read from a landing, the B-pictures after the key one that refer to a picture before it
// are dropped, so the key picture shows first; those of a closed group are not, and a key picture they
// follow does not land on a time worked out. Where the data are damaged, what a decoder makes of them
// depends on what it decoded before (it conceals what is lost from the pictures it has), and a damaged
// packet is marked only once the next one of its track is read: a landing stands only where no packet of
// either track is damaged from the one before its key packet to the next key packet, and, where the pass
// met damage, only where it read that stretch whole.
class LandingFinder {
  public:
    // `sound`: the time line has a second track (sound beside the picture); `timed`: the file gives times;
    // `ownTimes`: the reader shows a picture that tells its time then (not in its decoding slot, as an
    // AVI's), as where stamps may jump.
    explicit LandingFinder(bool sound, bool timed = true, bool ownTimes = false)
        : sound_(sound), timed_(timed), ownTimes_(timed && ownTimes) {}
    void Take(const LandingPacket& packet, const TimelineState& before);
    // The landings found, once every packet has been taken; `whole`: the pass read to the file's end.
    TimelineLandings Finish(bool whole = true);

  private:
    struct Pending {
        TimelineLanding landing;
        bool soundKnown = false;
        bool timed = true;    // its time is known (a time worked out waits for its picture to come out)
        bool checked = true;  // its time stands (a time worked out waits for the next picture too)
        bool kept = true;
        bool closedGroup = false;
        int64_t sinceKey = 0;  // the first track's packets taken after the key one
    };
    void TakeFirst(const LandingPacket& packet, const TimelineState& before);
    void Gave();
    void Start(const LandingPacket& packet, const TimelineState& before);
    void Commit();
    static bool Stands(const Pending& pending, bool end);
    void Offer(TimelineLanding landing);
    void TakeDamage(const LandingPacket& packet);
    void Damage(int64_t key);

    bool sound_;
    bool timed_;
    bool ownTimes_;
    std::deque<Pending> pending_;  // landings waiting for their sound, in file order
    int64_t linkPosition_ = 0;     // where the link of the packets now taken starts
    int64_t lastPosition_ = -1;    // of the first track's last packet whose place is told
    int64_t toldBefore_ = -1;      // of the one before it whose place is told
    int64_t sinceTold_ = 0;        // the first track's packets after the last whose place is told
    StraightPictures pictures_;
    bool inHeaders_ = false;
    int64_t firstKey_ = -1;               // where the first key packet the pass read is named
    int64_t stretchKey_ = -1;             // where the key packet of the stretch the pass is in is named
    int64_t trackStretch_[2] = {-1, -1};  // that of the stretch each track's last packet was in
    bool lastDamaged_ = false;            // the packet before was damaged
    bool damageMet_ = false;
    std::vector<int64_t> damagedKeys_;  // where the key packets of stretches that hold damage are named
    TimelineLandings landings_;
};
