// Opening a movie file with the file source's reader, from memory: the demuxer's header and stream
// probe, the decoders, and for a file whose length FFmpeg only estimates the pass over its packets. The
// fixtures: a program stream with sound packed small, one packed as ffmpeg packs by default, two such
// clips joined end to end (whose time stamps start again), and an MP4 whose header states its length (no
// pass). Run with --benchmark_repetitions=N: the minimum is the figure to quote, the open's cost with
// the least of the machine's other work in it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/dshow/media/media_file_reader.h"
#include "tests/platform/dshow/movie_file_fixtures.h"

namespace {

void OpenMovieFile(benchmark::State& state, const char* file) {
    const std::vector<uint8_t> data = ReadMovieFile(file);
    for (auto _ : state) {
        std::unique_ptr<MediaFileReader> reader;
        if (FAILED(MediaFileReader::Open(MemoryBytes(data.data(), data.size()), &reader))) {
            state.SkipWithError("the file does not open");
            break;
        }
        benchmark::DoNotOptimize(reader->Info().duration);
    }
}

double Least(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

BENCHMARK_CAPTURE(OpenMovieFile, clip_sound_mpg, "clip_sound.mpg")->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(OpenMovieFile, long_clip_mpg, "long_clip.mpg")->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(OpenMovieFile, joined_clips_mpg, "joined_clips.mpg")->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(OpenMovieFile, clip_sound_mp4, "clip_sound.mp4")->ComputeStatistics("min", Least);
