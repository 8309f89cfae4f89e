// The bytes of a movie file and libavformat's demuxers over them. A demuxer reads its source through a
// position of its own, so that a second demuxer can read the same file without moving the first. Nothing but
// the source is opened: a format that names other files (playlists, segment lists) gets none of them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/dshow/dshow.h"

struct AVFormatContext;
struct AVIOContext;
struct AVInputFormat;
struct AVPacket;
struct AVRational;

// Media times are held within +-2^60 100-ns units (about 3,600 years), so that sums of them never overflow.
constexpr REFERENCE_TIME kFarthestMediaTime = REFERENCE_TIME(1) << 60;
constexpr REFERENCE_TIME kMediaUnitsPerSecond = 10000000;

// A time stamp of a stream (in the stream's time base) in 100-ns units, held within the farthest time.
REFERENCE_TIME StreamTimeUnits(int64_t timestamp, AVRational timeBase);

// The time of the sample `samples` after a stamp of a sound stream of `rate` samples a second (in 100-ns
// units, held within the farthest time), rounded once: the same from every stamp of the same sample.
REFERENCE_TIME StampTimeAfter(int64_t timestamp, AVRational timeBase, int64_t samples, int rate);

// The sum of two times each within twice the farthest time, held within the farthest time.
inline REFERENCE_TIME HeldSum(REFERENCE_TIME a, REFERENCE_TIME b) {
    const REFERENCE_TIME sum = a + b;
    return sum < -kFarthestMediaTime  ? -kFarthestMediaTime
           : sum > kFarthestMediaTime ? kFarthestMediaTime
                                      : sum;
}

// Where a demuxer gets the file's bytes.
class MediaByteSource {
  public:
    virtual ~MediaByteSource() = default;
    // Bytes read (up to `bytes`), 0 at the end, -1 on an error.
    virtual int Read(uint8_t* to, int bytes) = 0;
    // The new position (whence SEEK_SET, SEEK_CUR or SEEK_END), or -1.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    // The size in bytes, or -1 when unknown.
    virtual int64_t Size() = 0;
    // Bytes read from `position` as Read reads them; where Read goes on from after it is left unknown.
    virtual int ReadAt(int64_t position, uint8_t* to, int bytes) {
        return Seek(position, SEEK_SET) == position ? Read(to, bytes) : -1;
    }
    // Whether ReadAt may be called from several threads at once (and no other call meanwhile).
    virtual bool ConcurrentReads() const { return false; }
};

// The bytes of a file of the kernel stand-in (a Windows path); null when it does not open.
std::unique_ptr<MediaByteSource> OpenFileBytes(const std::string& windowsPath);
// A copy of the bytes.
std::unique_ptr<MediaByteSource> MemoryBytes(const uint8_t* data, size_t size);

// What a demuxer learns of a file's streams when it opens.
enum class MediaDemuxing {
    kProbed,  // the first packets are read and decoded to learn what the header does not tell
    kHeader,  // only the header is read: a stream it does not name appears when its first packet comes
    // As kHeader, the header read as a stream's, with no seek (a Matroska file's index, an Ogg file's last
    // pages are not read).
    kStreamedHeader,
    kStamps,  // as kStreamedHeader, and packets come as the file stores them, unparsed, with the stamps it
              // tells
};

class MediaDemuxer {
  public:
    // S_OK with the demuxer (its header read, its streams learned as `demuxing` says); E_OUTOFMEMORY;
    // VFW_E_UNKNOWN_FILE_TYPE when no demuxer reads the bytes or probes its streams, or when `format`
    // (null: any) does not read them. The source outlives it.
    static HRESULT Open(MediaByteSource* source, const AVInputFormat* format,
                        std::unique_ptr<MediaDemuxer>* demuxer,
                        MediaDemuxing demuxing = MediaDemuxing::kProbed);
    ~MediaDemuxer();
    MediaDemuxer(const MediaDemuxer&) = delete;
    MediaDemuxer& operator=(const MediaDemuxer&) = delete;

    AVFormatContext* Format() const { return format_; }
    // From now on it reads at most `bytes` more (-1: no limit); past them it finds the end of the file.
    void LimitBytes(int64_t bytes) { left_ = bytes; }
    // How many packets it holds read ahead.
    size_t Ahead() const { return ahead_.size(); }
    // The bytes it may still read; -1: no limit.
    int64_t BytesLeft() const { return left_; }
    // The next packet (av_read_frame's result): one read ahead first, else the file's next.
    int Read(AVPacket* packet);
    // The packet `index` places on from the next one Read gives, read ahead where it is not yet (Read
    // gives it again; av_read_frame's result). What is read ahead stays until read, or until DropAhead (to
    // be called on a seek).
    int Peek(size_t index, AVPacket* packet);
    void DropAhead();
    // The key packets `found` (on the same file) indexed, for streams of this one that index none of their
    // own: a search by time (an Ogg file's) starts from them instead of from the whole file.
    void KeepIndexOf(const MediaDemuxer& found);

  private:
    explicit MediaDemuxer(MediaByteSource* source) : source_(source) {}
    static int ReadBytes(void* opaque, uint8_t* to, int bytes);
    static int64_t SeekBytes(void* opaque, int64_t offset, int whence);

    MediaByteSource* source_;
    int64_t position_ = 0;
    int64_t left_ = -1;  // bytes it may still read; -1: no limit
    std::deque<AVPacket*> ahead_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};
