// A seek of the file source's reader in a 10-minute movie (64x48, 25 fps, a key picture every 250): Seek
// plus reading until the first picture comes out, 1 s in, in the middle and 2 s before the end, of an MP4
// and a Matroska file of H.264, an AVI of MPEG-4 part 2 with B-frames and a raw H.264 stream; and of an
// MPEG program stream (320x240 MPEG-1 with MPEG-1 layer II sound, a key picture every 12), whose small
// pictures share packets, so that the demuxer tells the place of only some of them. Each timed
// seek comes from far away in the file. Beside the time, the bytes the reader takes from its source for a
// seek ("bytes", and "seeks" the source's seeks) against the file's size ("file"), and the same for the
// first seek after the open ("first_bytes", "first_seeks"), which also reads what a demuxer loads only
// when first asked to seek: a seek ought to read a little around its landing, never the whole file. The
// open is measured too, with its bytes, as a raw stream's length pass reads the stream whole. The movies
// are made with ffmpeg before the first benchmark runs, in a folder removed when the program ends.
// Run with --benchmark_repetitions=N: the minimum is the figure to quote.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/media/media_demuxer.h"
#include "platform/dshow/media/media_file_reader.h"

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;

// The file's bytes in memory, counting what Read gives.
class CountingBytes : public MediaByteSource {
  public:
    explicit CountingBytes(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    int Read(uint8_t* to, int bytes) override {
        const size_t count = std::min(size_t(std::max(bytes, 0)), bytes_.size() - size_t(position_));
        if (count == 0) return 0;
        std::memcpy(to, bytes_.data() + position_, count);
        position_ += int64_t(count);
        read_ += int64_t(count);
        return int(count);
    }
    int64_t Seek(int64_t offset, int whence) override {
        ++seeks_;
        const int64_t size = int64_t(bytes_.size());
        const int64_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? size : 0;
        if (offset > size - base || offset < -base) return -1;
        position_ = base + offset;
        return position_;
    }
    int64_t Size() override { return int64_t(bytes_.size()); }

    int64_t BytesRead() const { return read_; }
    int64_t Seeks() const { return seeks_; }
    void ResetCount() { read_ = seeks_ = 0; }

  private:
    const std::vector<uint8_t>& bytes_;
    int64_t position_ = 0;
    int64_t read_ = 0;
    int64_t seeks_ = 0;
};

struct Movie {
    const char* name;
    const char* input;    // ffmpeg's input options
    const char* options;  // its output options
};

constexpr const char* kSmallPicture = "-f lavfi -i testsrc=size=64x48:rate=25:duration=600";
// -g 250 for the small pictures: it is x264's default, while FFmpeg's MPEG-4 encoder would put a key
// picture every 12.
const Movie kMovies[] = {
    {"movie.mp4", kSmallPicture, "-c:v libx264 -threads 1 -pix_fmt yuv420p -g 250"},
    {"movie.mkv", kSmallPicture, "-c:v libx264 -threads 1 -pix_fmt yuv420p -g 250"},
    {"movie.avi", kSmallPicture, "-c:v mpeg4 -threads 1 -bf 2 -g 250"},
    {"movie.h264", kSmallPicture, "-c:v libx264 -threads 1 -pix_fmt yuv420p -g 250 -f h264"},
    {"movie.mpg",
     "-f lavfi -i testsrc=size=320x240:rate=25:duration=600 -f lavfi -i sine=frequency=440:duration=600",
     "-c:v mpeg1video -threads 1 -g 12 -c:a mp2"},
};

// The movies, made once; their folder goes when the program ends.
class Movies {
  public:
    static Movies& Get() {
        static Movies movies;
        return movies;
    }
    ~Movies() {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    // Empty when it could not be made.
    const std::vector<uint8_t>& Bytes(const std::string& name) { return bytes_[name]; }
    const std::string& Error() const { return error_; }

  private:
    Movies() {
        if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
            error_ = "ffmpeg is not installed";
            return;
        }
        char pattern[] = "/tmp/movie_seek_bench_XXXXXX";
        if (!mkdtemp(pattern)) {
            error_ = "no temporary folder";
            return;
        }
        folder_ = pattern;
        for (const Movie& movie : kMovies) {
            const std::string path = folder_ + "/" + movie.name;
            const std::string command = std::string("ffmpeg -hide_banner -loglevel error -nostdin -y ") +
                                        movie.input + " " + movie.options + " '" + path + "'";
            if (std::system(command.c_str()) != 0) {
                error_ = std::string("ffmpeg did not make ") + movie.name;
                return;
            }
            std::ifstream in(path, std::ios::binary);
            bytes_[movie.name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }

    std::string folder_;
    std::string error_;
    std::map<std::string, std::vector<uint8_t>> bytes_;
};

// The movie's bytes, or null with the benchmark skipped.
const std::vector<uint8_t>* MovieBytes(benchmark::State& state, const char* name) {
    Movies& movies = Movies::Get();
    if (!movies.Error().empty()) {
        state.SkipWithError(movies.Error().c_str());
        return nullptr;
    }
    const std::vector<uint8_t>& bytes = movies.Bytes(name);
    if (bytes.empty()) {
        state.SkipWithError("the movie is empty");
        return nullptr;
    }
    return &bytes;
}

// A reader over the movie's bytes, and the counting source it reads from; null when the movie does not
// open.
std::unique_ptr<MediaFileReader> OpenCounted(const std::vector<uint8_t>& data, CountingBytes** counted) {
    auto source = std::make_unique<CountingBytes>(data);
    *counted = source.get();
    std::unique_ptr<MediaFileReader> reader;
    if (FAILED(MediaFileReader::Open(std::move(source), &reader))) return nullptr;
    return reader;
}

void OpenMovie(benchmark::State& state, const char* name) {
    const std::vector<uint8_t>* data = MovieBytes(state, name);
    if (!data) return;
    int64_t read = 0;
    REFERENCE_TIME duration = 0;
    for (auto _ : state) {
        CountingBytes* counted = nullptr;
        const std::unique_ptr<MediaFileReader> reader = OpenCounted(*data, &counted);
        if (!reader) {
            state.SkipWithError("the movie does not open");
            return;
        }
        read += counted->BytesRead();
        duration = reader->Info().duration;
    }
    state.counters["bytes"] = benchmark::Counter(double(read), benchmark::Counter::kAvgIterations);
    state.counters["file"] = double(data->size());
    state.counters["length_s"] = double(duration) / kSecond;
}

enum class Where { kStart, kMiddle, kEnd };

// Seeks and reads on to the first picture: false when none comes or it is not the one shown there.
bool SeekToPicture(MediaFileReader* reader, REFERENCE_TIME position) {
    reader->Seek(position);
    MediaUnit unit;
    while (reader->Next(&unit))
        if (unit.video) return unit.start <= position && position < unit.stop;
    return false;
}

void SeekMovie(benchmark::State& state, const char* name, Where where) {
    const std::vector<uint8_t>* data = MovieBytes(state, name);
    if (!data) return;
    CountingBytes* counted = nullptr;
    const std::unique_ptr<MediaFileReader> reader = OpenCounted(*data, &counted);
    if (!reader) {
        state.SkipWithError("the movie does not open");
        return;
    }
    reader->SetWantedTracks(true, false);
    const REFERENCE_TIME length = reader->Info().duration;
    const REFERENCE_TIME position = where == Where::kStart    ? kSecond
                                    : where == Where::kMiddle ? length / 2
                                                              : length - 2 * kSecond;
    if (position <= 0) {
        state.SkipWithError("the movie has no length");
        return;
    }
    counted->ResetCount();
    if (!SeekToPicture(reader.get(), position)) {
        state.SkipWithError("the seek gives no picture shown at the position");
        return;
    }
    state.counters["first_bytes"] = double(counted->BytesRead());
    state.counters["first_seeks"] = double(counted->Seeks());

    // From far away: the demuxer's buffer would otherwise still hold the landing's bytes from the seek
    // before, and the seek would read none.
    const REFERENCE_TIME away = position < length / 2 ? length * 3 / 4 : length / 4;
    int64_t read = 0, seeks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SeekToPicture(reader.get(), away);
        counted->ResetCount();
        state.ResumeTiming();
        if (!SeekToPicture(reader.get(), position)) {
            state.SkipWithError("a seek gives no picture shown at the position");
            break;
        }
        read += counted->BytesRead();
        seeks += counted->Seeks();
    }
    state.counters["bytes"] = benchmark::Counter(double(read), benchmark::Counter::kAvgIterations);
    state.counters["seeks"] = benchmark::Counter(double(seeks), benchmark::Counter::kAvgIterations);
    state.counters["file"] = double(data->size());
    state.counters["position_s"] = double(position) / kSecond;
}

double Least(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

BENCHMARK_CAPTURE(OpenMovie, mp4, "movie.mp4")->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(OpenMovie, mkv, "movie.mkv")->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(OpenMovie, avi, "movie.avi")->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(OpenMovie, h264, "movie.h264")->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(OpenMovie, mpg, "movie.mpg")->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, mp4_start, "movie.mp4", Where::kStart)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, mp4_middle, "movie.mp4", Where::kMiddle)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, mp4_end, "movie.mp4", Where::kEnd)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, mkv_start, "movie.mkv", Where::kStart)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, mkv_middle, "movie.mkv", Where::kMiddle)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, mkv_end, "movie.mkv", Where::kEnd)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, avi_start, "movie.avi", Where::kStart)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, avi_middle, "movie.avi", Where::kMiddle)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, avi_end, "movie.avi", Where::kEnd)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, h264_start, "movie.h264", Where::kStart)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, h264_middle, "movie.h264", Where::kMiddle)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, h264_end, "movie.h264", Where::kEnd)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, mpg_start, "movie.mpg", Where::kStart)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, mpg_middle, "movie.mpg", Where::kMiddle)->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(SeekMovie, mpg_end, "movie.mpg", Where::kEnd)->ComputeStatistics("min", Least);
