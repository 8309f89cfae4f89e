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
// The reader opens the file, reads its packets onto the time line, waits for the other track, decodes,
// and seeks; the rooms beside it: how the open reads the file for its length, where its tracks end and the
// landings a seek reads from (MediaFileLook, media_file_look.h), the tracks and the file's start as judged
// on open (media_file_tracks.h, media_file_start.h), and the conversion of pictures into DIB rows and of
// sound into PCM (media_picture_converter.h, media_sound_converter.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_file_look.h"
#include "platform/dshow/media/media_file_start.h"
#include "platform/dshow/media/media_file_tracks.h"
#include "platform/dshow/media/media_first_stamps.h"
#include "platform/dshow/media/media_landings.h"
#include "platform/dshow/media/media_picture_converter.h"
#include "platform/dshow/media/media_picture_slots.h"
#include "platform/dshow/media/media_recovery_point.h"
#include "platform/dshow/media/media_sound_converter.h"
#include "platform/dshow/media/media_stamp_probes.h"
#include "platform/dshow/media/media_timeline.h"
#include "platform/dshow/media/media_track_end.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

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
    bool ReadWhole() const { return look_ && look_->Reading() == FileReading::kWhole; }
    // Bytes of one DIB row.
    static int RowBytes(FrameLayout layout, int width) {
        return MediaPictureConverter::RowBytes(layout, width);
    }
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
    void MeasureLength();
    void FindLandings();
    bool LandingsFrom(REFERENCE_TIME from, int64_t bytes, REFERENCE_TIME until, StretchStart* read,
                      const REFERENCE_TIME (*shift)[kTimelineTracks] = nullptr);
    void SeekNear(REFERENCE_TIME position);
    bool SeekInSegment(REFERENCE_TIME position);
    bool LandBefore(REFERENCE_TIME position, const std::function<bool()>& late);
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
    MediaPictureConverter pictures_;
    MediaSoundConverter sounds_;
    MediaFileInfo info_;
    FrameLayout layout_ = FrameLayout::kRgb32;
    bool convertLater_ = false;
    MediaFileTracks tracks_;
    FileStart start_;  // its time is media time 0
    MediaTimeline timeline_;
    std::unique_ptr<MediaFileLook> look_;
    TimelineLandings landings_;    // where a seek starts reading where stamps may jump or the file gives none
    bool seekOnLandings_ = false;  // a seek reads from them
    LandingsDue landingsDue_ = LandingsDue::kNone;  // whether they are still to be found (MediaFileLook)
    MediaOpenBounds bounds_;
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
    int64_t keyPosition_ = -1;    // after a seek to a landing: where the packet it names is stored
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
