// The movie-file fixtures (tests/text_movie/fixtures/make_movie_file_fixtures.sh, made with ffmpeg) and
// their oracles from ffmpeg's own decoders: every frame as top-down 24-bit BGR, each frame's time, and
// the first decoded sound samples.
#pragma once

#include <algorithm>
#include <cmath>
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

// The clips whose pictures tell their frame (joined_sound.mpg and .ts, flat_sound.mpg, chained.ogv,
// wrapped_stamps.ts, drifting_stamps.mpg, one_frame_clips.mpg, huge_granule.ogv): 32x32, 25 fps. Frame n's
// left 8 columns are flat, luma 48 + 6 * (n mod 25), bluish below frame 25 and reddish from it on.
constexpr int kToldSide = 32;

// The frame a bottom-up 32-bit picture of those clips tells, or -1 when its strip is none of theirs.
inline int ToldFrame(const std::vector<uint8_t>& bgrx) {
    if (bgrx.size() != size_t(kToldSide) * kToldSide * 4) return -1;
    double blue = 0, green = 0, red = 0;
    int count = 0;
    for (int y = 2; y < kToldSide - 2; ++y)
        for (int x = 1; x < 6; ++x, ++count) {
            const uint8_t* pixel = bgrx.data() + (size_t(y) * kToldSide + x) * 4;
            blue += pixel[0];
            green += pixel[1];
            red += pixel[2];
        }
    blue /= count, green /= count, red /= count;
    // The BT.601 luma of the full-range RGB, back in the video range the clips were made in.
    const double luma = 16 + (0.299 * red + 0.587 * green + 0.114 * blue) * 219 / 255;
    const int step = int((luma - 48) / 6 + 0.5);
    if (step < 0 || step > 24 || std::abs(luma - (48 + 6 * step)) > 2) return -1;
    return blue > red ? step : step + 25;
}

// The oracle frame a frame matches (difference within the tolerance), or -1.
inline int MatchingFrame(const uint8_t* pixels, int pitch, int pixelBytes, bool bottomUp,
                         const std::vector<uint8_t>& oracle) {
    const int frames = int(oracle.size() / kOracleFrameBytes);
    for (int i = 0; i < frames; ++i)
        if (FrameDifference(pixels, pitch, pixelBytes, bottomUp, oracle, i) <= kFrameTolerance) return i;
    return -1;
}

// The numbered clips (bframes.avi, sound_first.webm, ... back_and_forth.mpg): 64x48, 25 fps, 30 pictures
// (open_gop.hevc 50); the top 8 rows of picture n hold 8 blocks of 8 columns, block k white where bit k
// of n is set.
constexpr int kNumberedWidth = 64;
constexpr int kNumberedHeight = 48;
constexpr int kNumberedPictures = 30;

// The number a bottom-up 32-bit picture of those clips tells, or -1 when a block is neither dark nor white.
inline int PictureNumber(const std::vector<uint8_t>& bgrx) {
    if (bgrx.size() != size_t(kNumberedWidth) * kNumberedHeight * 4) return -1;
    int number = 0;
    for (int block = 0; block < 8; ++block) {
        int sum = 0;
        for (int y = 2; y < 6; ++y)
            for (int x = block * 8 + 2; x < block * 8 + 6; ++x) {
                const uint8_t* pixel =
                    bgrx.data() + (size_t(kNumberedHeight - 1 - y) * kNumberedWidth + x) * 4;
                sum += pixel[0] + pixel[1] + pixel[2];
            }
        const int level = sum / (16 * 3);
        if (level > 64 && level < 192) return -1;
        if (level >= 192) number |= 1 << block;
    }
    return number;
}
