// The look across a movie file: how an open reads the file for its length, where its tracks end, where its
// stamps jump between places, and the landings a pass finds before a seek's position. It reads the file
// through demuxers of its own, and through the reader's demuxer where its landings must be the ones the
// reader's reading meets; it knows the file's tracks and start as the reader judged them
// (media_file_tracks.h, media_file_start.h), and nothing else of the reader.
// The file's length is its demuxer's where a header states it (and, where stamps may jump, the length
// pass finds none jumping; and it does not lie far beyond where the pass finds the tracks end); where
// FFmpeg only estimates it (from a few time stamps or the bit rate) or does not know it, it is where the
// tracks end (media_track_end.h), and a single picture has none. Where stamps should run straight, the
// tracks' end is learned from the demuxer's index of every packet, else from the file's tail; an AVI whose
// index does not hold every chunk is read whole, as its stamps count chunks from where reading starts, and
// the empty chunks its index lists after its last picture (media_avi_index.h) hold that picture to where
// they end. Where stamps may jump, a large file is looked across rather than read whole
// (MediaOpenBounds); a video elementary stream is scanned for its start codes (media_start_codes.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_file_start.h"
#include "platform/dshow/media/media_file_tracks.h"
#include "platform/dshow/media/media_landings.h"
#include "platform/dshow/media/media_stamp_probes.h"
#include "platform/dshow/media/media_track_end.h"

// How much of a file an open reads. Where the demuxer has no index of every packet, the file's tail tells
// where the tracks end: its last `firstTailBytes`, grown up to `tailBytes` until every track has
// packets enough in it. Where stamps may jump, a file up to `wholeBytes` is read whole: that costs little,
// and sees every jump. A larger one is looked across (media_stamp_probes.h): its head, its tail and
// `probes` places between; where they lie on one straight time line, the length is where the tail's
// stamps end, and a seek finds landings by a pass over the `landingWindow` before its position (twice as
// long each time none there serves). Where two places disagree, the stretch between them is halved by
// places until it holds the jump in at most `stretchBytes`, and a pass reads it; the places after it go on
// from where the pass left the time line.
struct MediaOpenBounds {
    int64_t firstTailBytes = int64_t(64) << 10;
    int64_t tailBytes = int64_t(1) << 20;
    int64_t wholeBytes = int64_t(8) << 20;
    int probes = 16;
    REFERENCE_TIME landingWindow = 10000000;
    int64_t stretchBytes = int64_t(1) << 20;
};

// How an open read the file for its length: its header's length alone, the demuxer's index of every
// packet, the file's tail, its start codes, places across it, or every packet from its start.
enum class FileReading { kStated, kIndex, kTail, kScanned, kLookedAcross, kWhole };

// Whether a seek's landings are still to be found: by a pass over the stretch before each seek's position
// (the file was looked across, its places on one straight line), or by a pass over the whole file at the
// first seek (its time line jumps between the places).
enum class LandingsDue { kNone, kByStretch, kWhole };

// A stretch of a file looked across between two joins a pass read: its places lie on one straight time
// line, whose stamps each track's `shift` moves; `first` and `last` are its first and last places, their
// times on the file's time line.
struct FileSegment {
    REFERENCE_TIME shift[kTimelineTracks] = {};
    int64_t firstBytes = 0, lastBytes = 0;
    REFERENCE_TIME firstTime = 0, lastTime = 0;
    // The place a time in it has at the segment's rate of bytes.
    int64_t BytesAt(REFERENCE_TIME time) const;
};

// Where a stretch read for its landings starts: the time of the first picture read there (or where the
// stretch was sent, where that is earlier), and its place (-1: not known).
struct StretchStart {
    REFERENCE_TIME time = 0;
    int64_t position = -1;
};

class MediaFileLook {
  public:
    MediaFileLook(MediaByteSource* source, const MediaFileTracks& tracks, const FileStart& start,
                  const MediaOpenBounds& bounds);

    // The file's length. `own`, the reader's demuxer at the file's start, is read to the end where the file
    // is read whole: the reader then reads from the start again.
    REFERENCE_TIME MeasureLength(MediaDemuxer* own);
    FileReading Reading() const { return reading_; }
    // Whether a seek reads from landings (where stamps may jump, or the file tells no times), and whether
    // they are still to be found; the landings found on open (of the whole file, or its scan), once.
    bool SeeksOnLandings() const { return seeksOnLandings_; }
    LandingsDue Due() const { return due_; }
    TimelineLandings TakeLandings() { return std::move(landings_); }
    // Where the time line jumps between the places of a file looked across: the stretches between joins.
    const std::vector<FileSegment>& Segments() const { return segments_; }
    // Whether the demuxer's index holds every packet of the file, with its place and size.
    bool IndexedWhole() const { return indexedWhole_; }
    // Where the last picture is held to at the least (an AVI's empty chunks after it).
    REFERENCE_TIME PictureEnd() const { return pictureEnd_; }

    // The landings of a pass over every packet, `own` reading from the file's start.
    TimelineLandings PassLandings(MediaDemuxer* own) const;
    // The landings of the stretch of a file looked across from `from` to a little beyond `until`, read by
    // `own` (from the file's start, reading from there: they are those of the whole file's pass). Elsewhere
    // `own` searches by time for `from`, the stamps it reads there are judged as a file's first are, and the
    // pass that finds landings reads on along a time line begun where they agree: in a file whose stamps run
    // straight, the time line reading from the start has there, but for what the packets before told it, so
    // a landing before both tracks (the sound where `sound` is wanted) have told a stamp in the stretch is
    // dropped, and so is one on the first picture read there (whose stamp a demuxer may make up otherwise
    // after a search: an Ogg page's first packet, from the page's end). A search that lands on the file's
    // first packet reads on as from the start. A stretch whose time line jumps fails, unless the file's
    // joins are known: then `shift` moves the time line begun there as the joins before it did. Where
    // `bytes` is not -1, the stretch is read from that place in the file instead. Where sound is wanted, the
    // pass reads on a little beyond `until` for the sound that follows the landings before it.
    bool LandingsFrom(MediaDemuxer* own, REFERENCE_TIME from, int64_t bytes, REFERENCE_TIME until, bool sound,
                      StretchStart* read, const REFERENCE_TIME (*shift)[kTimelineTracks],
                      TimelineLandings* landings) const;

  private:
    enum class TailPlace { kNone, kEmpty, kBytes, kLastKey };
    using ProbeAt = std::function<StampProbe(int64_t position)>;
    void LearnIndex();
    bool IndexEnd(REFERENCE_TIME* end, bool* cut);
    std::unique_ptr<MediaDemuxer> OpenLook(MediaDemuxing demuxing) const;
    std::unique_ptr<MediaDemuxer> OpenTailLook(MediaDemuxing demuxing) const;
    bool TailEnd(MediaDemuxing demuxing, TracksEnd* end, StampProbe* first) const;
    TailPlace SeekTail(MediaDemuxer* look, int64_t bytes, int64_t* from) const;
    bool StraightEnd(REFERENCE_TIME* end);
    bool PassJumps(const ProbeAt& probeAt, const std::vector<StampProbe>& probes,
                   REFERENCE_TIME (&shift)[kTimelineTracks], std::vector<FileSegment>* segments) const;
    bool PassStretch(const StampProbe& from, int64_t until, REFERENCE_TIME (&shift)[kTimelineTracks]) const;
    bool ScanPictures(REFERENCE_TIME* end);
    REFERENCE_TIME MediaTime(int64_t timestamp, int stream) const;

    MediaByteSource* source_;
    const MediaFileTracks& tracks_;
    const FileStart& start_;
    MediaOpenBounds bounds_;
    FileReading reading_ = FileReading::kStated;
    bool seeksOnLandings_ = false;
    LandingsDue due_ = LandingsDue::kNone;
    TimelineLandings landings_;
    std::vector<FileSegment> segments_;
    bool indexedWhole_ = false;
    int64_t emptyAfter_[kTimelineTracks] = {};  // an AVI's empty chunks after each track's last with data
    REFERENCE_TIME pictureEnd_ = -kFarthestMediaTime;
};
