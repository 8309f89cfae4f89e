// Landings: places in a movie file that a seek on its continued time line (media_timeline.h) reads the
// file again from. A landing is a key packet of the first track (the picture, else the sound) whose place
// in the file and presentation time the file tells. Read from the middle of a picture, the demuxer's
// parser splits and stamps the next pictures otherwise than it did reading from the start (a picture's
// headers may lie in the file's packet before the one its place names), and the demuxer gives packets
// out of file order (a picture is held until the next one starts, and the sound stored meanwhile comes
// first). So a seek reads from the place of the track's packet before the key packet, for the parser to
// be in step by the key packet, and skips every packet that comes before the key packet; from there the
// packets come as they came reading from the start, and the time line goes on from the state it had
// before the key packet. A landing holds:
// - the byte position reading starts from, and the key packet's place;
// - the time line's state before the key packet;
// - when the key packet's picture shows (its own presentation time): reading from a landing gives every
//   picture shown from then on;
// - when the first sound after the key packet starts, and where the sound before it ends: reading from a
//   landing gives every sound from the later of the two on (sound that overlaps the key packet's, as a
//   clip's sound that outlasts its picture where the next clip starts, is read before it).
// In a chained file (Ogg links joined end to end, each naming its streams anew in header pages) the
// demuxer reads only the pages of the link it last met the headers of: a landing also holds where its
// link starts.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/dshow/media/media_timeline.h"

struct TimelineLanding {
    int64_t bytePosition = 0;  // where reading starts again
    int64_t keyPosition = 0;   // where the key packet is stored
    int64_t linkPosition = 0;  // where the landing's link starts (in a chained file)
    int64_t keyStamp =
        INT64_MIN;            // the key packet's own stamp as the file tells it (its stream's ticks), if any
    REFERENCE_TIME time = 0;  // when the key packet's frame shows, on the continued time line (timeTold),
    bool timeTold = true;     // else its decoding slot: the earliest it may show
    REFERENCE_TIME slot = 0;  // the key packet's decoding slot in a file that gives no times
    REFERENCE_TIME soundTime = kFarthestMediaTime;     // when the first sound after the key packet starts
    REFERENCE_TIME soundBefore = -kFarthestMediaTime;  // where the sound read before the key packet ends
    TimelineState before;                              // the time line before the key packet
};

// Landings in file order, at most kMostLandings spread over the file: when they fill up every other one
// goes, and of the landings offered after that only every other one is kept (then every fourth, ...).
class TimelineLandings {
  public:
    static constexpr size_t kMostLandings = 4096;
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
    std::vector<TimelineLanding> landings_;
    bool chained_ = false;
    int64_t offered_ = 0;
    int64_t stride_ = 1;  // of the landings offered, those whose count is a multiple of it are kept
};

// A packet of a time line's track as the landings see it, its stamps shifted onto the time line, in
// 100-ns units from the file's first time.
struct LandingPacket {
    int track = 0;
    int64_t position = -1;  // where its data starts in the file; -1: not told
    int64_t stamp =
        INT64_MIN;  // its decoding (else presentation) stamp as the file tells it, in its stream's ticks
    bool key = false;
    bool header = false;  // a header of a chained file's next link (IsStreamHeader)
    bool shownKnown = false;
    REFERENCE_TIME shown = 0;  // presentation time
    bool decodedKnown = false;
    REFERENCE_TIME decoded = 0;                        // decoding time
    REFERENCE_TIME length = 0;                         // how long it lasts
    REFERENCE_TIME slot = 0;                           // the track's packet lengths summed before it
    REFERENCE_TIME soundBefore = -kFarthestMediaTime;  // where the second track's packets before it end
};

// Finds the landings of a file from its packets in the demuxer's order, each with the time line's state
// before it. In a file that gives no times (an elementary stream) every key packet whose place is told
// lands, at its decoding slot.
class LandingFinder {
  public:
    // `sound`: the time line has a second track (sound beside the picture); `timed`: the file gives times.
    explicit LandingFinder(bool sound, bool timed = true) : sound_(sound), timed_(timed) {}
    void Take(const LandingPacket& packet, const TimelineState& before);
    // The landings found, once every packet has been taken.
    TimelineLandings Finish();

  private:
    struct Pending {
        TimelineLanding landing;
        bool soundKnown = false;
    };
    void Start(const LandingPacket& packet, const TimelineState& before);
    void Commit();
    void Offer(TimelineLanding landing);

    bool sound_;
    bool timed_;
    std::deque<Pending> pending_;  // landings waiting for their sound, in file order
    int64_t linkPosition_ = 0;     // where the link of the packets now taken starts
    int64_t lastPosition_ = -1;    // of the first track's last packet whose place is told
    bool inHeaders_ = false;
    TimelineLandings landings_;
};
