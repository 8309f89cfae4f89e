// A movie file decoded through FFmpeg's libraries (libavformat, libavcodec, libswscale, libswresample):
// the first video track and the first sound track of the file come out as units, a frame as one
// bottom-up DIB (32-bit BGRX, or 24-bit BGR with rows padded to 4 bytes) of the track's size, sound as
// 16-bit PCM of one or two channels at the track's rate, each with its media time in 100-ns units from
// the start of the file. Units come in the order they fall due: sound a lead before its time, the first
// frame read from a position at that position (it is the picture shown there).
// A picture starts at its own presentation stamp; a picture that has none (a stream that gives only
// decoding stamps, or none) starts in presentation order where the one before it ended, or at the
// decoding slot the decoder's reordering gives it (media_picture_slots.h; not in a Matroska file, whose
// decoding stamps FFmpeg makes up, otherwise after a seek than from the start). It lasts until the next
// picture starts (the last one its own length, else a frame time). A track whose stamps tell nothing
// (media_first_stamps.h), or whose own record in the file says so (an MP4's index of decoding times all
// equal, an Ogg file's granule positions that do not go on, packets of sound that say they last many
// times what their samples do), plays by its slots (a picture every frame time its header tells) or
// samples from the file's start.
// Times are those of the file's continued time line (media_timeline.h): where the stamps may jump (clips
// joined end to end, a damaged stamp, a wrap of 33-bit stamps) time goes on from where it was due.
// A seek replays straight play: it lands where the decoder's first picture is shown at or before the
// position, and the first sound heard is too (a key picture found by the demuxer's search by time,
// stepping further back while the first picture or sound comes late, or while straight play shows before
// that picture one the decoder drops from the landing that says it shows later; where stamps may jump, or
// the file tells no times, a landing the length pass found, one that damaged data do not reach,
// media_landings.h; else the file's start), decodes on, and gives the last picture that starts at or
// before the position, then every picture and piece of sound after it as straight play gives them.
// Reading from the file's start again opens the file afresh.
// The file's length is its demuxer's where a header states it (and, where stamps may jump, the length
// pass finds none jumping; and it does not lie far beyond where the pass finds the tracks end); where
// FFmpeg only estimates it (from a few time stamps or the bit rate) or does not know it, it is where the
// tracks end (media_track_end.h), and a single picture has none. Where stamps may jump, a large file is
// looked across rather than read whole (MediaOpenBounds); a video elementary stream is scanned for its
// start codes (media_start_codes.h).
// An AVI's empty chunks after its last picture (its index lists them, media_avi_index.h) hold that
// picture to where they end.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_first_stamps.h"
#include "platform/dshow/media/media_landings.h"
#include "platform/dshow/media/media_picture_slots.h"
#include "platform/dshow/media/media_recovery_point.h"
#include "platform/dshow/media/media_stamp_probes.h"
#include "platform/dshow/media/media_timeline.h"
#include "platform/dshow/media/media_track_end.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

enum class FrameLayout { kRgb32, kRgb24 };

// Sound comes in pieces of at most this many sample frames.
constexpr int kMediaSoundPieceFrames = 4096;

struct MediaFileInfo {
    bool hasVideo = false;
    int width = 0;
    int height = 0;
    REFERENCE_TIME frameTime = 0;  // average time a frame is shown
    bool hasSound = false;
    int sampleRate = 0;
    int channels = 0;             // 1 or 2
    REFERENCE_TIME duration = 0;  // 0 for a single picture or a file of no length
};

struct MediaUnit {
    bool video = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    std::vector<uint8_t> bytes;
    // A picture handed out unconverted (MediaFileReader::ConvertPicturesLater): its bytes are empty, and
    // ConvertPicture writes them where the caller wants them.
    std::shared_ptr<const AVFrame> picture;
};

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

class MediaFileReader {
  public:
    // S_OK with the reader; VFW_E_UNKNOWN_FILE_TYPE when no demuxer reads the bytes,
    // VFW_E_UNSUPPORTED_STREAM when the file holds no track that decodes.
    static HRESULT Open(std::unique_ptr<MediaByteSource> source, std::unique_ptr<MediaFileReader>* reader,
                        const MediaOpenBounds& bounds = MediaOpenBounds());
    ~MediaFileReader();
    MediaFileReader(const MediaFileReader&) = delete;
    MediaFileReader& operator=(const MediaFileReader&) = delete;

    const MediaFileInfo& Info() const { return info_; }
    // Whether the open read every packet of the file, from its start, to learn its length (else it read
    // an index, a tail, places across it, or its start codes).
    bool ReadWhole() const { return readWhole_; }
    // Bytes of one DIB row.
    static int RowBytes(FrameLayout layout, int width);
    // Set while no unit is being read; the default is 32 bits.
    void SetFrameLayout(FrameLayout layout) { layout_ = layout; }
    FrameLayout Layout() const { return layout_; }
    // A track not wanted is not decoded.
    void SetWantedTracks(bool video, bool sound);
    void SetSoundLead(REFERENCE_TIME lead) { soundLead_ = lead; }
    // The next unit; false after the last one. A picture `unit` held is given back: its buffer serves a
    // picture to come.
    bool Next(MediaUnit* unit);
    // Goes to `position`: next come the frame shown at it and the sound that ends after it, as straight
    // play gives them.
    void Seek(REFERENCE_TIME position);
    // The next frame falls due at the position last sought (0 at the start), whatever its own time: the
    // picture shown at the position reading starts from (set by Seek too).
    void PutFirstFrameFirst() { firstFrameFirst_ = true; }
    // Pictures decoded and ready to be handed out: the picture's packets after them wait undecoded.
    size_t PicturesReady() const { return videoQueue_.size(); }
    // Pictures are handed out as decoded, for ConvertPicture to convert into the caller's buffer (a
    // sample's) when it is due: no buffer of the reader's, no copy.
    void ConvertPicturesLater(bool later) { convertLater_ = later; }
    // The unit's picture into `to`, bottom-up rows of the frame layout (PictureBytes of them); false where
    // it holds none or the converter fails.
    bool ConvertPicture(const MediaUnit& unit, uint8_t* to);
    size_t PictureBytes() const { return size_t(RowBytes(layout_, info_.width)) * size_t(info_.height); }

  private:
    MediaFileReader() = default;
    bool OpenVideo();
    bool OpenSound();
    MediaTimeline StartTimeline() const;
    void StepBack(REFERENCE_TIME (&stepBack)[kTimelineTracks]) const;
    void JudgeFirstStamps();
    void JudgeRecords();
    void TimeUntoldPictures();
    void LearnLeads();
    int TrackOf(int stream) const;
    bool IsVideo(int track) const;
    void LearnIndex();
    REFERENCE_TIME MeasureLength();
    bool IndexEnd(REFERENCE_TIME* end, bool* cut);
    std::unique_ptr<MediaDemuxer> OpenLook(MediaDemuxing demuxing);
    int LookTrack(const AVStream* stream) const;
    void Adopt(AVStream* stream) const;
    bool TailEnd(MediaDemuxing demuxing, TracksEnd* end, StampProbe* first);
    std::unique_ptr<MediaDemuxer> OpenTailLook(MediaDemuxing demuxing);
    std::vector<MeasuredTrack> LookTracks(const AVFormatContext* format) const;
    enum class TailPlace { kNone, kEmpty, kBytes, kLastKey };
    TailPlace SeekTail(MediaDemuxer* look, int64_t bytes, int64_t* from);
    bool StraightEnd(REFERENCE_TIME* end);
    using ProbeAt = std::function<StampProbe(int64_t position)>;
    // A stretch of a file looked across between two joins a pass read: its places lie on one straight time
    // line, whose stamps each track's `shift` moves; `first` and `last` are its first and last places, their
    // times on the file's time line.
    struct Segment {
        REFERENCE_TIME shift[kTimelineTracks] = {};
        int64_t firstBytes = 0, lastBytes = 0;
        REFERENCE_TIME firstTime = 0, lastTime = 0;
    };
    bool PassJumps(const ProbeAt& probeAt, const std::vector<StampProbe>& probes,
                   REFERENCE_TIME (&shift)[kTimelineTracks], std::vector<Segment>* segments);
    bool PassStretch(const StampProbe& from, int64_t until, REFERENCE_TIME (&shift)[kTimelineTracks]);
    FirstStampsVerdict JudgeAhead(MediaDemuxer* demuxer, const MediaTimeline& timeline, int judged,
                                  StampProbe* first, int64_t* firstPosition = nullptr,
                                  int64_t before = INT64_MAX);
    bool ScanPictures(REFERENCE_TIME* end);
    void FindLandings();
    struct StretchStart {
        REFERENCE_TIME time;
        int64_t position;
    };
    bool LandingsFrom(REFERENCE_TIME from, int64_t bytes, REFERENCE_TIME until, StretchStart* read,
                      const REFERENCE_TIME (*shift)[kTimelineTracks] = nullptr);
    void SeekNear(REFERENCE_TIME position);
    bool SeekInSegment(REFERENCE_TIME position);
    bool LandBefore(REFERENCE_TIME position, const std::function<bool()>& late);
    std::vector<MeasuredTrack> MeasuredTracks() const;
    bool Rewind();
    bool ReadLink(int64_t linkPosition);
    void ReadPacket();
    void MendChunkCount();
    REFERENCE_TIME PlaceOnTimeline(bool video);
    bool AheadOfKey();
    void CheckStamp();
    bool Repeated(bool video);
    void Wait(REFERENCE_TIME length);
    void TakeWaitingPacket();
    void DropWaitingPackets();
    void TakeVideoPacket(AVPacket* packet, REFERENCE_TIME length);
    void Decode(AVCodecContext* codec, const AVPacket* packet, bool video);
    void DrainVideo();
    REFERENCE_TIME FrameTime(const AVFrame* frame, int held);
    REFERENCE_TIME FrameLength(const AVFrame* frame) const;
    void TakeFrame(AVFrame* frame, int held);
    void CameOut(const AVFrame* frame, bool unshown);
    bool LeadingAfter(REFERENCE_TIME start) const;
    void PassHeldFrame(REFERENCE_TIME stop);
    void QueueFrame(const AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME stop);
    bool Convert(const AVFrame* frame, uint8_t* to);
    void TakeSound(const AVFrame* frame);
    void SoundFrom(REFERENCE_TIME time);
    REFERENCE_TIME MediaTime(int64_t timestamp, int stream) const;
    bool QueuesFull() const;
    bool NeedsMore() const;
    void EndTracks();
    void Restart();
    bool LandByTime(REFERENCE_TIME target);
    bool Land(const TimelineLanding* landing);
    bool SeekToLanding(const TimelineLanding& landing);
    bool CameLate();
    void SeekOnLandings(REFERENCE_TIME position);
    void SeekByTime(REFERENCE_TIME position);

    std::unique_ptr<MediaByteSource> source_;
    std::unique_ptr<MediaDemuxer> demuxer_;
    AVFormatContext* format_ = nullptr;  // the demuxer's
    AVCodecContext* video_ = nullptr;
    AVCodecContext* sound_ = nullptr;
    int videoStream_ = -1;
    int reorderDepth_ = 0;  // the pictures the video decoder holds for reordering, as opened
    int soundStream_ = -1;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* held_ = nullptr;  // the last picture decoded, until the next shows when it ends
    bool holding_ = false;
    REFERENCE_TIME heldStart_ = 0;
    REFERENCE_TIME heldLength_ = 0;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int resamplerRate_ = 0;
    int resamplerFormat_ = -1;
    int resamplerChannels_ = 0;
    std::vector<uint8_t> scratch_;
    std::vector<std::vector<uint8_t>> spare_;  // buffers of pictures handed out, given back by Next
    MediaFileInfo info_;
    FrameLayout layout_ = FrameLayout::kRgb32;
    bool convertLater_ = false;
    REFERENCE_TIME startTime_ = 0;  // the file's first time, which is media time 0
    bool untimed_ = false;          // the file gives no times: the parser makes them up
    MediaTimeline timeline_;
    REFERENCE_TIME leads_[kTimelineTracks] = {-1, -1};  // each track's decoding lead at the file's start
    bool headDamaged_ = false;                          // the file's first stamps are damaged
    bool indexedWhole_ = false;  // the demuxer's index holds every packet of the file (LearnIndex)
    int64_t emptyAfter_[kTimelineTracks] = {};  // an AVI's empty chunks after each track's last with data
    REFERENCE_TIME pictureEnd_ = -kFarthestMediaTime;  // where the last picture is held to, at the least
    bool recordsUntimed_[kTimelineTracks] = {};  // the file's own record of the track's times tells nothing
    TimelineLandings landings_;    // where a seek starts reading where stamps may jump or the file gives none
    bool seekOnLandings_ = false;  // a seek reads from them
    // Whether they are still to be found: by the stretch before each seek's position (the file was looked
    // across on open), or by a pass over the whole file at the first seek (its time line jumps).
    enum class LandingsDue { kNone, kByStretch, kWhole };
    LandingsDue landingsDue_ = LandingsDue::kNone;
    std::vector<Segment> segments_;  // where landingsDue_ is kWhole: the stretches between the joins
    MediaOpenBounds bounds_;
    bool readWhole_ = false;
    PictureSlots slots_;      // the decoding slots of the pictures in the decoder
    bool slotTimed_ = false;  // the pictures' presentation stamps are made up: they take their slots
    REFERENCE_TIME soundLead_ = 0;
    REFERENCE_TIME floor_ = 0;  // units that end before it are dropped (after a seek)
    REFERENCE_TIME nextVideo_ = 0;
    bool nextVideoKnown_ = true;  // where the picture before ended is known (else after a seek by time)
    int64_t soundBase_ = 0;       // the sound's last stamp, in its stream's time base
    int64_t soundSince_ = 0;      // samples since it
    REFERENCE_TIME heardEnd_ = -kFarthestMediaTime;  // where the sound decoded since the landing ends
    bool wantVideo_ = true;
    bool wantSound_ = true;
    bool demuxEnded_ = false;
    bool videoEnded_ = false;
    bool soundEnded_ = false;
    // After an AVI's search: the first picture packet tells how far its demuxer's count of chunks is off,
    // which mends the picture packets after it (MendChunkCount).
    bool countDue_ = false;
    int64_t countMend_ = 0;
    int64_t keyPosition_ = -1;          // after a seek to a landing: where the packet it names is stored
    int64_t firstPacketPosition_ = -1;  // where the first track's first packet is stored
    int64_t keyAfter_ = 0;        // how many of the first track's packets after that one its key packet is
    bool landingMissed_ = false;  // the packets read from the landing are not those the length pass read
    int64_t checkAfter_ =
        0;  // the first track's packets till the one whose stamp is checked (TimelineLanding)
    int64_t checkStamp_ = 0;
    int64_t reachedPosition_[2] = {-1, -1};  // the farthest place of a packet of the picture, the sound
    bool awaitKey_ = false;       // after a seek by time: pictures are decoded from the next key packet on
    bool landingKey_ = false;     // after a seek to a landing: its key packet is still to come
    LandingRefresh refresh_;      // the pictures after a landing's key packet still being refreshed
    bool refreshedPast_ = false;  // one of them starts after the position sought
    bool keyTimeKnown_ = false;
    REFERENCE_TIME keyTime_ = 0;  // that key packet's decoding (else presentation) time
    bool pictureSeen_ = false;    // since the landing
    bool cleanPictureSeen_ = false;
    bool soundPacketSeen_ = false;
    bool soundUnplaced_ = false;      // the first packet of sound tells no stamp, though stored in its place
    bool fromStart_ = true;           // reading from the file's start
    int64_t firstKeyPosition_ = -1;   // of the first track's first key packet, once read from the start
    int64_t keyPacketPosition_ = -1;  // of the key packet a seek by time landed on
    REFERENCE_TIME firstPicture_ = 0;
    // After a seek by time, until its first picture: the presentation times of the pictures sent from the
    // key on that have not come out, and of those that came out unshown (CameOut, LeadingAfter).
    bool watchLeading_ = false;
    std::vector<REFERENCE_TIME> pendingLeading_;
    std::vector<REFERENCE_TIME> unshownLeading_;
    bool leadingLate_ = false;  // straight play shows a picture before the first that pushes it on
    bool soundSeen_ = false;
    REFERENCE_TIME firstSound_ = 0;
    bool firstFrameFirst_ = true;
    struct WaitingPacket {
        AVPacket* packet;
        REFERENCE_TIME length;
    };
    std::deque<WaitingPacket> waiting_;  // picture packets read while a picture was ready, undecoded
    int64_t waitingBytes_ = 0;
    std::deque<MediaUnit> videoQueue_;
    std::deque<MediaUnit> soundQueue_;
};
