// Byte sources over a file of the kernel stand-in or memory, and libavformat demuxing from them through
// a byte context whose reads and seeks go to the demuxer's own position in the source.
#include "platform/dshow/media/media_demuxer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/kernel/kernel32.h"

namespace {

constexpr int kIoBufferBytes = 32768;
constexpr int kSmallIoBufferBytes = 4096;

// Owns the handle it is given and closes it when destroyed; Read and Seek share the handle's own
// file pointer.
class FileBytes : public MediaByteSource {
  public:
    explicit FileBytes(HANDLE file) : file_(file) {}
    ~FileBytes() override { CloseHandle(file_); }
    int Read(uint8_t* to, int bytes) override {
        DWORD read = 0;
        if (!ReadFile(file_, to, DWORD(bytes), &read, nullptr)) return -1;
        return int(read);
    }
    // The 64-bit offset is split into a low and a high LONG. The last error is cleared first
    // because INVALID_SET_FILE_POINTER is also a valid low half: position 0x1FFFFFFFF has low half
    // 0xFFFFFFFF, so only a nonzero last error marks a failure.
    int64_t Seek(int64_t offset, int whence) override {
        const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
        LONG high = LONG(offset >> 32);
        SetLastError(0);
        const DWORD low = SetFilePointer(file_, LONG(offset & 0xFFFFFFFF), &high, method);
        if (low == INVALID_SET_FILE_POINTER && GetLastError() != 0) return -1;
        return (int64_t(high) << 32) | low;
    }
    // As in Seek, an all-ones low half is a failure only when the last error was set.
    int64_t Size() override {
        DWORD high = 0;
        SetLastError(0);
        const DWORD low = GetFileSize(file_, &high);
        if (low == INVALID_FILE_SIZE && GetLastError() != 0) return -1;
        return (int64_t(high) << 32) | low;
    }
    // The place comes from the OVERLAPPED offset rather than from a Seek. A read that starts at or
    // past the end fails with ERROR_HANDLE_EOF, which is reported as 0 bytes, the end, as Read
    // reports it.
    int ReadAt(int64_t position, uint8_t* to, int bytes) override {
        OVERLAPPED at{};
        at.Offset = DWORD(uint64_t(position));
        at.OffsetHigh = DWORD(uint64_t(position) >> 32);
        DWORD read = 0;
        if (ReadFile(file_, to, DWORD(bytes), &read, &at)) return int(read);
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    bool ConcurrentReads() const override { return true; }

  private:
    HANDLE file_;
};

// Holds its own copy of the bytes. Read goes through ReadAt at position_ and moves position_ only
// by what was read.
class MemoryByteSource : public MediaByteSource {
  public:
    MemoryByteSource(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
    int Read(uint8_t* to, int bytes) override {
        const int read = ReadAt(position_, to, bytes);
        if (read > 0) position_ += read;
        return read;
    }
    int64_t Seek(int64_t offset, int whence) override {
        const int64_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? int64_t(bytes_.size()) : 0;
        // The target base + offset must lie in [0, size]. The test compares offset alone, so base
        // + offset is never formed out of range. With 100 bytes, SEEK_END with -150 fails (-150 <
        // -100), and SEEK_END with 0 lands at 100.
        if (offset > int64_t(bytes_.size()) - base || offset < -base) return -1;
        position_ = base + offset;
        return position_;
    }
    int64_t Size() override { return int64_t(bytes_.size()); }
    int ReadAt(int64_t position, uint8_t* to, int bytes) override {
        // A position equal to the size is the end and gives 0 bytes. A negative `bytes` counts as
        // 0.
        if (position < 0 || position > int64_t(bytes_.size())) return -1;
        const size_t count = std::min(size_t(std::max(bytes, 0)), bytes_.size() - size_t(position));
        if (count > 0) std::memcpy(to, bytes_.data() + position, count);
        return int(count);
    }
    bool ConcurrentReads() const override { return true; }

  private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

// A demuxer that would open another file or address (a playlist, a segment list) gets nothing.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

}  // namespace

// Example: 90000 in a 1/90000 time base is one second, 10,000,000 units.
REFERENCE_TIME StreamTimeUnits(int64_t timestamp, AVRational timeBase) {
    constexpr AVRational kUnits = {1, 10000000};
    const int64_t units = ffmpeg::av_rescale_q(timestamp, timeBase, kUnits);
    // A result beyond 64 bits (or a time base of no sense) comes back as INT64_MIN, whatever its sign.
    if (units == INT64_MIN) return timestamp < 0 ? -kFarthestMediaTime : kFarthestMediaTime;
    return std::clamp<int64_t>(units, -kFarthestMediaTime, kFarthestMediaTime);
}

// Sums the stamp and the samples exactly as a fraction of seconds in 128 bits, then rounds only
// the fraction to 100-ns units. Example: stamp 0 in 1/44100, 441 samples at 44100 Hz: the
// numerator is 441*44100 and the denominator 44100*44100, so 0 seconds with rest 441*44100, giving
// 100000 units (10 ms).
REFERENCE_TIME StampTimeAfter(int64_t timestamp, AVRational timeBase, int64_t samples, int rate) {
    if (timeBase.num <= 0 || timeBase.den <= 0 || rate <= 0) return StreamTimeUnits(timestamp, timeBase);
    using Wide = __int128;
    const Wide denominator = Wide(timeBase.den) * rate;
    const Wide numerator = Wide(timestamp) * timeBase.num * rate + Wide(samples) * timeBase.den;
    Wide seconds = numerator / denominator, rest = numerator % denominator;
    // C++ division truncates toward zero, so this turns it into a floor with a rest in [0,
    // denominator): numerator -1 over 4 gives -1 second with rest 3, not 0 with rest -1.
    if (rest < 0) rest += denominator, seconds -= 1;
    constexpr Wide kFarthestSeconds = kFarthestMediaTime / 10000000;
    // Bounding the seconds before scaling by 10^7 keeps that product within 128 bits.
    if (seconds >= kFarthestSeconds) return kFarthestMediaTime;
    if (seconds < -kFarthestSeconds) return -kFarthestMediaTime;
    const Wide units = seconds * 10000000 + (rest * 10000000 + denominator / 2) / denominator;
    return REFERENCE_TIME(std::clamp<Wide>(units, -kFarthestMediaTime, kFarthestMediaTime));
}

// Opens for reading only and lets others open the file to read; the byte source takes the handle.
std::unique_ptr<MediaByteSource> OpenFileBytes(const std::string& windowsPath) {
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<FileBytes>(file);
}

std::unique_ptr<MediaByteSource> MemoryBytes(const uint8_t* data, size_t size) {
    return std::make_unique<MemoryByteSource>(data, size);
}

HRESULT MediaDemuxer::Open(MediaByteSource* source, const AVInputFormat* format,
                           std::unique_ptr<MediaDemuxer>* out, MediaDemuxing demuxing) {
    // Cleared first, so every failure leaves `out` null.
    out->reset();
    std::unique_ptr<MediaDemuxer> demuxer(new MediaDemuxer(source));
    // Packets read as stored are read a few at a place: a small buffer reads little beyond them.
    const int bufferBytes = demuxing == MediaDemuxing::kStamps ? kSmallIoBufferBytes : kIoBufferBytes;
    auto* buffer = static_cast<uint8_t*>(ffmpeg::av_malloc(bufferBytes));
    if (buffer)
        demuxer->io_ =
            ffmpeg::avio_alloc_context(buffer, bufferBytes, 0, demuxer.get(), ReadBytes, nullptr, SeekBytes);
    // Where the context was not made, the buffer is still ours and is freed here. Once made, the
    // buffer is freed with the context in the destructor.
    if (!demuxer->io_) {
        ffmpeg::av_free(buffer);
        return E_OUTOFMEMORY;
    }
    demuxer->format_ = ffmpeg::avformat_alloc_context();
    // Returning drops `demuxer`, whose destructor frees the byte context.
    if (!demuxer->format_) return E_OUTOFMEMORY;
    demuxer->format_->pb = demuxer->io_;
    // Marks pb as the caller's, so closing the input leaves the byte context to the destructor.
    demuxer->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    demuxer->format_->io_open = RefuseNestedOpen;
    if (demuxing == MediaDemuxing::kStamps)
        demuxer->format_->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    // A streamed header is read as over a stream: a demuxer that can seek reads more when it opens (an Ogg
    // demuxer reads the last pages for the length, then the first data pages).
    if (demuxing == MediaDemuxing::kStreamedHeader || demuxing == MediaDemuxing::kStamps)
        demuxer->io_->seekable = 0;
    // On failure the context is freed and the pointer cleared; the byte context stays ours.
    const bool opened = ffmpeg::avformat_open_input(&demuxer->format_, "", format, nullptr) >= 0;
    // Seeking is allowed again after the header, whatever the mode, so later seeks work.
    demuxer->io_->seekable = AVIO_SEEKABLE_NORMAL;
    if (!opened || (demuxing == MediaDemuxing::kProbed &&
                    ffmpeg::avformat_find_stream_info(demuxer->format_, nullptr) < 0))
        return VFW_E_UNKNOWN_FILE_TYPE;
    *out = std::move(demuxer);
    return S_OK;
}

// Packets go first, then the format context, which reads through io_. io_->buffer is freed rather
// than the buffer first allocated, since libavformat may replace it.
MediaDemuxer::~MediaDemuxer() {
    DropAhead();
    ffmpeg::avformat_close_input(&format_);
    if (io_) ffmpeg::av_freep(&io_->buffer);
    ffmpeg::avio_context_free(&io_);
}

int MediaDemuxer::Read(AVPacket* packet) {
    if (ahead_.empty()) return ffmpeg::av_read_frame(format_, packet);
    // av_packet_move_ref overwrites `packet` without releasing what it held, so the caller passes
    // one holding no reference; the same holds for Peek.
    ffmpeg::av_packet_move_ref(packet, ahead_.front());
    ffmpeg::av_packet_free(&ahead_.front());
    ahead_.pop_front();
    return 0;
}

int MediaDemuxer::Peek(size_t index, AVPacket* packet) {
    while (ahead_.size() <= index) {
        AVPacket* kept = ffmpeg::av_packet_alloc();
        if (!kept) return AVERROR(ENOMEM);
        const int read = ffmpeg::av_read_frame(format_, kept);
        if (read < 0) {
            ffmpeg::av_packet_free(&kept);
            return read;
        }
        ahead_.push_back(kept);
    }
    // A clone is handed out, so the packet stays in ahead_ for Read to give again.
    AVPacket* copy = ffmpeg::av_packet_clone(ahead_[index]);
    if (!copy) return AVERROR(ENOMEM);
    ffmpeg::av_packet_move_ref(packet, copy);
    ffmpeg::av_packet_free(&copy);
    return 0;
}

void MediaDemuxer::DropAhead() {
    for (AVPacket*& packet : ahead_) ffmpeg::av_packet_free(&packet);
    ahead_.clear();
}

// Streams are paired by number, and copying is limited to pairs with the same codec and time base.
// A stream that already indexes anything keeps its own index untouched.
void MediaDemuxer::KeepIndexOf(const MediaDemuxer& found) {
    for (unsigned i = 0; i < found.format_->nb_streams && i < format_->nb_streams; ++i) {
        AVStream* stream = format_->streams[i];
        AVStream* from = found.format_->streams[i];
        if (stream->codecpar->codec_id != from->codecpar->codec_id ||
            stream->time_base.num != from->time_base.num || stream->time_base.den != from->time_base.den ||
            ffmpeg::avformat_index_get_entries_count(stream) != 0)
            continue;
        const int count = ffmpeg::avformat_index_get_entries_count(from);
        for (int k = 0; k < count; ++k) {
            const AVIndexEntry* entry = ffmpeg::avformat_index_get_entry(from, k);
            ffmpeg::av_add_index_entry(stream, entry->pos, entry->timestamp, entry->size, entry->min_distance,
                                       entry->flags);
        }
    }
}

// The source is sought to this demuxer's own position on every read, so another reader that moved
// the source in between does not disturb it. With 100 bytes left, a request for 32768 reads at
// most 100; at 0 left, the end is reported.
int MediaDemuxer::ReadBytes(void* opaque, uint8_t* to, int bytes) {
    auto* demuxer = static_cast<MediaDemuxer*>(opaque);
    if (demuxer->left_ == 0) return AVERROR_EOF;
    if (demuxer->left_ > 0) bytes = int(std::min<int64_t>(bytes, demuxer->left_));
    if (demuxer->source_->Seek(demuxer->position_, SEEK_SET) != demuxer->position_) return AVERROR(EIO);
    const int read = demuxer->source_->Read(to, bytes);
    if (read < 0) return AVERROR(EIO);
    if (read == 0) return AVERROR_EOF;
    demuxer->position_ += read;
    if (demuxer->left_ > 0) demuxer->left_ -= read;
    return read;
}

// AVSEEK_SIZE asks only for the size. AVSEEK_FORCE is dropped, as every seek goes to the source
// anyway.
int64_t MediaDemuxer::SeekBytes(void* opaque, int64_t offset, int whence) {
    auto* demuxer = static_cast<MediaDemuxer*>(opaque);
    MediaByteSource* source = demuxer->source_;
    if (whence & AVSEEK_SIZE) return source->Size();
    whence &= ~AVSEEK_FORCE;
    const int64_t base = whence == SEEK_CUR ? demuxer->position_ : whence == SEEK_END ? source->Size() : 0;
    int64_t target = 0;
    // An unknown size (-1) as the SEEK_END base, an overflowing sum or a negative target fails
    // without moving the position.
    if (base < 0 || __builtin_add_overflow(base, offset, &target) || target < 0) return AVERROR(EIO);
    const int64_t position = source->Seek(target, SEEK_SET);
    if (position < 0) return AVERROR(EIO);
    demuxer->position_ = position;
    return position;
}
