// The movie-file fixtures (tests/text_movie/fixtures/make_movie_file_fixtures.sh, made with ffmpeg) and
// their oracles from ffmpeg's own decoders: every frame as top-down 24-bit BGR, each frame's time, and
// the first decoded sound samples.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/kernel32.h"
#include "platform/kernel/path_mapping.h"

constexpr int kClipWidth = 22;
constexpr int kClipHeight = 16;
constexpr int kClipFrames = 10;
// The long clips (long_clip.mpg, long_clip.m1v, long_clip_mpeg2.mpg): 25 frames of the same picture, 1 s.
// So are damaged_stamp.mpg and long_sound.mpg; joined_clips.mpg is two of them, 50 frames.
constexpr int kLongClipFrames = 25;
constexpr int64_t kClipFrameTime = 400000;  // 25 frames a second, in 100-ns units
// long_sound.mpg: 3 s of sound beside the 1 s of picture.
constexpr int64_t kLongSoundLength = 30000000;
constexpr int kClipSoundRate = 16000;
constexpr size_t kOracleFrameBytes = size_t(kClipWidth) * kClipHeight * 3;
// Frames are converted by our swscale call and by ffmpeg's filter graph with the same flags; one step is
// left for a processor whose vector code rounds another way.
constexpr int kFrameTolerance = 1;

inline std::string MovieFilePath(const std::string& name) {
    return std::string(KORVALUND_SOURCE_DIR) + "/tests/text_movie/fixtures/" + name;
}

inline std::vector<uint8_t> ReadMovieFile(const std::string& name) {
    std::ifstream in(MovieFilePath(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The frames' times in 100-ns units (the ".times" oracle of a clip, such as "clip_mpg").
inline std::vector<int64_t> ClipFrameTimes(const std::string& oracle) {
    std::ifstream in(MovieFilePath(oracle + ".times"));
    std::vector<int64_t> times;
    for (int64_t time = 0; in >> time;) times.push_back(time);
    return times;
}

// The Windows path of a file, in UTF-16.
inline std::u16string WideWindowsPath(const std::string& linuxPath) {
    const std::string windows = ToWindowsPath(linuxPath);
    std::u16string wide(windows.size() + 1, u'\0');
    const int count = MultiByteToWideChar(932, 0, windows.c_str(), -1, wide.data(), int(wide.size()));
    wide.resize(count > 0 ? size_t(count - 1) : 0);
    return wide;
}

// The largest channel difference between a frame (rows `pitch` bytes apart, `pixelBytes` bytes a pixel in
// B, G, R order, bottom-up or top-down) and frame `index` of a BGR oracle.
inline int FrameDifference(const uint8_t* pixels, int pitch, int pixelBytes, bool bottomUp,
                           const std::vector<uint8_t>& oracle, int index) {
    const uint8_t* expected = oracle.data() + size_t(index) * kOracleFrameBytes;
    int worst = 0;
    for (int y = 0; y < kClipHeight; ++y) {
        const uint8_t* row = pixels + size_t(bottomUp ? kClipHeight - 1 - y : y) * size_t(pitch);
        for (int x = 0; x < kClipWidth; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(row[x * pixelBytes + c]) -
                                                 int(expected[(y * kClipWidth + x) * 3 + c])));
    }
    return worst;
}

// The oracle frame a frame matches (difference within the tolerance), or -1.
inline int MatchingFrame(const uint8_t* pixels, int pitch, int pixelBytes, bool bottomUp,
                         const std::vector<uint8_t>& oracle) {
    const int frames = int(oracle.size() / kOracleFrameBytes);
    for (int i = 0; i < frames; ++i)
        if (FrameDifference(pixels, pitch, pixelBytes, bottomUp, oracle, i) <= kFrameTolerance) return i;
    return -1;
}
