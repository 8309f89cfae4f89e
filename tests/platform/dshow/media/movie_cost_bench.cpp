// The file source's movie reader (MediaFileReader) beside FFmpeg alone doing the same work, in the same
// run, each figure given as their ratio (reader / FFmpeg alone: 1.00 is parity). Each side reads the file
// through a source of its own that counts the bytes it gives, and converts pictures to 32-bit BGRA.
// - BM_Open: open to the first picture. The reader: Open, then Next until the first picture comes out
//   (both tracks wanted, as the file source plays: the open also opens the sound decoder and finds the
//   file's length, and sound stored before the first picture is decoded). FFmpeg alone:
//   avformat_open_input and avformat_find_stream_info over a byte context on its source, the first video
//   track's decoder opened (one thread, as the reader's), packets read and the track's decoded until a
//   picture comes out, that picture converted (sws_scale, bicubic as the reader's).
// - BM_Seek: to 1 s, the middle, the last second and 20 positions drawn with a fixed seed, pictures only,
//   each timed seek from far away (the other half of the file), both sides opened once. The reader: Seek,
//   then Next until the first picture. FFmpeg alone, an exact seek: avformat_seek_file to the key picture
//   at or before the position (no later than it), the decoder flushed, pictures decoded until the one
//   shown at the position (the first that ends after it), and that one converted. A program or transport
//   stream's demuxer lands on any packet, and the first picture decoded is the next key one: while it
//   comes after the position, FFmpeg alone steps back (1 s, then twice as far each time). A stream that
//   tells no times (raw H.264, MPEG-2 video) has none to seek to: FFmpeg alone reads it once at its first
//   seek (untimed) to list its key pictures' places, as the reader's open does, lands on the key picture
//   at or before the position by its byte and decodes pictures on to the position.
// - BM_Play, 1280x720 only: the first 60 s (1500 pictures) from the file's start, after an untimed open.
//   The reader: pictures only, Next after Next. FFmpeg alone: packets read, the video track's decoded,
//   each picture converted into one buffer used again.
//
// Counters: reader_ms and ffmpeg_ms (the least over the rounds; for seeks the mean over the positions of
// each one's least), ratio (of those), bytes and ffmpeg_bytes (read from the file; for seeks a seek's
// mean), file (its size), differ (pictures the two sides gave that are not the same bytes: their work was
// not the same; in an AVI with B-pictures FFmpeg's presentation stamps, made up from the decoding slots,
// are a frame late, and every seek of FFmpeg alone gives the picture before the one shown). Seeks also
// give worst (the highest ratio at one position), reader_off and ffmpeg_off (seeks whose picture, by the
// side's own times, is not the one shown at the position) and length_s (the reader's length of the
// movie). A benchmark's own time is the reader's (for seeks, of a round of 23). In each round the two
// sides take turns, which goes first alternating, so that the machine's other work weighs on both alike;
// rounds are 5 for an open and play and 3 for seeks (MOVIE_COST_ROUNDS=N sets them all). The least is
// the figure to quote.
//
// The movies are made with the ffmpeg CLI when a benchmark first needs them: testsrc2 pictures at 25 fps
// with a 440 Hz stereo sine, 10 minutes, a key picture every 250 pictures (every 12 for MPEG-1 and MPEG-2
// video), 600 kbit/s at 320x240 and 3 Mbit/s at 1280x720. The 60-minute ones are the 10-minute one
// joined six times by stream copy (ffmpeg's concat demuxer, whose stamps run on straight; an elementary
// stream byte for byte). BM_Open also opens, for the containers whose stamps may jump (ps, ts, ogg), the
// 10-minute file twice over byte for byte (20min_restarting): clips joined whose stamps start again (an Ogg
// file so is chained). Containers: an MPEG-1 program stream (ps, MPEG-1 video + MP2; psb the same with two
// B-pictures between the others, whose small pictures share the file's packets), an MPEG-2
// transport stream (ts, MPEG-2 video + MP2), Ogg (Theora + Vorbis), MP4 (H.264 + AAC), Matroska (mkv,
// H.264 + Vorbis), AVI (MPEG-4 part 2 with B-pictures + MP3), raw H.264 (h264) and MPEG-2 video (m2v).
// They live in a folder under $TMPDIR (else /tmp) removed when the program ends, one container and size's
// files at a time (a 60-minute 720p file is over a GB).
//
// By default every file but Ogg and psb at 1280x720 is benchmarked: Theora encodes 720p at about real time
// (10 minutes to make), and psb's B-pictures ask most of small ones. MOVIE_COST_FILES=word,word,...
// benchmarks instead the files whose names hold one of the words (MOVIE_COST_FILES=ogg_1280x720; =min for
// every file); --benchmark_filter picks among them, e.g. --benchmark_filter='_320x240_10min' (only the files
// those benchmarks need are made).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_file_reader.h"
#include "tests/core/files/archive_test_support.h"

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;
constexpr AVRational kUnits = {1, int(kSecond)};
constexpr int kMovieSeconds = 600;
constexpr int kRestartingMinutes = 20;  // the 10-minute file twice over, byte for byte
constexpr int kPlayedPictures = 60 * 25;
constexpr int kRandomSeeks = 20;
constexpr uint32_t kSeekSeed = 20240611;

struct Container {
    const char* name;
    const char* extension;
    const char* muxer;   // ffmpeg's -f
    const char* codecs;  // ffmpeg's output options
    bool elementary;     // a stream with no container: joined byte for byte
};

const Container kContainers[] = {
    {"ps", "mpg", "mpeg", "-c:v mpeg1video -g 12 -c:a mp2", false},
    {"psb", "mpg", "mpeg", "-c:v mpeg1video -g 12 -bf 2 -c:a mp2", false},
    {"ts", "ts", "mpegts", "-c:v mpeg2video -g 12 -c:a mp2", false},
    {"ogg", "ogg", "ogg", "-c:v libtheora -g 250 -c:a libvorbis", false},
    {"mp4", "mp4", "mp4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 250 -c:a aac", false},
    {"mkv", "mkv", "matroska", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 250 -c:a libvorbis",
     false},
    {"avi", "avi", "avi", "-c:v mpeg4 -bf 2 -g 250 -c:a libmp3lame", false},
    {"h264", "h264", "h264", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 250 -an", true},
    {"m2v", "m2v", "mpeg2video", "-c:v mpeg2video -g 12 -an", true},
};

struct PictureSize {
    const char* name;
    const char* bitRate;
};

const PictureSize kSizes[] = {{"320x240", "600k"}, {"1280x720", "3M"}};
const int kMinutes[] = {10, 60};

struct MovieSpec {
    const Container* container;
    const PictureSize* size;
    int minutes;
    bool restarting = false;  // joined byte for byte, the stamps of each copy starting again

    std::string Group() const { return std::string(container->name) + "_" + size->name; }
    std::string Name() const {
        return Group() + "_" + std::to_string(minutes) + "min" + (restarting ? "_restarting" : "");
    }
    bool Wide() const { return size == &kSizes[1]; }
};

struct Movie {
    std::string path;
    REFERENCE_TIME length = 0;  // as made
    int descriptor = -1;
    int64_t size = 0;
};

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// The movies made so far, in a temporary folder of their own.
class Movies {
  public:
    Movies() {
        if (!Run("command -v ffmpeg >/dev/null 2>&1")) error_ = "ffmpeg is not installed";
    }
    ~Movies() {
        for (auto& made : made_) close(made.second.descriptor);
    }
    // The movie, made when first asked for; null with `error` said when it cannot be.
    const Movie* Find(const MovieSpec& spec, std::string* error) {
        if (!error_.empty()) {
            *error = error_;
            return nullptr;
        }
        DropOtherGroups(spec);
        const std::string name = spec.Name();
        const auto found = made_.find(name);
        if (found != made_.end()) return &found->second;
        const std::string path = folder_.Linux(name + "." + spec.container->extension);
        if (!(spec.minutes == kMovieSeconds / 60 ? Encode(spec, path) : Join(spec, path, error))) {
            if (error->empty()) *error = "ffmpeg did not make " + name;
            return nullptr;
        }
        Movie movie{path, spec.minutes * 60 * kSecond, open(path.c_str(), O_RDONLY | O_CLOEXEC), 0};
        struct stat status {};
        if (movie.descriptor < 0 || fstat(movie.descriptor, &status) != 0 || status.st_size == 0) {
            close(movie.descriptor);
            *error = name + " is not readable";
            return nullptr;
        }
        movie.size = status.st_size;
        return &(made_[name] = movie);
    }

  private:
    // Files of another container or picture size go: a whole run would otherwise keep a dozen GB.
    void DropOtherGroups(const MovieSpec& spec) {
        for (auto made = made_.begin(); made != made_.end();) {
            if (made->first.compare(0, spec.Group().size() + 1, spec.Group() + "_") == 0) {
                ++made;
                continue;
            }
            close(made->second.descriptor);
            std::remove(made->second.path.c_str());
            made = made_.erase(made);
        }
    }

    static bool Encode(const MovieSpec& spec, const std::string& path) {
        const std::string seconds = std::to_string(kMovieSeconds);
        return Run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=" +
                   std::string(spec.size->name) + ":rate=25:duration=" + seconds +
                   " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + seconds + " -ac 2 -b:v " +
                   spec.size->bitRate + " " + spec.container->codecs + " -f " + spec.container->muxer + " '" +
                   path + "'");
    }

    bool Join(const MovieSpec& spec, const std::string& path, std::string* error) {
        const Movie* part = Find({spec.container, spec.size, kMovieSeconds / 60}, error);
        if (!part) return false;
        const int copies = spec.minutes * 60 / kMovieSeconds;
        if (spec.container->elementary || spec.restarting) {
            std::ofstream out(path, std::ios::binary);
            for (int copy = 0; copy < copies; ++copy) {
                std::ifstream in(part->path, std::ios::binary);
                out << in.rdbuf();
            }
            return bool(out.flush());
        }
        const std::string list = path + ".txt";
        {
            std::ofstream out(list);
            for (int copy = 0; copy < copies; ++copy) out << "file '" << part->path << "'\n";
        }
        const bool joined = Run("ffmpeg -hide_banner -loglevel error -nostdin -y -f concat -safe 0 -i '" +
                                list + "' -map 0 -c copy -f " + spec.container->muxer + " '" + path + "'");
        std::remove(list.c_str());
        return joined;
    }

    TempFolder folder_;
    std::string error_;
    std::map<std::string, Movie> made_;
};

// A time in a track's time base, rounded down: a picture whose stamp is at most the result starts at the
// time or before (rounded to the nearest, a stamp in 1/25 s could be the next picture's).
int64_t TicksAt(REFERENCE_TIME time, AVRational timeBase) {
    const __int128 scaled = static_cast<__int128>(time) * timeBase.den;
    const __int128 tick = static_cast<__int128>(timeBase.num) * kSecond;
    return int64_t(scaled / tick - (scaled % tick < 0 ? 1 : 0));
}

// A movie file read at a position of its own, adding the bytes it gives to a count.
class CountedFile : public MediaByteSource {
  public:
    CountedFile(const Movie& movie, int64_t* read) : movie_(movie), read_(read) {}
    int Read(uint8_t* to, int bytes) override {
        const int read = ReadAt(position_, to, bytes);
        if (read > 0) position_ += read;
        return read;
    }
    int64_t Seek(int64_t offset, int whence) override {
        const int64_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? movie_.size : 0;
        if (offset > movie_.size - base || offset < -base) return -1;
        position_ = base + offset;
        return position_;
    }
    int64_t Size() override { return movie_.size; }
    int ReadAt(int64_t position, uint8_t* to, int bytes) override {
        const int64_t count = std::min<int64_t>(std::max(bytes, 0), movie_.size - position);
        if (count <= 0) return 0;
        const ssize_t got = pread(movie_.descriptor, to, size_t(count), position);
        if (got < 0) return -1;
        std::atomic_ref<int64_t>(*read_).fetch_add(got, std::memory_order_relaxed);
        return int(got);
    }
    bool ConcurrentReads() const override { return true; }

  private:
    const Movie& movie_;
    int64_t* read_;
    int64_t position_ = 0;
};

// What is timed of each side, over a counted source of the movie of its own.
class Side {
  public:
    virtual ~Side() = default;
    // False when the movie does not open.
    virtual bool Open() = 0;
    virtual void PicturesOnly() = 0;
    // The next picture, in BGRA; false after the last.
    virtual bool NextPicture() = 0;
    // The picture at `position`, in BGRA, and whether it is the one shown there; false when none comes.
    virtual bool SeekTo(REFERENCE_TIME position, bool* shown) = 0;
    // The last picture: its size, and row `y` from the top.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual const uint8_t* Row(int y) const = 0;

    int64_t read = 0;
};

class ReaderSide : public Side {
  public:
    explicit ReaderSide(const Movie& movie) : movie_(movie) {}
    bool Open() override {
        return SUCCEEDED(MediaFileReader::Open(std::make_unique<CountedFile>(movie_, &read), &reader_));
    }
    void PicturesOnly() override { reader_->SetWantedTracks(true, false); }
    // The unit is held from one call to the next, as a player gives its buffer back.
    bool NextPicture() override {
        while (reader_->Next(&unit_))
            if (unit_.video) return true;
        return false;
    }
    bool SeekTo(REFERENCE_TIME position, bool* shown) override {
        reader_->Seek(position);
        if (!NextPicture()) return false;
        *shown = unit_.start <= position && position < unit_.stop;
        return true;
    }
    const uint8_t* Row(int y) const override {
        const MediaFileInfo& info = reader_->Info();
        const size_t pitch = size_t(MediaFileReader::RowBytes(FrameLayout::kRgb32, info.width));
        return unit_.bytes.data() + size_t(info.height - 1 - y) * pitch;
    }
    REFERENCE_TIME Length() const { return reader_->Info().duration; }
    int Width() const override { return reader_->Info().width; }
    int Height() const override { return reader_->Info().height; }

  private:
    const Movie& movie_;
    std::unique_ptr<MediaFileReader> reader_;
    MediaUnit unit_;
};

class FfmpegSide : public Side {
  public:
    explicit FfmpegSide(const Movie& movie) : source_(movie, &read) {}
    ~FfmpegSide() override {
        if (!loaded_) return;
        ffmpeg::sws_freeContext(scaler_);
        ffmpeg::av_frame_free(&frame_);
        ffmpeg::av_packet_free(&packet_);
        ffmpeg::avcodec_free_context(&decoder_);
        ffmpeg::avformat_close_input(&format_);
        if (io_) ffmpeg::av_freep(&io_->buffer);
        ffmpeg::avio_context_free(&io_);
    }
    bool Open() override {
        if (!(loaded_ = ffmpeg::Load())) return false;
        ffmpeg::av_log_set_level(AV_LOG_QUIET);
        constexpr int kIoBufferBytes = 32768;  // the reader's
        auto* buffer = static_cast<uint8_t*>(ffmpeg::av_malloc(kIoBufferBytes));
        if (buffer)
            io_ = ffmpeg::avio_alloc_context(buffer, kIoBufferBytes, 0, &source_, ReadBytes, nullptr,
                                             SeekBytes);
        if (!io_) ffmpeg::av_free(buffer);
        format_ = ffmpeg::avformat_alloc_context();
        packet_ = ffmpeg::av_packet_alloc();
        frame_ = ffmpeg::av_frame_alloc();
        if (!io_ || !format_ || !packet_ || !frame_) return false;
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (ffmpeg::avformat_open_input(&format_, "", nullptr, nullptr) < 0 ||
            ffmpeg::avformat_find_stream_info(format_, nullptr) < 0)
            return false;
        for (unsigned i = 0; i < format_->nb_streams && stream_ < 0; ++i)
            if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(format_->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
                stream_ = int(i);
        if (stream_ < 0) return false;
        // Media time 0 is the file's first time, as the reader's.
        AVStream* stream = format_->streams[stream_];
        untimed_ = format_->start_time == AV_NOPTS_VALUE;
        if (!untimed_) {
            startTime_ = format_->start_time * (kSecond / AV_TIME_BASE);
            start_ = TicksAt(startTime_, stream->time_base);
        }
        const AVRational rate = ffmpeg::av_guess_frame_rate(format_, stream, nullptr);
        if (rate.num > 0 && rate.den > 0) {
            frameTime_ = ffmpeg::av_rescale(kSecond, rate.den, rate.num);
            frameTicks_ =
                std::max<int64_t>(ffmpeg::av_rescale_q(1, {rate.den, rate.num}, stream->time_base), 1);
        }
        return OpenDecoder();
    }
    void PicturesOnly() override {}
    bool NextPicture() override { return Decode() && Convert(); }
    bool SeekTo(REFERENCE_TIME position, bool* shown) override {
        return untimed_ ? SeekByKeys(position, shown) : SeekByTime(position, shown);
    }
    int Width() const override { return frame_->width; }
    int Height() const override { return frame_->height; }
    const uint8_t* Row(int y) const override {
        return picture_.data() + size_t(y) * size_t(frame_->width) * 4;
    }

  private:
    // To `to`, a time of the track or with AVSEEK_FLAG_BYTE a byte of the file, and the first picture
    // decoded from there.
    bool Land(int64_t to, int flags) {
        const int stream = flags & AVSEEK_FLAG_BYTE ? -1 : stream_;
        if (ffmpeg::avformat_seek_file(format_, stream, std::numeric_limits<int64_t>::min(), to, to, flags) <
            0)
            return false;
        ffmpeg::avcodec_flush_buffers(decoder_);
        draining_ = false;
        return Decode();
    }

    // A demuxer that finds no key pictures (a program or transport stream) lands on any packet, and the
    // decoder's first picture is the next key one: it steps back, 1 s and then twice as far each time,
    // until that picture comes at or before the position.
    bool SeekByTime(REFERENCE_TIME position, bool* shown) {
        constexpr int kMostSteps = 16;
        const AVRational timeBase = format_->streams[stream_]->time_base;
        const int64_t target = TicksAt(startTime_ + position, timeBase);
        int64_t landing = target;
        int64_t step = ffmpeg::av_rescale_q(kSecond, kUnits, timeBase);
        for (int steps = 0;; ++steps) {
            if (!Land(landing, 0)) return false;
            const int64_t first = frame_->best_effort_timestamp;
            if (first == AV_NOPTS_VALUE || first <= target || landing <= start_ || steps == kMostSteps) break;
            landing = std::max(start_, landing - step);
            step *= 2;
        }
        do {
            const int64_t time = frame_->best_effort_timestamp;
            if (time == AV_NOPTS_VALUE || time + frameTicks_ > target) {
                *shown = time != AV_NOPTS_VALUE && time <= target;
                return Convert();
            }
        } while (Decode());
        return false;
    }

    // FFmpeg finds no time in a stream that tells none (an elementary stream). This side reads the file
    // once, the first time it seeks, to list where its key pictures are stored and how many pictures come
    // before each, as the reader's open does; it lands on the key picture at or before the position and
    // counts pictures on to it (the elementary streams made here have no B-pictures: pictures are decoded
    // in the order they are shown).
    bool SeekByKeys(REFERENCE_TIME position, bool* shown) {
        if (keys_.empty() && !ListKeys()) return false;
        const int64_t wanted = position / frameTime_;
        const auto after =
            std::upper_bound(keys_.begin(), keys_.end(), wanted,
                             [](int64_t picture, const Key& key) { return picture < key.picture; });
        const Key& key = after == keys_.begin() ? keys_.front() : *(after - 1);
        if (!Land(key.position, AVSEEK_FLAG_BYTE)) return false;
        for (int64_t picture = key.picture; picture < wanted; ++picture)
            if (!Decode()) return false;
        *shown = true;
        return Convert();
    }

    bool ListKeys() {
        int64_t pictures = 0;
        while (ffmpeg::av_read_frame(format_, packet_) >= 0) {
            if (packet_->stream_index == stream_) {
                if ((packet_->flags & AV_PKT_FLAG_KEY) && packet_->pos >= 0)
                    keys_.push_back({packet_->pos, pictures});
                ++pictures;
            }
            ffmpeg::av_packet_unref(packet_);
        }
        return !keys_.empty();
    }

    static int ReadBytes(void* opaque, uint8_t* to, int bytes) {
        const int read = static_cast<MediaByteSource*>(opaque)->Read(to, bytes);
        return read < 0 ? AVERROR(EIO) : read == 0 ? AVERROR_EOF : read;
    }
    static int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
        auto* source = static_cast<MediaByteSource*>(opaque);
        if (whence & AVSEEK_SIZE) return source->Size();
        const int64_t position = source->Seek(offset, whence & ~AVSEEK_FORCE);
        return position < 0 ? AVERROR(EIO) : position;
    }

    bool OpenDecoder() {
        const AVCodecParameters* parameters = format_->streams[stream_]->codecpar;
        const AVCodec* codec = ffmpeg::avcodec_find_decoder(parameters->codec_id);
        if (!codec || !(decoder_ = ffmpeg::avcodec_alloc_context3(codec))) return false;
        decoder_->thread_count = 1;
        return ffmpeg::avcodec_parameters_to_context(decoder_, parameters) >= 0 &&
               ffmpeg::avcodec_open2(decoder_, codec, nullptr) >= 0;
    }

    // The decoder's next picture into frame_, packets read and given to it as it asks.
    bool Decode() {
        for (;;) {
            const int received = ffmpeg::avcodec_receive_frame(decoder_, frame_);
            if (received >= 0) return true;
            if (received != AVERROR(EAGAIN) || draining_) return false;
            if (ffmpeg::av_read_frame(format_, packet_) < 0) {
                draining_ = true;
                ffmpeg::avcodec_send_packet(decoder_, nullptr);
                continue;
            }
            if (packet_->stream_index == stream_) ffmpeg::avcodec_send_packet(decoder_, packet_);
            ffmpeg::av_packet_unref(packet_);
        }
    }

    bool Convert() {
        scaler_ = ffmpeg::sws_getCachedContext(scaler_, frame_->width, frame_->height,
                                               AVPixelFormat(frame_->format), frame_->width, frame_->height,
                                               AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler_) return false;
        picture_.resize(size_t(frame_->width) * size_t(frame_->height) * 4);
        uint8_t* rows[4] = {picture_.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {frame_->width * 4, 0, 0, 0};
        return ffmpeg::sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, rows, pitches) ==
               frame_->height;
    }

    CountedFile source_;
    bool loaded_ = false;  // FFmpeg's functions may be called
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    int stream_ = -1;
    bool untimed_ = false;  // the file tells no times
    struct Key {
        int64_t position;  // in the file
        int64_t picture;   // how many come before it
    };
    std::vector<Key> keys_;         // where the file tells no times
    REFERENCE_TIME startTime_ = 0;  // the file's first time
    int64_t start_ = 0;             // the same in the track's time base
    int64_t frameTicks_ = 1;        // a frame's time, in the track's time base
    REFERENCE_TIME frameTime_ = kSecond / 25;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool draining_ = false;
    SwsContext* scaler_ = nullptr;
    std::vector<uint8_t> picture_;
};

enum { kReader, kFfmpeg, kSides };
const char* const kSideNames[kSides] = {"the reader", "FFmpeg alone"};

std::unique_ptr<Side> MakeSide(int side, const Movie& movie) {
    if (side == kReader) return std::make_unique<ReaderSide>(movie);
    return std::make_unique<FfmpegSide>(movie);
}

template <class Work>
double Seconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const Movie* FindMovie(benchmark::State& state, const MovieSpec& spec) {
    std::string error;
    static Movies movies;  // made on the first benchmark that runs, kept to the end
    const Movie* movie = movies.Find(spec, &error);
    if (!movie) state.SkipWithError(error.c_str());
    return movie;
}

// Whether the two sides' last pictures are the same, byte for byte.
bool SamePicture(const Side& one, const Side& other) {
    if (one.Width() != other.Width() || one.Height() != other.Height()) return false;
    for (int y = 0; y < one.Height(); ++y)
        if (std::memcmp(one.Row(y), other.Row(y), size_t(one.Width()) * 4) != 0) return false;
    return true;
}

void Report(benchmark::State& state, const Movie& movie, const double seconds[kSides],
            const int64_t bytes[kSides], int differ) {
    state.counters["reader_ms"] = seconds[kReader] * 1e3;
    state.counters["ffmpeg_ms"] = seconds[kFfmpeg] * 1e3;
    state.counters["ratio"] = seconds[kReader] / seconds[kFfmpeg];
    state.counters["bytes"] = double(bytes[kReader]);
    state.counters["ffmpeg_bytes"] = double(bytes[kFfmpeg]);
    state.counters["file"] = double(movie.size);
    state.counters["differ"] = differ;
}

// Rounds of a measure: each side made afresh, `prepare`d untimed, then its `work` timed.
template <class Prepare, class Work>
void TimeRounds(benchmark::State& state, const MovieSpec& spec, Prepare prepare, Work work) {
    const Movie* movie = FindMovie(state, spec);
    if (!movie) return;
    double least[kSides] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    int64_t bytes[kSides] = {};
    int differ = 0;
    int round = 0;
    for (auto _ : state) {
        double seconds[kSides] = {};
        std::unique_ptr<Side> sides[kSides];
        for (int turn = 0; turn < kSides; ++turn) {
            const int side = (round + turn) % kSides;
            Side& timed = *(sides[side] = MakeSide(side, *movie));
            bool done = prepare(timed);
            timed.read = 0;
            if (done) seconds[side] = Seconds([&] { done = work(timed); });
            if (!done) {
                state.SkipWithError((std::string(kSideNames[side]) + " fails").c_str());
                return;
            }
            least[side] = std::min(least[side], seconds[side]);
            bytes[side] = timed.read;
        }
        differ += !SamePicture(*sides[kReader], *sides[kFfmpeg]);
        state.SetIterationTime(seconds[kReader]);
        ++round;
    }
    Report(state, *movie, least, bytes, differ);
}

void OpenToPicture(benchmark::State& state, const MovieSpec& spec) {
    TimeRounds(
        state, spec, [](Side&) { return true; },
        [](Side& side) { return side.Open() && side.NextPicture(); });
}

void Play(benchmark::State& state, const MovieSpec& spec) {
    TimeRounds(
        state, spec,
        [](Side& side) {
            if (!side.Open()) return false;
            side.PicturesOnly();
            return true;
        },
        [](Side& side) {
            for (int picture = 0; picture < kPlayedPictures; ++picture)
                if (!side.NextPicture()) return false;
            return true;
        });
}

// 1 s in, the middle, the last second, then positions drawn before the last second.
std::vector<REFERENCE_TIME> SeekPositions(REFERENCE_TIME length) {
    std::vector<REFERENCE_TIME> positions = {kSecond, length / 2, length - kSecond};
    std::mt19937 draw(kSeekSeed);
    const REFERENCE_TIME span = length - kSecond;
    for (int seek = 0; seek < kRandomSeeks; ++seek)
        positions.push_back(REFERENCE_TIME(double(span) * draw() / 4294967296.0));
    return positions;
}

void Seek(benchmark::State& state, const MovieSpec& spec) {
    const Movie* movie = FindMovie(state, spec);
    if (!movie) return;
    ReaderSide reader(*movie);
    FfmpegSide alone(*movie);
    Side* sides[kSides] = {&reader, &alone};
    for (int side = 0; side < kSides; ++side) {
        if (!sides[side]->Open()) {
            state.SkipWithError((std::string(kSideNames[side]) + " does not open the movie").c_str());
            return;
        }
        sides[side]->PicturesOnly();
    }
    const REFERENCE_TIME length = movie->length;
    const std::vector<REFERENCE_TIME> positions = SeekPositions(length);
    std::vector<double> least[kSides];
    for (std::vector<double>& seconds : least)
        seconds.assign(positions.size(), std::numeric_limits<double>::max());
    int64_t bytes[kSides] = {};
    int off[kSides] = {};
    int differ = 0;
    int round = 0;
    for (auto _ : state) {
        double roundSeconds = 0;
        bytes[kReader] = bytes[kFfmpeg] = off[kReader] = off[kFfmpeg] = differ = 0;
        for (size_t seek = 0; seek < positions.size(); ++seek) {
            const REFERENCE_TIME position = positions[seek];
            const REFERENCE_TIME away = position < length / 2 ? length * 3 / 4 : length / 4;
            for (int turn = 0; turn < kSides; ++turn) {
                const int side = int(round + seek + turn) % kSides;
                bool shown = false;
                bool done = sides[side]->SeekTo(away, &shown);
                sides[side]->read = 0;
                const double seconds = Seconds([&] { done = done && sides[side]->SeekTo(position, &shown); });
                if (!done) {
                    state.SkipWithError((std::string(kSideNames[side]) + " gives no picture at " +
                                         std::to_string(double(position) / kSecond) + " s")
                                            .c_str());
                    return;
                }
                least[side][seek] = std::min(least[side][seek], seconds);
                bytes[side] += sides[side]->read;
                off[side] += !shown;
                if (side == kReader) roundSeconds += seconds;
            }
            differ += !SamePicture(reader, alone);
        }
        state.SetIterationTime(roundSeconds);
        ++round;
    }
    double mean[kSides] = {}, worst = 0;
    for (size_t seek = 0; seek < positions.size(); ++seek) {
        for (int side = 0; side < kSides; ++side) mean[side] += least[side][seek] / double(positions.size());
        worst = std::max(worst, least[kReader][seek] / least[kFfmpeg][seek]);
    }
    for (int64_t& sideBytes : bytes) sideBytes /= int64_t(positions.size());
    Report(state, *movie, mean, bytes, differ);
    state.counters["worst"] = worst;
    state.counters["length_s"] = double(reader.Length()) / kSecond;
    state.counters["reader_off"] = off[kReader];
    state.counters["ffmpeg_off"] = off[kFfmpeg];
}

int Rounds(int fallback) {
    const char* rounds = std::getenv("MOVIE_COST_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : fallback;
}

// The default, or the files whose names hold one of MOVIE_COST_FILES's words.
bool Chosen(const MovieSpec& spec) {
    const char* chosen = std::getenv("MOVIE_COST_FILES");
    const std::string container = spec.container->name;
    if (!chosen) return !((container == "ogg" || container == "psb") && spec.Wide());
    const std::string words = std::string(chosen) + ",";
    const std::string name = spec.Name();
    for (size_t from = 0, comma; (comma = words.find(',', from)) != std::string::npos; from = comma + 1)
        if (comma > from && name.find(words.substr(from, comma - from)) != std::string::npos) return true;
    return false;
}

// The benchmarks of one file stand together, so that its files are made once.
bool RegisterAll() {
    using Measure = void (*)(benchmark::State&, const MovieSpec&);
    const auto add = [](const char* measure, Measure run, const MovieSpec& spec, int rounds) {
        benchmark::RegisterBenchmark((std::string(measure) + "/" + spec.Name()).c_str(),
                                     [run, spec](benchmark::State& state) { run(state, spec); })
            ->Iterations(Rounds(rounds))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    for (const Container& container : kContainers)
        for (const PictureSize& size : kSizes)
            for (int minutes : kMinutes) {
                const MovieSpec spec{&container, &size, minutes};
                if (!Chosen(spec)) continue;
                add("BM_Open", OpenToPicture, spec, 5);
                add("BM_Seek", Seek, spec, 3);
                if (spec.Wide()) add("BM_Play", Play, spec, 5);
            }
    // FFmpeg alone's seek by stamps cannot tell the copies apart: opens alone.
    for (const Container& container : kContainers)
        for (const PictureSize& size : kSizes) {
            const MovieSpec spec{&container, &size, kRestartingMinutes, true};
            const std::string name = container.name;
            if ((name == "ps" || name == "ts" || name == "ogg") && Chosen(spec))
                add("BM_Open", OpenToPicture, spec, 5);
        }
    return true;
}

[[maybe_unused]] const bool kRegistered = RegisterAll();

}  // namespace
