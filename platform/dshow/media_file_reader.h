// A movie file decoded through FFmpeg's libraries (libavformat, libavcodec, libswscale, libswresample):
// the first video track and the first sound track of the file come out as units, a frame as one
// bottom-up DIB (32-bit BGRX, or 24-bit BGR with rows padded to 4 bytes) of the track's size, sound as
// 16-bit PCM of one or two channels at the track's rate, each with its media time in 100-ns units from
// the start of the file. Units come in the order they fall due: sound a lead before its time, the first
// frame read from a position at that position (it is the picture shown there).
// Times are those of the file's continued time line (media_timeline.h): where the stamps may jump (clips
// joined end to end, a damaged stamp, a wrap of 33-bit stamps) time goes on from where it was due, and a
// seek starts reading at a landing the length pass found (media_landings.h) instead of searching the
// stamps, which may stand for several places of the file.
// The file's length is its demuxer's where a header states it (and, where stamps may jump, the length
// pass finds none jumping); where FFmpeg only estimates it (from a few time stamps or the bit rate) or
// does not know it, it is where the tracks end (media_track_end.h), and a single picture has none.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/media_demuxer.h"
#include "platform/dshow/media_landings.h"
#include "platform/dshow/media_timeline.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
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
};

class MediaFileReader {
  public:
    // S_OK with the reader; VFW_E_UNKNOWN_FILE_TYPE when no demuxer reads the bytes,
    // VFW_E_UNSUPPORTED_STREAM when the file holds no track that decodes.
    static HRESULT Open(std::unique_ptr<MediaByteSource> source, std::unique_ptr<MediaFileReader>* reader);
    ~MediaFileReader();
    MediaFileReader(const MediaFileReader&) = delete;
    MediaFileReader& operator=(const MediaFileReader&) = delete;

    const MediaFileInfo& Info() const { return info_; }
    // Bytes of one DIB row.
    static int RowBytes(FrameLayout layout, int width);
    // Set while no unit is being read; the default is 32 bits.
    void SetFrameLayout(FrameLayout layout) { layout_ = layout; }
    FrameLayout Layout() const { return layout_; }
    // A track not wanted is not decoded.
    void SetWantedTracks(bool video, bool sound);
    void SetSoundLead(REFERENCE_TIME lead) { soundLead_ = lead; }
    // The next unit; false after the last one.
    bool Next(MediaUnit* unit);
    // Goes to `position`: next come the frame shown at it and the sound that ends after it.
    void Seek(REFERENCE_TIME position);
    // The next frame falls due at the position last sought (0 at the start), whatever its own time: the
    // picture shown at the position reading starts from (set by Seek too).
    void PutFirstFrameFirst() { firstFrameFirst_ = true; }

  private:
    MediaFileReader() = default;
    bool OpenVideo();
    bool OpenSound();
    MediaTimeline StartTimeline() const;
    REFERENCE_TIME MeasureLength();
    void ReadPacket();
    bool AheadOfKey();
    void Decode(AVCodecContext* codec, const AVPacket* packet, bool video);
    REFERENCE_TIME FrameTime(const AVFrame* frame) const;
    void TakeFrame(const AVFrame* frame);
    void TakeSound(const AVFrame* frame);
    REFERENCE_TIME MediaTime(int64_t timestamp, int stream) const;
    bool NeedsMore() const;
    void EndTracks();
    int SeekByTime(REFERENCE_TIME position);
    int SeekOnTimeline(REFERENCE_TIME position);
    bool ReadLink(int64_t linkPosition);
    void Restart(REFERENCE_TIME next);
    bool LandedLate(REFERENCE_TIME start);

    std::unique_ptr<MediaByteSource> source_;
    std::unique_ptr<MediaDemuxer> demuxer_;
    AVFormatContext* format_ = nullptr;  // the demuxer's
    AVCodecContext* video_ = nullptr;
    AVCodecContext* sound_ = nullptr;
    int videoStream_ = -1;
    int soundStream_ = -1;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int resamplerRate_ = 0;
    int resamplerFormat_ = -1;
    int resamplerChannels_ = 0;
    std::vector<uint8_t> scratch_;
    MediaFileInfo info_;
    FrameLayout layout_ = FrameLayout::kRgb32;
    REFERENCE_TIME startTime_ = 0;  // the file's first time, which is media time 0
    bool untimed_ = false;          // the file gives no times: the parser makes them up
    MediaTimeline timeline_;
    TimelineLandings landings_;  // where a seek starts reading in a file whose stamps may jump
    REFERENCE_TIME soundLead_ = 0;
    REFERENCE_TIME floor_ = 0;  // units that end before it are dropped (after a seek)
    REFERENCE_TIME nextVideo_ = 0;
    REFERENCE_TIME nextSound_ = 0;
    bool wantVideo_ = true;
    bool wantSound_ = true;
    bool demuxEnded_ = false;
    bool videoEnded_ = false;
    bool soundEnded_ = false;
    bool checkLanding_ = false;
    int64_t keyPosition_ = -1;  // after a seek to a landing: where its key packet is stored
    bool firstFrameFirst_ = true;
    std::deque<MediaUnit> videoQueue_;
    std::deque<MediaUnit> soundQueue_;
};
